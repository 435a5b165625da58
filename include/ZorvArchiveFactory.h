/**
 * @file ZorvArchiveFactory.h
 * @brief Makes and destroys the archives of one type ("FileSystem", "Zip", or a plug-in's own).
 */
#ifndef ZORV_ARCHIVEFACTORY_H
#define ZORV_ARCHIVEFACTORY_H

#include "ZorvPrerequisites.h"

namespace Zorv {

/**
 * @brief Registered with the `ArchiveManager` under its type name.
 *
 * The manager does not own factories; a factory must outlive every archive it made.
 */
class ZORV_EXPORT ArchiveFactory {
public:
    virtual ~ArchiveFactory() = default;
    /// The type name archives of this factory are requested under.
    virtual const String& getType() const = 0;
    /// A new, not yet loaded archive for the path `name`.
    virtual Archive* createInstance(const String& name) = 0;
    /// Deletes an archive this factory made.
    virtual void destroyInstance(Archive* archive) = 0;
};

} // namespace Zorv

#endif
