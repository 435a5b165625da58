/*
 * Sends failed assertions to a replaceable handler. _assertionFailed() calls the function held in
 * gHandler, which at first logs, prints and aborts, and which setAssertionHandler() can swap for
 * one that throws. The error raised by a wrong type in Any is also built here.
 */
#include "ZorvAssert.h"

#include <cstdio>
#include <cstdlib>

#include "ZorvAny.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"

namespace Zorv {

namespace {

void defaultAssertionHandler(const char* condition, const char* message, const char* file, long line) {
    String text = String("Assertion failed: ") + condition + " (" + (message ? message : "") + ") at " + file +
                  " (line " + std::to_string(line) + ")";
    // The log manager may not exist yet or any more, so standard error gets the text in either
    // case.
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(text, MESSAGE_CRITICAL, true);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
}

AssertionHandler gHandler = &defaultAssertionHandler;

} // namespace

AssertionHandler setAssertionHandler(AssertionHandler handler) {
    AssertionHandler old = gHandler;
    // Null restores the default, so gHandler can be called without a check. The old handler is
    // returned so that the caller can put it back.
    gHandler = handler ? handler : &defaultAssertionHandler;
    return old;
}

void throwingAssertionHandler(const char* condition, const char* message, const char* file, long line) {
    // The exception leaves _assertionFailed() before its abort(), so the caller can catch it.
    throw RuntimeAssertionException(Exception::ERR_ASSERTION_FAILED,
                                    String(condition) + ": " + (message ? message : ""), "ZORV_ASSERT", file, line);
}

void _assertionFailed(const char* condition, const char* message, const char* file, long line) {
    gHandler(condition, message, file, line);
    // A handler that returns leaves the program in an undefined state; stop here.
    std::abort();
}

void Any::throwBadCast(const std::type_info& from, const std::type_info& to) {
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                String("Bad cast from type '") + from.name() + "' to '" + to.name() + "'", "Any::get");
}

} // namespace Zorv
