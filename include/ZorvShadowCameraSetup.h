/**
 * @file ZorvShadowCameraSetup.h
 * @brief Places the camera that renders a light's shadow texture.
 */
#ifndef ZORV_SHADOWCAMERASETUP_H
#define ZORV_SHADOWCAMERASETUP_H

#include "ZorvPrerequisites.h"

#include "ZorvSharedPtr.h"

namespace Zorv {

/**
 * @brief Chooses the view and projection of a shadow texture's camera for one light.
 *
 * Held through a shared pointer, so one set-up may serve a scene manager and many lights at
 * once; `getShadowCamera` keeps only scratch state between calls.
 */
class ZORV_EXPORT ShadowCameraSetup {
public:
    virtual ~ShadowCameraSetup() = default;
    /**
     * @brief Sets up `texCam` to render the shadow texture number `iteration` of `light`.
     *
     * Called after the scene manager has set the camera's direction (not for point lights) and
     * position (not for directional lights) from the light.
     */
    virtual void getShadowCamera(const SceneManager* sm, const Camera* cam, const Viewport* vp, const Light* light,
                                 Camera* texCam, size_t iteration) const = 0;
};

} // namespace Zorv

#endif
