/**
 * @file ZorvShadowCaster.h
 * @brief The interface through which objects cast stencil shadows, and the shadow technique values.
 */
#ifndef ZORV_SHADOWCASTER_H
#define ZORV_SHADOWCASTER_H

#include "ZorvPrerequisites.h"

#include "ZorvAxisAlignedBox.h"
#include "ZorvIteratorWrappers.h"
#include "ZorvVector3.h"
#include "ZorvVector4.h"

#include <vector>

namespace Zorv {

/**
 * @brief How a scene manager renders shadows; a bit set.
 *
 * Bits: 0x01 additive, 0x02 modulative, 0x04 integrated, 0x10 stencil, 0x20 texture.
 */
enum ShadowTechnique {
    SHADOWS_NONE = 0x00,
    SHADOWDETAILTYPE_ADDITIVE = 0x01,
    SHADOWDETAILTYPE_MODULATIVE = 0x02,
    SHADOWDETAILTYPE_INTEGRATED = 0x04,
    SHADOWDETAILTYPE_STENCIL = 0x10,
    SHADOWDETAILTYPE_TEXTURE = 0x20,
    SHADOWS_STENCIL_MODULATIVE = 0x12,
    SHADOWS_STENCIL_ADDITIVE = 0x11,
    SHADOWS_TEXTURE_MODULATIVE = 0x22,
    SHADOWS_TEXTURE_ADDITIVE = 0x21,
    SHADOWS_TEXTURE_ADDITIVE_INTEGRATED = 0x25,
    SHADOWS_TEXTURE_MODULATIVE_INTEGRATED = 0x26
};

/// Flags for shadow volume generation.
enum ShadowRenderableFlags {
    SRF_INCLUDE_LIGHT_CAP = 0x00000001,
    SRF_INCLUDE_DARK_CAP = 0x00000002,
    SRF_EXTRUDE_TO_INFINITY = 0x00000004
};

/**
 * @brief Something that can cast a shadow: it gives its bounds and, for stencil shadows, the
 * renderables of its shadow volume.
 *
 * `MovableObject` answers the bounds questions from its world box and has no edge list and no
 * shadow volume; objects with meshes override that.
 */
class ZORV_EXPORT ShadowCaster {
public:
    typedef std::vector<ShadowRenderable*> ShadowRenderableList;
    typedef VectorIterator<ShadowRenderableList> ShadowRenderableListIterator;

    virtual ~ShadowCaster();

    /// Whether this object casts shadows at all.
    virtual bool getCastShadows() const = 0;
    /// The edge list of the current level of detail, or null.
    virtual EdgeData* getEdgeList() = 0;
    /// Whether an edge list is available.
    virtual bool hasEdgeList() = 0;
    /// The world-space box; with `derive` recomputed from the local box and the node transform.
    virtual const AxisAlignedBox& getWorldBoundingBox(bool derive = false) const = 0;
    /// The world box of the light cap (the lit face of the volume).
    virtual const AxisAlignedBox& getLightCapBounds() const = 0;
    /// The world box of the dark cap, extruded away from `light` by `dirLightExtrusionDist`.
    virtual const AxisAlignedBox& getDarkCapBounds(const Light& light, Real dirLightExtrusionDist) const = 0;
    /**
     * @brief The renderables making up this object's shadow volume for `light`.
     * @param indexBuffer the scene manager's shared shadow index buffer, filled by the caster
     * @param extrudeVertices whether the caster must extrude on the processor
     * @param flags `ShadowRenderableFlags`
     */
    virtual ShadowRenderableListIterator getShadowVolumeRenderableIterator(
        ShadowTechnique shadowTechnique, const Light* light, HardwareIndexBufferSharedPtr* indexBuffer,
        bool extrudeVertices, Real extrusionDist, unsigned long flags = 0) = 0;
    /// How far to extrude this object's volume away from a point or spot light.
    virtual Real getPointExtrusionDistance(const Light* l) const = 0;

protected:
    /// The light's attenuation range minus its distance from `objectPos`.
    virtual Real getExtrusionDistance(const Vector3& objectPos, const Light* light) const;
    /**
     * @brief Extrudes a box away from a light given as a 4D position (w = 0 for directional).
     *
     * Directional: the whole box moves along the light direction. Point and spot: the box becomes
     * the bounds of its eight corners, each pushed away from the light by `extrudeDist`.
     */
    virtual void extrudeBounds(AxisAlignedBox& box, const Vector4& lightPos, Real extrudeDist) const;
};

} // namespace Zorv

#endif
