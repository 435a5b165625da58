/*
 * Holds child elements by name and makes a container and everything below it act as one tree. Most
 * notifications, such as viewport, transform and z-order, are handled by the base class first and
 * then passed on to the children, which recurse if they are containers. Child containers are
 * listed in a second map as well, and the two maps must change together. An element has one parent
 * at most, so adding it here first unlinks it from wherever it was. Removing a child or destroying
 * the container unlinks children without deleting them.
 */
#include "ZorvOverlayContainer.h"

#include "ZorvException.h"
#include "ZorvOverlay.h"
#include "ZorvOverlayManager.h"

namespace Zorv {

OverlayContainer::OverlayContainer(const String& name) : OverlayElement(name) {}

OverlayContainer::~OverlayContainer() {
    // Nothing may keep pointing here: the overlay, the children and (in the base) the parent.
    if (!mParent && mOverlay) mOverlay->remove2D(this);
    ChildMap children;
    // The children are moved to a local map first, so this container is already empty when they
    // are told that they have no parent.
    children.swap(mChildren);
    mChildContainers.clear();
    for (auto& entry : children) entry.second->_notifyParent(nullptr, nullptr);
}

void OverlayContainer::addChild(OverlayElement* elem) {
    // The overload is picked by static type, so without this test and cast a container passed as a
    // plain element would be missing from mChildContainers.
    if (elem->isContainer())
        addChildImpl(static_cast<OverlayContainer*>(elem));
    else
        addChildImpl(elem);
}

void OverlayContainer::addChildImpl(OverlayElement* elem) {
    const String& name = elem->getName();
    // Tested before anything is unlinked, so a name clash throws while the element is still
    // attached to its old place. Adding an element that is already a child here throws too.
    if (mChildren.find(name) != mChildren.end())
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "Child with name " + name + " already defined.",
                    "OverlayContainer::addChild");
    // An element hangs in one place only; moving it here takes it out of the old one.
    if (OverlayContainer* oldParent = elem->getParent()) {
        oldParent->removeChild(name);
    } else if (elem->isContainer() && elem->getOverlay()) {
        elem->getOverlay()->remove2D(static_cast<OverlayContainer*>(elem));
    }
    mChildren.insert(ChildMap::value_type(name, elem));
    // The new child now gets the state it would have received had it been here all along. Its
    // z-order starts one above this container's, and the overlay's next numbering pass assigns it
    // anew.
    elem->_notifyParent(this, mOverlay);
    elem->_notifyZOrder(static_cast<ushort>(mZOrder + 1));
    elem->_notifyWorldTransforms(mXForm);
    elem->_notifyViewport();
}

void OverlayContainer::addChildImpl(OverlayContainer* cont) {
    const String& name = cont->getName();
    if (mChildren.find(name) != mChildren.end())
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "Child with name " + name + " already defined.",
                    "OverlayContainer::addChild");
    // The cast selects the element overload, which does the unlinking, the insertion and the
    // notifications. The second map is filled only after that has succeeded.
    addChildImpl(static_cast<OverlayElement*>(cont));
    mChildContainers.insert(ChildContainerMap::value_type(name, cont));
}

void OverlayContainer::removeChild(const String& name) {
    auto it = mChildren.find(name);
    if (it == mChildren.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Child with name " + name + " not found.",
                    "OverlayContainer::removeChild");
    // The pointer is taken before the erase, which invalidates the iterator. The child is notified
    // last, when neither map refers to it.
    OverlayElement* element = it->second;
    mChildren.erase(it);
    // Has no effect for a child that is not a container.
    mChildContainers.erase(name);
    element->_notifyParent(nullptr, nullptr);
}

// Unlike removeChild, this neither throws nor notifies the element. The pointer is compared as
// well as the name, so a different element stored under the same name stays in place.
void OverlayContainer::_detachChild(OverlayElement* elem) {
    auto it = mChildren.find(elem->getName());
    if (it == mChildren.end() || it->second != elem) return;
    mChildren.erase(it);
    mChildContainers.erase(elem->getName());
}

OverlayElement* OverlayContainer::getChild(const String& name) {
    auto it = mChildren.find(name);
    if (it == mChildren.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Child with name " + name + " not found.",
                    "OverlayContainer::getChild");
    return it->second;
}

void OverlayContainer::initialise() {
    // Containers are in both maps, so the second loop skips them and each child is initialised
    // once. All child containers are done before the plain elements.
    for (auto& entry : mChildContainers) entry.second->initialise();
    for (auto& entry : mChildren)
        if (!entry.second->isContainer()) entry.second->initialise();
}

OverlayContainer::ChildIterator OverlayContainer::getChildIterator() {
    return ChildIterator(mChildren.begin(), mChildren.end());
}

OverlayContainer::ChildContainerIterator OverlayContainer::getChildContainerIterator() {
    return ChildContainerIterator(mChildContainers.begin(), mChildContainers.end());
}

void OverlayContainer::_positionsOutOfDate() {
    OverlayElement::_positionsOutOfDate();
    for (auto& entry : mChildren) entry.second->_positionsOutOfDate();
}

void OverlayContainer::_update() {
    OverlayElement::_update();
    for (auto& entry : mChildren) entry.second->_update();
}

ushort OverlayContainer::_notifyZOrder(ushort newZOrder) {
    OverlayElement::_notifyZOrder(newZOrder);
    // A container always numbers below its contents, and each subtree gets a consecutive run.
    // Given 500, its first child gets 501; if that child is an empty container it returns 502 for
    // the next one.
    ushort next = static_cast<ushort>(newZOrder + 1);
    for (auto& entry : mChildren) next = entry.second->_notifyZOrder(next);
    return next;
}

void OverlayContainer::_notifyViewport() {
    OverlayElement::_notifyViewport();
    for (auto& entry : mChildren) entry.second->_notifyViewport();
}

void OverlayContainer::_notifyWorldTransforms(const Matrix4& xform) {
    OverlayElement::_notifyWorldTransforms(xform);
    for (auto& entry : mChildren) entry.second->_notifyWorldTransforms(xform);
}

void OverlayContainer::_notifyParent(OverlayContainer* parent, Overlay* overlay) {
    OverlayElement::_notifyParent(parent, overlay);
    // The children keep this container as their parent and only the overlay pointer is passed
    // down. Detaching a container therefore clears the overlay throughout its subtree but leaves
    // the subtree intact.
    for (auto& entry : mChildren) entry.second->_notifyParent(this, overlay);
}

void OverlayContainer::_updateRenderQueue(RenderQueue* queue) {
    // A hidden container hides everything below it, whatever the children's own visibility.
    if (!mVisible) return;
    OverlayElement::_updateRenderQueue(queue);
    for (auto& entry : mChildren) entry.second->_updateRenderQueue(queue);
}

OverlayElement* OverlayContainer::findElementAt(Real x, Real y) {
    if (!mVisible) return nullptr;
    OverlayElement* ret = OverlayElement::findElementAt(x, y);
    // The children are asked only when the container itself was hit, so a part of a child that
    // sticks out of its container is not found. If no child is hit, the container is the result.
    if (ret && mChildrenProcessEvents) {
        int currZ = -1;
        for (auto& entry : mChildren) {
            OverlayElement* child = entry.second;
            if (!child->isVisible() || !child->isEnabled()) continue;
            // Needs a strictly higher z-order than the best hit so far, so between equal numbers
            // the first one hit is kept.
            if (static_cast<int>(child->getZOrder()) <= currZ) continue;
            if (OverlayElement* hit = child->findElementAt(x, y)) {
                currZ = child->getZOrder();
                ret = hit;
            }
        }
    }
    return ret;
}

void OverlayContainer::copyFromTemplate(OverlayElement* templateOverlay) {
    OverlayElement::copyFromTemplate(templateOverlay);
    // When either side is not a container, only the element's own properties are copied.
    if (!templateOverlay->isContainer() || !isContainer()) return;
    OverlayContainer* templateContainer = static_cast<OverlayContainer*>(templateOverlay);
    OverlayManager& om = OverlayManager::getSingleton();
    for (auto& entry : templateContainer->mChildren) {
        OverlayElement* oldChild = entry.second;
        if (!oldChild->isCloneable()) continue;
        // The new name is prefixed with this container's name to keep copies apart. Copying child
        // "A", itself a container of "B", into "P" gives "P/A", and the recursive copy below then
        // names the inner one "P/A/B".
        OverlayElement* newChild = om.createOverlayElement(oldChild->getTypeName(), mName + "/" + oldChild->getName());
        newChild->copyFromTemplate(oldChild);
        // The child is attached after its own contents have been copied, so the notifications from
        // addChild reach the finished subtree.
        addChild(newChild);
    }
}

// Children are cloned recursively with the same instance name. One that is not cloneable is left
// out together with everything below it.
OverlayElement* OverlayContainer::clone(const String& instanceName) {
    OverlayContainer* newContainer = static_cast<OverlayContainer*>(OverlayElement::clone(instanceName));
    for (auto& entry : mChildren) {
        if (!entry.second->isCloneable()) continue;
        newContainer->addChild(entry.second->clone(instanceName));
    }
    return newContainer;
}

} // namespace Zorv
