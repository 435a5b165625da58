// Logging for the resource subsystem; it also works before or after the log manager exists.
#pragma once

#include "ZorvLogManager.h"

namespace Zorv {

inline void resourcesLog(const String& message, LogMessageLevel level = MESSAGE_NORMAL) {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(message, level);
}

} // namespace Zorv
