/**
 * @file ZorvLog.h
 * @brief A named log writing time-stamped lines to a file, standard error and listeners.
 */
#ifndef ZORV_LOG_H
#define ZORV_LOG_H

#include "ZorvPrerequisites.h"

#include <fstream>
#include <memory>
#include <sstream>

namespace Zorv {

/// Importance of a message.
enum LogMessageLevel { MESSAGE_TRIVIAL = 1, MESSAGE_NORMAL = 2, MESSAGE_CRITICAL = 3 };

/// How much a log writes: a message of level l passes a log of detail d when d + l >= 4.
enum LoggingLevel { LL_LOW = 1, LL_NORMAL = 2, LL_BOREME = 3 };

/// Receives every message a log lets through, before it is written.
class ZORV_EXPORT LogListener {
public:
    virtual ~LogListener();
    /// @param maskDebug true when the message is not meant for standard error.
    virtual void messageLogged(const String& message, LogMessageLevel lml, bool maskDebug,
                               const String& logName) = 0;
};

/**
 * @brief One log: a file (unless suppressed), an optional copy to standard error, and listeners.
 *
 * A file that cannot be opened is not an error: writes to it are dropped.
 */
class ZORV_EXPORT Log {
public:
    /**
     * @brief Accumulates one message with stream insertion; logs it when destroyed.
     *
     * Nothing is logged when nothing was written, and nothing is formatted when the
     * log's detail would drop the message anyway.
     */
    class ZORV_EXPORT Stream {
    public:
        Stream(Log* target, LogMessageLevel lml, bool maskDebug);
        Stream(Stream&& rhs) noexcept;
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
        ~Stream();

        template <typename T> Stream& operator<<(const T& v) {
            if (mEnabled) {
                // The buffer is built on first use: a filtered-out stream costs no allocation.
                if (!mCache) mCache.reset(new std::ostringstream);
                *mCache << v;
            }
            return *this;
        }

    private:
        Log* mTarget;
        LogMessageLevel mLevel;
        bool mMaskDebug;
        bool mEnabled;
        std::unique_ptr<std::ostringstream> mCache;
    };

    /// Opens (truncating) the file named `name` unless `suppressFileOutput`.
    Log(const String& name, bool debugOutput = true, bool suppressFileOutput = false);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    const String& getName() const { return mLogName; }
    bool isDebugOutputEnabled() const { return mDebugOut; }
    bool isFileOutputSuppressed() const { return mSuppressFile; }
    bool isTimeStampEnabled() const { return mTimeStamp; }
    LoggingLevel getLogDetail() const { return mLogLevel; }

    /// Writes a message that passes the detail filter to listeners, standard error and the file.
    void logMessage(const String& message, LogMessageLevel lml = MESSAGE_NORMAL, bool maskDebug = false);
    /// A stream whose content becomes one message when it goes out of scope.
    Stream stream(LogMessageLevel lml = MESSAGE_NORMAL, bool maskDebug = false);

    void setDebugOutputEnabled(bool debugOutput) { mDebugOut = debugOutput; }
    void setTimeStampEnabled(bool timeStamp) { mTimeStamp = timeStamp; }
    void setLogDetail(LoggingLevel ll) { mLogLevel = ll; }
    /// True when a message of this level would be written.
    bool passes(LogMessageLevel lml) const { return static_cast<int>(mLogLevel) + static_cast<int>(lml) >= 4; }

    /// Appends a listener (the same one may be added twice); not owned.
    void addListener(LogListener* listener);
    /// Removes the first occurrence of a listener, if any.
    void removeListener(LogListener* listener);

private:
    std::ofstream mLog;
    String mLogName;
    bool mTimeStamp = true;
    bool mDebugOut;
    bool mSuppressFile;
    LoggingLevel mLogLevel = LL_NORMAL;
    std::vector<LogListener*> mListeners;
};

} // namespace Zorv

#endif
