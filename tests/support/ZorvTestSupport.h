// Helpers shared by the test executables.
#pragma once

#include <string>
#include <vector>

#include "ZorvLog.h"
#include "ZorvTestPaths.h"
#include "ZorvTimer.h"

namespace ZorvTest {

/// Collects every message a log lets through.
class CapturingLogListener : public Zorv::LogListener {
public:
    struct Entry {
        std::string message;
        Zorv::LogMessageLevel level;
        bool maskDebug;
        std::string logName;
    };
    void messageLogged(const std::string& message, Zorv::LogMessageLevel lml, bool maskDebug,
                       const std::string& logName) override {
        entries.push_back({message, lml, maskDebug, logName});
    }
    bool contains(const std::string& text) const;
    std::vector<Entry> entries;
};

/// A fresh, empty folder under the test binary folder, removed when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& tag = "tmp");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return mPath; }
    /// path() + "/" + name
    std::string file(const std::string& name) const { return mPath + "/" + name; }
    /// Writes a file (creating its folders) and returns its full path.
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::string mPath;
};

/// The whole content of a file, or an empty string when it cannot be read.
std::string readFile(const std::string& path);

/// A clock the test moves by hand, for timers that must not wait on the real one.
class ManualClock : public Zorv::TimerClock {
public:
    Zorv::uint64 counterNanoseconds() override { return counterNs; }
    Zorv::uint64 tickMilliseconds() override { return tickMs; }
    Zorv::uint64 processNanoseconds() override { return processNs; }
    /// Wall time passes: the counter and the tick count move together.
    void advanceMs(Zorv::uint64 ms) {
        counterNs += ms * 1000000ull;
        tickMs += ms;
    }

    Zorv::uint64 counterNs = 1000000000ull;
    Zorv::uint64 tickMs = 1000;
    Zorv::uint64 processNs = 5000000ull;
};

/// Points a timer at a clock for one scope, then back at the system clock.
class ScopedTimerClock {
public:
    ScopedTimerClock(Zorv::Timer& timer, Zorv::TimerClock& clock) : mTimer(timer) { mTimer.setClock(&clock); }
    ~ScopedTimerClock() { mTimer.setClock(nullptr); }
    ScopedTimerClock(const ScopedTimerClock&) = delete;
    ScopedTimerClock& operator=(const ScopedTimerClock&) = delete;

private:
    Zorv::Timer& mTimer;
};

} // namespace ZorvTest
