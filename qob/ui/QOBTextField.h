#pragma once
// A single-line styled text input. While active and focused it turns Enter,
// Tab and the up and down arrows into widget events and keeps every key
// press it sees to itself, except the character codes listed as
// pass-through, which travel on untouched.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qob/Dict.h"
#include "qob/ui/QOBWidget.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/TextField.h"

namespace runtime {
class KeyboardEvent;
}

namespace qob {

class QOBTextField : public runtime::Sprite, public QOBWidget {
public:
    QOBTextField(int32_t bWidth, int32_t bHeight, const Value& style = Value("textfield"));

    int32_t Width = 0;
    int32_t Height = 0;
    bool Active = true;
    bool HasFocus = false;
    std::shared_ptr<runtime::TextField> Text;
    std::shared_ptr<runtime::Shape> Border;
    std::optional<std::vector<uint32_t>> EventPassthroughCodes;

    void resize(int32_t bWidth, int32_t bHeight);
    void setFocus();
    void clear();
    std::string getInput() const;
    int getInputLength() const;
    // Line breaks become spaces unless the inner field was made multiline.
    void setInput(const std::string& input);
    void setCaretIndex(int pos);
    void setTextColor(uint32_t color);
    void redraw() override;

private:
    void onKey(runtime::KeyboardEvent& e);

    runtime::TextFormat CurrentFormat;
    DictPtr Style;
    runtime::EventListenerPtr keyListener_, focusIn_, focusOut_;
};

}  // namespace qob
