#pragma once
// What a tween needs from the object it moves: numeric properties read and
// written by name, whether the object is part of a displayed tree, how to
// take it out of its parent, and where to hear "ClearEasers". Scene-graph
// objects and widgets implement it.

#include <cmath>
#include <string_view>

namespace runtime {
class EventDispatcher;
}

namespace qob {

class Tweenable {
public:
    virtual ~Tweenable() = default;

    // False when the object has no numeric property of that name.
    virtual bool getNumericProperty(std::string_view name, double& value) const = 0;
    virtual bool setNumericProperty(std::string_view name, double value) = 0;
    // Whether the object's `stage` property is set.
    virtual bool isOnStage() const = 0;

    // Whether the property of that name is set: not none, false or 0. "stage"
    // is the stage test; other names read the numeric property (a missing
    // one counts as empty). Objects with other kinds of properties override.
    virtual bool isPropertySet(std::string_view name) const {
        if (name == "stage") return isOnStage();
        double v = 0;
        return getNumericProperty(name, v) && v != 0 && !std::isnan(v);
    }
    // Takes the object out of its parent; false when it has none.
    virtual bool removeFromParent() { return false; }
    // The object's event dispatcher, when it can dispatch events.
    virtual runtime::EventDispatcher* tweenEvents() { return nullptr; }
};

}  // namespace qob
