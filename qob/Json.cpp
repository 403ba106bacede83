// Json: parsing through nlohmann-json's event interface straight into
// Values (no intermediate tree, no recursion), and writing Values back.
#include "qob/Json.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "qob/ClassInfo.h"
#include "qob/Dict.h"
#include "qob/Error.h"
#include "qob/NumberConvert.h"
#include "qob/QOBUtil.h"

namespace qob {

namespace {

// "line L, column C" of a byte offset, both counted from 1.
std::string where(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

// The offset of the bracket that opens level MaxDepth + 1, outside strings.
size_t tooDeepAt(std::string_view text) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > Json::MaxDepth) return i;
        } else if (c == ']' || c == '}') {
            // The guard keeps the unsigned depth from wrapping on an unmatched closing bracket.
            if (depth > 0) --depth;
        }
    }
    return text.size();
}

// Receives parser events and assembles the value with an explicit stack instead of recursion.
// Scalars go to add, containers to open and close; returning false from a handler stops the parse.
class ValueBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    Value root;
    std::string error;  // set when parsing stopped
    bool tooDeep = false;

    bool null() override { return add(Value::null()); }
    bool boolean(bool b) override { return add(Value(b)); }
    // The parser reports negative integers here and non-negative ones through number_unsigned.
    bool number_integer(number_integer_t n) override { return add(Value(n)); }
    bool number_unsigned(number_unsigned_t n) override { return add(Value(n)); }
    bool number_float(number_float_t d, const string_t&) override { return add(Value(d)); }
    bool string(string_t& s) override { return add(Value(std::move(s))); }
    bool binary(binary_t&) override { return false; }  // not produced by JSON text
    bool start_object(std::size_t) override { return open(Value(Dict::create())); }
    bool key(string_t& k) override {
        // The key waits in its object's own stack entry, so it is still there after nested
        // containers open and close.
        open_.back().key = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Value::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        // "[json.exception.parse_error.101] parse error at line 2, column 3: ..."
        std::string text = e.what();
        size_t tagEnd = text.find("] ");
        // Drops the library's tag so that the text starts at "parse error at line ...", which
        // Json::parse prefixes with "JSON ".
        if (text.starts_with("[json.exception") && tagEnd != std::string::npos) text.erase(0, tagEnd + 2);
        error = text;
        return false;
    }

private:
    struct Open {
        Value container;
        std::string key;
    };
    // Containers still being filled, innermost last; its size is the current nesting depth.
    std::vector<Open> open_;

    // Without an open container the value is the root; otherwise it is appended to the innermost
    // array or set under the innermost object's pending key. A repeated key keeps its last value.
    bool add(Value v) {
        if (open_.empty()) root = std::move(v);
        else if (auto array = open_.back().container.asArray()) array->push_back(std::move(v));
        else open_.back().container.asDict()->set(Value(open_.back().key), std::move(v));
        return true;
    }
    bool open(Value container) {
        // 512 levels may be open at once; the 513th is refused, matching the bracket that
        // tooDeepAt looks for.
        if (open_.size() >= Json::MaxDepth) {
            tooDeep = true;
            return false;
        }
        // The container is attached to its parent while still empty. This works because both
        // Values share the same underlying array or dictionary, so later additions show up in the
        // parent.
        add(container);
        open_.push_back({std::move(container), {}});
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }
};

// --- writing ---------------------------------------------------------------

class Writer {
public:
    explicit Writer(int indent) : indent_(std::max(indent, 0)) {}

    std::string out;

    // Appends v to out, recursing through writeArray and writeObject; depth only sets the
    // indentation.
    void write(const Value& v, int depth) {
        switch (v.kind()) {
            case Value::Kind::BOOLEAN:
            case Value::Kind::INT: out += v.toString(); return;
            case Value::Kind::NUMBER:
                // JSON has no notation for NaN or the infinities, so they become null.
                out += std::isfinite(v.toNumber()) ? numberToString(v.toNumber()) : "null";
                return;
            case Value::Kind::TEXT: writeText(v.asText()); return;
            case Value::Kind::ARRAY: return writeArray(v, depth);
            case Value::Kind::DICT:
            case Value::Kind::OBJECT: return writeObject(v, depth);
            default:  // undefined, null, functions
                out += "null";
        }
    }

private:
    int indent_;
    std::vector<const void*> path_;  // containers being written

    static bool writable(const Value& v) { return !v.isUndefined() && !v.isFunction(); }

    void writeText(const std::string& s) {
        // The library does the quoting and escaping. Non-ASCII characters stay as they are, and
        // invalid UTF-8 is replaced instead of raising an exception.
        out += nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    void newline(int depth) {
        if (indent_ == 0) return;
        out += '\n';
        out.append(static_cast<size_t>(indent_) * static_cast<size_t>(depth), ' ');
    }
    // Checks only the containers enclosing this one, so the same array may appear twice side by
    // side. Each successful enter needs a matching pop_back once the container is written.
    void enter(const void* id) {
        if (std::find(path_.begin(), path_.end(), id) != path_.end()) {
            throw TypeError("Cyclic structure cannot be converted to JSON");
        }
        path_.push_back(id);
    }

    void writeArray(const Value& v, int depth) {
        ArrayPtr array = v.asArray();
        enter(array.get());
        out += '[';
        for (size_t i = 0; i < array->size(); ++i) {
            if (i > 0) out += ',';
            newline(depth + 1);
            write((*array)[i], depth + 1);
        }
        // An empty array stays "[]" even with indentation. With indent 2, [1] puts 1 on its own
        // line after two spaces and the closing bracket at the outer level.
        if (!array->empty()) newline(depth);
        out += ']';
        path_.pop_back();
    }

    void writeObject(const Value& v, int depth) {
        enter(v.isDict() ? static_cast<const void*>(v.asDict().get()) : v.asObject().get());
        std::vector<std::pair<std::string, Value>> entries;
        if (DictPtr dict = v.asDict()) {
            // Dictionaries and reflected objects are both reduced to name and value pairs, so one
            // loop below writes either. An object without class information leaves the list empty
            // and comes out as {}.
            for (const Value& key : QOBUtil::getSortedKeys(v)) entries.emplace_back(key.toString(), dict->at(key));
        } else if (const ClassInfo* cls = ClassInfo::of(v)) {
            for (const std::string& name : QOBUtil::getObjectVariables(v)) {
                entries.emplace_back(name, cls->find(name)->read(v));
            }
        }
        out += '{';
        bool first = true;
        for (const auto& [key, value] : entries) {
            // Skipped before the comma is written, so left-out entries leave no stray separators.
            if (!writable(value)) continue;
            if (!first) out += ',';
            first = false;
            newline(depth + 1);
            writeText(key);
            out += indent_ > 0 ? ": " : ":";
            write(value, depth + 1);
        }
        // If first is still true nothing was written, and the result is a plain {} even when every
        // entry was skipped.
        if (!first) newline(depth);
        out += '}';
        path_.pop_back();
    }
};

}  // namespace

Value Json::parse(std::string_view text) {
    ValueBuilder builder;
    // The last argument makes parsing strict: anything but whitespace after the value is an error.
    bool ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true);
    if (ok) return builder.root;
    // Refusing a level stops the parser without a parse_error event, so builder.error is empty
    // here. The events used carry no offset either, hence the second scan of the text to find the
    // position.
    if (builder.tooDeep) {
        throw SyntaxError("JSON parse error at " + where(text, tooDeepAt(text)) + ": nesting deeper than " +
                          std::to_string(MaxDepth) + " levels");
    }
    throw SyntaxError("JSON " + (builder.error.empty() ? std::string("parse error") : builder.error));
}

std::string Json::stringify(const Value& value, int indent) {
    Writer writer(indent);
    writer.write(value, 0);
    // A member is not moved implicitly on return, so the explicit move avoids copying the whole
    // text.
    return std::move(writer.out);
}

}  // namespace qob
