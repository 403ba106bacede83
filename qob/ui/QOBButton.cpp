/*
 * Draws a button's states from its style sheet and turns mouse events into clicks, instant clicks
 * and repeats. Each change of label or icon rebuilds the three visible states and the hit area. A
 * width or height of 0 means not yet known: the normal state, built first, settles it from the
 * sheet or the content, and the other states reuse the result. On the input side, the time of the
 * last press links press, move and click, while the repeater follows press, release, leaving and
 * return.
 */
#include "qob/ui/QOBButton.h"

#include <algorithm>
#include <cmath>

#include "qob/graphic/GraphicUtil.h"
#include "qob/ui/QOBStaticText.h"
#include "qob/ui/StyleManager.h"
#include "qob/ui/StyleValue.h"
#include "qob/ui/UIEvent.h"
#include "runtime/NativeApp.h"
#include "runtime/display/Shape.h"
#include "runtime/input/MouseEvent.h"

namespace qob {

// The longest time from press to click that still counts as instant, the limit included.
int32_t QOBButton::InstantClickTime = 500;
// Both repeat times are read at the press, so a change takes effect with the next hold. With 500
// and 100, repeats fall due 500, 600 and 700 ms after the press.
int32_t QOBButton::RepeatDelay = 500;
int32_t QOBButton::RepeatRate = 100;

namespace {

int32_t now() { return runtime::NativeApp::get().getTimer(); }

// Scales a node uniformly so that it fits the limits that are set (0 = none).
void fitInside(runtime::DisplayObject& node, double maxWidth, double maxHeight) {
    double w = node.width(), h = node.height();
    if (maxWidth > 0 && w > maxWidth && w > 0) {
        double f = maxWidth / w;
        node.setScaleX(node.scaleX() * f);
        node.setScaleY(node.scaleY() * f);
        // Measured again because the first step also changed the height. A 100 by 50 node with
        // limits 40 and 10 becomes 40 by 20, then 20 by 10. The second step only shrinks, so the
        // width limit still holds.
        w = node.width();
        h = node.height();
    }
    if (maxHeight > 0 && h > maxHeight && h > 0) {
        double f = maxHeight / h;
        node.setScaleX(node.scaleX() * f);
        node.setScaleY(node.scaleY() * f);
    }
}

}  // namespace

QOBButton::QOBButton(int32_t bWidth, int32_t bHeight, const std::optional<std::string>& bLabel, Icon bIcon,
                     const Value& style)
    : Label(bLabel), IconFactory(std::move(bIcon)), Width(bWidth), Height(bHeight), Repeater([this] {
          UIEvent e(UIEvent::CLICK_REPEAT, this);
          dispatchEvent(e);
      }) {
    using runtime::MouseEvent;
    setTabEnabled(false);
    useHandCursor = false;
    press_ = runtime::makeListenerFor<MouseEvent>([this](MouseEvent& e) { onPress(e); });
    click_ = runtime::makeListenerFor<MouseEvent>([this](MouseEvent& e) { onClick(e); });
    // Any movement after the press forgets its time, so the click that follows is not an instant
    // one.
    move_ = runtime::makeListener([this](runtime::Event&) { LastMouseDownTime = 0; });
    release_ = runtime::makeListener([this](runtime::Event&) { onRelease(); });
    enter_ = runtime::makeListenerFor<MouseEvent>([this](MouseEvent& e) { onEnter(e); });
    leave_ = runtime::makeListener([this](runtime::Event&) { onLeave(); });
    dblClick_ = runtime::makeListener([](runtime::Event& e) { e.stopPropagation(); });
    // The listeners are registered as weak references; the fields assigned above are what keeps
    // them alive.
    addEventListener(MouseEvent::MOUSE_DOWN, press_, false, 0, true);
    addEventListener(MouseEvent::CLICK, click_, false, 0, true);
    addEventListener(MouseEvent::MOUSE_MOVE, move_, false, 0, true);
    addEventListener(MouseEvent::MOUSE_UP, release_, false, 0, true);
    addEventListener(MouseEvent::ROLL_OVER, enter_, false, 0, true);
    addEventListener(MouseEvent::ROLL_OUT, leave_, false, 0, true);
    addEventListener(MouseEvent::DOUBLE_CLICK, dblClick_, false, 0, true);
    // Must come before redraw(), which reads every colour, size and text style from this sheet.
    Style = StyleManager::getStylesheet(style);
    redraw();
}

QOBButton::~QOBButton() = default;

// An image that is already a factory is used as it is; any other value is wrapped in a new one.
std::shared_ptr<QOBButton> QOBButton::makeImageButton(const Value& image, const Value& style) {
    Icon factory = image.isObject() ? image.as<DisplayObjectFactory>() : nullptr;
    if (!factory) factory = std::make_shared<DisplayObjectFactory>(image);
    return makeImageButton(factory, style);
}

std::shared_ptr<QOBButton> QOBButton::makeImageButton(Icon image, const Value& style) {
    return std::make_shared<QOBButton>(0, 0, std::nullopt, std::move(image), style);
}

// A size that is already settled stays: the new label is laid out in the same box, however long it
// is.
void QOBButton::setLabel(const std::optional<std::string>& label) {
    Label = label;
    redraw();
}

// With an image-button sheet the size follows the new icon; otherwise the icon is shrunk to fit
// the settled size.
void QOBButton::setIcon(Icon icon) {
    IconFactory = std::move(icon);
    redraw();
}

// Looks for the state's own key, then the fallback's, then takes `def`. For hover, "hoverbgcolor"
// comes first, then "bgcolor", since its fallback is the empty prefix. The normal state passes no
// fallback at all. A null entry counts as absent, so a null "hoverbgimage" lets "bgimage" through.
Value QOBButton::getProp(const std::string& prefix, const std::optional<std::string>& fallback, const std::string& name,
                         const Value& def) const {
    Value v = StyleValue::get(Style, prefix + name, Value());
    if (!v.isNullish()) return v;
    if (fallback) return StyleValue::get(Style, *fallback + name, def);
    return def;
}

// Replaces NaN and infinity by `def`, because callers cast the result to integers and such a cast
// would be undefined.
double QOBButton::num(const std::string& prefix, const std::optional<std::string>& fallback, const std::string& name,
                      double def) const {
    Value v = getProp(prefix, fallback, name, def);
    double n = v.isNullish() ? def : v.toNumber();
    return std::isfinite(n) ? n : def;
}

void QOBButton::redraw() {
    // The normal state has to be built first: it settles Width and Height for the other two states
    // and for the hit rectangle.
    auto up = buildState("", std::nullopt);
    auto over = buildState("hover", std::string());
    auto down = buildState("down", std::string());
    auto hit = std::make_shared<runtime::Shape>();
    hit->graphics().beginFill(0xFFFFFF);
    hit->graphics().drawRect(0, 0, Width, Height);
    hit->graphics().endFill();
    setUpState(up);
    setOverState(over);
    setDownState(down);
    setHitTestState(hit);
}

runtime::DisplayObjectPtr QOBButton::buildState(const std::string& prefix, const std::optional<std::string>& fallback) {
    if (StyleValue::flag(Style, "isimagebutton", false)) return buildImageState(prefix, fallback);
    auto state = std::make_shared<runtime::Sprite>();
    state->setMouseChildren(false);
    const uint32_t bg = static_cast<uint32_t>(num(prefix, fallback, "bgcolor", 0xA0A0FF));
    const double bgAlpha = num(prefix, fallback, "bgalpha", 1);
    const auto image = StyleValue::bitmap(getProp(prefix, fallback, "bgimage", Value()));
    const double borderWidth = num(prefix, fallback, "borderwidth", 2);
    const uint32_t border = static_cast<uint32_t>(num(prefix, fallback, "bordercolor", 0xFFFFFF));
    const double borderAlpha = num(prefix, fallback, "borderalpha", 1);

    // The sheet's size counts only where the caller gave 0, and is read before the content is
    // built, because the label and icon are laid out against it.
    if (Width == 0) Width = StyleValue::pixels(Style, "width", 0);
    if (Height == 0) Height = StyleValue::pixels(Style, "height", 0);
    const bool hasLabel = Label && !Label->empty();
    if (hasLabel || IconFactory) {
        double cw = 0, ch = 0;
        auto content = buildContent(prefix, fallback, cw, ch);
        state->addChild(content);
        // The content's width loses its fraction before the padding is added on both sides: 57.6
        // with a padding of 10 gives 77.
        if (Width == 0) Width = static_cast<int32_t>(cw) + 2 * StyleValue::pixels(Style, "paddinghorizontal", 10);
        if (Height == 0) Height = static_cast<int32_t>(ch) + 2 * StyleValue::pixels(Style, "paddingvertical", 4);
        // Centred on whole pixels, then shifted by the state's offset: content 57 wide in a button
        // of 100 starts at 21. Content wider than the button gets a negative start and sticks out
        // on both sides.
        content->setX(std::trunc((Width - cw) * 0.5) + static_cast<int32_t>(num(prefix, fallback, "labeloffsetx", 0)));
        content->setY(std::trunc((Height - ch) * 0.5) + static_cast<int32_t>(num(prefix, fallback, "labeloffsety", 0)));
    }
    // Drawn last because the box needs the final size, which the content may just have settled.
    StyleValue::drawBox(state->graphics(), Width, Height, image, bg, bgAlpha, borderWidth, border, borderAlpha);
    return state;
}

// Places the icon on the left and the label to its right, and reports the extent through the two
// reference arguments. They stay as passed in when there is neither, so the caller starts them at
// 0.
std::shared_ptr<runtime::Sprite> QOBButton::buildContent(const std::string& prefix,
                                                         const std::optional<std::string>& fallback,
                                                         double& contentWidth, double& contentHeight) {
    auto content = std::make_shared<runtime::Sprite>();
    const double iconAlpha = num(prefix, fallback, "iconalpha", 1);
    const double iconPadding = static_cast<int32_t>(num(prefix, fallback, "iconpadding", 4));
    const double textX = static_cast<int32_t>(num(prefix, fallback, "textoffsetx", 0));
    const double textY = static_cast<int32_t>(num(prefix, fallback, "textoffsety", 0));

    std::shared_ptr<QOBStaticText> label;
    double textW = 0, textH = 0;
    // A label sized to its text counts as its text extent, and is moved
    // back by the field's gutter so that the text itself sits at the place.
    double inset = 0;
    if (Label && !Label->empty()) {
        // Beside an icon the label is sized to its text, so that every state
        // measures the same content; alone in a button of a given width it
        // gets the button's box and the sheet's alignment places the text.
        const bool boxed = !IconFactory && Width != 0;
        label = std::make_shared<QOBStaticText>(*Label, boxed ? Width : 0, boxed ? Height : 0,
                                                getProp(prefix, fallback, "labelstyle", Value("buttontext")));
        if (boxed) {
            textW = label->boxWidth();
            // Here the field itself is positioned, without an inset, so its gutters above and
            // below count in the height.
            textH = label->textHeight() + 2 * runtime::TextField::GUTTER;
        } else {
            textW = label->textWidth();
            textH = label->textHeight();
            inset = runtime::TextField::GUTTER;
        }
    }
    // The factory may yield no node; the label is then laid out as if alone.
    runtime::DisplayObjectPtr icon = IconFactory ? IconFactory->toDisplayObject() : nullptr;
    if (icon) {
        icon->setAlpha(iconAlpha);
        // Fitting only where a size is already known: a zero size is never a target.
        fitInside(*icon, Width, Height);
        content->addChild(icon);
        const double iconW = icon->width(), iconH = icon->height();
        // The taller of the two sets the height and the other is centred in it: a text 14 high
        // beside an icon 20 high moves down by 3.
        contentHeight = std::max(textH, iconH);
        icon->setX(0);
        icon->setY(std::trunc((contentHeight - iconH) / 2));
        contentWidth = iconW;
        if (label) {
            label->setX(iconW + iconPadding + textX - inset);
            label->setY(std::trunc((contentHeight - textH) / 2) + textY - inset);
            content->addChild(label);
            // An icon 16 wide, padding 4 and a text 40 wide make 60. The text offset is included
            // here, so it widens the content.
            contentWidth = iconW + iconPadding + textX + textW;
        }
    } else if (label) {
        label->setX(textX - inset);
        label->setY(textY - inset);
        content->addChild(label);
        // The text offset is left out of the width, so centring does not take back part of the
        // shift.
        contentWidth = textW;
        contentHeight = textH;
    }
    return content;
}

runtime::DisplayObjectPtr QOBButton::buildImageState(const std::string& prefix,
                                                     const std::optional<std::string>& fallback) {
    auto state = std::make_shared<runtime::Sprite>();
    state->setMouseChildren(false);
    runtime::DisplayObjectPtr node = IconFactory ? IconFactory->toDisplayObject() : nullptr;
    // Without an image the state stays empty and the size is left as it was.
    if (!node) return state;
    // Only the normal state sets the size, replacing any given to the constructor, so that hover
    // and down images cannot change it.
    if (prefix.empty()) {
        Width = static_cast<int32_t>(node->width());
        Height = static_cast<int32_t>(node->height());
    }
    Value tform = getProp(prefix, fallback, "colortform", Value());
    if (!tform.isNullish()) {
        double word = tform.toNumber();
        // The range is tested before the cast, since converting a double outside it to uint32_t is
        // undefined. An unusable value leaves the image untinted.
        if (std::isfinite(word) && word >= 0 && word <= 4294967295.0)
            node->setColorTransform(GraphicUtil::makeTargetColorTransform(static_cast<uint32_t>(word)));
    }
    state->addChild(node);
    return state;
}

// ---- pointer ------------------------------------------------------------------

void QOBButton::onPress(runtime::MouseEvent& e) {
    e.stopPropagation();
    LastMouseDownTime = now();
    // The switch is read only at the press; turning it on during a hold starts nothing until the
    // next one.
    if (SendRepeatEvents) Repeater.begin(RepeatDelay, RepeatRate);
}

void QOBButton::onRelease() { Repeater.end(); }

// Pausing instead of ending keeps the hold on record, which is how onEnter() knows there is
// something to resume.
void QOBButton::onLeave() { Repeater.pause(); }

void QOBButton::onEnter(runtime::MouseEvent& e) {
    if (!Repeater.holding()) return;
    // Released elsewhere while away: the hold is over.
    if (!e.buttonDown) Repeater.end();
    else Repeater.resume();
}

void QOBButton::onClick(runtime::MouseEvent& e) {
    e.stopPropagation();
    // Zero means no usable press: none came before this click, or the pointer moved since. A press
    // at 1000 and a click at 1500 is still instant with the default limit; at 1501 it is not.
    if (LastMouseDownTime != 0) {
        if (now() - LastMouseDownTime <= InstantClickTime) {
            UIEvent instant(UIEvent::CLICK_INSTANT, this, &e);
            dispatchEvent(instant);
        }
        // Cleared so that one press can serve only one instant click.
        LastMouseDownTime = 0;
    }
    // Runs for every click, after the instant event if there was one. Data that converts to false
    // reaches the listener as a null pointer, so it cannot be told from no data; otherwise the
    // pointer leads to the button's own field.
    if (ClickListener) {
        if (ClickListenerData.toBool()) ClickListener(&ClickListenerData);
        else ClickListener(nullptr);
    }
}

}  // namespace qob
