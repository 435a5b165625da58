/**
 * @file ZorvAssert.h
 * @brief Checks of caller misuse that the interface does not define an error for.
 */
#ifndef ZORV_ASSERT_H
#define ZORV_ASSERT_H

#include "ZorvPrerequisites.h"

namespace Zorv {

/// Called when a `ZORV_ASSERT` fails; the default handler logs the message and aborts.
typedef void (*AssertionHandler)(const char* condition, const char* message, const char* file, long line);

/// Installs a handler (null restores the default); returns the previous one.
ZORV_EXPORT AssertionHandler setAssertionHandler(AssertionHandler handler);
/// A handler that throws `RuntimeAssertionException`, for tests.
ZORV_EXPORT void throwingAssertionHandler(const char* condition, const char* message, const char* file, long line);
/// Routes a failed assertion to the installed handler.
ZORV_EXPORT void _assertionFailed(const char* condition, const char* message, const char* file, long line);

} // namespace Zorv

#define ZORV_ASSERT(cond, message)                                                                     \
    do {                                                                                               \
        if (!(cond)) ::Zorv::_assertionFailed(#cond, message, __FILE__, __LINE__);                     \
    } while (false)

#endif
