/*
 * Creates and deletes the two built-in kinds of panel for the overlay manager, which picks a
 * factory by its type name.
 */
#include "ZorvOverlayElementFactory.h"

#include "ZorvBorderPanelOverlayElement.h"
#include "ZorvOverlayElement.h"
#include "ZorvPanelOverlayElement.h"

namespace Zorv {

OverlayElementFactory::~OverlayElementFactory() = default;

// Pairs with the plain new in the create methods below; a factory that allocates differently must
// override it.
void OverlayElementFactory::destroyOverlayElement(OverlayElement* pElement) { delete pElement; }

OverlayElement* PanelOverlayElementFactory::createOverlayElement(const String& instanceName) {
    return new PanelOverlayElement(instanceName);
}

const String& PanelOverlayElementFactory::getTypeName() const {
    // Static because the name is returned by reference.
    static const String type = "Panel";
    return type;
}

OverlayElement* BorderPanelOverlayElementFactory::createOverlayElement(const String& instanceName) {
    return new BorderPanelOverlayElement(instanceName);
}

const String& BorderPanelOverlayElementFactory::getTypeName() const {
    static const String type = "BorderPanel";
    return type;
}

} // namespace Zorv
