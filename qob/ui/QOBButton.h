#pragma once
// A styled push button with a label and/or an icon (or an image button that
// is its image, tinted per state). It tells an instant click (released within
// InstantClickTime of its press without pointer movement) from a slow one,
// calls its ClickListener on every click, and, with SendRepeatEvents on,
// repeats while held: first after RepeatDelay, then every RepeatRate.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qob/Dict.h"
#include "qob/graphic/DisplayObjectFactory.h"
#include "qob/ui/AutoRepeater.h"
#include "qob/ui/QOBWidget.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/SimpleButton.h"

namespace runtime {
class MouseEvent;
}

namespace qob {

class QOBButton : public runtime::SimpleButton, public QOBWidget {
public:
    static int32_t InstantClickTime;  // 500 ms
    static int32_t RepeatDelay;       // 500 ms
    static int32_t RepeatRate;        // 100 ms

    using Icon = std::shared_ptr<DisplayObjectFactory>;

    QOBButton(int32_t bWidth, int32_t bHeight, const std::optional<std::string>& bLabel = std::string(),
              Icon bIcon = nullptr, const Value& style = Value("button"));
    ~QOBButton() override;

    // `image` is wrapped in a factory unless it is one.
    static std::shared_ptr<QOBButton> makeImageButton(const Value& image, const Value& style = Value("imagebutton"));
    static std::shared_ptr<QOBButton> makeImageButton(Icon image, const Value& style = Value("imagebutton"));

    std::optional<std::string> Label;
    Icon IconFactory;
    int32_t Width = 0;
    int32_t Height = 0;
    bool SendRepeatEvents = false;
    // Called on every click; with a truthy ClickListenerData it gets that value, else none.
    std::function<void(const Value* data)> ClickListener;
    Value ClickListenerData;

    void setLabel(const std::optional<std::string>& label);
    void setIcon(Icon icon);
    void redraw() override;

protected:
    // The sheet's prefix + name; when that is null or absent, fallback + name
    // (default def) if a fallback is given, else def.
    Value getProp(const std::string& prefix, const std::optional<std::string>& fallback, const std::string& name,
                  const Value& def) const;

    DictPtr Style;

private:
    runtime::DisplayObjectPtr buildState(const std::string& prefix, const std::optional<std::string>& fallback);
    runtime::DisplayObjectPtr buildImageState(const std::string& prefix, const std::optional<std::string>& fallback);
    std::shared_ptr<runtime::Sprite> buildContent(const std::string& prefix, const std::optional<std::string>& fallback,
                                                  double& contentWidth, double& contentHeight);
    double num(const std::string& prefix, const std::optional<std::string>& fallback, const std::string& name,
               double def) const;

    void onPress(runtime::MouseEvent& e);
    void onRelease();
    void onLeave();
    void onEnter(runtime::MouseEvent& e);
    void onClick(runtime::MouseEvent& e);

    int32_t LastMouseDownTime = 0;
    AutoRepeater Repeater;
    runtime::EventListenerPtr press_, click_, move_, release_, enter_, leave_, dblClick_;
};

}  // namespace qob
