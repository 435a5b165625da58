/**
 * @file ZorvOverlay.h
 * @brief A named screen-space layer of 2D containers and 3D scene nodes.
 */
#ifndef ZORV_OVERLAY_H
#define ZORV_OVERLAY_H

#include "ZorvPrerequisites.h"

#include "ZorvIteratorWrappers.h"
#include "ZorvMath.h"
#include "ZorvMatrix4.h"

#include <list>

namespace Zorv {

class OverlayContainer;
class OverlayElement;
class RenderQueue;

/**
 * @brief A layer drawn over the scene, ordered against other overlays by its z-order.
 *
 * Holds top-level containers (not owned: the `OverlayManager` owns every element) and a root
 * scene node, owned and outside any scene manager, whose children are drawn in front of the
 * camera. Overlays are created hidden through `OverlayManager::create`.
 */
class ZORV_EXPORT Overlay {
public:
    typedef std::list<OverlayContainer*> OverlayContainerList;
    typedef VectorIterator<OverlayContainerList> Overlay2DElementsIterator;

    /// The highest z-order whose element numbers fit in 16 bits.
    static const ushort MAX_ZORDER = 650;

    explicit Overlay(const String& name);
    /// Detaches every container (they stay in the manager) and deletes the root node.
    virtual ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    const String& getName() const { return mName; }
    /// Stores `zorder` and renumbers the elements; numbering uses at most `MAX_ZORDER`.
    void setZOrder(ushort zorder);
    ushort getZOrder() const { return mZOrder; }
    bool isVisible() const { return mVisible; }
    bool isInitialised() const { return mInitialised; }
    /// Shows the overlay, initialising its containers the first time.
    void show();
    void hide();
    void initialise();

    /// Appends a top-level container; it takes this overlay's z-order and transform.
    void add2D(OverlayContainer* cont);
    /// Removes a top-level container; absent ones are ignored.
    void remove2D(OverlayContainer* cont);
    /// Attaches a scene node below the root node.
    void add3D(SceneNode* node);
    void remove3D(SceneNode* node);
    /// Detaches every 3D node and every 2D container.
    void clear();
    /// The first top-level container of that name, or null.
    OverlayContainer* getChild(const String& name);
    /// The top-level containers in the order they were added.
    const OverlayContainerList& get2DElements() const { return m2DElements; }

    void setScroll(Real x, Real y);
    Real getScrollX() const { return mScrollX; }
    Real getScrollY() const { return mScrollY; }
    void scroll(Real xoff, Real yoff);
    void setRotate(const Radian& angle);
    const Radian& getRotate() const { return mRotate; }
    void rotate(const Radian& angle);
    void setScale(Real x, Real y);
    Real getScaleX() const { return mScaleX; }
    Real getScaleY() const { return mScaleY; }

    /// The scroll, rotation and scale as one matrix.
    void _getWorldTransforms(Matrix4* xform) const;
    /// Queues the 3D nodes (in the overlay group) and the visible containers.
    void _findVisibleObjects(Camera* cam, RenderQueue* queue);
    /// The top-most enabled element under the point (relative units), or null.
    OverlayElement* findElementAt(Real x, Real y);

    const String& getOrigin() const { return mOrigin; }
    void _notifyOrigin(const String& origin) { mOrigin = origin; }

protected:
    void updateTransform() const;
    void assignZOrders();

    String mName;
    SceneNode* mRootNode = nullptr;
    OverlayContainerList m2DElements;
    Real mScrollX = 0;
    Real mScrollY = 0;
    Radian mRotate = Radian(0);
    Real mScaleX = 1;
    Real mScaleY = 1;
    mutable Matrix4 mTransform = Matrix4::IDENTITY;
    mutable bool mTransformOutOfDate = true;
    bool mTransformUpdated = true;
    ushort mZOrder = 100;
    bool mVisible = false;
    bool mInitialised = false;
    String mOrigin;
};

} // namespace Zorv

#endif
