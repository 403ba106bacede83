#include "qob/Time.h"

#include <algorithm>
#include <climits>

#include "qob/Log.h"
#include "runtime/NativeApp.h"

namespace qob {

Time* Time::Singleton = nullptr;
double Time::FrameTime = 1.0 / 60;
std::unique_ptr<Time> Time::owned_;

namespace {

// Runs `fn`; an error it throws is logged with `prefix`. True when it threw.
template <class F>
bool guarded(const char* prefix, F&& fn) {
    try {
        fn();
        return false;
    } catch (const std::exception& e) {
        Log::error(prefix, e);
    } catch (...) {
        Log::error(prefix, std::current_exception());
    }
    return true;
}

}  // namespace

Time::Time(bool selfUpdating) {
    auto& app = runtime::NativeApp::get();
    FrameTime = 1.0 / app.frameRate();
    LastFrameTime = app.getTimer();
    CachedTimeEvent.UpdateDelta = FrameTime;
    CachedTimeEvent.UpdateRealDelta = 0;
    // Room for more next-frame calls than a frame queues, so that the
    // lists, which swap roles every update, never grow inside a frame.
    NextFrameCallbacks.reserve(NEXT_FRAME_ROOM);
    NextFrameSpare.reserve(NEXT_FRAME_ROOM);
    if (selfUpdating) {
        selfUpdate_ = runtime::makeListener([this](runtime::Event&) { frameUpdate(); });
        app.addEventListener(runtime::NativeApp::ENTER_FRAME, selfUpdate_, false, 0, true);
    }
}

Time::~Time() {
    cleanup();
    if (TweenClock::Default == this) TweenClock::Default = nullptr;
}

void Time::init() {
    // The new clock is made before the old one goes, so nothing sees none.
    auto clock = std::make_unique<Time>(false);
    Singleton = clock.get();
    TweenClock::Default = clock.get();
    owned_ = std::move(clock);
}

void Time::cleanup() {
    if (!selfUpdate_) return;
    runtime::NativeApp::get().removeEventListener(runtime::NativeApp::ENTER_FRAME, selfUpdate_);
    selfUpdate_.reset();
}

void Time::frameUpdate() {
    // 1. Real time, measured also while paused.
    int32_t now = runtime::NativeApp::get().getTimer();
    RealFrameTime = (now - LastFrameTime) / 1000.0;
    RealFPS = 1 / RealFrameTime;
    LastFrameTime = now;
    if (Paused) return;

    // 2. The fixed step: a slow frame slows game time down.
    CurrTime += FrameTime;

    // 3. Next-frame callbacks; those queued now land in the fresh list.
    std::swap(NextFrameCallbacks, NextFrameSpare);
    for (size_t i = 0; i < NextFrameSpare.size(); ++i) {
        Callback cb = NextFrameSpare[i];
        if (cb && *cb) guarded("Error in next frame callback: ", [&] { (*cb)(); });
    }
    NextFrameSpare.clear();

    // 4. The per-frame event.
    CachedTimeEvent.UpdateDelta = FrameTime;
    CachedTimeEvent.UpdateRealDelta = RealFrameTime;
    Dispatcher.dispatchEvent(CachedTimeEvent);

    runFrameListeners();
    runTimedCallbacks();
}

void Time::runFrameListeners() {
    // Listeners added during the walk are appended and wait for the next
    // update; removed ones are marked and compacted afterwards.
    ++walking_;
    const size_t count = FrameListeners.size();
    for (size_t i = 0; i < count; ++i) {
        if (FrameListeners[i].removed) continue;
        FrameListener frame = FrameListeners[i].frame;
        StepListenerPtr step = FrameListeners[i].step;
        bool failed = guarded("Error in frame listener: ", [&] {
            if (frame) {
                if (*frame) (*frame)(CachedTimeEvent);
            } else if (step && *step) {
                (*step)(CachedTimeEvent.UpdateDelta);
            }
        });
        if (failed) {
            if (frame) removeListenerEntry(frame.get());
            else removeListenerEntry(step.get());
        }
    }
    --walking_;
    if (walking_ == 0 && listenersRemoved_) {
        std::erase_if(FrameListeners, [](const FrameListenerEntry& e) { return e.removed; });
        listenersRemoved_ = false;
    }
}

void Time::runTimedCallbacks() {
    while (!ActiveCallbacks.empty()) {
        std::shared_ptr<TimedCallback> entry = ActiveCallbacks.front();
        if (!entry->Callback) {
            ActiveCallbacks.erase(ActiveCallbacks.begin());
            continue;
        }
        if (CurrTime < entry->NextCallAt) break;
        ActiveCallbacks.erase(ActiveCallbacks.begin());
        Callback cb = entry->Callback;
        if (*cb) guarded("Exception in callback: ", [&] { (*cb)(); });
        // Cancelled or re-armed during the call: the entry is dead, and a
        // new call, if any, is already queued.
        if (!entry->Callback) continue;
        if (entry->RepeatCount == 1) {
            cancelCall(entry->Callback);
            continue;
        }
        // Negative counts mean without end as well; they never reach 1.
        if (entry->RepeatCount != 0 && entry->RepeatCount != INT32_MIN) --entry->RepeatCount;
        entry->NextCallAt += entry->Delay;
        // A finite count with no delay runs out within this update; only an
        // endless one waits for the next, or the update would never finish.
        if (entry->Delay <= 0 && entry->RepeatCount <= 0) {
            deferred_.push_back(entry);
        } else {
            insert(entry);
        }
    }
    for (auto& entry : deferred_) insert(entry);
    deferred_.clear();
}

void Time::insert(const std::shared_ptr<TimedCallback>& entry) {
    auto at = std::find_if(ActiveCallbacks.begin(), ActiveCallbacks.end(),
                           [&](const auto& e) { return e->NextCallAt >= entry->NextCallAt; });
    ActiveCallbacks.insert(at, entry);
}

void Time::callAfter(const Callback& callback, double timeInSeconds, int32_t repeatCount) {
    if (!callback) return;
    cancelCall(callback);
    if (timeInSeconds < 0) return;
    auto entry = std::make_shared<TimedCallback>();
    entry->Delay = timeInSeconds;
    entry->NextCallAt = CurrTime + timeInSeconds;
    entry->Callback = callback;
    entry->RepeatCount = repeatCount;
    CallbackLookup[callback.get()] = entry;
    insert(entry);
}

void Time::cancelCall(const Callback& callback) {
    if (!callback) return;
    auto it = CallbackLookup.find(callback.get());
    if (it == CallbackLookup.end()) return;
    it->second->Callback = nullptr;
    CallbackLookup.erase(it);
}

void Time::callInNextFrame(const Callback& callback) {
    if (callback) NextFrameCallbacks.push_back(callback);
}

void Time::addListenerEntry(FrameListenerEntry entry, const void* identity) {
    for (const auto& e : FrameListeners) {
        if (!e.removed && (e.frame ? static_cast<const void*>(e.frame.get()) : e.step.get()) == identity) return;
    }
    FrameListeners.push_back(std::move(entry));
}

void Time::removeListenerEntry(const void* identity) {
    for (auto& e : FrameListeners) {
        if (!e.removed && (e.frame ? static_cast<const void*>(e.frame.get()) : e.step.get()) == identity) {
            e.removed = true;
            listenersRemoved_ = true;
        }
    }
    if (walking_ == 0 && listenersRemoved_) {
        std::erase_if(FrameListeners, [](const FrameListenerEntry& e) { return e.removed; });
        listenersRemoved_ = false;
    }
}

void Time::frameListen(const FrameListener& listener) {
    if (listener) addListenerEntry({listener, nullptr, false}, listener.get());
}
void Time::stopFrameListen(const FrameListener& listener) {
    if (listener) removeListenerEntry(listener.get());
}
void Time::listenSteps(const StepListenerPtr& listener) {
    if (listener) addListenerEntry({nullptr, listener, false}, listener.get());
}
void Time::stopListenSteps(const StepListenerPtr& listener) {
    if (listener) removeListenerEntry(listener.get());
}

std::shared_ptr<EaseAny> Time::ease(std::shared_ptr<Tweenable> obj, EaseAny::EaseFunction easer, double time,
                                    EaseAny::FinishCallback callOnFinish, double delay) {
    return EaseAny::start(std::move(obj), std::move(easer), time, std::move(callOnFinish), delay, this);
}

}  // namespace qob
