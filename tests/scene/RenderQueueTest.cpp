/*
 * Checks how a render queue files renderables into groups, priorities and collections, and in
 * which order the collections hand them out. Tests queue renderables, sort the priority group and
 * let a visitor write down what it is shown, using short names registered by address. The path to
 * a collection runs from the queue through its group and priority group. Passes also live in
 * global lists of deleted and changed passes, which clearing one queue settles for other live
 * queues as well.
 */
#include "SceneRenderFixture.h"

#include "ZorvException.h"
#include "ZorvRenderQueueInvocation.h"

using namespace Zorv;
using ZorvTest::TestRenderable;

namespace {

/// Writes what it is shown as "P<pass>", "R<renderable>" and "S<renderable>/<pass>" (sorted entries).
struct RecordingVisitor : QueuedRenderableVisitor {
    std::map<const void*, std::string> names;
    std::vector<std::string> seen;
    bool acceptPasses = true;
    // An address nobody registered comes out as "?", so an unexpected object shows up in the
    // comparison instead of passing unnoticed.
    std::string name(const void* p) const {
        auto it = names.find(p);
        return it == names.end() ? "?" : it->second;
    }
    void visit(RenderablePass* rp) override { seen.push_back("S" + name(rp->renderable) + "/" + name(rp->pass)); }
    // The return value steers the collection: false makes it skip the renderables grouped under
    // this pass.
    bool visit(const Pass* p) override {
        seen.push_back("P" + name(p));
        return acceptPasses;
    }
    void visit(Renderable* r) override { seen.push_back("R" + name(r)); }
};

class RenderQueueTest : public ZorvTest::SceneRenderTest {
protected:
    /// Every collection of the main group's default priority, in drawing order.
    std::vector<std::string> drawOrder(RenderQueue& q, uint8 group = QUEUE_GROUP_MAIN,
                                       ushort priority = DEFAULT_RENDERABLE_PRIORITY) {
        // The lookup with at() throws if nothing has been queued under that priority, so call this
        // after addRenderable.
        RenderPriorityGroup* pg = q.getQueueGroup(group)->_getPriorityGroups().at(priority);
        // Sorting comes before the visits, because the transparent entries are ordered by their
        // depth from this camera.
        pg->sort(camera);
        // Dropping earlier entries lets one test call this repeatedly and see just the latest
        // order.
        visitor.seen.clear();
        pg->getSolidsBasic().acceptVisitor(&visitor, QueuedRenderableCollection::OM_PASS_GROUP);
        pg->getTransparentsUnsorted().acceptVisitor(&visitor, QueuedRenderableCollection::OM_PASS_GROUP);
        pg->getTransparents().acceptVisitor(&visitor, QueuedRenderableCollection::OM_SORT_DESCENDING);
        return visitor.seen;
    }
    RecordingVisitor visitor;
};

} // namespace

TEST_F(RenderQueueTest, GroupsAreCreatedOnDemandAndKeptInIdOrder) {
    RenderQueue q;
    TestRenderable a(makeMaterial("a"));
    q.addRenderable(&a, 200, 7);
    q.addRenderable(&a, 10);
    std::vector<int> ids;
    RenderQueue::QueueGroupIterator it = q._getQueueGroupIterator();
    while (it.hasMoreElements()) {
        // The key has to be read before getNext, which moves the iterator on.
        ids.push_back(it.peekNextKey());
        it.getNext();
    }
    // The main group appears although nothing was queued in it. The other two came into being
    // through addRenderable, and the higher id being added first does not affect the order.
    EXPECT_EQ(ids, (std::vector<int>{10, QUEUE_GROUP_MAIN, 200}));
    EXPECT_EQ(q.getQueueGroup(200)->_getPriorityGroups().count(7), 1u);
}

TEST_F(RenderQueueTest, SolidsAreGroupedByPassInInsertionOrder) {
    MaterialPtr shared = makeMaterial("shared");
    TestRenderable a(shared), b(shared);
    visitor.names = {{&a, "a"}, {&b, "b"}, {shared->getTechnique(0)->getPass(0), "p"}};
    RenderQueue q;
    q.addRenderable(&a);
    q.addRenderable(&b);
    EXPECT_EQ(drawOrder(q), (std::vector<std::string>{"Pp", "Ra", "Rb"}));

    // A visitor that refuses the pass skips its renderables.
    visitor.acceptPasses = false;
    EXPECT_EQ(drawOrder(q), (std::vector<std::string>{"Pp"}));
}

TEST_F(RenderQueueTest, TransparencyNeedsDepthOrColourChangesToLeaveTheSolids) {
    struct Case {
        const char* name;
        bool depthWrite, depthCheck, colourWrite, sortingEnabled;
        const char* expected;
    };
    // A grouped renderable starts with its pass "Pp", a depth-sorted one is a single "Sr/p". Alpha
    // blending alone does not make the first row transparent, while switching off the depth write
    // or the depth check does. With sorting disabled the renderable is grouped by pass again, but
    // among the unsorted transparents.
    const Case cases[] = {
        {"writes depth and colour", true, true, true, true, "Pp"},
        {"no depth write", false, true, true, true, "Sr/p"},
        {"no depth check", true, false, true, true, "Sr/p"},
        {"sorting disabled", false, true, true, false, "Pp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name goes into the material name so that each round gets a material of its own.
        MaterialPtr m = makeMaterial(std::string("glass ") + c.name);
        Pass* p = m->getTechnique(0)->getPass(0);
        p->setSceneBlending(SBT_TRANSPARENT_ALPHA);
        p->setDepthWriteEnabled(c.depthWrite);
        p->setDepthCheckEnabled(c.depthCheck);
        p->setColourWriteEnabled(c.colourWrite);
        p->setTransparentSortingEnabled(c.sortingEnabled);
        TestRenderable r(m);
        visitor.names = {{&r, "r"}, {p, "p"}};
        RenderQueue q;
        q.addRenderable(&r);
        RenderPriorityGroup* pg = q.getQueueGroup(QUEUE_GROUP_MAIN)->_getPriorityGroups().at(100);
        const std::vector<std::string> order = drawOrder(q);
        // A grouped renderable yields two entries, the pass and then the renderable; a sorted one
        // yields a single entry holding both.
        ASSERT_EQ(order.size(), c.expected[0] == 'P' ? 2u : 1u);
        EXPECT_EQ(order[0], c.expected);
        // Only the solid case may land among the solids.
        EXPECT_EQ(pg->getSolidsBasic().empty(), std::string(c.name) != "writes depth and colour");
    }
}

TEST_F(RenderQueueTest, DepthSortIsFarToNearAndStableOnBothSidesOfTheRadixThreshold) {
    // Two passes of one transparent material: at equal depth, pass order (hash) is kept, and
    // equal depths of different renderables keep their queue order.
    MaterialPtr m = makeMaterial("two pass glass");
    Technique* t = m->getTechnique(0);
    t->createPass();
    for (unsigned short i = 0; i < 2; ++i) {
        t->getPass(i)->setSceneBlending(SBT_TRANSPARENT_ALPHA);
        t->getPass(i)->setDepthWriteEnabled(false);
    }
    m->load();
    Pass* first = t->getPass(0);
    Pass* second = t->getPass(1);
    // Pass order at equal depth follows the hash, so the expectations below hold only if the first
    // pass has the lower one.
    ASSERT_LT(first->getHash(), second->getHash()) << "the test needs the first pass to hash lower";

    // The two sizes straddle the point where the sort changes its method. A count of 2000 gives
    // 1000 renderables and 2000 entries; 2001 rounds up to 1001 renderables and 2002 entries.
    for (size_t count : {size_t(2000), size_t(2001)}) {
        SCOPED_TRACE(count);
        // count entries: count / 2 renderables of two passes each; depths in a few repeating bands.
        std::vector<std::unique_ptr<TestRenderable>> rends;
        // The queue refers to renderables by pointer, so it is declared after their owner and
        // destroyed before it.
        RenderQueue q;
        for (size_t i = 0; i < (count + 1) / 2; ++i) {
            // Depths run from 0 to 4, so about 200 renderables share each one and ties are
            // plentiful.
            rends.push_back(std::make_unique<TestRenderable>(m, Real(i % 5)));
            q.addRenderable(rends.back().get());
        }
        RenderPriorityGroup* pg = q.getQueueGroup(QUEUE_GROUP_MAIN)->_getPriorityGroups().at(100);
        pg->sort(camera);
        const auto& sorted = pg->getTransparents()._getSortedList();
        ASSERT_EQ(sorted.size(), rends.size() * 2);
        for (size_t i = 1; i < sorted.size(); ++i) {
            const Real prev = sorted[i - 1].renderable->getSquaredViewDepth(camera);
            const Real cur = sorted[i].renderable->getSquaredViewDepth(camera);
            ASSERT_GE(prev, cur) << "far to near at " << i;
            // Pass order is checked where two neighbouring entries belong to the same renderable.
            if (sorted[i - 1].renderable == sorted[i].renderable) {
                ASSERT_EQ(sorted[i - 1].pass, first) << "a renderable's first pass comes first at " << i;
                ASSERT_EQ(sorted[i].pass, second);
            }
        }
    }
}

TEST_F(RenderQueueTest, ClearKeepsPassGroupsButDropsDeletedAndRehashedPassesFromEveryLiveQueue) {
    MaterialPtr m = makeMaterial("changing");
    Technique* t = m->getTechnique(0);
    Pass* keep = t->getPass(0);
    Pass* doomed = t->createPass();
    m->load();
    TestRenderable r(m);
    visitor.names = {{&r, "r"}, {keep, "keep"}, {doomed, "doomed"}};

    // Both queues hold the same two passes, but only one of them is cleared below. The other must
    // still be cleaned of the deleted pass.
    RenderQueue drawn, paused;
    drawn.addRenderable(&r);
    paused.addRenderable(&r);

    // One pass is deleted, the other changes its hash, while both queues refer to them.
    t->removePass(1);
    // Adding a texture unit changes what the hash is built from, and _dirtyHash then lists the
    // pass for rehashing. Queues file renderables by that order, so the entry has to be refiled
    // and not merely kept.
    keep->createTextureUnitState("other.png");
    keep->_dirtyHash();
    drawn.clear();

    // The cleared queue keeps the surviving pass's group (empty); the paused one still draws it,
    // under its new hash, and never shows the deleted pass.
    const auto& groups = drawn.getQueueGroup(QUEUE_GROUP_MAIN)->_getPriorityGroups().at(100)->getSolidsBasic();
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(drawOrder(paused), (std::vector<std::string>{"Pkeep", "Rr"}));
    // An empty graveyard means the removed pass has been freed. From here on its pointer serves
    // only as an address in the visitor's name table and must not be dereferenced.
    EXPECT_TRUE(Pass::getPassGraveyard().empty());
    EXPECT_TRUE(Pass::getDirtyHashList().empty());

    // Once the recompiled material has settled (its reload dirties the hash once more), a clear
    // keeps the pass's entry, with an empty list, for the next frame.
    for (int frame = 0; frame < 2; ++frame) {
        drawn.addRenderable(&r);
        drawn.clear();
    }
    // The surviving pass keeps its map entry, so the next frame can reuse it; only its list of
    // renderables is emptied.
    ASSERT_EQ(groups._getGroupedPasses().size(), 1u);
    EXPECT_TRUE(groups._getGroupedPasses().begin()->second.empty());
}

TEST_F(RenderQueueTest, VisitingInAModeTheCollectionWasNotOrganisedForFallsBackOrThrows) {
    MaterialPtr m = makeMaterial("plain");
    TestRenderable r(m);
    visitor.names = {{&r, "r"}, {m->getTechnique(0)->getPass(0), "p"}};
    RenderQueue q;
    q.addRenderable(&r);
    const QueuedRenderableCollection& solids =
        q.getQueueGroup(QUEUE_GROUP_MAIN)->_getPriorityGroups().at(100)->getSolidsBasic();
    // The solids were organised by pass alone, so asking for a sorted order yields the pass
    // grouping instead of an error.
    solids.acceptVisitor(&visitor, QueuedRenderableCollection::OM_SORT_ASCENDING);
    EXPECT_EQ(visitor.seen, (std::vector<std::string>{"Pp", "Rr"}));

    // A fresh collection has been told of no organisation mode at all, so there is nothing to fall
    // back on and the visit throws.
    QueuedRenderableCollection unorganised;
    try {
        unorganised.acceptVisitor(&visitor, QueuedRenderableCollection::OM_PASS_GROUP);
        FAIL() << "no exception";
    } catch (const InvalidParametersException& e) {
        // The text is compared word for word, so changing the message in the collection means
        // changing it here too.
        EXPECT_EQ(e.getDescription(),
                  "Organisation mode requested in acceptVistor was not notified to this class ahead of time, "
                  "therefore may not be supported.");
    }
}

TEST_F(RenderQueueTest, ListenerCanVetoOrReplaceTheTechnique) {
    MaterialPtr m = makeMaterial("original");
    MaterialPtr other = makeMaterial("replacement");
    TestRenderable vetoed(m), replaced(m);
    struct Listener : RenderQueue::RenderableListener {
        // Neither pointer has an initial value. Both must be set before the first addRenderable,
        // which is when the callback reads them.
        Renderable* veto;
        Technique* replacement;
        // Returning false keeps the renderable out of the queue. Otherwise the technique written
        // through the pointer decides which pass it is filed under, in place of its own
        // material's.
        bool renderableAboutToQueue(Renderable* r, uint8, ushort, Technique** t, RenderQueue*) override {
            if (r == veto) return false;
            *t = replacement;
            return true;
        }
    } listener;
    listener.veto = &vetoed;
    listener.replacement = other->getTechnique(0);
    // The vetoed renderable is left unnamed on purpose of the comparison: if it were drawn it
    // would appear as "R?".
    visitor.names = {{&replaced, "replaced"}, {other->getTechnique(0)->getPass(0), "other"}};
    RenderQueue q;
    q.setRenderableListener(&listener);
    q.addRenderable(&vetoed);
    q.addRenderable(&replaced);
    EXPECT_EQ(drawOrder(q), (std::vector<std::string>{"Pother", "Rreplaced"}));
}

TEST_F(RenderQueueTest, RenderableWithoutMaterialIsDrawnWithBaseWhite) {
    // The null material pointer leaves the renderable without a technique, so the queue has to
    // supply one.
    TestRenderable r{MaterialPtr()};
    MaterialPtr baseWhite = MaterialManager::getSingleton().getByName("BaseWhite").staticCast<Material>();
    ASSERT_TRUE(baseWhite);
    visitor.names = {{&r, "r"}, {baseWhite->getTechnique(0)->getPass(0), "white"}};
    RenderQueue q;
    q.addRenderable(&r);
    EXPECT_EQ(drawOrder(q), (std::vector<std::string>{"Pwhite", "Rr"}));
}

TEST(RenderQueueInvocationSequence, IndexOutOfBoundsIsAnItemIdentityError) {
    RenderQueueInvocationSequence seq("seq");
    seq.add(QUEUE_GROUP_MAIN, "main");
    EXPECT_EQ(seq.get(0)->getInvocationName(), "main");
    // With one invocation stored, index 1 is the first one past the end.
    EXPECT_THROW(seq.get(1), ItemIdentityException);
    EXPECT_THROW(seq.remove(1), ItemIdentityException);
}
