/**
 * @file ZorvSceneManager.h
 * @brief Organises a scene and renders it for cameras.
 */
#ifndef ZORV_SCENEMANAGER_H
#define ZORV_SCENEMANAGER_H

#include "ZorvPrerequisites.h"

namespace Zorv {

/// Kinds of scene a scene manager is good at; a bit set.
enum SceneType {
    ST_GENERIC = 1,
    ST_EXTERIOR_CLOSE = 2,
    ST_EXTERIOR_FAR = 4,
    ST_EXTERIOR_REAL_FAR = 8,
    ST_INTERIOR = 16
};
/// A set of `SceneType` bits.
typedef uint16 SceneTypeMask;

/**
 * @brief Owns a scene's nodes and objects and renders them.
 *
 * Created and destroyed only through `Root::createSceneManager` / `destroySceneManager`.
 */
class ZORV_EXPORT SceneManager {
public:
    /// Query type flags reserved for the library's own objects start here.
    static const uint32 WORLD_GEOMETRY_TYPE_MASK = 0x80000000;
    static const uint32 ENTITY_TYPE_MASK = 0x40000000;
    static const uint32 FX_TYPE_MASK = 0x20000000;
    static const uint32 STATICGEOMETRY_TYPE_MASK = 0x10000000;
    static const uint32 LIGHT_TYPE_MASK = 0x08000000;
    static const uint32 FRUSTUM_TYPE_MASK = 0x04000000;
    /// Type flags handed to movable object factories stay below this.
    static const uint32 USER_TYPE_MASK_LIMIT = FRUSTUM_TYPE_MASK;

    explicit SceneManager(const String& instanceName);
    virtual ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    /// The instance name, unique among the scene managers of `Root`.
    const String& getName() const { return mName; }
    /// The factory type name, for example "DefaultSceneManager".
    virtual const String& getTypeName() const = 0;

    /// Removes every object and node from the scene.
    virtual void clearScene();

    /// The render system this scene draws through.
    virtual void _setDestinationRenderSystem(RenderSystem* sys);
    RenderSystem* getDestinationRenderSystem() const { return mDestRenderSystem; }

    /// Processes the level-of-detail changes queued during the frame.
    virtual void _handleLodEvents();

    // ---- nodes and cameras ------------------------------------------------------------

    // ---- lights and shadows -----------------------------------------------------------

protected:
    String mName;
    RenderSystem* mDestRenderSystem = nullptr;
};

} // namespace Zorv

#endif
