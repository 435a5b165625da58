/*
 * Sorts renderables into buckets and hands them to visitors in drawing order. A queue group holds
 * priority groups, made on demand; each of those picks one of six collections from the technique's
 * transparency, shadow and lighting settings, then files one entry per pass. A collection keeps
 * its entries in lists keyed by pass, in one depth-sorted list, or in both, as its mode bits say.
 * Modes must be set before renderables are added, and sort() must run after the last add or merge
 * and before a visit by depth. Passes are keyed by hash, so lists must be moved or dropped when a
 * hash changes.
 */
#include "ZorvRenderQueueSortingGrouping.h"

#include <algorithm>

#include "ZorvCamera.h"
#include "ZorvException.h"
#include "ZorvMaterial.h"
#include "ZorvMath.h"
#include "ZorvPass.h"
#include "ZorvRadixSort.h"
#include "ZorvRenderQueue.h"
#include "ZorvRenderable.h"
#include "ZorvTechnique.h"

namespace Zorv {

QueuedRenderableVisitor::~QueuedRenderableVisitor() = default;

namespace {

// Shared by every collection: the library renders on one thread.
RadixSort<QueuedRenderableCollection::RenderablePassList, RenderablePass, uint32> gPassHashSorter;
RadixSort<QueuedRenderableCollection::RenderablePassList, RenderablePass, float> gDepthSorter;

// Puts the farther renderable first, comparing squared depths: 25, 100 and 64 come out as 100, 64,
// 25.
struct DepthSortDescendingLess {
    const Camera* camera;
    bool operator()(const RenderablePass& a, const RenderablePass& b) const {
        // Passes of one renderable share its depth, so the hash alone orders them and no depth is
        // computed. Equal hashes keep the order in which they were added, since the sort is
        // stable.
        if (a.renderable == b.renderable) return a.pass->getHash() < b.pass->getHash();
        const Real da = a.renderable->getSquaredViewDepth(camera);
        const Real db = b.renderable->getSquaredViewDepth(camera);
        // Depths that count as equal are ordered by pass address, so that draws of the same pass
        // come together.
        if (Math::RealEqual(da, db)) return std::less<Pass*>()(a.pass, b.pass);
        return da > db;
    }
};

} // namespace

// mLastList may stay set here: no entry is erased, so it still points at a list in mGrouped, now
// empty.
void QueuedRenderableCollection::clear() {
    // Keep the entries and their capacity: next frame most passes come back.
    for (auto& entry : mGrouped) entry.second.clear();
    mSortedDescending.clear();
}

// Tries the current hash first, then walks the whole map comparing pass pointers only. The walk is
// linear, and it also runs for a pass that was never grouped here.
QueuedRenderableCollection::PassGroupRenderableMap::iterator QueuedRenderableCollection::findPassGroup(Pass* p) {
    auto it = mGrouped.find(PassGroupKey{p->getHash(), p});
    if (it != mGrouped.end()) return it;
    // The pass was grouped under an older hash.
    for (it = mGrouped.begin(); it != mGrouped.end(); ++it) {
        // Only the pointer is compared, so this works for a pass whose hash has changed since it
        // was queued.
        if (it->first.pass == p) return it;
    }
    return mGrouped.end();
}

void QueuedRenderableCollection::removePassGroup(Pass* p, bool includeSorted) {
    auto it = findPassGroup(p);
    if (it != mGrouped.end()) {
        mGrouped.erase(it);
        // The cached pointer may refer to the list just erased; left set, the next add could write
        // into freed memory.
        mLastList = nullptr;
    }
    // The sorted list holds one entry per renderable and pass, so several may match. The rest keep
    // their relative order, and no new sort is needed.
    if (includeSorted) {
        mSortedDescending.erase(std::remove_if(mSortedDescending.begin(), mSortedDescending.end(),
                                               [p](const RenderablePass& rp) { return rp.pass == p; }),
                                mSortedDescending.end());
    }
}

// Takes the list out so that it can be put back under a new hash. False means the pass had no
// entry and out is untouched; true may still come with an empty list, because clear() keeps
// entries. The depth-sorted list is not changed.
bool QueuedRenderableCollection::_extractPassGroup(Pass* p, RenderableList& out) {
    auto it = findPassGroup(p);
    if (it == mGrouped.end()) return false;
    out = std::move(it->second);
    mGrouped.erase(it);
    mLastList = nullptr;
    return true;
}

// Reads the hash at the time of the call, so it must run after the hashes are recomputed; called
// earlier, it would file the list under the old key again.
void QueuedRenderableCollection::_insertPassGroup(Pass* p, RenderableList&& list) {
    RenderableList& dst = mGrouped[PassGroupKey{p->getHash(), p}];
    if (dst.empty()) {
        dst = std::move(list);
    } else {
        // The pass already has renderables under this key, so both lists are kept: two there and
        // three coming in make five.
        dst.insert(dst.end(), list.begin(), list.end());
    }
}

void QueuedRenderableCollection::addRenderable(Pass* pass, Renderable* rend) {
    // The two modes are independent. With both bits set the renderable goes into both lists; with
    // neither it is stored nowhere.
    if (mOrganisationMode & OM_SORT_DESCENDING) mSortedDescending.emplace_back(rend, pass);
    if (mOrganisationMode & OM_PASS_GROUP) {
        const PassGroupKey key{pass->getHash(), pass};
        // Remembers the last list used, so three renderables added in a row with the same pass
        // cost one map lookup. The hash is compared too, because a pass whose hash has changed
        // needs a different key.
        if (!mLastList || key.pass != mLastKey.pass || key.hash != mLastKey.hash) {
            mLastList = &mGrouped[key];
            mLastKey = key;
        }
        mLastList->push_back(rend);
    }
}

// Only the depth-sorted list has an order to compute; grouped lists stay in the order of their
// adds. The result holds for this camera's position only.
void QueuedRenderableCollection::sort(const Camera* cam) {
    if (!(mOrganisationMode & OM_SORT_DESCENDING)) return;
    // Short lists go through a comparison sort, which asks for depths again at each comparison;
    // longer ones use the radix sorter with a key per entry.
    if (mSortedDescending.size() <= RADIX_SORT_THRESHOLD) {
        std::stable_sort(mSortedDescending.begin(), mSortedDescending.end(), DepthSortDescendingLess{cam});
        return;
    }
    // Two stable passes: by pass, then far to near keeping the pass order among equal depths.
    gPassHashSorter.sort(mSortedDescending, [](const RenderablePass& rp) { return rp.pass->getHash(); });
    // Negating the depth turns an ascending sort into far to near: squared depths 9, 49 and 16
    // become -9, -49 and -16, and come out as 49, 16, 9. This pass must run second, since the last
    // stable sort decides the main order.
    gDepthSorter.sort(mSortedDescending,
                      [cam](const RenderablePass& rp) { return -rp.renderable->getSquaredViewDepth(cam); });
}

void QueuedRenderableCollection::acceptVisitor(QueuedRenderableVisitor* visitor, uint8 om) const {
    // None of the requested orders was set up for this collection. Grouped lists are used instead
    // if they are kept; with no grouping or sorting bit at all the call throws.
    if ((om & mOrganisationMode) == 0) {
        if (mOrganisationMode & OM_PASS_GROUP) {
            om = OM_PASS_GROUP;
        } else if (mOrganisationMode & OM_SORT_DESCENDING) {
            om = OM_SORT_ASCENDING;
        } else {
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        "Organisation mode requested in acceptVistor was not notified to this class ahead of time, "
                        "therefore may not be supported.",
                        "QueuedRenderableCollection::acceptVisitor");
        }
    }
    // Pass grouping is tested first, so it wins when om holds several bits. The ascending test
    // compares the whole mask, and a request with only part of it is served as descending.
    if (om & OM_PASS_GROUP) {
        acceptVisitorGrouped(visitor);
    } else if ((om & OM_SORT_ASCENDING) == OM_SORT_ASCENDING) {
        acceptVisitorAscending(visitor);
    } else {
        acceptVisitorDescending(visitor);
    }
}

void QueuedRenderableCollection::acceptVisitorGrouped(QueuedRenderableVisitor* visitor) const {
    for (const auto& entry : mGrouped) {
        // Entries outlive clear(), so a pass used last frame may have nothing to draw now.
        // Skipping it spares the visitor a pass with no renderables.
        if (entry.second.empty()) continue;
        // A visitor that returns false for a pass is not shown that pass's renderables; the walk
        // goes on with the next pass.
        if (!visitor->visit(static_cast<const Pass*>(entry.first.pass))) continue;
        for (Renderable* r : entry.second) visitor->visit(r);
    }
}

void QueuedRenderableCollection::acceptVisitorDescending(QueuedRenderableVisitor* visitor) const {
    // The visitor gets a pointer it may not keep; copy so the collection stays const.
    for (RenderablePass rp : mSortedDescending) visitor->visit(&rp);
}

// Walks the far-to-near list backwards, so one sort serves both directions.
void QueuedRenderableCollection::acceptVisitorAscending(QueuedRenderableVisitor* visitor) const {
    for (auto it = mSortedDescending.rbegin(); it != mSortedDescending.rend(); ++it) {
        RenderablePass rp = *it;
        visitor->visit(&rp);
    }
}

// Copies the entries and leaves rhs as it was; the renderables themselves are shared. Appending
// breaks any depth order already made, so sort() has to follow.
void QueuedRenderableCollection::merge(const QueuedRenderableCollection& rhs) {
    mSortedDescending.insert(mSortedDescending.end(), rhs.mSortedDescending.begin(), rhs.mSortedDescending.end());
    for (const auto& entry : rhs.mGrouped) {
        // The key is built from the pass's hash now, not copied from rhs, whose entry may date
        // from an older hash.
        RenderableList& dst = mGrouped[PassGroupKey{entry.first.pass->getHash(), entry.first.pass}];
        dst.insert(dst.end(), entry.second.begin(), entry.second.end());
    }
}

// The map's own size would not do: after clear() it can still hold passes with empty lists.
bool QueuedRenderableCollection::empty() const {
    if (!mSortedDescending.empty()) return false;
    for (const auto& entry : mGrouped) {
        if (!entry.second.empty()) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

RenderPriorityGroup::RenderPriorityGroup(RenderQueueGroup* parent, bool splitPassesByLightingType,
                                         bool splitNoShadowPasses, bool shadowCastersNotReceivers)
    : mParent(parent),
      mSplitPassesByLightingType(splitPassesByLightingType),
      mSplitNoShadowPasses(splitNoShadowPasses),
      mShadowCastersNotReceivers(shadowCastersNotReceivers) {
    defaultOrganisationMode();
    // The transparent collections get their modes here once. The organisation methods below change
    // only the four solid ones, so a request to sort solids cannot undo the depth order of
    // transparents.
    mTransparentsUnsorted.addOrganisationMode(QueuedRenderableCollection::OM_PASS_GROUP);
    mTransparents.addOrganisationMode(QueuedRenderableCollection::OM_SORT_DESCENDING);
}

// Lets clearing, sorting and pass removal loop over all six collections. One left out of this
// table would keep stale passes. An index of NUM_COLLECTIONS or more gives null.
QueuedRenderableCollection* RenderPriorityGroup::_getCollection(size_t i) {
    QueuedRenderableCollection* all[NUM_COLLECTIONS] = {&mSolidsBasic,           &mSolidsDiffuseSpecular,
                                                        &mSolidsDecal,           &mSolidsNoShadowReceive,
                                                        &mTransparentsUnsorted, &mTransparents};
    return i < NUM_COLLECTIONS ? all[i] : nullptr;
}

// Follow this with addOrganisationMode(), as a collection without mode bits stores nothing that is
// added to it.
void RenderPriorityGroup::resetOrganisationModes() {
    mSolidsBasic.resetOrganisationModes();
    mSolidsDiffuseSpecular.resetOrganisationModes();
    mSolidsDecal.resetOrganisationModes();
    mSolidsNoShadowReceive.resetOrganisationModes();
}

void RenderPriorityGroup::addOrganisationMode(uint8 om) {
    mSolidsBasic.addOrganisationMode(om);
    mSolidsDiffuseSpecular.addOrganisationMode(om);
    mSolidsDecal.addOrganisationMode(om);
    mSolidsNoShadowReceive.addOrganisationMode(om);
}

void RenderPriorityGroup::defaultOrganisationMode() {
    resetOrganisationModes();
    addOrganisationMode(QueuedRenderableCollection::OM_PASS_GROUP);
}

void RenderPriorityGroup::addRenderable(Renderable* rend, Technique* pTech) {
    // A blended technique still counts as solid if it writes and checks depth and writes colour,
    // because the depth buffer then settles what is in front. Dropping any of the three makes it
    // transparent, and forced sorting does so whatever the other settings are.
    const bool transparent =
        pTech->isTransparentSortingForced() ||
        (pTech->isTransparent() &&
         (!pTech->isDepthWriteEnabled() || !pTech->isDepthCheckEnabled() || pTech->hasColourWriteDisabled()));
    if (transparent) {
        if (pTech->isTransparentSortingEnabled()) {
            addTransparentRenderable(pTech, rend);
        } else {
            addUnsortedTransparentRenderable(pTech, rend);
        }
        return;
    }
    // Without a parent group, shadows count as enabled.
    const bool groupShadows = mParent ? mParent->getShadowsEnabled() : true;
    // Kept apart are solids that must not be shadowed: those whose material refuses shadows, and
    // casters when casters may not receive. This test comes before the lighting split, so such a
    // solid keeps its ordinary passes and is not split by stage.
    if (mSplitNoShadowPasses && groupShadows &&
        ((pTech->getParent() && !pTech->getParent()->getReceiveShadows()) ||
         (rend->getCastsShadows() && mShadowCastersNotReceivers))) {
        addSolidRenderable(pTech, rend, true);
    } else if (mSplitPassesByLightingType && groupShadows) {
        addSolidRenderableSplitByLightType(pTech, rend);
    } else {
        addSolidRenderable(pTech, rend, false);
    }
}

void RenderPriorityGroup::addSolidRenderable(Technique* pTech, Renderable* rend, bool addToNoShadow) {
    QueuedRenderableCollection& coll = addToNoShadow ? mSolidsNoShadowReceive : mSolidsBasic;
    for (unsigned short i = 0; i < pTech->getNumPasses(); ++i) coll.addRenderable(pTech->getPass(i), rend);
}

// Files each illumination pass by its stage, so one renderable can land in three collections: one
// ambient, two per-light and one decal pass add one, two and one entries.
void RenderPriorityGroup::addSolidRenderableSplitByLightType(Technique* pTech, Renderable* rend) {
    Technique::IlluminationPassIterator it = pTech->getIlluminationPassIterator();
    while (it.hasMoreElements()) {
        IlluminationPass* p = it.getNext();
        switch (p->stage) {
        case IS_AMBIENT:
            mSolidsBasic.addRenderable(p->pass, rend);
            break;
        case IS_PER_LIGHT:
            mSolidsDiffuseSpecular.addRenderable(p->pass, rend);
            break;
        case IS_DECAL:
            mSolidsDecal.addRenderable(p->pass, rend);
            break;
        case IS_UNKNOWN:
            // Compiled illumination passes always have a stage.
            break;
        }
    }
}

void RenderPriorityGroup::addUnsortedTransparentRenderable(Technique* pTech, Renderable* rend) {
    for (unsigned short i = 0; i < pTech->getNumPasses(); ++i) mTransparentsUnsorted.addRenderable(pTech->getPass(i), rend);
}

// Each pass becomes its own entry in the depth-sorted list, so three renderables with two passes
// each give six entries to sort.
void RenderPriorityGroup::addTransparentRenderable(Technique* pTech, Renderable* rend) {
    for (unsigned short i = 0; i < pTech->getNumPasses(); ++i) mTransparents.addRenderable(pTech->getPass(i), rend);
}

void RenderPriorityGroup::removePassEntry(Pass* p) {
    for (size_t i = 0; i < NUM_COLLECTIONS; ++i) _getCollection(i)->removePassGroup(p);
}

void RenderPriorityGroup::clear() {
    // Passes whose hash is about to change, or that are about to be deleted, must not stay keys.
    for (Pass* p : Pass::getDirtyHashList()) removePassEntry(p);
    for (Pass* p : Pass::getPassGraveyard()) removePassEntry(p);
    // Comes after the removals because it empties the lists but keeps their pass keys; a deleted
    // pass left among them would be a dangling pointer.
    for (size_t i = 0; i < NUM_COLLECTIONS; ++i) _getCollection(i)->clear();
}

void RenderPriorityGroup::sort(const Camera* cam) {
    for (size_t i = 0; i < NUM_COLLECTIONS; ++i) _getCollection(i)->sort(cam);
}

// Names each collection by hand instead of looping, so a new collection must be added here as well
// as in _getCollection().
void RenderPriorityGroup::merge(const RenderPriorityGroup* rhs) {
    mSolidsBasic.merge(rhs->mSolidsBasic);
    mSolidsDiffuseSpecular.merge(rhs->mSolidsDiffuseSpecular);
    mSolidsDecal.merge(rhs->mSolidsDecal);
    mSolidsNoShadowReceive.merge(rhs->mSolidsNoShadowReceive);
    mTransparentsUnsorted.merge(rhs->mTransparentsUnsorted);
    mTransparents.merge(rhs->mTransparents);
}

// ---------------------------------------------------------------------------------------------

RenderQueueGroup::RenderQueueGroup(RenderQueue* parent, bool splitPassesByLightingType, bool splitNoShadowPasses,
                                   bool shadowCastersNotReceivers)
    : mParent(parent),
      mSplitPassesByLightingType(splitPassesByLightingType),
      mSplitNoShadowPasses(splitNoShadowPasses),
      mShadowCastersNotReceivers(shadowCastersNotReceivers) {}

RenderQueueGroup::~RenderQueueGroup() { clear(true); }

// Returns the group for this priority, making it if needed, so the result is not null. The map
// owns the group until clear(true).
RenderPriorityGroup* RenderQueueGroup::findPriorityGroup(ushort priority) {
    auto it = mPriorityGroups.find(priority);
    if (it != mPriorityGroups.end()) {
        mLastPriorityGroup = it->second;
        mLastPriority = priority;
        return it->second;
    }
    auto* group =
        new RenderPriorityGroup(this, mSplitPassesByLightingType, mSplitNoShadowPasses, mShadowCastersNotReceivers);
    // A new priority group starts with solids grouped by pass. Modes set on this queue group
    // replace that, so groups made later follow the same request; zero means none was made and the
    // default stays.
    if (mOrganisationMode) {
        group->resetOrganisationModes();
        group->addOrganisationMode(mOrganisationMode);
    }
    mPriorityGroups.emplace(priority, group);
    return group;
}


// With destroy false the priority groups stay, ready for the next frame, and only their contents
// go. With true they are deleted, and pointers to them become invalid.
void RenderQueueGroup::clear(bool destroy) {
    for (auto& entry : mPriorityGroups) {
        if (destroy) {
            delete entry.second;
        } else {
            entry.second->clear();
        }
    }
    if (destroy) {
        mPriorityGroups.clear();
        // Would otherwise point at a deleted group.
        mLastPriorityGroup = nullptr;
    }
}

// The flag is kept for priority groups made later and passed to those that exist. It steers later
// adds only: renderables already queued stay in their collections. The two setters below work the
// same way.
void RenderQueueGroup::setSplitPassesByLightingType(bool split) {
    mSplitPassesByLightingType = split;
    for (auto& entry : mPriorityGroups) entry.second->setSplitPassesByLightingType(split);
}

void RenderQueueGroup::setSplitNoShadowPasses(bool split) {
    mSplitNoShadowPasses = split;
    for (auto& entry : mPriorityGroups) entry.second->setSplitNoShadowPasses(split);
}

void RenderQueueGroup::setShadowCastersCannotBeReceivers(bool ind) {
    mShadowCastersNotReceivers = ind;
    for (auto& entry : mPriorityGroups) entry.second->setShadowCastersCannotBeReceivers(ind);
}

void RenderQueueGroup::resetOrganisationModes() {
    mOrganisationMode = 0;
    for (auto& entry : mPriorityGroups) entry.second->resetOrganisationModes();
}

void RenderQueueGroup::addOrganisationMode(uint8 om) {
    mOrganisationMode |= om;
    for (auto& entry : mPriorityGroups) entry.second->addOrganisationMode(om);
}

void RenderQueueGroup::defaultOrganisationMode() {
    // Zero lets priority groups made from now on keep the default from their constructor.
    mOrganisationMode = 0;
    for (auto& entry : mPriorityGroups) entry.second->defaultOrganisationMode();
}

// Merges priority by priority, creating those that exist only in rhs, so nothing queued there is
// lost.
void RenderQueueGroup::merge(const RenderQueueGroup* rhs) {
    for (const auto& entry : rhs->mPriorityGroups) getPriorityGroup(entry.first)->merge(entry.second);
}

} // namespace Zorv
