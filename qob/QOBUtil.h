#pragma once
// Static helpers shared by the whole framework. Map:
//   constants                    angles: normalizeAngle, angularDistance
//   unseeded random numbers      (the runtime's random source, reproducible
//                                 under --random-seed), arrayShuffle
//   numbers                      isEven, clamp
//   colours                      parseColor, makeColor, makeColorFloat,
//                                addColors, randColor
//   texts                        startsWith ... rightPadString, minimalEscape
//   byte streams                 writeNullString/readNullString,
//                                writeNullObject/readNullObject
//   stack                        getStackTrace
//   listeners                    addSafeListener, listenOnce
//   framework values             getWithDefault(s), clone, getSortedKeys,
//                                getSortedStrings, arrayRemove, arrayAdd,
//                                parseBoolean
//   declared members and dumps   getObjectVariables, getObjectConstants,
//                                getObjectConstAndVars, dumpObjectState
//   display list                 makeCalibrationPoint ... setText
// Texts are UTF-8; "characters" are Unicode code points.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qob/Value.h"
#include "runtime/ByteArray.h"
#include "runtime/EventDispatcher.h"

namespace runtime {
class DisplayObject;
class DisplayObjectContainer;
class Graphics;
class Shape;
class TextField;
}  // namespace runtime

namespace qob {

class ClassInfo;

// An object that writes itself to a byte stream and reads itself back.
class Externalizable {
public:
    virtual ~Externalizable() = default;
    virtual void writeExternal(runtime::ByteArray& output) const = 0;
    virtual void readExternal(runtime::ByteArray& input) = 0;
};

class QOBUtil {
public:
    QOBUtil() = delete;

    static constexpr double TWOPI = 6.283185307179586;
    static constexpr double TAU = 6.283185307179586;
    static constexpr double HALFPI = 1.5707963267948966;
    static constexpr double PI = 3.141592653589793;
    static constexpr double THREEHALFPI = 4.71238898038469;
    static constexpr double QUARTERPI = 0.7853981633974483;
    static constexpr double INVPI = 0.3183098861837907;
    static constexpr double INVTWOPI = 0.15915494309189535;
    static constexpr double TO_RADIANS = 0.017453292519943295;
    static constexpr double TO_DEGREES = 57.29577951308232;

    // --- angles ---------------------------------------------------------
    // (-pi, pi], or [0, 2pi) with `positive`, by repeated steps of TWOPI so
    // that results match that loop exactly. Infinite angles come back unchanged.
    static double normalizeAngle(double angle, bool positive = false);
    // In [0, 2pi): how far to turn from one angle to the other.
    static double angularDistance(double fromAngle, double toAngle, bool clockwise = true);

    // --- unseeded random numbers ----------------------------------------
    static int32_t rand(int32_t max);
    // 0 when max is 0.
    static uint32_t randUint(uint32_t max);
    static double randFloat(double max);
    // In [min, max) when max > min.
    static int32_t randRange(int32_t min, int32_t max);
    static double randRangeFloat(double min, double max);
    static bool randBoolean();
    // For i from the last index down to 0 swaps element i with randUint(i).
    template <class T>
    static void arrayShuffle(std::vector<T>& array) {
        for (size_t i = array.size(); i-- > 0;) {
            size_t j = randUint(static_cast<uint32_t>(i));
            std::swap(array[i], array[j]);
        }
    }

    // --- numbers --------------------------------------------------------
    static bool isEven(int32_t num) { return num % 2 == 0; }
    static double clamp(double num, double min, double max) { return num < min ? min : (num > max ? max : num); }

    // --- colours (0xRRGGBB or 0xRRGGBBAA) -------------------------------
    // "#hex", "0xhex" / "0Xhex" or decimal; 0 when no number starts the text.
    static uint32_t parseColor(std::string_view colorString);
    static constexpr double NO_ALPHA = 4294967295.0;
    // Channels wrap as 32-bit unsigned and saturate at 255; without alpha
    // the result is 0xRRGGBB, with alpha 0xRRGGBBAA.
    static uint32_t makeColor(double red, double green, double blue, double alpha = NO_ALPHA);
    // Fractions in [0, 1]; an infinite alpha means no alpha.
    static uint32_t makeColorFloat(double red, double green, double blue,
                                   double alpha = std::numeric_limits<double>::infinity());
    // Byte-wise saturating sum.
    static uint32_t addColors(uint32_t color1, uint32_t color2);
    // Byte-wise randRange between the two colours.
    static uint32_t randColor(uint32_t color1, uint32_t color2);

    // --- texts ----------------------------------------------------------
    static bool startsWith(std::string_view str, std::string_view substr);
    static bool endsWith(std::string_view str, std::string_view substr);
    // At most `limit` pieces are kept (later ones dropped), then empty pieces
    // are removed. An empty delimiter splits into characters.
    static std::vector<std::string> split(std::string_view str, std::string_view delimiter, int32_t limit = 2147483647);
    static std::vector<std::string> split(const std::string& str, const std::regex& delimiter,
                                          int32_t limit = 2147483647);
    // Without leading and trailing space, tab, CR, LF and form feed.
    static std::string trim(std::string_view str);
    // Left-to-right, non-overlapping, never rescanned; an empty search text matches nowhere.
    static std::string replace(std::string_view input, std::string_view replace, std::string_view replaceWith);
    static std::string substitute(std::string_view input, int32_t startIndex, int32_t length,
                                  std::string_view substitution);
    // Line feeds become \n, then double quotes become \".
    static std::string minimalEscape(std::string_view str);
    // Puts `pad` in front while the count (starting at the length of `string`)
    // is below `length`, so a long pad may overshoot. An empty pad changes nothing.
    static std::string leftPadString(std::string_view string, std::string_view pad, int32_t length);
    static std::string rightPadString(std::string_view string, std::string_view pad, int32_t length);

    // --- byte streams (big-endian) --------------------------------------
    // A non-empty text: byte 1, u16 length, UTF-8. Empty or none: byte 0.
    // A text over 65535 bytes raises RangeError and writes nothing.
    static void writeNullString(const std::optional<std::string_view>& str, runtime::ByteArray& output);
    // None for the byte 0 (so an empty text reads back as none).
    static std::optional<std::string> readNullString(runtime::ByteArray& input);
    // Null: byte 0; otherwise byte 1 and the object's own form.
    static void writeNullObject(const Externalizable* obj, runtime::ByteArray& output);
    template <class T>
    static std::shared_ptr<T> readNullObject(runtime::ByteArray& input) {
        if (input.readUnsignedByte() == 0) return nullptr;
        auto obj = std::make_shared<T>();
        obj->readExternal(input);
        return obj;
    }

    // --- stack ----------------------------------------------------------
    // The caller's call stack, one line per frame (the trace's header and
    // this function's frame left out); cut to maxLines when above 0.
    static std::vector<std::string> getStackTrace(int32_t maxLines = 0);

    // --- listeners ------------------------------------------------------
    // Registers `listener`, weakly by default: the caller keeps the pointer.
    static void addSafeListener(runtime::EventDispatcher& source, const std::string& type,
                                const runtime::EventListenerPtr& listener, bool useCapture = false, int priority = 0,
                                bool useWeakReference = true);
    // Registers a wrapper that, on the first event of the type, removes itself
    // and then calls `listener`. Returns the wrapper (hold it when weak).
    static runtime::EventListenerPtr listenOnce(runtime::EventDispatcher& source, const std::string& type,
                                                runtime::EventListener listener, bool useCapture = false,
                                                int priority = 0, bool useWeakReference = false);

    // --- framework values -------------------------------------------------
    // "Has the property": an own entry of a Dict, an index of an array, a
    // declared field of a Reflectable object.
    // source[property] when `source` has the property, else `def`.
    static Value getWithDefault(const Value& property, const Value& source = Value(), const Value& def = Value());
    // The property from `source`, else from `defaults`, else `def`.
    static Value getWithDefaults(const Value& property, const Value& source, const Value& defaults,
                                 const Value& def = Value());
    // A deep copy of arrays and dictionaries (entries, keys and parents that
    // lie inside the copied structure are copied too; a parent outside it is
    // kept). Texts, numbers and booleans are values; functions and objects
    // are shared. Cycles and shared parts keep their shape in the copy.
    static Value clone(const Value& source);
    // The own keys of a Dict or the indices of an array, ascending: as texts
    // in UTF-16 code-unit order, or as numbers when `numeric`.
    static Array getSortedKeys(const Value& dict, bool numeric = false);
    // The keys as texts, sorted as texts.
    static std::vector<std::string> getSortedStrings(const Value& dict);
    // Removes the first element identical to `item` (numbers by value,
    // containers and objects by identity); its former index, or -1.
    static int32_t arrayRemove(Array& array, const Value& item);
    // The index of `item`, appending it first when it is not there.
    static int32_t arrayAdd(Array& array, const Value& item);
    // False for null, undefined, false, 0, NaN and the texts "", "f",
    // "false", "FALSE" and "0"; true for everything else.
    static bool parseBoolean(const Value& obj);

    // --- declared members and dumps -------------------------------------
    // Names of the declared instance fields of a Dict or Reflectable object,
    // only those of type `type` when given, sorted as texts.
    static std::vector<std::string> getObjectVariables(const Value& obj,
                                                       const std::optional<std::string>& type = std::nullopt);
    static std::vector<std::string> getObjectConstants(const Value& obj,
                                                       const std::optional<std::string>& type = std::nullopt);
    static std::vector<std::string> getObjectConstAndVars(const Value& obj,
                                                          const std::optional<std::string>& type = std::nullopt);
    // The same for a class itself: its static fields and constants.
    static std::vector<std::string> getObjectVariables(const ClassInfo& cls,
                                                       const std::optional<std::string>& type = std::nullopt);
    static std::vector<std::string> getObjectConstants(const ClassInfo& cls,
                                                       const std::optional<std::string>& type = std::nullopt);
    static std::vector<std::string> getObjectConstAndVars(const ClassInfo& cls,
                                                          const std::optional<std::string>& type = std::nullopt);
    // A multi-line description of `obj` and everything reachable from it.
    // Containers and objects are labelled "Class#n" in the order they are
    // first met; a second visit prints "-> " and the label.
    static std::string dumpObjectState(const Value& obj);

    // --- display list ---------------------------------------------------
    // A new shape holding one filled circle of that radius centred on its origin.
    static std::shared_ptr<runtime::Shape> makeCalibrationPoint(double radius = 5, uint32_t color = 16776960);
    // The ellipse centred at (x, y) with the two radii.
    static void drawEllipse(runtime::Graphics& graphics, double x, double y, double xradius, double yradius);
    // Turns the node's whole transform by rotationRads about its parent's origin
    // (its position turns with it), instead of setting a rotation angle.
    static void precisionRotate(runtime::DisplayObject& obj, double rotationRads);
    // Bitmap caching on (with an identity cache transform) or off.
    static void setCachedDisplay(runtime::DisplayObject& obj, bool cached = true);
    // Sets the text and shrinks the font until it fits the field.
    static void setText(runtime::TextField& texfield, const std::string& text);

    // --- text tokens ------------------------------------------------------
    // Fills the ${name} tokens of a text field from `tokens`: texts replace
    // the token, display content (or a DisplayObjectFactory) is placed over
    // a run of spaces in a holder container named "textfield_token_holder".
    // Tokens without a usable value stay. Returns the holder, or the field
    // when no display content was placed.
    static std::shared_ptr<runtime::DisplayObject> replaceTextTokens(
        const std::shared_ptr<runtime::TextField>& textfield, const DictPtr& tokens);
    // Removes every child of a token holder that is not a text field.
    static void clearTextHolder(runtime::DisplayObjectContainer& holder);
    // Text values replaced in one call at most, which cuts a value that
    // contains its own token.
    static int MaxTokenReplacements;

private:
    // Objects labelled so far by the running dump.
    static int dumpCounter_;
    static std::string describe(const Value& value, int level, Dict& visited);
};

}  // namespace qob
