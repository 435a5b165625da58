/*
 * Draws trails behind moving scene nodes by giving each tracked node one chain of a BillboardChain
 * and registering the trail as that node's listener. A node's move arrives through nodeUpdated and
 * ends in updateTrail, which shifts the chain's head and lays down new elements at a fixed
 * spacing. Separately, a frame-time controller drives _timeUpdate, which narrows and fades the
 * elements behind the head. mNodeList and mNodeToChainSegment are parallel lists, mNodeToSegMap
 * gives the same answer by node, and mFreeChains holds unused chain indices, so addNode and
 * removeNode must change all four together.
 */
#include "ZorvRibbonTrail.h"

#include <algorithm>
#include <cmath>

#include "ZorvControllerManager.h"
#include "ZorvException.h"
#include "ZorvSceneNode.h"
#include "ZorvStringConverter.h"

namespace Zorv {

const String RibbonTrailFactory::FACTORY_TYPE_NAME = "RibbonTrail";

namespace {

// The fade controller's destination: each frame's time goes to the trail.
class TimeControllerValue : public ControllerValue<Real> {
public:
    explicit TimeControllerValue(RibbonTrail* trail) : mTrail(trail) {}
    Real getValue() const override { return 0; }
    void setValue(Real value) override { mTrail->_timeUpdate(value); }

private:
    // Not owned. The trail's destructor destroys the controller that feeds this value, so the
    // pointer is not used after the trail is gone.
    RibbonTrail* mTrail;
};

bool isFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

RibbonTrail::RibbonTrail(const String& name, size_t maxElements, size_t numberOfChains, bool useTextureCoords,
                         bool useColours)
    : BillboardChain(name, maxElements, 0, useTextureCoords, useColours, true),
      mTimeControllerValue(new TimeControllerValue(this)) {
    // The base starts with zero chains so that the override of setNumberOfChains sees them all as
    // new and fills the per-chain lists and the free list.
    setTrailLength(100);
    setNumberOfChains(numberOfChains);
}

RibbonTrail::~RibbonTrail() {
    // Nodes and the controller manager outlive the trail; neither may keep pointing at it.
    for (Node* n : mNodeList) n->setListener(nullptr);
    if (mFadeController) {
        if (ControllerManager* cm = ControllerManager::getSingletonPtr()) cm->destroyController(mFadeController);
        mFadeController = nullptr;
    }
}

// ---- tracking -------------------------------------------------------------------------------

void RibbonTrail::addNode(Node* n) {
    // Both checks run before anything is changed, so a refused node leaves the lists as they were.
    if (mNodeList.size() == mChainCount)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, mName + " cannot monitor any more nodes, chain count exceeded",
                    "RibbonTrail::addNode");
    if (n->getListener())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    mName + " cannot monitor node " + n->getName() + " since it already has a listener.",
                    "RibbonTrail::addNode");
    const size_t chainIndex = mFreeChains.back();
    mFreeChains.pop_back();
    mNodeToChainSegment.push_back(chainIndex);
    mNodeToSegMap[n] = chainIndex;
    mNodeList.push_back(n);
    // The chain must hold its two starting elements before the listener is set, since updateTrail
    // moves the head relative to the element behind it.
    resetTrail(chainIndex, n);
    n->setListener(this);
}

void RibbonTrail::removeNode(Node* n) {
    auto i = std::find(mNodeList.begin(), mNodeList.end(), n);
    if (i == mNodeList.end()) return;
    const size_t index = static_cast<size_t>(i - mNodeList.begin());
    const size_t chainIndex = mNodeToChainSegment[index];
    // The base version is called on purpose: the override would find the node still listed and
    // start its trail again.
    BillboardChain::clearChain(chainIndex);
    mFreeChains.push_back(chainIndex);
    n->setListener(nullptr);
    mNodeList.erase(i);
    // Erased at the same position as in mNodeList, or the later nodes would be paired with the
    // wrong chains.
    mNodeToChainSegment.erase(mNodeToChainSegment.begin() + static_cast<std::ptrdiff_t>(index));
    mNodeToSegMap.erase(n);
}

size_t RibbonTrail::getChainIndexForNode(const Node* n) {
    auto i = mNodeToSegMap.find(n);
    if (i == mNodeToSegMap.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "This node is not being tracked",
                    "RibbonTrail::getChainIndexForNode");
    return i->second;
}

void RibbonTrail::nodeUpdated(const Node* node) { updateTrail(getChainIndexForNode(node), node); }

// The listener interface passes a const node, but removeNode has to clear the node's listener.
void RibbonTrail::nodeDestroyed(const Node* node) { removeNode(const_cast<Node*>(node)); }

// ---- sizes ----------------------------------------------------------------------------------

void RibbonTrail::setTrailLength(Real len) {
    mTrailLength = len;
    // Spacing between elements: the default length of 100 over 20 elements gives 5, with 25 kept
    // for comparing squared distances. A length of zero or less gives no usable spacing, and
    // updateTrail then moves the head alone.
    mElemLength = mTrailLength / Real(mMaxElementsPerChain);
    mSquaredElemLength = mElemLength * mElemLength;
}

void RibbonTrail::setMaxChainElements(size_t maxElements) {
    BillboardChain::setMaxChainElements(maxElements);
    // The length stays but the spacing depends on the element count: at length 100, going from 20
    // to 40 elements changes it from 5 to 2.5. Trails laid out with the old spacing are then
    // restarted at their nodes.
    setTrailLength(mTrailLength);
    resetAllTrails();
}

void RibbonTrail::setNumberOfChains(size_t numChains) {
    if (numChains < mNodeList.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Can't shrink the number of chains less than number of tracking nodes",
                    "RibbonTrail::setNumberOfChains");
    // Read before the base call changes mChainCount; the comparison below needs the old value.
    const size_t oldChains = mChainCount;
    BillboardChain::setNumberOfChains(numChains);
    // Resizing keeps the settings of the chains that remain; new ones start white, 10 wide and
    // without fading.
    mInitialColour.resize(numChains, ColourValue::White);
    mDeltaColour.resize(numChains, ColourValue::ZERO);
    mInitialWidth.resize(numChains, 10);
    mDeltaWidth.resize(numChains, 0);
    if (oldChains > numChains) {
        // Indices at or above the new count no longer name a chain, so addNode must not be able to
        // take them. With [2, 1, 0] free, shrinking to 2 leaves [1, 0].
        mFreeChains.erase(std::remove_if(mFreeChains.begin(), mFreeChains.end(),
                                         [numChains](size_t i) { return i >= numChains; }),
                          mFreeChains.end());
    } else {
        // New chains go to the front: the back, used first, keeps the lower indices.
        for (size_t i = oldChains; i < numChains; ++i) mFreeChains.insert(mFreeChains.begin(), i);
    }
    // Dropped chains may have been the last ones that faded, in which case the controller goes
    // too.
    manageController();
}

// A chain that follows a node is not left empty: it restarts with two elements at the node's
// present position. A chain without a node just stays cleared.
void RibbonTrail::clearChain(size_t chainIndex) {
    BillboardChain::clearChain(chainIndex);
    auto i = std::find(mNodeToChainSegment.begin(), mNodeToChainSegment.end(), chainIndex);
    if (i != mNodeToChainSegment.end()) resetTrail(chainIndex, mNodeList[size_t(i - mNodeToChainSegment.begin())]);
}

// ---- per-chain appearance -------------------------------------------------------------------

void RibbonTrail::checkTrailChainIndex(size_t chainIndex, const char* source) const {
    if (chainIndex >= mChainCount) ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "chainIndex out of bounds", source);
}

void RibbonTrail::setInitialColour(size_t chainIndex, const ColourValue& col) {
    setInitialColour(chainIndex, col.r, col.g, col.b, col.a);
}

// Applies to elements created from now on; those already in the chain keep their colour.
void RibbonTrail::setInitialColour(size_t chainIndex, Real r, Real g, Real b, Real a) {
    checkTrailChainIndex(chainIndex, "RibbonTrail::setInitialColour");
    mInitialColour[chainIndex] = ColourValue(r, g, b, a);
}

// The reference points into the per-chain list, so a later change in the number of chains can
// invalidate it.
const ColourValue& RibbonTrail::getInitialColour(size_t chainIndex) const {
    checkTrailChainIndex(chainIndex, "RibbonTrail::getInitialColour");
    return mInitialColour[chainIndex];
}

void RibbonTrail::setColourChange(size_t chainIndex, const ColourValue& valuePerSecond) {
    setColourChange(chainIndex, valuePerSecond.r, valuePerSecond.g, valuePerSecond.b, valuePerSecond.a);
}

// The rate is subtracted, so positive values fade a channel down and negative ones raise it. The
// controller is checked again because this may be the first non-zero rate or the end of the last
// one.
void RibbonTrail::setColourChange(size_t chainIndex, Real r, Real g, Real b, Real a) {
    checkTrailChainIndex(chainIndex, "RibbonTrail::setColourChange");
    mDeltaColour[chainIndex] = ColourValue(r, g, b, a);
    manageController();
}

const ColourValue& RibbonTrail::getColourChange(size_t chainIndex) const {
    checkTrailChainIndex(chainIndex, "RibbonTrail::getColourChange");
    return mDeltaColour[chainIndex];
}

void RibbonTrail::setInitialWidth(size_t chainIndex, Real width) {
    checkTrailChainIndex(chainIndex, "RibbonTrail::setInitialWidth");
    mInitialWidth[chainIndex] = width;
}

Real RibbonTrail::getInitialWidth(size_t chainIndex) const {
    checkTrailChainIndex(chainIndex, "RibbonTrail::getInitialWidth");
    return mInitialWidth[chainIndex];
}

// A positive rate narrows the trail: a width of 10 with a rate of 2 per second reaches zero after
// 5 seconds.
void RibbonTrail::setWidthChange(size_t chainIndex, Real widthDeltaPerSecond) {
    checkTrailChainIndex(chainIndex, "RibbonTrail::setWidthChange");
    mDeltaWidth[chainIndex] = widthDeltaPerSecond;
    manageController();
}

Real RibbonTrail::getWidthChange(size_t chainIndex) const {
    checkTrailChainIndex(chainIndex, "RibbonTrail::getWidthChange");
    return mDeltaWidth[chainIndex];
}

// One controller serves all chains, and mFadeController is null while there is none. Call this
// after any change to the rates or the chain count, once the per-chain lists have mChainCount
// entries. Without a controller manager nothing happens until the next such call.
void RibbonTrail::manageController() {
    bool needController = false;
    for (size_t i = 0; i < mChainCount; ++i) {
        if (mDeltaWidth[i] != 0 || mDeltaColour[i] != ColourValue::ZERO) {
            needController = true;
            break;
        }
    }
    ControllerManager* cm = ControllerManager::getSingletonPtr();
    if (!cm) return;
    if (!mFadeController && needController) {
        mFadeController = cm->createFrameTimePassthroughController(mTimeControllerValue);
    } else if (mFadeController && !needController) {
        cm->destroyController(mFadeController);
        mFadeController = nullptr;
    }
}

void RibbonTrail::_timeUpdate(Real time) {
    for (size_t s = 0; s < mChainSegmentList.size(); ++s) {
        const ChainSegment& seg = mChainSegmentList[s];
        // An empty chain has nothing to fade, and a single element is the head, which keeps its
        // initial look.
        if (seg.head == SEGMENT_EMPTY || seg.head == seg.tail) continue;
        // Starts behind the head and tests for the tail after the work, so the tail fades too.
        // Slots wrap around in the ring, so the end can't be found by comparing slot numbers.
        for (size_t e = nextSlot(seg.head);; e = nextSlot(e)) {
            Element& elem = mChainElementList[seg.start + e];
            // Clamped so that a long frame can't make the width negative: width 1 at rate 4 for
            // 0.5 seconds gives 0, not -1.
            elem.width = std::max(Real(0), elem.width - time * mDeltaWidth[s]);
            elem.colour -= mDeltaColour[s] * time;
            elem.colour.saturate();
            if (e == seg.tail) break;
        }
    }
    mBoundsDirty = true;
}

// ---- following ------------------------------------------------------------------------------

void RibbonTrail::notifyStructureChanged() {
    if (!mInTrailUpdate) {
        BillboardChain::notifyStructureChanged();
        return;
    }
    // Inside the node update: the parent's update is queued once the trail has moved.
    mIndexContentDirty = true;
    mBoundsDirty = true;
}

void RibbonTrail::resetTrail(size_t index, const Node* node) {
    // Calling the override here would recurse without end, since it calls resetTrail for a tracked
    // node.
    BillboardChain::clearChain(index);
    const Vector3 position = toNodeSpace(node->_getDerivedPosition());
    const Element e(position, mInitialWidth[index], 0, mInitialColour[index]);
    // Two equal elements: the later one becomes the head that follows the node, the earlier one
    // the anchor it is measured from.
    addChainElement(index, e);
    addChainElement(index, e);
}

void RibbonTrail::resetAllTrails() {
    for (size_t i = 0; i < mNodeList.size(); ++i) resetTrail(mNodeToChainSegment[i], mNodeList[i]);
}

void RibbonTrail::updateTrail(size_t index, const Node* node) {
    const Vector3 newPos = toNodeSpace(node->_getDerivedPosition());
    // A node at infinity or NaN would never come within an element length.
    if (!isFinite(newPos)) return;
    // Raised before the possible reset below, so that structure changes made there and in the loop
    // only mark the chain dirty.
    mInTrailUpdate = true;
    // The head is moved relative to its neighbour, so a chain emptied behind our back restarts.
    if (getNumChainElements(index) < 2) resetTrail(index, node);
    ChainSegment& seg = mChainSegmentList[index];

    if (mElemLength <= 0 || !std::isfinite(mElemLength)) {
        // No spacing to keep: the trail is only its head pair.
        mChainElementList[seg.start + seg.head].position = newPos;
    } else {
        // Each pass fixes the old head one element length from its neighbour and adds a new head
        // at the node, until the rest is at most one length. With spacing 5, the neighbour at 0
        // and the node at 12, the first pass gives 0, 5, 12 and the second 0, 5, 10, 12.
        for (bool done = false; !done;) {
            Element& headElem = mChainElementList[seg.start + seg.head];
            Element& nextElem = mChainElementList[seg.start + nextSlot(seg.head)];
            Vector3 diff = newPos - nextElem.position;
            Real sqlen = diff.squaredLength();
            // Each step moves one element length along the same line, and only the last ring's
            // worth of elements survives: skip the steps whose elements would be dropped.
            const Real steps = Math::Sqrt(sqlen) / mElemLength;
            // With 20 elements and spacing 5, a jump of 500 is 100 steps. The neighbour is moved
            // by 79/100 of the way, to 395, which leaves 105, or 21 steps, to walk. This bounds
            // the loop however far the node jumps.
            if (steps > Real(mMaxElementsPerChain + 2)) {
                nextElem.position += diff * ((steps - Real(mMaxElementsPerChain + 1)) / steps);
                diff = newPos - nextElem.position;
                sqlen = diff.squaredLength();
            }
            if (sqlen >= mSquaredElemLength) {
                headElem.position = nextElem.position + diff * (mElemLength / Math::Sqrt(sqlen));
                addChainElement(index, Element(newPos, mInitialWidth[index], 0, mInitialColour[index]));
                // headElem is still the old head, now second in the chain, so diff becomes the gap
                // between the new head and its neighbour. The tail step below relies on that
                // meaning.
                diff = newPos - headElem.position;
                if (diff.squaredLength() <= mSquaredElemLength) done = true;
            } else {
                // Less than one element length from the neighbour: the head just follows the node
                // and no element is added.
                headElem.position = newPos;
                done = true;
            }

            // A full chain keeps its length: the tail moves toward its neighbour by what the head gained.
            if (nextSlot(seg.tail) == seg.head) {
                Element& tailElem = mChainElementList[seg.start + seg.tail];
                const Element& preTailElem = mChainElementList[seg.start + prevSlot(seg.tail)];
                Vector3 tailDiff = tailElem.position - preTailElem.position;
                const Real tailLength = tailDiff.length();
                // When the tail sits on its neighbour there is no direction to move along, and the
                // division would blow up.
                if (tailLength > Real(1e-6)) {
                    const Real tailSize = mElemLength - diff.length();
                    tailElem.position = preTailElem.position + tailDiff * (tailSize / tailLength);
                }
            }
        }
    }
    mInTrailUpdate = false;
    // Set here as well because positions were written straight into the elements, and a short move
    // adds no element that would report a change.
    mBoundsDirty = true;
    mIndexContentDirty = true;
    if (mParentNode) Node::queueNeedUpdate(getParentSceneNode());
}

const String& RibbonTrail::getMovableType() const { return RibbonTrailFactory::FACTORY_TYPE_NAME; }

// ---- factory --------------------------------------------------------------------------------

MovableObject* RibbonTrailFactory::createInstanceImpl(const String& name, const NameValuePairList* params) {
    // Defaults for a null list or for any key that is absent; each parameter is read independently
    // of the others.
    size_t maxElements = 20;
    size_t numberOfChains = 1;
    bool useTex = true, useCol = true;
    if (params) {
        auto ni = params->find("maxElements");
        if (ni != params->end()) maxElements = StringConverter::parseUnsignedLong(ni->second);
        ni = params->find("numberOfChains");
        if (ni != params->end()) numberOfChains = StringConverter::parseUnsignedLong(ni->second);
        ni = params->find("useTextureCoords");
        if (ni != params->end()) useTex = StringConverter::parseBool(ni->second);
        ni = params->find("useVertexColours");
        if (ni != params->end()) useCol = StringConverter::parseBool(ni->second);
    }
    return new RibbonTrail(name, maxElements, numberOfChains, useTex, useCol);
}

void RibbonTrailFactory::destroyInstance(MovableObject* obj) { delete obj; }

} // namespace Zorv
