/*
 * Builds widget events, cloning any given input event so Trigger outlives the original.
 */
#include "qob/ui/UIEvent.h"

namespace qob {

UIEvent::UIEvent(std::string type, QOBWidget* theSource, const runtime::Event* event)
    : runtime::Event(std::move(type), false, false), Source(theSource) {
    if (event) Trigger = event->clone();
}

}  // namespace qob
