/**
 * @file ZorvConfigOptionMap.h
 * @brief The configuration options a render system offers.
 */
#ifndef ZORV_CONFIGOPTIONMAP_H
#define ZORV_CONFIGOPTIONMAP_H

#include "ZorvPrerequisites.h"

namespace Zorv {

/// One option: its current value and the values it may take.
struct ConfigOption {
    String name;
    String currentValue;
    StringVector possibleValues;
    /// True when the option can no longer change (for example after initialisation).
    bool immutable = false;
};

/// Options by name.
typedef std::map<String, ConfigOption> ConfigOptionMap;

} // namespace Zorv

#endif
