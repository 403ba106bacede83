#pragma once
// What every widget offers: rebuilding its look from its current size and
// style sheet.

namespace qob {

class QOBWidget {
public:
    virtual ~QOBWidget() = default;
    virtual void redraw() = 0;
};

}  // namespace qob
