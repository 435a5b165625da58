/**
 * @file ZorvOverlayElementFactory.h
 * @brief Creates overlay elements of one type by name, and the factories of the built-in panels.
 */
#ifndef ZORV_OVERLAYELEMENTFACTORY_H
#define ZORV_OVERLAYELEMENTFACTORY_H

#include "ZorvPrerequisites.h"

namespace Zorv {

class OverlayElement;

/**
 * @brief Creates and destroys the overlay elements of one type.
 *
 * Registered with `OverlayManager::addOverlayElementFactory` under `getTypeName()`; the
 * manager must outlive nothing the factory made, so unregister a factory only after its
 * elements are gone.
 */
class ZORV_EXPORT OverlayElementFactory {
public:
    virtual ~OverlayElementFactory();
    /// A new element named `instanceName`; the caller (normally the manager) owns it.
    virtual OverlayElement* createOverlayElement(const String& instanceName) = 0;
    /// Destroys an element this factory made. Default: deletes it.
    virtual void destroyOverlayElement(OverlayElement* pElement);
    virtual const String& getTypeName() const = 0;
};

/// Creates "Panel" elements.
class ZORV_EXPORT PanelOverlayElementFactory : public OverlayElementFactory {
public:
    OverlayElement* createOverlayElement(const String& instanceName) override;
    const String& getTypeName() const override;
};

/// Creates "BorderPanel" elements.
class ZORV_EXPORT BorderPanelOverlayElementFactory : public OverlayElementFactory {
public:
    OverlayElement* createOverlayElement(const String& instanceName) override;
    const String& getTypeName() const override;
};

} // namespace Zorv

#endif
