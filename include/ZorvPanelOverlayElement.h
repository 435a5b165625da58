/**
 * @file ZorvPanelOverlayElement.h
 * @brief A rectangular container filled with its material ("Panel").
 */
#ifndef ZORV_PANELOVERLAYELEMENT_H
#define ZORV_PANELOVERLAYELEMENT_H

#include "ZorvPrerequisites.h"

#include "ZorvOverlayContainer.h"
#include "ZorvRenderOperation.h"

namespace Zorv {

/**
 * @brief A quad in screen space, textured by every layer of its material's first pass.
 *
 * Each layer has its own tiling; a transparent panel draws nothing itself but its children do.
 * Its buffers exist once the panel is initialised (its overlay shown).
 */
class ZORV_EXPORT PanelOverlayElement : public OverlayContainer {
public:
    /// Texture layers that have their own tiling; further layers are not tiled.
    static const ushort MAX_TILED_LAYERS = 16;

    explicit PanelOverlayElement(const String& name);
    ~PanelOverlayElement() override;

    void initialise() override;

    /**
     * @brief How often the layer's texture repeats across the panel.
     * @throws InvalidParametersException for a layer of `MAX_TILED_LAYERS` or above.
     */
    void setTiling(Real x, Real y, ushort layer = 0);
    /// 1 for layers without their own tiling.
    Real getTileX(ushort layer = 0) const;
    Real getTileY(ushort layer = 0) const;
    /// The texture rectangle of the panel (before tiling).
    void setUV(Real u1, Real v1, Real u2, Real v2);
    void getUV(Real& u1, Real& v1, Real& u2, Real& v2) const;
    /// A transparent panel queues only its children.
    void setTransparent(bool isTransparent) { mTransparent = isTransparent; }
    bool isTransparent() const { return mTransparent; }

    const String& getTypeName() const override;
    void getRenderOperation(RenderOperation& op) override;
    void setMaterialName(const String& matName) override;
    void _updateRenderQueue(RenderQueue* queue) override;

protected:
    void updatePositionGeometry() override;
    void updateTextureGeometry() override;
    void addBaseParameters() override;

    /// Writes the panel quad's positions in clip space.
    void writeQuad(Real left, Real top, Real right, Real bottom);

    Real mTileX[MAX_TILED_LAYERS];
    Real mTileY[MAX_TILED_LAYERS];
    bool mTransparent = false;
    Real mU1 = 0;
    Real mV1 = 0;
    Real mU2 = 1;
    Real mV2 = 1;
    /// Texture coordinate sets in the source-1 buffer.
    size_t mNumTexCoordsInBuffer = 0;
    RenderOperation mRenderOp;
};

} // namespace Zorv

#endif
