// Meshes, sub-meshes and the mesh manager.
#include <gtest/gtest.h>

#include "MeshTestSupport.h"
#include "ZorvException.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;
using namespace ZorvTest;

namespace {

class MeshTest : public ::testing::Test {
protected:
    MeshPtr newMesh(const std::string& name) {
        return env.meshes->create(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME).staticCast<Mesh>();
    }
    MeshEnvironment env;
    TempDir dir{"meshes"};
};

TEST_F(MeshTest, SubMeshNamesFollowDestruction) {
    MeshPtr m = newMesh("m");
    m->createSubMesh("a");
    m->createSubMesh("b");
    SubMesh* c = m->createSubMesh("c");
    EXPECT_EQ(c->parent, m.get());
    m->destroySubMesh("a");
    EXPECT_EQ(m->getNumSubMeshes(), 2);
    EXPECT_EQ(m->getSubMesh("c"), c);
    EXPECT_EQ(m->_getSubMeshIndex("b"), 0);
    try {
        m->getSubMesh("a");
        FAIL();
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "No SubMesh named a found.");
    }
    try {
        m->getSubMesh(2);
        FAIL();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Index out of bounds.");
    }
    EXPECT_THROW(m->destroySubMesh(5), InvalidParametersException);
}

TEST_F(MeshTest, BoneAssignmentsOnSharedSubMeshAreRefused) {
    MeshPtr m = newMesh("m");
    SubMesh* s = m->createSubMesh();
    try {
        s->addBoneAssignment({0, 1, 1.0f});
        FAIL();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(),
                  "This SubMesh uses shared geometry,  you must assign bones to the Mesh, not the SubMesh");
    }
    s->useSharedVertices = false;
    s->addBoneAssignment({0, 1, 1.0f});
    EXPECT_EQ(s->getBoneAssignments().size(), 1u);
}

TEST_F(MeshTest, BoundsPaddingAndLodLevels) {
    MeshPtr m = newMesh("m");
    env.meshes->setBoundsPaddingFactor(0.1f);
    m->_setBounds(AxisAlignedBox(0, 0, 0, 10, 20, 0), true);
    EXPECT_EQ(m->getBounds().getMinimum(), Vector3(-1, -2, 0));
    EXPECT_EQ(m->getBounds().getMaximum(), Vector3(11, 22, 0));
    EXPECT_FLOAT_EQ(m->getBoundingSphereRadius(), Vector3(10, 20, 0).length() * 1.1f);

    m->createManualLodLevel(200, "far.mesh");
    m->createManualLodLevel(100, "near.mesh");
    ASSERT_EQ(m->getNumLodLevels(), 3);
    EXPECT_TRUE(m->isLodManual());
    EXPECT_EQ(m->getLodLevel(1).manualName, "near.mesh");
    EXPECT_FLOAT_EQ(m->getLodLevel(1).value, 100 * 100);
    EXPECT_EQ(m->getLodLevel(2).manualGroup, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    m->removeLodLevels();
    EXPECT_EQ(m->getNumLodLevels(), 1);
}

TEST_F(MeshTest, RenderOperationUsesLodFaceLists) {
    MeshPtr m = newMesh("m");
    fillSampleMesh(m.get());
    RenderOperation op;
    m->getSubMesh(0)->_getRenderOperation(op, 0);
    EXPECT_EQ(op.vertexData, m->sharedVertexData);
    EXPECT_EQ(op.indexData, m->getSubMesh(0)->indexData);
    m->getSubMesh(0)->_getRenderOperation(op, 1);
    EXPECT_EQ(op.indexData, m->getSubMesh(0)->mLodFaceList[0]);
    m->getSubMesh(1)->_getRenderOperation(op, 0);
    EXPECT_EQ(op.vertexData, m->getSubMesh(1)->vertexData);
    EXPECT_EQ(op.operationType, RenderOperation::OP_TRIANGLE_STRIP);
}

TEST_F(MeshTest, ManagerLoadsFromGroupsWithBufferPolicies) {
    EXPECT_EQ(env.meshes->getLoadingOrder(), 350.0f);
    EXPECT_EQ(env.meshes->getResourceType(), "Mesh");
    {
        MeshPtr src = newMesh("src");
        fillSampleMesh(src.get());
        dir.write("media/sample.mesh", exportBytes(src.get(), dir));
        env.meshes->remove(src->getName());
    }
    env.groups->addResourceLocation(dir.file("media"), "FileSystem", "G");
    env.groups->initialiseResourceGroup("G");
    MeshPtr m = env.meshes->load("sample.mesh", "G", HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY,
                                 HardwareBuffer::USAGE_STATIC_WRITE_ONLY, false, true);
    ASSERT_TRUE(m->isLoaded());
    EXPECT_TRUE(env.listener.contains("Mesh: Loading sample.mesh."));
    EXPECT_EQ(m->getNumSubMeshes(), 2);
    EXPECT_EQ(m->getSubMesh(1)->getMaterialName(), "Metal");
    const HardwareVertexBufferSharedPtr& vb = m->sharedVertexData->vertexBufferBinding->getBuffer(0);
    EXPECT_EQ(vb->getUsage(), HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY);
    EXPECT_FALSE(vb->hasShadowBuffer());
    // LOD values are transformed when loading finishes: squared distances.
    EXPECT_FLOAT_EQ(m->getLodLevel(1).value, 250.0f * 250.0f);
    EXPECT_GT(m->getSize(), 0u);

    m->unload();
    EXPECT_EQ(m->getNumSubMeshes(), 0);
    EXPECT_EQ(m->sharedVertexData, nullptr);
    m->load();
    EXPECT_EQ(m->getNumSubMeshes(), 2);
    // A second request for the same name keeps the first policies.
    EXPECT_EQ(env.meshes->load("sample.mesh", "G").get(), m.get());
}

TEST_F(MeshTest, MalformedFileLeavesMeshUnloaded) {
    dir.write("media/broken.mesh", std::string("\x00\x10[MeshSerializer_v1.41]\n\x00\x30\x01", 28));
    env.groups->addResourceLocation(dir.file("media"), "FileSystem", "G");
    env.groups->initialiseResourceGroup("G");
    EXPECT_THROW(env.meshes->load("broken.mesh", "G"), InvalidParametersException);
    MeshPtr m = env.meshes->getByName("broken.mesh", "G").staticCast<Mesh>();
    ASSERT_FALSE(m.isNull());
    EXPECT_EQ(m->getLoadingState(), Resource::LS_UNLOADED);
}

TEST_F(MeshTest, Prefabs) {
    env.meshes->_initialise();
    struct Expect {
        const char* name;
        size_t vertices, indices;
        Real radius;
        Vector3 max;
    };
    const Expect expected[] = {{"Prefab_Plane", 4, 6, 141.42136f, Vector3(102, 102, 0)},
                               {"Prefab_Cube", 24, 36, 86.60254f, Vector3(51, 51, 51)},
                               {"Prefab_Sphere", 289, 1632, 50, Vector3(50, 50, 50)}};
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        MeshPtr m = env.meshes->getByName(e.name, ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME)
                        .staticCast<Mesh>();
        ASSERT_FALSE(m.isNull());
        ASSERT_TRUE(m->isLoaded());
        EXPECT_EQ(m->sharedVertexData->vertexCount, e.vertices);
        EXPECT_EQ(m->getSubMesh(0)->indexData->indexCount, e.indices);
        EXPECT_NEAR(m->getBoundingSphereRadius(), e.radius, 1e-3);
        EXPECT_NEAR((m->getBounds().getMaximum() - e.max).length(), 0, 1e-4);
        for (uint32 i : indices(m->getSubMesh(0)->indexData)) ASSERT_LT(i, e.vertices);
    }
    // The cube's first face is +z with the normal (0, 0, 1).
    MeshPtr cube = env.meshes->getByName("Prefab_Cube", "Internal").staticCast<Mesh>();
    const std::string raw = bufferBytes(cube->sharedVertexData->vertexBufferBinding->getBuffer(0));
    float first[8];
    std::memcpy(first, raw.data(), sizeof(first));
    EXPECT_EQ(Vector3(first[0], first[1], first[2]), Vector3(-50, -50, 50));
    EXPECT_EQ(Vector3(first[3], first[4], first[5]), Vector3(0, 0, 1));

    MeshPtr manual = env.meshes->createManual("nobody", "General", env.meshes.get());
    try {
        manual->load();
        FAIL();
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "Cannot find build parameters for nobody");
    }
}

} // namespace
