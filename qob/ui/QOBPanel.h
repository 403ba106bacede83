#pragma once
// A styled rectangle (background bitmap, fill, border inside the box) that
// keeps pointer presses and clicks on it from travelling further up the
// display list.

#include <cstdint>

#include "qob/Dict.h"
#include "qob/ui/QOBWidget.h"
#include "runtime/display/Sprite.h"

namespace qob {

class QOBPanel : public runtime::Sprite, public QOBWidget {
public:
    QOBPanel(int32_t bWidth, int32_t bHeight, const Value& style = Value("panel"));

    int32_t Width = 0;
    int32_t Height = 0;

    void resize(int32_t bWidth, int32_t bHeight);
    void redraw() override;
    void mouseEventBlocker(runtime::Event& event);

protected:
    DictPtr Style;

private:
    runtime::EventListenerPtr blocker_;
};

}  // namespace qob
