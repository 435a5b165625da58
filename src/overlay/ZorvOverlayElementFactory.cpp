#include "ZorvOverlayElementFactory.h"

#include "ZorvOverlayElement.h"

namespace Zorv {

OverlayElementFactory::~OverlayElementFactory() = default;

void OverlayElementFactory::destroyOverlayElement(OverlayElement* pElement) { delete pElement; }

} // namespace Zorv
