/**
 * @file ZorvOverlayElement.h
 * @brief The base of every 2D overlay element: position, size, metrics, alignment, material.
 */
#ifndef ZORV_OVERLAYELEMENT_H
#define ZORV_OVERLAYELEMENT_H

#include "ZorvPrerequisites.h"

#include "ZorvColourValue.h"
#include "ZorvMatrix4.h"
#include "ZorvRenderable.h"
#include "ZorvSharedPtr.h"
#include "ZorvStringInterface.h"
#include "ZorvUTFString.h"

namespace Zorv {

class Overlay;
class OverlayContainer;
class RenderQueue;

/// How an element's left, top, width and height are read.
enum GuiMetricsMode {
    /// Relative screen units: 0 is the left (top) edge of the viewport, 1 the right (bottom) edge.
    GMM_RELATIVE = 0,
    /// Pixels of the viewport.
    GMM_PIXELS = 1,
    /// 1/10000 of the viewport height in both directions, so shapes keep their aspect.
    GMM_RELATIVE_ASPECT_ADJUSTED = 2
};

/// Which edge (or the centre) of the parent the element's left is measured from.
enum GuiHorizontalAlignment { GHA_LEFT = 0, GHA_CENTER = 1, GHA_RIGHT = 2 };

/// Which edge (or the centre) of the parent the element's top is measured from.
enum GuiVerticalAlignment { GVA_TOP = 0, GVA_CENTER = 1, GVA_BOTTOM = 2 };

/// A rectangle in relative screen units.
struct RealRect {
    Real left = 0;
    Real top = 0;
    Real right = 0;
    Real bottom = 0;
};

/// Text shown by elements.
typedef UTFString DisplayString;

/**
 * @brief A rectangle on the screen that can draw itself and be set up by named parameters.
 *
 * Elements are created and destroyed by the `OverlayManager` through the factory of their type.
 * An element belongs to at most one parent container or one overlay; destroying it detaches it
 * from either, so neither keeps a dangling pointer.
 */
class ZORV_EXPORT OverlayElement : public StringInterface, public Renderable {
public:
    OverlayElement(const String& name);
    ~OverlayElement() override;

    /// Builds the element's buffers; called once when its overlay is first shown.
    virtual void initialise() = 0;
    const String& getName() const { return mName; }

    virtual void show() { mVisible = true; }
    virtual void hide() { mVisible = false; }
    bool isVisible() const { return mVisible; }
    bool isEnabled() const { return mEnabled; }
    virtual void setEnabled(bool b) { mEnabled = b; }

    /// In the element's metrics mode.
    void setDimensions(Real width, Real height);
    void setPosition(Real left, Real top);
    void setWidth(Real width);
    Real getWidth() const;
    void setHeight(Real height);
    Real getHeight() const;
    void setLeft(Real left);
    Real getLeft() const;
    void setTop(Real top);
    Real getTop() const;

    /// In relative units; the pixel numbers follow as relative / pixel scale.
    void _setDimensions(Real width, Real height);
    void _setPosition(Real left, Real top);
    void _setWidth(Real width);
    void _setHeight(Real height);
    void _setLeft(Real left);
    void _setTop(Real top);
    Real _getLeft() const { return mLeft; }
    Real _getTop() const { return mTop; }
    Real _getWidth() const { return mWidth; }
    Real _getHeight() const { return mHeight; }

    /// Absolute position in relative units, brought up to date from the parents first.
    Real _getDerivedLeft();
    Real _getDerivedTop();
    virtual Real _getRelativeWidth() { return mWidth; }
    virtual Real _getRelativeHeight() { return mHeight; }
    virtual void _getClippingRegion(RealRect& clippingRegion);

    /**
     * @brief Sets the material; an empty name clears it.
     * @throws ItemIdentityException when no material has that name.
     */
    virtual void setMaterialName(const String& matName);
    const String& getMaterialName() const { return mMaterialName; }
    const MaterialPtr& getMaterial() const override;
    /// The material's best technique, or null without a material.
    Technique* getTechnique() const override;

    virtual void setCaption(const DisplayString& text);
    virtual const DisplayString& getCaption() const { return mCaption; }
    virtual void setColour(const ColourValue& col) { mColour = col; }
    virtual const ColourValue& getColour() const { return mColour; }

    virtual void setMetricsMode(GuiMetricsMode gmm);
    GuiMetricsMode getMetricsMode() const { return mMetricsMode; }
    virtual void setHorizontalAlignment(GuiHorizontalAlignment gha);
    GuiHorizontalAlignment getHorizontalAlignment() const { return mHorzAlign; }
    virtual void setVerticalAlignment(GuiVerticalAlignment gva);
    GuiVerticalAlignment getVerticalAlignment() const { return mVertAlign; }

    /// Whether the point (relative units) lies in the clipping region, edges included.
    virtual bool contains(Real x, Real y) const;
    /// This element when it contains the point, else null.
    virtual OverlayElement* findElementAt(Real x, Real y);

    virtual bool isContainer() const { return false; }
    virtual bool isCloneable() const { return mCloneable; }
    virtual void setCloneable(bool c) { mCloneable = c; }
    OverlayContainer* getParent() { return mParent; }
    Overlay* getOverlay() { return mOverlay; }
    ushort getZOrder() const { return mZOrder; }

    /// Remembers the parent and the overlay; joins the overlay's initialisation.
    virtual void _notifyParent(OverlayContainer* parent, Overlay* overlay);
    /// Takes `newZOrder` and returns the next free z-order.
    virtual ushort _notifyZOrder(ushort newZOrder);
    virtual void _notifyWorldTransforms(const Matrix4& xform);
    /// Recomputes the metrics after a viewport change.
    virtual void _notifyViewport();
    virtual void _positionsOutOfDate();
    /// Metrics, derived position and, when flagged, the geometry.
    virtual void _update();
    virtual void _updateFromParent();
    /// Queues this element in the overlay group with its z-order as priority, when visible.
    virtual void _updateRenderQueue(RenderQueue* queue);
    /// Hands every renderable of the element to the visitor.
    virtual void visitRenderables(Renderable::Visitor* visitor, bool debugRenderables = false);

    /// The type name its factory registers, such as "Panel".
    virtual const String& getTypeName() const = 0;

    /// Copies every parameter of `templateOverlay` and remembers it as the source template.
    virtual void copyFromTemplate(OverlayElement* templateOverlay);
    /// A new element of this type named `instanceName` + "/" + own name, with these parameters.
    virtual OverlayElement* clone(const String& instanceName);
    /// The template this element was copied from; null once that template is destroyed.
    const OverlayElement* getSourceTemplate() const { return mSourceTemplate; }
    /// Forgets `templ` as the source template; the manager calls this when it destroys a template.
    void _notifyTemplateDestroyed(const OverlayElement* templ) {
        if (mSourceTemplate == templ) mSourceTemplate = nullptr;
    }

    // Renderable
    void getWorldTransforms(Matrix4* xform) const override;
    /// Identity view and projection: the squared depth orders by z-order only.
    Real getSquaredViewDepth(const Camera* cam) const override;
    const LightList& getLights() const override;
    bool getPolygonModeOverrideable() const override { return false; }

protected:
    /// Rewrites the vertex positions from the derived position and size.
    virtual void updatePositionGeometry() = 0;
    /// Rewrites the texture coordinates.
    virtual void updateTextureGeometry() = 0;
    /// Adds the parameters every element type has to the dictionary.
    virtual void addBaseParameters();

    String mName;
    bool mVisible = true;
    bool mCloneable = true;
    Real mLeft = 0;
    Real mTop = 0;
    Real mWidth = 1;
    Real mHeight = 1;
    String mMaterialName;
    MaterialPtr mMaterial;
    DisplayString mCaption;
    ColourValue mColour = ColourValue::White;
    RealRect mClippingRegion;

    GuiMetricsMode mMetricsMode = GMM_RELATIVE;
    GuiHorizontalAlignment mHorzAlign = GHA_LEFT;
    GuiVerticalAlignment mVertAlign = GVA_TOP;

    // The element's own numbers when the metrics mode is not relative.
    Real mPixelTop = 0;
    Real mPixelLeft = 0;
    Real mPixelWidth = 1;
    Real mPixelHeight = 1;
    Real mPixelScaleX = 1;
    Real mPixelScaleY = 1;

    OverlayContainer* mParent = nullptr;
    Overlay* mOverlay = nullptr;

    Real mDerivedLeft = 0;
    Real mDerivedTop = 0;
    bool mDerivedOutOfDate = true;
    bool mGeomPositionsOutOfDate = true;
    bool mGeomUVsOutOfDate = true;

    ushort mZOrder = 0;
    Matrix4 mXForm = Matrix4::IDENTITY;
    bool mEnabled = true;
    bool mInitialised = false;
    OverlayElement* mSourceTemplate = nullptr;

private:
    /// The scales of `mode` for the manager's current viewport.
    void computePixelScales(GuiMetricsMode mode, Real& scaleX, Real& scaleY) const;
    void applyPixelScales();
};

} // namespace Zorv

#endif
