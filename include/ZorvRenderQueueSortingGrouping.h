/**
 * @file ZorvRenderQueueSortingGrouping.h
 * @brief The inner levels of the render queue: priority groups and their sorted or pass-grouped collections.
 */
#ifndef ZORV_RENDERQUEUESORTINGGROUPING_H
#define ZORV_RENDERQUEUESORTINGGROUPING_H

#include "ZorvPrerequisites.h"
#include "ZorvIteratorWrappers.h"

#include <map>
#include <vector>

namespace Zorv {

class Pass;
class Renderable;
class RenderQueue;
class RenderQueueGroup;
class Technique;

/// A renderable with the pass it is drawn with (neither owned).
struct RenderablePass {
    Renderable* renderable;
    Pass* pass;
    RenderablePass(Renderable* rend, Pass* p) : renderable(rend), pass(p) {}
};

/**
 * @brief What walks a collection of queued renderables (the scene manager draws through one).
 */
class ZORV_EXPORT QueuedRenderableVisitor {
public:
    QueuedRenderableVisitor() = default;
    virtual ~QueuedRenderableVisitor();
    /// One entry of a depth-sorted traversal.
    virtual void visit(RenderablePass* rp) = 0;
    /// The start of a pass group; false skips its renderables.
    virtual bool visit(const Pass* p) = 0;
    /// One renderable of the accepted pass group.
    virtual void visit(Renderable* r) = 0;
};

/**
 * @brief Renderables kept grouped by pass and/or in a list sorted by distance to the camera.
 *
 * Grouped entries are ordered by pass hash, then by pass address, so passes with similar state
 * are drawn next to each other. Entries (and their list capacities) survive `clear`, which only
 * empties them, so the grouping costs nothing from one frame to the next.
 */
class ZORV_EXPORT QueuedRenderableCollection {
public:
    /// Organisation bits; ascending includes the descending bit, one sorted list serves both.
    enum OrganisationMode { OM_PASS_GROUP = 1, OM_SORT_DESCENDING = 2, OM_SORT_ASCENDING = 6 };

    typedef std::vector<Renderable*> RenderableList;
    typedef std::vector<RenderablePass> RenderablePassList;

    /// The key of a pass group: the pass's hash when it was grouped, then its address.
    struct PassGroupKey {
        uint32 hash;
        Pass* pass;
        bool operator<(const PassGroupKey& o) const {
            return hash != o.hash ? hash < o.hash : std::less<Pass*>()(pass, o.pass);
        }
    };
    typedef std::map<PassGroupKey, RenderableList> PassGroupRenderableMap;

    /// Sorted collections switch from a comparison sort to two radix passes above this size.
    static const size_t RADIX_SORT_THRESHOLD = 2000;

    QueuedRenderableCollection() = default;

    void clear();
    /// Removes a pass's group (and, with `includeSorted`, its depth-sorted entries).
    void removePassGroup(Pass* p, bool includeSorted = false);
    /// Takes a pass's group out, giving its renderables to `out`; false when there was none.
    bool _extractPassGroup(Pass* p, RenderableList& out);
    /// Puts back renderables taken out by `_extractPassGroup` under the pass's current hash.
    void _insertPassGroup(Pass* p, RenderableList&& list);

    void resetOrganisationModes() { mOrganisationMode = 0; }
    void addOrganisationMode(uint8 om) { mOrganisationMode |= om; }
    uint8 getOrganisationMode() const { return mOrganisationMode; }

    void addRenderable(Pass* pass, Renderable* rend);
    /// Sorts the depth list far to near (stable); does nothing without a sort bit.
    void sort(const Camera* cam);
    /**
     * @brief Walks the entries in the order `om` asks for.
     *
     * A mode the collection was not organised for falls back to pass groups, else to ascending
     * order; with neither it throws `InvalidParametersException`.
     */
    void acceptVisitor(QueuedRenderableVisitor* visitor, uint8 om) const;
    void merge(const QueuedRenderableCollection& rhs);

    const PassGroupRenderableMap& _getGroupedPasses() const { return mGrouped; }
    const RenderablePassList& _getSortedList() const { return mSortedDescending; }
    bool empty() const;

private:
    void acceptVisitorGrouped(QueuedRenderableVisitor* visitor) const;
    void acceptVisitorDescending(QueuedRenderableVisitor* visitor) const;
    void acceptVisitorAscending(QueuedRenderableVisitor* visitor) const;
    PassGroupRenderableMap::iterator findPassGroup(Pass* p);

    uint8 mOrganisationMode = 0;
    PassGroupRenderableMap mGrouped;
    RenderablePassList mSortedDescending;
    // The group the last renderable went to: renderables come in runs of one pass. Map entries
    // stay put until erased, and every erase forgets this.
    PassGroupKey mLastKey{0, nullptr};
    RenderableList* mLastList = nullptr;
};

/**
 * @brief The renderables of one priority within a queue group, in six collections.
 *
 * Solids are split by lighting role when the scene manager asks for it (for additive and
 * texture shadows); transparents are kept apart and depth-sorted unless their technique says
 * otherwise.
 */
class ZORV_EXPORT RenderPriorityGroup {
public:
    RenderPriorityGroup(RenderQueueGroup* parent, bool splitPassesByLightingType, bool splitNoShadowPasses,
                        bool shadowCastersNotReceivers);
    RenderPriorityGroup(const RenderPriorityGroup&) = delete;
    RenderPriorityGroup& operator=(const RenderPriorityGroup&) = delete;

    const QueuedRenderableCollection& getSolidsBasic() const { return mSolidsBasic; }
    const QueuedRenderableCollection& getSolidsDiffuseSpecular() const { return mSolidsDiffuseSpecular; }
    const QueuedRenderableCollection& getSolidsDecal() const { return mSolidsDecal; }
    const QueuedRenderableCollection& getSolidsNoShadowReceive() const { return mSolidsNoShadowReceive; }
    const QueuedRenderableCollection& getTransparentsUnsorted() const { return mTransparentsUnsorted; }
    const QueuedRenderableCollection& getTransparents() const { return mTransparents; }

    void resetOrganisationModes();
    void addOrganisationMode(uint8 om);
    /// Back to pass grouping for every solids collection.
    void defaultOrganisationMode();

    /// Classifies `rend`, drawn with `pTech`, into the collections.
    void addRenderable(Renderable* rend, Technique* pTech);
    void sort(const Camera* cam);
    /// Empties every collection, first dropping the groups of passes whose hash is dirty or that are being deleted.
    void clear();
    void removePassEntry(Pass* p);
    void merge(const RenderPriorityGroup* rhs);

    void setSplitPassesByLightingType(bool split) { mSplitPassesByLightingType = split; }
    void setSplitNoShadowPasses(bool split) { mSplitNoShadowPasses = split; }
    void setShadowCastersCannotBeReceivers(bool ind) { mShadowCastersNotReceivers = ind; }

    /// The six collections, for bulk operations of the queue.
    QueuedRenderableCollection* _getCollection(size_t i);
    static const size_t NUM_COLLECTIONS = 6;

private:
    void addSolidRenderable(Technique* pTech, Renderable* rend, bool addToNoShadow);
    void addSolidRenderableSplitByLightType(Technique* pTech, Renderable* rend);
    void addUnsortedTransparentRenderable(Technique* pTech, Renderable* rend);
    void addTransparentRenderable(Technique* pTech, Renderable* rend);

    RenderQueueGroup* mParent;
    bool mSplitPassesByLightingType;
    bool mSplitNoShadowPasses;
    bool mShadowCastersNotReceivers;
    QueuedRenderableCollection mSolidsBasic;
    QueuedRenderableCollection mSolidsDiffuseSpecular;
    QueuedRenderableCollection mSolidsDecal;
    QueuedRenderableCollection mSolidsNoShadowReceive;
    QueuedRenderableCollection mTransparentsUnsorted;
    QueuedRenderableCollection mTransparents;
};

/**
 * @brief One queue group: its priority groups in ascending priority.
 */
class ZORV_EXPORT RenderQueueGroup {
public:
    typedef std::map<ushort, RenderPriorityGroup*> PriorityMap;
    typedef MapIterator<PriorityMap> PriorityMapIterator;
    typedef ConstMapIterator<PriorityMap> ConstPriorityMapIterator;

    RenderQueueGroup(RenderQueue* parent, bool splitPassesByLightingType, bool splitNoShadowPasses,
                     bool shadowCastersNotReceivers);
    ~RenderQueueGroup();
    RenderQueueGroup(const RenderQueueGroup&) = delete;
    RenderQueueGroup& operator=(const RenderQueueGroup&) = delete;

    PriorityMapIterator getIterator() { return PriorityMapIterator(mPriorityGroups.begin(), mPriorityGroups.end()); }
    ConstPriorityMapIterator getIterator() const {
        return ConstPriorityMapIterator(mPriorityGroups.begin(), mPriorityGroups.end());
    }
    const PriorityMap& _getPriorityGroups() const { return mPriorityGroups; }

    void addRenderable(Renderable* pRend, Technique* pTech, ushort priority) {
        getPriorityGroup(priority)->addRenderable(pRend, pTech);
    }
    /// Empties every priority group; with `destroy` deletes them.
    void clear(bool destroy = false);

    void setShadowsEnabled(bool enabled) { mShadowsEnabled = enabled; }
    bool getShadowsEnabled() const { return mShadowsEnabled; }
    void setSplitPassesByLightingType(bool split);
    void setSplitNoShadowPasses(bool split);
    void setShadowCastersCannotBeReceivers(bool ind);

    /// Resets the solids organisation of this group and of every priority group to their defaults.
    void resetOrganisationModes();
    /// Adds an organisation mode to this group and every priority group.
    void addOrganisationMode(uint8 om);
    /// Restores pass grouping for every priority group.
    void defaultOrganisationMode();
    uint8 getOrganisationMode() const { return mOrganisationMode; }

    void merge(const RenderQueueGroup* rhs);
    RenderQueue* getParent() const { return mParent; }

private:
    RenderPriorityGroup* getPriorityGroup(ushort priority) {
        if (mLastPriorityGroup && mLastPriority == priority) return mLastPriorityGroup;
        return findPriorityGroup(priority);
    }
    RenderPriorityGroup* findPriorityGroup(ushort priority);

    RenderQueue* mParent;
    bool mSplitPassesByLightingType;
    bool mSplitNoShadowPasses;
    bool mShadowCastersNotReceivers;
    PriorityMap mPriorityGroups;
    // The priority group found last; forgotten when the groups are deleted.
    RenderPriorityGroup* mLastPriorityGroup = nullptr;
    ushort mLastPriority = 0;
    bool mShadowsEnabled = true;
    uint8 mOrganisationMode = 0;
};

} // namespace Zorv

#endif
