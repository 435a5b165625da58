/**
 * @file ZorvRenderable.h
 * @brief The base of everything that can be drawn in one call.
 */
#ifndef ZORV_RENDERABLE_H
#define ZORV_RENDERABLE_H

#include "ZorvPrerequisites.h"

#include "ZorvAny.h"
#include "ZorvGpuProgramParams.h"
#include "ZorvHashedVector.h"
#include "ZorvUserObjectBindings.h"
#include "ZorvVector4.h"

#include <map>

namespace Zorv {

/**
 * @brief Something that can be drawn in one call: sub-entities, billboard sets, overlay elements,
 * particle renderers, sky and debug geometry.
 *
 * It names its material, fills a render operation, gives its world transforms and lights, and
 * carries custom parameters that GPU programs can read by index.
 */
class ZORV_EXPORT Renderable {
public:
    /**
     * @brief Data a render system keeps per renderable (for example cached buffer bindings).
     *
     * Owned by the renderable and deleted with it.
     */
    class ZORV_EXPORT RenderSystemData {
    public:
        virtual ~RenderSystemData();
    };

    /// Walks the renderables of a movable object (`MovableObject::visitRenderables`).
    class ZORV_EXPORT Visitor {
    public:
        virtual ~Visitor();
        /**
         * @param rend the renderable
         * @param lodIndex the level of detail it belongs to (0 when it has no levels)
         * @param isDebug whether it is a debug renderable
         * @param pAny optional extra data the movable object passes along
         */
        virtual void visit(Renderable* rend, ushort lodIndex, bool isDebug, Any* pAny = nullptr) = 0;
    };

    Renderable();
    virtual ~Renderable();
    Renderable(const Renderable&) = delete;
    Renderable& operator=(const Renderable&) = delete;

    /// The material to draw with.
    virtual const MaterialPtr& getMaterial() const = 0;
    /**
     * @brief The technique of the material to draw with.
     *
     * The default asks the material for its best technique at LOD 0 for this renderable. Until
     * materials can choose techniques this returns null, which callers treat as "no technique".
     */
    virtual Technique* getTechnique() const;
    /// Fills `op` with what to draw.
    virtual void getRenderOperation(RenderOperation& op) = 0;
    /// Called just before drawing; returning false skips the draw. Default: true.
    virtual bool preRender(SceneManager* sm, RenderSystem* rsys);
    /// Called just after drawing. Default: nothing.
    virtual void postRender(SceneManager* sm, RenderSystem* rsys);
    /// Writes `getNumWorldTransforms()` world matrices to `xform`.
    virtual void getWorldTransforms(Matrix4* xform) const = 0;
    /// How many world matrices `getWorldTransforms` writes (more than 1 for skinning or instancing).
    virtual unsigned short getNumWorldTransforms() const;
    /// Whether the render system may override the polygon mode with the camera's.
    void setPolygonModeOverrideable(bool override) { mPolygonModeOverrideable = override; }
    virtual bool getPolygonModeOverrideable() const { return mPolygonModeOverrideable; }
    /// Draw with an identity projection matrix (for example screen-space quads).
    void setUseIdentityProjection(bool useIdentityProjection) { mUseIdentityProjection = useIdentityProjection; }
    bool getUseIdentityProjection() const { return mUseIdentityProjection; }
    /// Draw with an identity view matrix.
    void setUseIdentityView(bool useIdentityView) { mUseIdentityView = useIdentityView; }
    bool getUseIdentityView() const { return mUseIdentityView; }
    /// The squared distance from the camera, used to sort transparent renderables.
    virtual Real getSquaredViewDepth(const Camera* cam) const = 0;
    /// The lights that affect this renderable.
    virtual const LightList& getLights() const = 0;
    /// Whether this renderable casts shadows. Default: false.
    virtual bool getCastsShadows() const;

    /// Stores a value that GPU programs can read as the custom parameter `index`.
    void setCustomParameter(size_t index, const Vector4& value);
    /// Whether a custom parameter with this index exists.
    bool hasCustomParameter(size_t index) const;
    /**
     * @brief The custom parameter stored under `index`.
     * @throws ItemIdentityException when there is none.
     */
    const Vector4& getCustomParameter(size_t index) const;

    /**
     * @brief Writes the custom parameter named by the entry's extra data into `params` at the
     * entry's physical index ("custom" and "animation_parametric" automatic constants).
     *
     * Nothing is written when the renderable has no parameter of that index. Override to supply
     * values computed on the fly.
     */
    virtual void _updateCustomGpuParameter(const GpuProgramParameters::AutoConstantEntry& constantEntry,
                                           GpuProgramParameters* params) const;

    /// The unnamed user value (see `getUserObjectBindings` for named ones).
    void setUserAny(const Any& anything) { getUserObjectBindings().setUserAny(anything); }
    const Any& getUserAny() const { return getUserObjectBindings().getUserAny(); }
    UserObjectBindings& getUserObjectBindings() { return mUserObjectBindings; }
    const UserObjectBindings& getUserObjectBindings() const { return mUserObjectBindings; }

    /// The render system's own data for this renderable, or null.
    virtual RenderSystemData* getRenderSystemData() const { return mRenderSystemData; }
    /**
     * @brief Hands the renderable a render system data object, which it owns from now on.
     *
     * A different previous object is deleted.
     */
    virtual void setRenderSystemData(RenderSystemData* val) const;

protected:
    typedef std::map<size_t, Vector4> CustomParameterMap;
    CustomParameterMap mCustomParameters;
    bool mPolygonModeOverrideable = true;
    bool mUseIdentityProjection = false;
    bool mUseIdentityView = false;
    UserObjectBindings mUserObjectBindings;
    mutable RenderSystemData* mRenderSystemData = nullptr;
};

} // namespace Zorv

#endif
