/**
 * @file ZorvCompositorLogic.h
 * @brief Application code run when instances of a compositor are created and destroyed.
 */
#ifndef ZORV_COMPOSITORLOGIC_H
#define ZORV_COMPOSITORLOGIC_H

#include "ZorvPrerequisites.h"

namespace Zorv {

class CompositorInstance;

/**
 * @brief Registered by name with `CompositorManager::registerCompositorLogic` (not owned); a
 * technique naming it ("compositor_logic") has it told about each of its instances.
 */
class ZORV_EXPORT CompositorLogic {
public:
    virtual ~CompositorLogic() = default;
    virtual void compositorInstanceCreated(CompositorInstance* newInstance) { (void)newInstance; }
    virtual void compositorInstanceDestroyed(CompositorInstance* destroyedInstance) { (void)destroyedInstance; }
};

} // namespace Zorv

#endif
