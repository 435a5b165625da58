/*
 * Passes each accepted message to the listeners, then to standard error, then to the file. A
 * Stream gathers its text in a cache and hands it over as a single message when it is destroyed,
 * so the Log must outlive its streams.
 */
#include "ZorvLog.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>

namespace Zorv {

LogListener::~LogListener() = default;

Log::Log(const String& name, bool debugOutput, bool suppressFileOutput)
    : mLogName(name), mDebugOut(debugOutput), mSuppressFile(suppressFileOutput) {
    if (!mSuppressFile) mLog.open(name.c_str(), std::ios::out | std::ios::trunc);
}

Log::~Log() {
    if (!mSuppressFile) mLog.close();
}

void Log::logMessage(const String& message, LogMessageLevel lml, bool maskDebug) {
    if (!passes(lml)) return;

    // The list itself is walked, not a copy, so messageLogged must not add or remove listeners.
    for (LogListener* l : mListeners) l->messageLogged(message, lml, maskDebug, mLogName);

    if (mDebugOut && !maskDebug) std::cerr << message << std::endl;

    if (mSuppressFile) return;
    if (mTimeStamp) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // A stamp such as "09:05:03: " takes 10 characters and the terminator, which fits in 16.
        char stamp[16];
        std::snprintf(stamp, sizeof(stamp), "%02d:%02d:%02d: ", local.tm_hour, local.tm_min, local.tm_sec);
        mLog << stamp;
    }
    mLog << message << '\n';
    mLog.flush();
}

Log::Stream Log::stream(LogMessageLevel lml, bool maskDebug) { return Stream(this, lml, maskDebug); }

void Log::addListener(LogListener* listener) { mListeners.push_back(listener); }

void Log::removeListener(LogListener* listener) {
    auto it = std::find(mListeners.begin(), mListeners.end(), listener);
    if (it != mListeners.end()) mListeners.erase(it);
}

Log::Stream::Stream(Log* target, LogMessageLevel lml, bool maskDebug)
    : mTarget(target), mLevel(lml), mMaskDebug(maskDebug), mEnabled(target && target->passes(lml)) {}

// Moving mCache leaves rhs without text, so the message is logged once, by the new stream.
Log::Stream::Stream(Stream&& rhs) noexcept
    : mTarget(rhs.mTarget), mLevel(rhs.mLevel), mMaskDebug(rhs.mMaskDebug), mEnabled(rhs.mEnabled),
      mCache(std::move(rhs.mCache)) {}

Log::Stream::~Stream() {
    if (mCache && mTarget) {
        try {
            mTarget->logMessage(mCache->str(), mLevel, mMaskDebug);
        } catch (...) {
        }
    }
}

} // namespace Zorv
