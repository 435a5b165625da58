/**
 * @file ZorvOverlayContainer.h
 * @brief An overlay element that holds other elements.
 */
#ifndef ZORV_OVERLAYCONTAINER_H
#define ZORV_OVERLAYCONTAINER_H

#include "ZorvPrerequisites.h"

#include "ZorvIteratorWrappers.h"
#include "ZorvOverlayElement.h"

#include <map>

namespace Zorv {

/**
 * @brief An element with children, positioned relative to it.
 *
 * The children are not owned: the `OverlayManager` owns every element. A container that is
 * destroyed first tells its children they have no parent any more; a child that is destroyed
 * first leaves its container.
 */
class ZORV_EXPORT OverlayContainer : public OverlayElement {
public:
    typedef std::map<String, OverlayElement*> ChildMap;
    typedef MapIterator<ChildMap> ChildIterator;
    typedef std::map<String, OverlayContainer*> ChildContainerMap;
    typedef MapIterator<ChildContainerMap> ChildContainerIterator;

    OverlayContainer(const String& name);
    ~OverlayContainer() override;

    /**
     * @brief Adds a child, which takes this container's overlay, z-order and transform.
     * @throws ItemIdentityException when a child of that name exists.
     */
    virtual void addChild(OverlayElement* elem);
    virtual void addChildImpl(OverlayElement* elem);
    virtual void addChildImpl(OverlayContainer* cont);
    /// @throws ItemIdentityException when there is no child of that name.
    virtual void removeChild(const String& name);
    /// @throws ItemIdentityException when there is no child of that name.
    virtual OverlayElement* getChild(const String& name);

    void initialise() override;
    /// Every child, in name order.
    virtual ChildIterator getChildIterator();
    /// The children that are containers, in name order.
    virtual ChildContainerIterator getChildContainerIterator();

    bool isContainer() const override { return true; }
    virtual bool isChildrenProcessEvents() const { return mChildrenProcessEvents; }
    virtual void setChildrenProcessEvents(bool val) { mChildrenProcessEvents = val; }

    void _positionsOutOfDate() override;
    void _update() override;
    ushort _notifyZOrder(ushort newZOrder) override;
    void _notifyViewport() override;
    void _notifyWorldTransforms(const Matrix4& xform) override;
    void _notifyParent(OverlayContainer* parent, Overlay* overlay) override;
    void _updateRenderQueue(RenderQueue* queue) override;
    OverlayElement* findElementAt(Real x, Real y) override;
    /// Forgets `elem` without telling it; the element calls this while it is being destroyed.
    void _detachChild(OverlayElement* elem);

    /// Also copies every cloneable child of a container template as this name + "/" + child name.
    void copyFromTemplate(OverlayElement* templateOverlay) override;
    /// Also clones every cloneable child into the clone.
    OverlayElement* clone(const String& instanceName) override;

protected:
    ChildMap mChildren;
    ChildContainerMap mChildContainers;
    bool mChildrenProcessEvents = true;
};

} // namespace Zorv

#endif
