// QOBUtil: ${name} tokens of runtime text fields filled with texts and with
// display content placed over runs of spaces.

#include <cmath>

#include "qob/Dict.h"
#include "qob/QOBUtil.h"
#include "qob/graphic/DisplayObjectFactory.h"
#include "qob/graphic/DisplayValue.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/TextField.h"

namespace qob {

int QOBUtil::MaxTokenReplacements = 1000;

namespace {

// Marks a container made by holderFor, so a later call on the same field reuses it instead of
// nesting another.
constexpr const char* HOLDER_NAME = "textfield_token_holder";

bool isWordChar(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A start of -1 means no token was found. Both indices count code points, not bytes.
struct Token {
    int start = -1;  // index of '$'
    int end = 0;     // one past '}'
    std::string name;
};

// The next ${word} at or after `from`, in code points.
Token findToken(const std::u32string& text, int from) {
    // A broken token does not hide a later one, as the scan resumes at the next character:
    // "${a${b}" yields b with start 3 and end 7.
    for (int i = std::max(0, from); i + 3 < static_cast<int>(text.size()) + 1; ++i) {
        if (text[i] != U'$' || i + 1 >= static_cast<int>(text.size()) || text[i + 1] != U'{') continue;
        int j = i + 2;
        std::string name;
        while (j < static_cast<int>(text.size()) && isWordChar(text[j])) name += static_cast<char>(text[j++]);
        if (!name.empty() && j < static_cast<int>(text.size()) && text[j] == U'}') return {i, j + 1, name};
    }
    return {};
}

std::u32string codePoints(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        // The lead byte tells the sequence length; a stray byte counts as one character, so the
        // loop moves on. The mask keeps the payload bits: C3 A9 gives 3 << 6 | 0x29, which is
        // 0xE9.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        out += cp;
        i += n;
    }
    return out;
}

// Display content waiting to be positioned: its bounds in its own coordinates, and the first and
// last character index of the spaces reserved for it.
struct Placed {
    runtime::DisplayObjectPtr node;
    runtime::Rectangle bounds;
    int first = 0, last = 0;
};

std::shared_ptr<runtime::DisplayObjectContainer> holderFor(const std::shared_ptr<runtime::TextField>& field) {
    runtime::DisplayObjectContainer* parent = field->parent();
    if (parent && parent->name() == HOLDER_NAME)
        return std::static_pointer_cast<runtime::DisplayObjectContainer>(parent->shared_from_this());
    auto holder = std::make_shared<runtime::Sprite>();
    holder->setName(HOLDER_NAME);
    if (parent) {
        // The field keeps its own x and y inside the new holder, which is why the placement code
        // adds them to the character positions.
        parent->removeChild(*field);
        holder->addChild(field);
        parent->addChild(holder);
    } else {
        holder->addChild(field);
    }
    return holder;
}

}  // namespace

// Works in two passes. The first rewrites the text and reserves spaces for display content; the
// second positions that content, since later replacements can still move characters reserved
// earlier.
std::shared_ptr<runtime::DisplayObject> QOBUtil::replaceTextTokens(const std::shared_ptr<runtime::TextField>& field,
                                                                   const DictPtr& tokens) {
    if (!field) return nullptr;
    if (!tokens) return field;
    std::shared_ptr<runtime::DisplayObjectContainer> holder;
    std::vector<Placed> placed;
    int textReplacements = 0;
    int pos = 0;
    for (;;) {
        // Read again on each round because the replacements shift the indices.
        std::u32string text = codePoints(field->text());
        Token token = findToken(text, pos);
        if (token.start < 0) break;
        Value value = tokens->get(token.name);
        runtime::DisplayObjectPtr node;
        if (auto factory = value.as<DisplayObjectFactory>()) node = factory->toDisplayObject();
        else if (auto held = value.as<DisplayValue>(); held && held->Display) node = held->Display;

        if (value.isText() && textReplacements < MaxTokenReplacements) {
            field->replaceText(token.start, token.end, value.asText());
            ++textReplacements;
            // Scanning resumes at the start of the inserted text, so tokens inside a value are
            // filled too. MaxTokenReplacements ends the loop when a value contains its own token.
            pos = token.start;
        } else if (node) {
            if (!holder) holder = holderFor(field);
            // A single space goes in first so that its width can be measured in the field's own
            // format.
            field->replaceText(token.start, token.end, " ");
            double spaceWidth = 0;
            if (auto r = field->getCharBoundaries(token.start)) spaceWidth = r->width;
            runtime::Rectangle b = node->getBounds(node.get());
            // One space is already there, hence the minus 1: content 50 wide with spaces of 4
            // needs 13, so 12 are added.
            int n = spaceWidth > 0 ? static_cast<int>(std::ceil(b.width / spaceWidth)) - 1 : 0;
            if (n > 0) field->replaceText(token.start, token.start, std::string(n, ' '));
            else n = 0;
            placed.push_back({node, b, token.start, token.start + n});
            pos = token.start + n + 1;
        } else {
            // Skips the unfilled token; otherwise the next round would find it again.
            pos = token.end;
        }
    }
    for (const Placed& p : placed) {
        auto first = field->getCharBoundaries(p.first);
        auto last = field->getCharBoundaries(p.last);
        runtime::Rectangle r = first.value_or(runtime::Rectangle{});
        double left = r.left() + field->x();
        double bottom = r.bottom() + field->y();
        double span = (last ? last->right() : r.right()) - r.left();
        // Centres the content over its spaces and corrects for where its origin lies: left 20,
        // span 52, width 50 and bounds starting at -25 give x = 20 + 1 + 25 = 46. Vertically, the
        // bottom edges are aligned.
        p.node->setX(left + (span - p.bounds.width) * 0.5 - p.bounds.left());
        p.node->setY(bottom - p.bounds.bottom());
        // holder is set here, because the branch that fills placed creates it first.
        holder->addChild(p.node);
    }
    if (holder) return holder;
    return field;
}

void QOBUtil::clearTextHolder(runtime::DisplayObjectContainer& holder) {
    // Runs backwards because a removal shifts the indices of the children after it.
    for (int i = holder.numChildren() - 1; i >= 0; --i)
        if (!dynamic_cast<runtime::TextField*>(&holder.getChildAt(i))) holder.removeChildAt(i);
}

}  // namespace qob
