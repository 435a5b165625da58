/**
 * @file ZorvLogManager.h
 * @brief The singleton that owns the named logs and forwards to the default one.
 */
#ifndef ZORV_LOGMANAGER_H
#define ZORV_LOGMANAGER_H

#include "ZorvLog.h"
#include "ZorvSingleton.h"

#include <map>

namespace Zorv {

/**
 * @brief Owns every `Log` by name; the default log receives the library's messages.
 *
 * `Root` creates one unless the application created it first.
 */
class ZORV_EXPORT LogManager : public Singleton<LogManager> {
public:
    LogManager();
    ~LogManager();

    /**
     * @brief Creates a log, or returns the existing one of that name.
     *
     * The log becomes the default when there is none yet or `defaultLog` is true.
     */
    Log* createLog(const String& name, bool defaultLog = false, bool debuggerOutput = true,
                   bool suppressFileOutput = false);
    /// The log of that name; throws `InvalidParametersException` "Log not found. " when absent.
    Log* getLog(const String& name);
    Log* getDefaultLog();
    /// Makes `newLog` the default; returns the previous default.
    Log* setDefaultLog(Log* newLog);
    /// Deletes a log; the alphabetically first remaining log becomes default if the default went.
    void destroyLog(const String& name);
    void destroyLog(Log* log);

    /// Forwards to the default log; does nothing without one.
    void logMessage(const String& message, LogMessageLevel lml = MESSAGE_NORMAL, bool maskDebug = false);
    void logMessage(LogMessageLevel lml, const String& message, bool maskDebug = false) {
        logMessage(message, lml, maskDebug);
    }
    /// Sets the default log's detail; does nothing without one.
    void setLogDetail(LoggingLevel ll);
    /// The default log's stream; throws `InvalidParametersException` without a default log.
    Log::Stream stream(LogMessageLevel lml = MESSAGE_NORMAL, bool maskDebug = false);

    static LogManager& getSingleton();
    static LogManager* getSingletonPtr();

private:
    typedef std::map<String, Log*> LogList;
    LogList mLogs;
    Log* mDefaultLog = nullptr;
};

template <> LogManager* Singleton<LogManager>::msSingleton;

} // namespace Zorv

#endif
