// Core runtime hot paths: a filtered-out log message, the timer, and an empty frame.
#include <benchmark/benchmark.h>

#include <time.h>

#include "ZorvLogManager.h"
#include "ZorvRenderSystem.h"
#include "ZorvRoot.h"
#include "ZorvTimer.h"

using namespace Zorv;

namespace {

void BM_LogFilteredMessage(benchmark::State& state) {
    LogManager logs;
    Log* log = logs.createLog("bench.log", true, false, true);
    // This level is what makes the trivial messages below fall out. It has to be set before the
    // loop, or the benchmark would measure a different path.
    log->setLogDetail(LL_LOW);
    // Built once outside the loop, so that constructing the string isn't part of the cost.
    const String message = "a trivial message that the detail level drops";
    for (auto _ : state) log->logMessage(message, MESSAGE_TRIVIAL);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogFilteredMessage);

void BM_LogFilteredStream(benchmark::State& state) {
    LogManager logs;
    Log* log = logs.createLog("bench.log", true, false, true);
    log->setLogDetail(LL_LOW);
    // The temporary stream object lives for one statement, so its creation, the four insertions
    // and its destruction are all measured, even though the message is dropped.
    for (auto _ : state) log->stream(MESSAGE_TRIVIAL) << "frame " << 42 << " took " << 1.5f << " ms";
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogFilteredStream);

// Baseline for the timer: the raw clock read it is built on.
void BM_ClockGettimeBaseline(benchmark::State& state) {
    for (auto _ : state) {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // 12 s and 345,678,901 ns give 12,000 + 345 = 12,345 ms. The cast keeps the low 32 bits,
        // so the value wraps after about 49.7 days of clock time.
        uint32 ms = static_cast<uint32>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
        benchmark::DoNotOptimize(ms);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClockGettimeBaseline);

void BM_TimerGetMilliseconds(benchmark::State& state) {
    // Constructed outside the loop, so just the reading is timed.
    Timer timer;
    for (auto _ : state) benchmark::DoNotOptimize(timer.getMilliseconds());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimerGetMilliseconds);

// A window without a surface: create keeps the name and ignores the rest, and it reports itself as
// open whatever is called on it.
class EmptyWindow : public RenderWindow {
public:
    void create(const String& n, unsigned int, unsigned int, bool, const NameValuePairList*) override { mName = n; }
    void destroy() override {}
    void resize(unsigned int, unsigned int) override {}
    void reposition(int, int) override {}
    bool isClosed() const override { return false; }
};

class EmptyRenderSystem : public RenderSystem {
public:
    // Shuts down while this class's overrides and mOptions still exist. By the time the base
    // destructor runs, both are gone.
    ~EmptyRenderSystem() override { shutdown(); }
    const String& getName() const override {
        // Static because the function returns a reference, which must outlive the call.
        static const String n = "Bench Render System";
        return n;
    }
    ConfigOptionMap& getConfigOptions() override { return mOptions; }
    void setConfigOption(const String&, const String&) override {}
    String validateConfigOptions() override { return ""; }
    RenderWindow* _createRenderWindow(const String& name, unsigned int w, unsigned int h, bool fs,
                                      const NameValuePairList* misc = nullptr) override {
        auto* win = new EmptyWindow();
        // Sets the name before the window is attached, so the render system gets a window that
        // already has one.
        win->create(name, w, h, fs, misc);
        attachRenderTarget(*win);
        return win;
    }
    unsigned int getDisplayMonitorCount() const override { return 1; }
    String getErrorDescription(long) const override { return ""; }

private:
    ConfigOptionMap mOptions;
};

struct CountingListener : FrameListener {
    unsigned long n = 0;
    // Counts the call and returns true until n wraps round to zero, which keeps a little real work
    // in the listener. The other two events fall through to FrameListener's own versions.
    bool frameStarted(const FrameEvent&) override { return ++n != 0; }
};

// Setup order matters: the render system is added, selected and then initialised before the first
// frame. Locals are destroyed in reverse, so the listeners and rs go before root; hence the
// listeners are removed and root is shut down explicitly while they are still alive.
void BM_RenderOneFrameTenListeners(benchmark::State& state) {
    LogManager logs;
    logs.createLog("bench-root.log", true, false, true);
    Root root("", "", "bench-root.log");
    EmptyRenderSystem rs;
    root.addRenderSystem(&rs);
    root.setRenderSystem(&rs);
    root.initialise(true, "bench");
    CountingListener listeners[10];
    for (auto& l : listeners) root.addFrameListener(&l);
    for (auto _ : state) benchmark::DoNotOptimize(root.renderOneFrame());
    for (auto& l : listeners) root.removeFrameListener(&l);
    root.shutdown();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderOneFrameTenListeners);

// Baseline for the frame: ten virtual calls per event, three events, no bookkeeping.
void BM_TenListenerCallsBaseline(benchmark::State& state) {
    CountingListener listeners[10];
    FrameListener* list[10];
    // Calls go through base pointers, as they do for listeners registered with a root.
    for (int i = 0; i < 10; ++i) list[i] = &listeners[i];
    FrameEvent evt;
    for (auto _ : state) {
        for (FrameListener* l : list) benchmark::DoNotOptimize(l->frameStarted(evt));
        for (FrameListener* l : list) benchmark::DoNotOptimize(l->frameRenderingQueued(evt));
        for (FrameListener* l : list) benchmark::DoNotOptimize(l->frameEnded(evt));
        benchmark::ClobberMemory();
    }
    // One item is a full round of 30 calls, matching the single frame per item in
    // BM_RenderOneFrameTenListeners.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TenListenerCallsBaseline);

} // namespace
