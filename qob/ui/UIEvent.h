#pragma once
// The event widgets send to their listeners. It neither bubbles nor can be
// cancelled; it names the widget that sent it, the input event that caused
// it (a copy the event owns) and a free value for the sender's use.

#include <memory>
#include <string>

#include "qob/Value.h"
#include "runtime/Event.h"

namespace qob {

class QOBWidget;

class UIEvent : public runtime::Event {
public:
    static constexpr const char* CLICK_INSTANT = "QOBUIClickInstant";
    static constexpr const char* CLICK_REPEAT = "QOBUIClickRepeat";
    static constexpr const char* TOGGLE_DOWN = "QOBUIToggleDown";
    static constexpr const char* TOGGLE_UP = "QOBUIToggleUp";
    static constexpr const char* TOGGLED = "QOBUIToggled";
    static constexpr const char* SCROLLED = "QOBUIScrolled";
    static constexpr const char* SCROLLING = "QOBUIScrolling";
    static constexpr const char* DONESCROLLING = "QOBUIDoneScrolling";
    static constexpr const char* SELECTED = "QOBUISelected";
    static constexpr const char* RESELECTED = "QOBUIReselected";
    static constexpr const char* DESELECTED = "QOBUIDeselected";
    static constexpr const char* ENTER = "QOBUIEnter";
    static constexpr const char* TAB = "QOBUITab";
    static constexpr const char* UP = "QOBUIUp";
    static constexpr const char* DOWN = "QOBUIDown";

    explicit UIEvent(std::string type, QOBWidget* theSource = nullptr, const runtime::Event* event = nullptr);

    QOBWidget* Source = nullptr;
    // Shared between copies of this event.
    std::shared_ptr<const runtime::Event> Trigger;
    Value Data;

    std::unique_ptr<runtime::Event> clone() const override { return std::make_unique<UIEvent>(*this); }
    // "UIEvent " followed by the kind.
    std::string toString() const override { return "UIEvent " + type(); }
};

}  // namespace qob
