/*
 * Owns the logs by name and forwards messages to a default log. The first log created becomes the
 * default, and destroying the default promotes another if one remains. Without a default, messages
 * are dropped, but stream() throws because it has to return a stream bound to a log.
 */
#include "ZorvLogManager.h"

#include "ZorvException.h"

namespace Zorv {

template <> LogManager* Singleton<LogManager>::msSingleton = nullptr;

LogManager& LogManager::getSingleton() { return Singleton<LogManager>::getSingleton(); }
LogManager* LogManager::getSingletonPtr() { return msSingleton; }

LogManager::LogManager() = default;

LogManager::~LogManager() {
    for (auto& entry : mLogs) delete entry.second;
    mLogs.clear();
    mDefaultLog = nullptr;
}

Log* LogManager::createLog(const String& name, bool defaultLog, bool debuggerOutput, bool suppressFileOutput) {
    // A second log on the same name would truncate and interleave the same file.
    auto existing = mLogs.find(name);
    // For an existing name the debuggerOutput and suppressFileOutput arguments have no effect.
    if (existing != mLogs.end()) {
        if (defaultLog) mDefaultLog = existing->second;
        return existing->second;
    }
    Log* newLog = new Log(name, debuggerOutput, suppressFileOutput);
    if (!mDefaultLog || defaultLog) mDefaultLog = newLog;
    mLogs.emplace(name, newLog);
    return newLog;
}

Log* LogManager::getLog(const String& name) {
    auto it = mLogs.find(name);
    if (it == mLogs.end()) ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Log not found. ", "LogManager::getLog");
    return it->second;
}

Log* LogManager::getDefaultLog() { return mDefaultLog; }

// Returns the previous default so that the caller can restore it. Null is accepted, and the next
// new log then becomes the default.
Log* LogManager::setDefaultLog(Log* newLog) {
    Log* old = mDefaultLog;
    mDefaultLog = newLog;
    return old;
}

void LogManager::destroyLog(const String& name) {
    auto it = mLogs.find(name);
    if (it != mLogs.end()) {
        if (mDefaultLog == it->second) mDefaultLog = nullptr;
        delete it->second;
        // Erased by iterator, because name may be a reference into the log just deleted.
        mLogs.erase(it);
    }
    // Runs for an unknown name too, so a missing default is replaced by the first log in the map.
    if (!mDefaultLog && !mLogs.empty()) mDefaultLog = mLogs.begin()->second;
}

void LogManager::destroyLog(Log* log) {
    if (log) destroyLog(log->getName());
}

void LogManager::logMessage(const String& message, LogMessageLevel lml, bool maskDebug) {
    if (mDefaultLog) mDefaultLog->logMessage(message, lml, maskDebug);
}

void LogManager::setLogDetail(LoggingLevel ll) {
    if (mDefaultLog) mDefaultLog->setLogDetail(ll);
}

Log::Stream LogManager::stream(LogMessageLevel lml, bool maskDebug) {
    if (!mDefaultLog)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Default log not found. ", "LogManager::stream");
    return mDefaultLog->stream(lml, maskDebug);
}

} // namespace Zorv
