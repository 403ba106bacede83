// QOBUtil: angles, random numbers, colours, texts, byte streams, stack.
#include "qob/QOBUtil.h"

#include <cmath>

#include "qob/NumberConvert.h"
#include "runtime/Error.h"
#include "runtime/NativeApp.h"
#include "runtime/StackTrace.h"

namespace qob {

namespace {

// The random helpers below draw through this one call, so they share a single sequence, and the
// number and order of draws affect later results.
double random01() { return runtime::NativeApp::get().random(); }

// Byte offsets of the code points of a UTF-8 text, plus its end.
std::vector<size_t> charOffsets(std::string_view s) {
    std::vector<size_t> offsets;
    for (size_t i = 0; i < s.size(); ++i) {
        // Continuation bytes look like 10xxxxxx; a byte of another form starts a code point. "aé"
        // takes three bytes and gives the offsets 0, 1 and 3.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) offsets.push_back(i);
    }
    // The end offset lets callers slice character i as offsets[i] to offsets[i + 1] without a
    // special case for the last one. An empty text gives just {0}, so charCount returns 0.
    offsets.push_back(s.size());
    return offsets;
}

size_t charCount(std::string_view s) { return charOffsets(s).size() - 1; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Reads an integer the way a lenient parser does: leading white space, an
// optional sign, then as many digits of the radix as there are. NaN when no
// digit starts the text.
double parseInteger(std::string_view s, int radix) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    double sign = 1;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') sign = -1;
        ++i;
    }
    // The sum is kept in a double, so a long run of digits does not overflow an integer here;
    // parseColor wraps the result to 32 bits later.
    double value = 0;
    bool any = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'z') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
        else break;
        // A letter or digit outside the radix ends the number instead of failing: "12px" in radix
        // 10 gives 12.
        if (digit >= radix) break;
        value = value * radix + digit;
        any = true;
    }
    // A lone sign or an empty text leaves any false, which keeps "no number" apart from a real 0.
    return any ? sign * value : std::nan("");
}

// Negative input wraps before it saturates: -1 becomes 4294967295 and then 255. Fractions are
// truncated, so 0.9 gives 0, and NaN also gives 0.
uint32_t channel(double value) {
    uint32_t c = toUint32(value);
    return c > 255 ? 255 : c;
}

uint32_t byteAt(uint32_t color, int shift) { return (color >> shift) & 0xFF; }

void dropEmpty(std::vector<std::string>& pieces) {
    std::erase_if(pieces, [](const std::string& p) { return p.empty(); });
}

// A negative limit means no limit, while 0 yields no pieces at all.
size_t pieceLimit(int32_t limit) { return limit < 0 ? SIZE_MAX : static_cast<size_t>(limit); }

}  // namespace

// --- angles -------------------------------------------------------------

double QOBUtil::normalizeAngle(double angle, bool positive) {
    // Subtracting TWOPI from infinity leaves infinity, so the loops below would never end. NaN
    // needs no such check: its comparisons are false and it falls through unchanged.
    if (std::isinf(angle)) return angle;
    if (positive) {
        while (angle >= TWOPI) angle -= TWOPI;
        while (angle < 0) angle += TWOPI;
    } else {
        while (angle > PI) angle -= TWOPI;
        while (angle <= -PI) angle += TWOPI;
    }
    return angle;
}

// The two directions swap the operands, so their results add up to a full turn unless the angles
// coincide: from 0 to HALFPI is HALFPI clockwise and THREEHALFPI the other way.
double QOBUtil::angularDistance(double fromAngle, double toAngle, bool clockwise) {
    return clockwise ? normalizeAngle(toAngle - fromAngle, true) : normalizeAngle(fromAngle - toAngle, true);
}

// --- unseeded random numbers ----------------------------------------------

int32_t QOBUtil::rand(int32_t max) { return toInt32(std::floor(random01() * max)); }

uint32_t QOBUtil::randUint(uint32_t max) {
    // Returning here takes no draw from the random source, so the last step of arrayShuffle, where
    // i is 0, consumes none.
    if (max == 0) return 0;
    return toUint32(std::floor(random01() * max));
}

double QOBUtil::randFloat(double max) { return random01() * max; }

int32_t QOBUtil::randRange(int32_t min, int32_t max) {
    // The difference is taken in double because it can exceed int32_t: from -2147483648 to
    // 2147483647 it is 4294967295. Equal bounds give a span of 0 and so return min, still using up
    // one draw.
    double span = static_cast<double>(max) - static_cast<double>(min);
    return toInt32(std::floor(random01() * span) + min);
}

double QOBUtil::randRangeFloat(double min, double max) { return random01() * (max - min) + min; }

bool QOBUtil::randBoolean() { return random01() >= 0.5; }

// --- colours --------------------------------------------------------------

uint32_t QOBUtil::parseColor(std::string_view colorString) {
    double value;
    if (!colorString.empty() && colorString[0] == '#') {
        // A prefix counts only at the very start of the text. With a space before it, "#ff" goes
        // to the decimal branch, finds no digit and ends as 0.
        value = parseInteger(colorString.substr(1), 16);
    } else if (colorString.size() >= 2 && colorString[0] == '0' && (colorString[1] == 'x' || colorString[1] == 'X')) {
        value = parseInteger(colorString.substr(2), 16);
    } else {
        value = parseInteger(colorString, 10);
    }
    // NaN from a text without digits becomes 0 here, and a negative number wraps: "-1" gives
    // 0xFFFFFFFF.
    return toUint32(value);
}

uint32_t QOBUtil::makeColor(double red, double green, double blue, double alpha) {
    uint32_t r = channel(red), g = channel(green), b = channel(blue);
    // The marker is compared after wrapping, so an alpha of -1 also means no alpha. The choice
    // changes the layout: (255, 128, 0) gives 0xFF8000, but with alpha 255 it gives 0xFF8000FF,
    // each colour channel moving up one byte.
    if (toUint32(alpha) == 4294967295u) return (r << 16) | (g << 8) | b;
    return (r << 24) | (g << 16) | (b << 8) | channel(alpha);
}

uint32_t QOBUtil::makeColorFloat(double red, double green, double blue, double alpha) {
    // Negative fractions become 0 here, since they would otherwise wrap to a huge value and
    // saturate at 255. Fractions above 1 are left for makeColor to cap. 0.5 gives 127.5, truncated
    // to 127.
    auto scale = [](double v) { return static_cast<double>(toUint32((v < 0 ? 0 : v) * 255)); };
    // Infinity has to be caught before scaling, because toUint32 turns it into 0 and the colour
    // would get a zero alpha byte instead of none.
    double a = std::isinf(alpha) && alpha > 0 ? NO_ALPHA : scale(alpha);
    return makeColor(scale(red), scale(green), scale(blue), a);
}

uint32_t QOBUtil::addColors(uint32_t color1, uint32_t color2) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Summing bytes separately keeps a carry from spilling into the next channel: 0x80F0 plus
        // 0x0120 gives 0x81FF. All four bytes are treated alike, so both colour layouts work if
        // the two arguments share one.
        uint32_t sum = byteAt(color1, shift) + byteAt(color2, shift);
        out |= (sum > 255 ? 255 : sum) << shift;
    }
    return out;
}

uint32_t QOBUtil::randColor(uint32_t color1, uint32_t color2) {
    uint32_t out = 0;
    // Goes from the top byte down and draws once per byte, even where the two bytes are equal.
    // Changing the order would give other colours for the same random sequence.
    for (int shift = 24; shift >= 0; shift -= 8) {
        int32_t b = randRange(static_cast<int32_t>(byteAt(color1, shift)), static_cast<int32_t>(byteAt(color2, shift)));
        out |= (static_cast<uint32_t>(b) & 0xFF) << shift;
    }
    return out;
}

// --- texts ----------------------------------------------------------------

bool QOBUtil::startsWith(std::string_view str, std::string_view substr) { return str.starts_with(substr); }

bool QOBUtil::endsWith(std::string_view str, std::string_view substr) { return str.ends_with(substr); }

std::vector<std::string> QOBUtil::split(std::string_view str, std::string_view delimiter, int32_t limit) {
    std::vector<std::string> pieces;
    size_t max = pieceLimit(limit);
    if (delimiter.empty()) {
        std::vector<size_t> offsets = charOffsets(str);
        // The offsets list has one entry more than there are characters, hence the i + 1 bound;
        // multi-byte characters stay whole.
        for (size_t i = 0; i + 1 < offsets.size() && pieces.size() < max; ++i) {
            pieces.emplace_back(str.substr(offsets[i], offsets[i + 1] - offsets[i]));
        }
        return pieces;
    }
    size_t start = 0;
    // Empty pieces count towards the limit because they are removed only after the loop: "a,,b"
    // split at "," with limit 2 collects "a" and "", and returns just "a".
    while (pieces.size() < max) {
        size_t at = str.find(delimiter, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(str.substr(start));
            break;
        }
        pieces.emplace_back(str.substr(start, at - start));
        start = at + delimiter.size();
    }
    dropEmpty(pieces);
    return pieces;
}

std::vector<std::string> QOBUtil::split(const std::string& str, const std::regex& delimiter, int32_t limit) {
    std::vector<std::string> pieces;
    size_t max = pieceLimit(limit);
    size_t start = 0;
    // The iterator and its matches refer to str's own characters, so str must stay alive and
    // unchanged throughout the loop.
    auto it = std::sregex_iterator(str.begin(), str.end(), delimiter);
    for (; it != std::sregex_iterator() && pieces.size() < max; ++it) {
        const std::smatch& m = *it;
        // start is not moved here, so the text around an empty match stays in one piece.
        if (m.length(0) == 0) continue;  // an empty match does not split
        size_t at = static_cast<size_t>(m.position(0));
        pieces.push_back(str.substr(start, at - start));
        start = at + static_cast<size_t>(m.length(0));
    }
    // The text after the last match is a piece of its own, but only while the limit leaves room;
    // otherwise the rest is dropped.
    if (pieces.size() < max) pieces.push_back(str.substr(start));
    dropEmpty(pieces);
    return pieces;
}

std::string QOBUtil::trim(std::string_view str) {
    // Vertical tab is not in this set, unlike in isSpace, which parseInteger uses.
    auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; };
    size_t b = 0, e = str.size();
    while (b < e && ws(str[b])) ++b;
    while (e > b && ws(str[e - 1])) --e;
    return std::string(str.substr(b, e - b));
}

std::string QOBUtil::replace(std::string_view input, std::string_view search, std::string_view replaceWith) {
    // An empty search text would match at each position without advancing i, and the loop below
    // would not end.
    if (search.empty()) return std::string(input);
    std::string out;
    size_t i = 0;
    while (i < input.size()) {
        // Near the end, compare sees fewer characters than search has and reports a difference, so
        // no separate length check is needed.
        if (input.compare(i, search.size(), search) == 0) {
            out += replaceWith;
            i += search.size();
        } else {
            out += input[i++];
        }
    }
    return out;
}

std::string QOBUtil::substitute(std::string_view input, int32_t startIndex, int32_t length,
                                std::string_view substitution) {
    std::vector<size_t> offsets = charOffsets(input);
    int64_t count = static_cast<int64_t>(offsets.size()) - 1;
    // Positions count code points and are clamped to the text; 64-bit sums keep startIndex plus
    // length from overflowing. A length of 0 or less inserts without removing. For "héllo" with
    // start 1, length 3 and "X", from is 1, to is 4, and the result is "hXo".
    int64_t from = std::clamp<int64_t>(startIndex, 0, count);
    int64_t to = std::clamp<int64_t>(from + std::max<int64_t>(length, 0), from, count);
    std::string out(input.substr(0, offsets[from]));
    out += substitution;
    out += input.substr(offsets[to]);
    return out;
}

std::string QOBUtil::minimalEscape(std::string_view str) { return replace(replace(str, "\n", "\\n"), "\"", "\\\""); }

std::string QOBUtil::leftPadString(std::string_view string, std::string_view pad, int32_t length) {
    std::string out(string);
    // An empty pad adds nothing to the count, so the loop would not end.
    if (pad.empty()) return out;
    size_t padChars = charCount(pad);
    std::string prefix;
    // Whole pads are added, never part of one: "7" padded with "ab" to 4 counts 1, 3, 5 and gives
    // "abab7".
    for (int64_t count = static_cast<int64_t>(charCount(string)); count < length; count += padChars) prefix += pad;
    return prefix + out;
}

std::string QOBUtil::rightPadString(std::string_view string, std::string_view pad, int32_t length) {
    std::string out(string);
    if (pad.empty()) return out;
    size_t padChars = charCount(pad);
    // Counts as leftPadString does but appends: "7" with "ab" and length 4 becomes "7abab".
    for (int64_t count = static_cast<int64_t>(charCount(string)); count < length; count += padChars) out += pad;
    return out;
}

// --- byte streams -----------------------------------------------------------

void QOBUtil::writeNullString(const std::optional<std::string_view>& str, runtime::ByteArray& output) {
    if (!str || str->empty()) {
        output.writeByte(0);
        return;
    }
    // 65535 is the most a u16 length can hold. Checking before the marker byte goes out avoids
    // leaving a 1 in the stream with no text behind it.
    if (str->size() > 65535) throw runtime::RangeError("Text too long for a byte stream");
    output.writeByte(1);
    output.writeUTF(*str);
}

std::optional<std::string> QOBUtil::readNullString(runtime::ByteArray& input) {
    // Only the marker is consumed for a missing text; any value other than 0 means that a length
    // and text follow.
    if (input.readUnsignedByte() == 0) return std::nullopt;
    return input.readUTF();
}

void QOBUtil::writeNullObject(const Externalizable* obj, runtime::ByteArray& output) {
    if (!obj) {
        output.writeByte(0);
        return;
    }
    // No class name is written, so the reader must call readNullObject with the matching concrete
    // type.
    output.writeByte(1);
    obj->writeExternal(output);
}

// --- stack ----------------------------------------------------------------

[[gnu::noinline]] std::vector<std::string> QOBUtil::getStackTrace(int32_t maxLines) {
    // Dropping two lines relies on this function having a frame of its own, which is what noinline
    // ensures; inlined, the caller's frame would be lost instead.
    std::vector<std::string> lines = split(runtime::StackTrace::current(0), "\n");
    // The header line and this function's own frame.
    lines.erase(lines.begin(), lines.begin() + std::min<size_t>(2, lines.size()));
    if (maxLines > 0 && lines.size() > static_cast<size_t>(maxLines)) lines.resize(maxLines);
    return lines;
}

// --- listeners ------------------------------------------------------------

void QOBUtil::addSafeListener(runtime::EventDispatcher& source, const std::string& type,
                              const runtime::EventListenerPtr& listener, bool useCapture, int priority,
                              bool useWeakReference) {
    source.addEventListener(type, listener, useCapture, priority, useWeakReference);
}

runtime::EventListenerPtr QOBUtil::listenOnce(runtime::EventDispatcher& source, const std::string& type,
                                              runtime::EventListener listener, bool useCapture, int priority,
                                              bool useWeakReference) {
    auto wrapper = std::make_shared<runtime::EventListener>();
    // The wrapper knows itself only weakly, so the dispatcher is its only owner.
    std::weak_ptr<runtime::EventListener> self = wrapper;
    // A plain pointer: the wrapper does not keep the dispatcher alive.
    runtime::EventDispatcher* from = &source;
    *wrapper = [self, from, type, useCapture, listener = std::move(listener)](runtime::Event& e) {
        // Removal needs the same pointer and the same useCapture value as the registration. It
        // comes before the call, so an event of this type sent from inside the listener does not
        // reach it again.
        if (auto me = self.lock()) from->removeEventListener(type, me, useCapture);
        listener(e);
    };
    // The returned pointer is also what a caller passes to removeEventListener to cancel before
    // the first event.
    source.addEventListener(type, wrapper, useCapture, priority, useWeakReference);
    return wrapper;
}

}  // namespace qob
