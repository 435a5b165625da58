/*
 * Checks how entities behave in a scene: which sub entities and materials they get, what a frame
 * draws, how level of detail and bounds follow the camera and the node, and what errors creation
 * raises. Most tests create an entity, attach it to a scene node, render a frame and then inspect
 * either the recorded render calls or the state the frame left behind. That order matters, because
 * technique choice and visible bounds are read only after a frame has been rendered.
 */
#include "SceneRenderFixture.h"

#include "ZorvEntity.h"
#include "ZorvException.h"
#include "ZorvLodListener.h"
#include "ZorvMeshManager.h"
#include "ZorvSceneNode.h"
#include "ZorvSubEntity.h"
#include "ZorvSubMesh.h"
#include "ZorvVisibleObjectsBoundsInfo.h"
#include "ZorvMesh.h"
#include "ZorvSphere.h"

#include <algorithm>
#include <cmath>

using namespace Zorv;

namespace {

// Puts the camera at z = 50 looking at the origin, where the child node sits, so an object
// attached to the node is in view unless a test moves something.
class EntityTest : public ZorvTest::SceneRenderTest {
protected:
    void SetUp() override {
        SceneRenderTest::SetUp();
        camera->setPosition(0, 0, 50);
        camera->lookAt(Vector3::ZERO);
        node = sm->getRootSceneNode()->createChildSceneNode("entity node");
    }
    // The mesh reference is dropped before the base class tears down; as a member it would
    // otherwise live on until the fixture's destructor.
    void TearDown() override {
        plane.setNull();
        SceneRenderTest::TearDown();
    }

    // Builds a 10 by 10 plane through the origin facing +Z, towards the camera. The fixture keeps
    // the latest one, so a test can unload and reload the mesh behind an entity; a second call
    // replaces that reference.
    MeshPtr makePlane(const String& name) {
        plane = MeshManager::getSingleton().createPlane(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                                        Plane(Vector3::UNIT_Z, 0), 10, 10);
        return plane;
    }

    // Counts the render calls of exactly one frame: the journal is emptied first, and recording is
    // on only during the update, so earlier frames and later calls don't add to the result.
    size_t drawsInFrame() {
        control->clearJournal();
        control->setRecording(true);
        viewport->update();
        control->setRecording(false);
        return calls("_render ").size();
    }

    SceneNode* node = nullptr;
    MeshPtr plane;
};

} // namespace

TEST_F(EntityTest, APrefabEntityHasASubEntityPerSubMeshAndDrawsThem) {
    Entity* cube = sm->createEntity("cube", SceneManager::PT_CUBE);
    ASSERT_EQ(cube->getNumSubEntities(), cube->getMesh()->getNumSubMeshes());
    EXPECT_EQ(sm->getEntity("cube"), cube);
    node->attachObject(cube);
    EXPECT_EQ(drawsInFrame(), cube->getNumSubEntities());
    // Indices start at zero, so the count itself is the first index out of range.
    EXPECT_THROW(cube->getSubEntity(cube->getNumSubEntities()), InvalidParametersException);
}

TEST_F(EntityTest, SubEntitiesTakeTheSubMeshMaterialOrFallBackToBaseWhite) {
    MaterialPtr red = makeMaterial("red");
    MeshPtr mesh = makePlane("two materials");
    // Set before the entity exists, since the sub entity is expected to have the sub mesh's
    // material from creation.
    mesh->getSubMesh(0)->setMaterialName("red");
    Entity* e = sm->createEntity("e", "two materials");
    EXPECT_EQ(e->getSubEntity(0u)->getMaterial(), red);

    // An unknown name doesn't throw: the sub entity switches to BaseWhite and the log names both
    // the material and the entity.
    e->getSubEntity(0u)->setMaterialName("no such material");
    EXPECT_EQ(e->getSubEntity(0u)->getMaterial()->getName(), "BaseWhite");
    EXPECT_TRUE(log.contains("Can't assign material no such material to SubEntity of e because this Material does "
                             "not exist. Have you forgotten to define it in a .material script?"));
}

TEST_F(EntityTest, AnUnloadedMeshIsNeverDrawnAndAReloadedOneGetsNewSubEntities) {
    makePlane("reloaded");
    Entity* e = sm->createEntity("e", "reloaded");
    node->attachObject(e);
    ASSERT_EQ(drawsInFrame(), 1u);
    SubEntity* before = e->getSubEntity(0u);
    (void)before;

    // The entity stays attached while its mesh is unloaded, so the next frame has to skip it
    // rather than draw it.
    plane->unload();
    EXPECT_EQ(drawsInFrame(), 0u);
    EXPECT_FALSE(e->isInitialised());

    plane->load();
    EXPECT_EQ(drawsInFrame(), 1u);
    ASSERT_EQ(e->getNumSubEntities(), 1u);
    EXPECT_EQ(e->getSubEntity(0u)->getSubMesh(), plane->getSubMesh(0));
}

TEST_F(EntityTest, MaterialLevelOfDetailFollowsDistanceUnlessAListenerKeepsIt) {
    MaterialPtr m = makeMaterial("lod material");
    Technique* nearTech = m->getTechnique(0);
    Technique* farTech = m->createTechnique();
    farTech->createPass();
    farTech->setLodIndex(1);
    // One level value of 100 splits two techniques: the camera at z = 50 gets index 0, and at z =
    // 500 index 1.
    m->setLodLevels({100});
    m->load();
    makePlane("lod plane")->getSubMesh(0)->setMaterialName("lod material");
    Entity* e = sm->createEntity("e", "lod plane");
    node->attachObject(e);

    drawsInFrame();
    EXPECT_EQ(e->getSubEntity(0u)->getTechnique(), nearTech);
    camera->setPosition(0, 0, 500);
    drawsInFrame();
    EXPECT_EQ(e->getSubEntity(0u)->getTechnique(), farTech);

    // Overrides the choice while the camera is still far away: the event is passed by mutable
    // reference, so writing index 0 brings back the near technique, and returning true requests
    // the later notification.
    struct KeepNear : LodListener {
        int posted = 0;
        bool prequeueEntityMaterialLodChanged(EntityMaterialLodChangedEvent& evt) override {
            evt.newLodIndex = 0;
            return true;
        }
        void postqueueEntityMaterialLodChanged(const EntityMaterialLodChangedEvent&) override { ++posted; }
    } keep;
    sm->addLodListener(&keep);
    drawsInFrame();
    EXPECT_EQ(e->getSubEntity(0u)->getTechnique(), nearTech);
    // Delivers the queued notifications. One is expected, as the listener was registered for a
    // single frame and the plane has one sub entity.
    sm->_handleLodEvents();
    EXPECT_EQ(keep.posted, 1);
    // The listener lives on the stack, so it must be unregistered before the test returns.
    sm->removeLodListener(&keep);
}

TEST_F(EntityTest, LevelOfDetailListenersHearEveryFrameEvenWithASingleLevel) {
    struct Counting : LodListener {
        int meshEvents = 0;
        int materialEvents = 0;
        // The comma expression counts the event and then returns false, so no later notification
        // is requested.
        bool prequeueEntityMeshLodChanged(EntityMeshLodChangedEvent&) override { return ++meshEvents, false; }
        bool prequeueEntityMaterialLodChanged(EntityMaterialLodChangedEvent&) override {
            return ++materialEvents, false;
        }
    } counting;
    Entity* cube = sm->createEntity("cube", SceneManager::PT_CUBE);
    node->attachObject(cube);
    ASSERT_EQ(cube->getMesh()->getNumLodLevels(), 1);
    // Rendered before the listener is registered, so it isn't counted. The two frames after it
    // give two mesh events, and two material events per sub entity.
    drawsInFrame();
    sm->addLodListener(&counting);
    drawsInFrame();
    drawsInFrame();
    EXPECT_EQ(counting.meshEvents, 2);
    EXPECT_EQ(counting.materialEvents, 2 * int(cube->getNumSubEntities()));
    sm->removeLodListener(&counting);
}

// The receivers' box grows only by entities whose material receives shadows.
TEST_F(EntityTest, OnlyReceivingMaterialsGrowTheReceiversBox) {
    MaterialPtr shy = makeMaterial("no shadows here");
    shy->setReceiveShadows(false);
    Entity* receiver = sm->createEntity("receiver", SceneManager::PT_CUBE);
    Entity* refuser = sm->createEntity("refuser", SceneManager::PT_CUBE);
    refuser->setMaterialName("no shadows here");
    node->attachObject(receiver);
    node->setScale(0.1f, 0.1f, 0.1f);
    // The offset of 20 keeps the two world boxes different, so a receivers' box that wrongly
    // included the refuser would not equal the receiver's own box.
    SceneNode* other = sm->getRootSceneNode()->createChildSceneNode(Vector3(20, 0, 0));
    other->setScale(0.1f, 0.1f, 0.1f);
    other->attachObject(refuser);
    EXPECT_TRUE(receiver->getReceivesShadows());
    EXPECT_FALSE(refuser->getReceivesShadows());

    drawsInFrame();
    const VisibleObjectsBoundsInfo& bounds = sm->getVisibleObjectsBoundsInfo(camera);
    EXPECT_EQ(bounds.receiverAabb, receiver->getWorldBoundingBox());
    // A copy, because merge grows the box in place.
    AxisAlignedBox both = receiver->getWorldBoundingBox();
    both.merge(refuser->getWorldBoundingBox());
    EXPECT_EQ(bounds.aabb, both);
}

TEST_F(EntityTest, CreationErrorsAndDestroyingAllLeaveNodesClean) {
    // Caught by hand instead of with EXPECT_THROW so that the message can be compared too; FAIL is
    // reached only when nothing was thrown.
    try {
        sm->createEntity("bad", static_cast<SceneManager::PrefabType>(7));
        FAIL() << "no exception";
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "Unknown prefab type for entity bad");
    }
    try {
        // No parameter list is passed, so the factory has no mesh to build from.
        sm->createMovableObject("no mesh", "Entity");
        FAIL() << "no exception";
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "'mesh' parameter required when constructing an Entity.");
    }
    node->attachObject(sm->createEntity("a", SceneManager::PT_CUBE));
    node->attachObject(sm->createEntity(SceneManager::PT_SPHERE));
    ASSERT_EQ(node->numAttachedObjects(), 2u);
    sm->destroyAllEntities();
    EXPECT_EQ(node->numAttachedObjects(), 0u);
    EXPECT_FALSE(sm->hasEntity("a"));
    EXPECT_EQ(drawsInFrame(), 0u);
}

// The world sphere scales the mesh radius once by the node's largest scale magnitude, mirrored or not.
TEST_F(EntityTest, TheWorldSphereScalesTheMeshRadiusOnceByTheLargestScaleMagnitude) {
    Entity* cube = sm->createEntity("cube", SceneManager::PT_CUBE);
    // Hides the fixture's node of the same name. Being off the origin at x = 5, it also shows that
    // scaling leaves the sphere's centre alone.
    SceneNode* node = sm->getRootSceneNode()->createChildSceneNode(Vector3(5, 0, 0));
    node->attachObject(cube);
    const Real meshRadius = cube->getMesh()->getBoundingSphereRadius();
    // The largest magnitudes are 2, 3 and 1. Scaling twice would give 4 for the first, and
    // ignoring the sign would matter in the second, where the largest signed value is only 1.
    for (const Vector3& scale : {Vector3(2, 1, 1), Vector3(-3, 1, 1), Vector3(1, -0.5f, 1)}) {
        node->setScale(scale);
        // Brings the node's derived transform up to date without rendering a frame, so the sphere
        // is computed from the new scale.
        node->_update(true, false);
        const Real largest = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
        const Sphere& sphere = cube->getWorldBoundingSphere(true);
        EXPECT_FLOAT_EQ(sphere.getRadius(), meshRadius * largest) << scale;
        EXPECT_EQ(sphere.getCenter(), Vector3(5, 0, 0));
    }
}
