/**
 * @file ZorvRibbonTrail.h
 * @brief A billboard chain that follows scene nodes, leaving a fading strip behind each.
 */
#ifndef ZORV_RIBBONTRAIL_H
#define ZORV_RIBBONTRAIL_H

#include "ZorvPrerequisites.h"

#include "ZorvBillboardChain.h"
#include "ZorvController.h"
#include "ZorvIteratorWrappers.h"
#include "ZorvNode.h"

#include <map>
#include <vector>

namespace Zorv {

/**
 * @brief Tracks up to one node per chain and adds elements behind each node as it moves, one
 * element length apart, so that the strip follows the node's path.
 *
 * Elements behind the head can narrow and fade at a per-chain rate per second. The trail is the
 * listener of every node it tracks (a node takes only one listener) until the node is removed or
 * destroyed, or the trail is destroyed.
 */
class ZORV_EXPORT RibbonTrail : public BillboardChain, public Node::Listener {
public:
    typedef std::vector<Node*> NodeList;
    typedef ConstVectorIterator<NodeList> NodeIterator;

    /// A trail of length 100 whose chains are always dynamic.
    RibbonTrail(const String& name, size_t maxElements = 20, size_t numberOfChains = 1,
                bool useTextureCoords = true, bool useColours = true);
    /// Stops listening to the tracked nodes and destroys the fade controller.
    ~RibbonTrail() override;

    /**
     * @brief Starts a chain behind `n`.
     * @throws InvalidParametersException when every chain is in use or `n` already has a listener.
     */
    virtual void addNode(Node* n);
    /// Stops tracking `n` and empties its chain; an untracked node is ignored.
    virtual void removeNode(Node* n);
    virtual NodeIterator getNodeIterator() const { return NodeIterator(mNodeList.begin(), mNodeList.end()); }
    /// @throws ItemIdentityException when `n` is not tracked.
    virtual size_t getChainIndexForNode(const Node* n);

    /// The length of every chain in world units.
    virtual void setTrailLength(Real len);
    Real getTrailLength() const { return mTrailLength; }

    void setMaxChainElements(size_t maxElements) override;
    /// @throws InvalidParametersException when fewer chains than tracked nodes are asked for.
    void setNumberOfChains(size_t numChains) override;
    /// Empties the chain and, when a node owns it, starts it again at the node.
    void clearChain(size_t chainIndex) override;

    void setInitialColour(size_t chainIndex, const ColourValue& col);
    void setInitialColour(size_t chainIndex, Real r, Real g, Real b, Real a = 1.0);
    const ColourValue& getInitialColour(size_t chainIndex) const;
    /// How much each channel drops per second behind the head.
    void setColourChange(size_t chainIndex, const ColourValue& valuePerSecond);
    void setColourChange(size_t chainIndex, Real r, Real g, Real b, Real a);
    const ColourValue& getColourChange(size_t chainIndex) const;
    void setInitialWidth(size_t chainIndex, Real width);
    Real getInitialWidth(size_t chainIndex) const;
    /// How much the width drops per second behind the head (never below 0).
    void setWidthChange(size_t chainIndex, Real widthDeltaPerSecond);
    Real getWidthChange(size_t chainIndex) const;

    /// Narrows and fades every element but the heads by `time` seconds of change.
    virtual void _timeUpdate(Real time);

    // ---- node listener ---------------------------------------------------------------

    void nodeUpdated(const Node* node) override;
    void nodeDestroyed(const Node* node) override;

    const String& getMovableType() const override;

    /// Empties chain `index` and puts two elements at the node's position.
    virtual void resetTrail(size_t index, const Node* node);
    /// Restarts every tracked node's chain at its node.
    virtual void resetAllTrails();
    /// Moves the chain's head to the node, adding elements one element length apart.
    virtual void updateTrail(size_t index, const Node* node);
    /// Creates the fade controller while some chain changes over time, destroys it otherwise.
    virtual void manageController();

protected:
    void notifyStructureChanged() override;
    void checkTrailChainIndex(size_t chainIndex, const char* source) const;

    NodeList mNodeList;
    /// The chain of each node of `mNodeList`, in the same order.
    std::vector<size_t> mNodeToChainSegment;
    /// Free chain indices, taken from the back.
    std::vector<size_t> mFreeChains;
    std::map<const Node*, size_t> mNodeToSegMap;

    Real mTrailLength = 0;
    Real mElemLength = 0;
    Real mSquaredElemLength = 0;
    std::vector<ColourValue> mInitialColour;
    std::vector<ColourValue> mDeltaColour;
    std::vector<Real> mInitialWidth;
    std::vector<Real> mDeltaWidth;
    Controller<Real>* mFadeController = nullptr;
    ControllerValueRealPtr mTimeControllerValue;
    /// Set while a node update moves a trail: node updates are queued rather than made then.
    bool mInTrailUpdate = false;
};

/// Makes ribbon trails ("RibbonTrail").
class ZORV_EXPORT RibbonTrailFactory : public MovableObjectFactory {
public:
    static const String FACTORY_TYPE_NAME;
    const String& getType() const override { return FACTORY_TYPE_NAME; }
    void destroyInstance(MovableObject* obj) override;

protected:
    /// Parameters "maxElements", "numberOfChains", "useTextureCoords", "useVertexColours".
    MovableObject* createInstanceImpl(const String& name, const NameValuePairList* params) override;
};

} // namespace Zorv

#endif
