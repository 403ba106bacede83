#pragma once
// The built-in style sheet: text, panel, log, text field, button, scroll bar
// and the other selectors, every nested sheet parented to its container.

#include "qob/Dict.h"

namespace qob {

class DefaultStyle {
public:
    DefaultStyle() = delete;
    // A new sheet tree on every call.
    static DictPtr getDefaultStyle();
};

}  // namespace qob
