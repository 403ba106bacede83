#pragma once
// A styled text label. With width 0 it sizes itself to its text (always
// left-aligned); with a width and a height it keeps that box and aligns its
// text as the sheet says.

#include <cstdint>
#include <string>

#include "qob/Dict.h"
#include "qob/ui/QOBWidget.h"
#include "runtime/display/TextField.h"

namespace qob {

class QOBStaticText : public runtime::TextField, public QOBWidget {
public:
    // A none text (std::nullopt) leaves the field empty.
    explicit QOBStaticText(const std::optional<std::string>& staticText, int32_t bWidth = 0, int32_t bHeight = 0,
                           const Value& style = Value("text"));

    void setText(const std::string& label);
    void redraw() override;
    // Sets the box the next redraw uses.
    void setLabelSize(int32_t bWidth, int32_t bHeight) {
        Width = bWidth;
        Height = bHeight;
    }

private:
    int32_t Width = 0;
    int32_t Height = 0;
    DictPtr Style;
};

}  // namespace qob
