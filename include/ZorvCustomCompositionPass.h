/**
 * @file ZorvCustomCompositionPass.h
 * @brief Application-defined compositor passes ("pass render_custom <name>").
 */
#ifndef ZORV_CUSTOMCOMPOSITIONPASS_H
#define ZORV_CUSTOMCOMPOSITIONPASS_H

#include "ZorvCompositorInstance.h"

namespace Zorv {

class CompositionPass;

/**
 * @brief Registered by name with `CompositorManager::registerCustomCompositionPass` (not owned).
 */
class ZORV_EXPORT CustomCompositionPass {
public:
    virtual ~CustomCompositionPass() = default;
    /// A new operation for the pass; the chain that queues it deletes it.
    virtual CompositorInstance::RenderSystemOperation* createSystemOperation(CompositorInstance* instance,
                                                                             const CompositionPass* pass) = 0;
};

} // namespace Zorv

#endif
