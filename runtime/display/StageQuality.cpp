/*
 * Turns a quality name into a StageQuality using a lowercased copy: "16X16LINEAR" begins with
 * 16x16 and gives BEST, while an empty text gives HIGH.
 */
#include "runtime/display/StageQuality.h"

#include <algorithm>
#include <cctype>

namespace runtime {

StageQuality parseStageQuality(const std::string& text) {
    std::string t = text;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    if (t == "low") return StageQuality::LOW;
    if (t == "medium") return StageQuality::MEDIUM;
    if (t == "best" || t.rfind("8x8", 0) == 0 || t.rfind("16x16", 0) == 0) return StageQuality::BEST;
    return StageQuality::HIGH;
}

}  // namespace runtime
