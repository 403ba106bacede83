// 1000 running tweens per clock update: ns per tween, and the heap
// allocations per steady-state update (counted by replacing operator new),
// which must stay 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/support/MeasuredFrames.h"
#include "qob/easing/EaseAny.h"
#include "qob/easing/Easers.h"

namespace {

// The listeners are walked in place: nothing in this harness allocates per update.
class BenchClock : public qob::TweenClock {
public:
    void listenSteps(const StepListenerPtr& l) override { listeners.push_back(l); }
    void stopListenSteps(const StepListenerPtr& l) override { std::erase(listeners, l); }
    void step() {
        for (size_t i = 0; i < listeners.size(); ++i) (*listeners[i])(1.0 / 60);
    }
    std::vector<StepListenerPtr> listeners;
};

class Dot : public qob::Tweenable {
public:
    double x = 0, y = 0, alpha = 1;
    bool getNumericProperty(std::string_view name, double& v) const override {
        if (name == "x") v = x;
        else if (name == "y") v = y;
        else if (name == "alpha") v = alpha;
        else return false;
        return true;
    }
    bool setNumericProperty(std::string_view name, double v) override {
        if (name == "x") x = v;
        else if (name == "y") y = v;
        else if (name == "alpha") alpha = v;
        else return false;
        return true;
    }
    bool isOnStage() const override { return true; }
};

void BM_ThousandTweensPerUpdate(benchmark::State& state) {
    constexpr int count = 1000;
    BenchClock clock;
    std::vector<std::shared_ptr<Dot>> dots;
    for (int i = 0; i < count; ++i) {
        dots.push_back(std::make_shared<Dot>());
        qob::EaseAny::start(dots.back(), qob::Easers::elastic, 0.5 + i * 0.001, nullptr, 0, &clock)
            ->add("x", 0, 100)
            ->add("y", 0, 50)
            ->setLoops(0);
    }
    // Steady state first: every tween past its first pass.
    const benchsupport::FrameFigures figures = benchsupport::measureFrames(state, 120, [&] { clock.step(); });
    state.counters["ns_per_tween"] = figures.cpuNsPerFrame() / count;
    benchsupport::claimNoAllocations(state, figures, "allocations_per_update");
    benchmark::DoNotOptimize(dots.front()->x);
}
BENCHMARK(BM_ThousandTweensPerUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

GULPO_BENCHMARK_MAIN();
