/**
 * @file ZorvBorderPanelOverlayElement.h
 * @brief A panel framed by a border of eight cells drawn with a second material ("BorderPanel").
 */
#ifndef ZORV_BORDERPANELOVERLAYELEMENT_H
#define ZORV_BORDERPANELOVERLAYELEMENT_H

#include "ZorvPrerequisites.h"

#include "ZorvPanelOverlayElement.h"

namespace Zorv {

class BorderPanelOverlayElement;

/// The border of a `BorderPanelOverlayElement`: its own material and geometry, else the panel's answers.
class ZORV_EXPORT BorderRenderable : public Renderable {
public:
    explicit BorderRenderable(BorderPanelOverlayElement* parent);
    const MaterialPtr& getMaterial() const override;
    Technique* getTechnique() const override;
    void getRenderOperation(RenderOperation& op) override;
    void getWorldTransforms(Matrix4* xform) const override;
    Real getSquaredViewDepth(const Camera* cam) const override;
    const LightList& getLights() const override;
    bool getPolygonModeOverrideable() const override { return false; }

private:
    BorderPanelOverlayElement* mParent;
};

/**
 * @brief A panel whose centre is inset by the border sizes; the border cells are textured by
 * their own UV rectangles of the border material.
 *
 * Border sizes are in relative units, or in pixels (whole numbers) in a non-relative metrics mode.
 */
class ZORV_EXPORT BorderPanelOverlayElement : public PanelOverlayElement {
public:
    /// The eight cells of the border.
    enum BorderCellIndex {
        BCELL_TOP_LEFT = 0,
        BCELL_TOP = 1,
        BCELL_TOP_RIGHT = 2,
        BCELL_LEFT = 3,
        BCELL_RIGHT = 4,
        BCELL_BOTTOM_LEFT = 5,
        BCELL_BOTTOM = 6,
        BCELL_BOTTOM_RIGHT = 7
    };

    explicit BorderPanelOverlayElement(const String& name);
    ~BorderPanelOverlayElement() override;

    void initialise() override;
    const String& getTypeName() const override;

    /// In the element's metrics mode.
    void setBorderSize(Real size);
    void setBorderSize(Real sides, Real topAndBottom);
    void setBorderSize(Real left, Real right, Real top, Real bottom);
    /// Relative units.
    Real getLeftBorderSize() const { return mLeftBorderSize; }
    Real getRightBorderSize() const { return mRightBorderSize; }
    Real getTopBorderSize() const { return mTopBorderSize; }
    Real getBottomBorderSize() const { return mBottomBorderSize; }
    /// The sizes in the element's metrics mode, in the order left, right, top, bottom.
    String getBorderSizeString() const;

    void setTopLeftBorderUV(Real u1, Real v1, Real u2, Real v2) { setCellUV(BCELL_TOP_LEFT, u1, v1, u2, v2); }
    void setTopBorderUV(Real u1, Real v1, Real u2, Real v2) { setCellUV(BCELL_TOP, u1, v1, u2, v2); }
    void setTopRightBorderUV(Real u1, Real v1, Real u2, Real v2) { setCellUV(BCELL_TOP_RIGHT, u1, v1, u2, v2); }
    void setLeftBorderUV(Real u1, Real v1, Real u2, Real v2) { setCellUV(BCELL_LEFT, u1, v1, u2, v2); }
    void setRightBorderUV(Real u1, Real v1, Real u2, Real v2) { setCellUV(BCELL_RIGHT, u1, v1, u2, v2); }
    void setBottomLeftBorderUV(Real u1, Real v1, Real u2, Real v2) { setCellUV(BCELL_BOTTOM_LEFT, u1, v1, u2, v2); }
    void setBottomBorderUV(Real u1, Real v1, Real u2, Real v2) { setCellUV(BCELL_BOTTOM, u1, v1, u2, v2); }
    void setBottomRightBorderUV(Real u1, Real v1, Real u2, Real v2) {
        setCellUV(BCELL_BOTTOM_RIGHT, u1, v1, u2, v2);
    }
    String getTopLeftBorderUVString() const { return getCellUVString(BCELL_TOP_LEFT); }
    String getTopBorderUVString() const { return getCellUVString(BCELL_TOP); }
    String getTopRightBorderUVString() const { return getCellUVString(BCELL_TOP_RIGHT); }
    String getLeftBorderUVString() const { return getCellUVString(BCELL_LEFT); }
    String getRightBorderUVString() const { return getCellUVString(BCELL_RIGHT); }
    String getBottomLeftBorderUVString() const { return getCellUVString(BCELL_BOTTOM_LEFT); }
    String getBottomBorderUVString() const { return getCellUVString(BCELL_BOTTOM); }
    String getBottomRightBorderUVString() const { return getCellUVString(BCELL_BOTTOM_RIGHT); }
    void setCellUV(BorderCellIndex idx, Real u1, Real v1, Real u2, Real v2);
    /// "u1 v1 u2 v2".
    String getCellUVString(BorderCellIndex idx) const;

    /**
     * @brief Sets the border material.
     * @throws ItemIdentityException when no material has that name.
     */
    void setBorderMaterialName(const String& name);
    const String& getBorderMaterialName() const { return mBorderMaterialName; }
    const MaterialPtr& getBorderMaterial() const { return mBorderMaterial; }

    void setMetricsMode(GuiMetricsMode gmm) override;
    void _update() override;
    /// The border first (when it has a material), then the panel and its children.
    void _updateRenderQueue(RenderQueue* queue) override;
    void visitRenderables(Renderable::Visitor* visitor, bool debugRenderables = false) override;

    /// The border's renderable; null until the panel is initialised.
    BorderRenderable* _getBorderRenderable() { return mBorderRenderable; }
    /// The border's geometry: 32 vertices (four per cell), 48 indices.
    const RenderOperation& _getBorderRenderOperation() const { return mRenderOp2; }

protected:
    void updatePositionGeometry() override;
    void updateTextureGeometry() override;
    void addBaseParameters() override;

    Real mLeftBorderSize = 0;
    Real mRightBorderSize = 0;
    Real mTopBorderSize = 0;
    Real mBottomBorderSize = 0;
    ushort mPixelLeftBorderSize = 0;
    ushort mPixelRightBorderSize = 0;
    ushort mPixelTopBorderSize = 0;
    ushort mPixelBottomBorderSize = 0;

    struct CellUV {
        Real u1 = 0, v1 = 0, u2 = 1, v2 = 1;
    };
    CellUV mBorderUV[8];

    String mBorderMaterialName;
    MaterialPtr mBorderMaterial;
    RenderOperation mRenderOp2;
    BorderRenderable* mBorderRenderable = nullptr;

    friend class BorderRenderable;
};

} // namespace Zorv

#endif
