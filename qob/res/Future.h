#pragma once
// A result that arrives later: the caller sets Callback, and whoever
// produces the value calls result() with it. A future whose Callback is
// never set is simply dropped when its value arrives.

#include <functional>
#include <memory>

#include "qob/Object.h"
#include "qob/Value.h"

namespace qob {

class Future : public Object {
public:
    std::function<void(const Value&)> Callback;

    void result(const Value& returnValue) const {
        if (Callback) Callback(returnValue);
    }
    std::string typeName() const override { return "Future"; }
};

using FuturePtr = std::shared_ptr<Future>;

}  // namespace qob
