/**
 * @file ZorvRenderObjectListener.h
 * @brief Told before each renderable is drawn.
 */
#ifndef ZORV_RENDEROBJECTLISTENER_H
#define ZORV_RENDEROBJECTLISTENER_H

#include "ZorvPrerequisites.h"
#include "ZorvHashedVector.h"

namespace Zorv {

class AutoParamDataSource;
class Pass;

/**
 * @brief Told before every single draw of the scene manager, with the lights it uses.
 *
 * Registered with `SceneManager::addRenderObjectListener` (not owned).
 */
class ZORV_EXPORT RenderObjectListener {
public:
    RenderObjectListener() = default;
    virtual ~RenderObjectListener();
    virtual void beforeSingleObjectRender(Renderable* rend, const Pass* pass, const AutoParamDataSource* source,
                                          const LightList* pLightList, bool suppressRenderStateChanges) = 0;
};

} // namespace Zorv

#endif
