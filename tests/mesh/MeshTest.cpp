// Meshes, sub-meshes and the mesh manager.
#include <gtest/gtest.h>

#include "MeshTestSupport.h"
#include "ZorvAnimation.h"
#include "ZorvMeshSerializer.h"
#include "ZorvException.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;
using namespace ZorvTest;

namespace {

// Every TEST_F body runs on a newly built fixture, so each test starts with its own mesh
// environment and temporary directory, and names such as "m" or "G" can recur between tests. A
// typical test creates a mesh, fills it by hand or with fillSampleMesh, and checks it directly.
// The loading tests instead export it to bytes, write these under dir, register that directory as
// a resource group and load through env.meshes. Pointers local to a test body are released before
// env goes.
class MeshTest : public ::testing::Test {
protected:
    // The manager hands back a general resource pointer, hence the downcast. Nothing is loaded
    // here: the mesh is merely registered under its name, and the test supplies the contents.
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
    // Removing index 0 shifts the rest down: b goes from 1 to 0 and c from 2 to 1. The name lookup
    // has to be renumbered with them, or "c" would still lead to index 2, which is now past the
    // end.
    m->destroySubMesh("a");
    EXPECT_EQ(m->getNumSubMeshes(), 2);
    EXPECT_EQ(m->getSubMesh("c"), c);
    EXPECT_EQ(m->_getSubMeshIndex("b"), 0);
    // EXPECT_THROW checks just the type; catching by hand lets the message be compared too. FAIL()
    // makes the test fail when the call returns normally, which would otherwise pass unnoticed.
    try {
        m->getSubMesh("a");
        FAIL();
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "No SubMesh named a found.");
    }
    try {
        // With two sub-meshes left the valid indices are 0 and 1, so 2 is the first one out of
        // range.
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
        // The fields are vertex index, bone index and weight. The sub-mesh is still in its initial
        // state here, which counts as using shared geometry.
        s->addBoneAssignment({0, 1, 1.0f});
        FAIL();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(),
                  "This SubMesh uses shared geometry,  you must assign bones to the Mesh, not the SubMesh");
    }
    // The flag alone decides: the assignment below is accepted although this sub-mesh has been
    // given no vertex data.
    s->useSharedVertices = false;
    s->addBoneAssignment({0, 1, 1.0f});
    EXPECT_EQ(s->getBoneAssignments().size(), 1u);
}

TEST_F(MeshTest, BoundsPaddingAndLodLevels) {
    MeshPtr m = newMesh("m");
    // Must come before _setBounds, which applies the factor when its second argument is true.
    env.meshes->setBoundsPaddingFactor(0.1f);
    // Each side moves out by the factor times the extent on that axis: 10 * 0.1 = 1 gives -1 to 11
    // in x, 20 * 0.1 = 2 gives -2 to 22 in y, and the flat z axis stays at 0.
    m->_setBounds(AxisAlignedBox(0, 0, 0, 10, 20, 0), true);
    EXPECT_EQ(m->getBounds().getMinimum(), Vector3(-1, -2, 0));
    EXPECT_EQ(m->getBounds().getMaximum(), Vector3(11, 22, 0));
    // The radius reaches from the origin to the farthest corner and grows by the same factor:
    // about 22.36 * 1.1 = 24.60.
    EXPECT_FLOAT_EQ(m->getBoundingSphereRadius(), Vector3(10, 20, 0).length() * 1.1f);

    // Added far level first on purpose: the levels must come out sorted by distance, so
    // "near.mesh" ends up at index 1.
    m->createManualLodLevel(200, "far.mesh");
    m->createManualLodLevel(100, "near.mesh");
    // Level 0 is the mesh itself and counts as a level, which is why two manual levels make three
    // and removeLodLevels() leaves one.
    ASSERT_EQ(m->getNumLodLevels(), 3);
    EXPECT_TRUE(m->isLodManual());
    EXPECT_EQ(m->getLodLevel(1).manualName, "near.mesh");
    // The distance strategy stores squared distances, so the 100 passed in reads back as 10000.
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
    // Level 0 draws indexData, so the reduced lists are shifted by one: level 1 is entry 0 of
    // mLodFaceList.
    m->getSubMesh(0)->_getRenderOperation(op, 1);
    EXPECT_EQ(op.indexData, m->getSubMesh(0)->mLodFaceList[0]);
    // This sub-mesh owns its vertices, so the operation must point to its own vertex data and not
    // to the shared one.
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
        // The source mesh has served its purpose once its bytes are on disk. What is checked below
        // comes from reading the file under another name.
        env.meshes->remove(src->getName());
    }
    env.groups->addResourceLocation(dir.file("media"), "FileSystem", "G");
    env.groups->initialiseResourceGroup("G");
    // The arguments are vertex usage, index usage, vertex shadow buffer and index shadow buffer.
    // The two usages and the two flags differ from each other, so mixing up vertex and index
    // settings would show in the checks on vb.
    MeshPtr m = env.meshes->load("sample.mesh", "G", HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY,
                                 HardwareBuffer::USAGE_STATIC_WRITE_ONLY, false, true);
    ASSERT_TRUE(m->isLoaded());
    EXPECT_TRUE(env.listener.contains("Mesh: Loading sample.mesh."));
    EXPECT_EQ(m->getNumSubMeshes(), 2);
    EXPECT_EQ(m->getSubMesh(1)->getMaterialName(), "Metal");
    // Used before unload() below, which drops the shared vertex data that holds this buffer.
    const HardwareVertexBufferSharedPtr& vb = m->sharedVertexData->vertexBufferBinding->getBuffer(0);
    EXPECT_EQ(vb->getUsage(), HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY);
    EXPECT_FALSE(vb->hasShadowBuffer());
    // LOD values are transformed when loading finishes: squared distances.
    EXPECT_FLOAT_EQ(m->getLodLevel(1).value, 250.0f * 250.0f);
    EXPECT_GT(m->getSize(), 0u);

    // Unloading empties the mesh but keeps it registered with its name and group, so the plain
    // load() that follows can read the same file again.
    m->unload();
    EXPECT_EQ(m->getNumSubMeshes(), 0);
    EXPECT_EQ(m->sharedVertexData, nullptr);
    m->load();
    EXPECT_EQ(m->getNumSubMeshes(), 2);
    // Nothing of the first load is left to be doubled by the second.
    EXPECT_EQ(m->getBoneAssignments().size(), 1u);
    EXPECT_EQ(m->getPoseCount(), 2u);
    EXPECT_TRUE(m->isEdgeListBuilt());
    // A second request for the same name keeps the first policies.
    EXPECT_EQ(env.meshes->load("sample.mesh", "G").get(), m.get());
}

TEST_F(MeshTest, MalformedFileLeavesMeshUnloaded) {
    // The explicit length is required because the data contains zero bytes; without it the string
    // would end at the first one and be empty. It adds up as 2 + 22 for the bracketed text + 1 for
    // the newline + 3 = 28. The data stops right there.
    dir.write("media/broken.mesh", std::string("\x00\x10[MeshSerializer_v1.41]\n\x00\x30\x01", 28));
    env.groups->addResourceLocation(dir.file("media"), "FileSystem", "G");
    env.groups->initialiseResourceGroup("G");
    EXPECT_THROW(env.meshes->load("broken.mesh", "G"), InvalidParametersException);
    // The failed load leaves the resource registered. Its state must be back at unloaded, not
    // stuck in a loading state, so that a later attempt is possible.
    MeshPtr m = env.meshes->getByName("broken.mesh", "G").staticCast<Mesh>();
    ASSERT_FALSE(m.isNull());
    EXPECT_EQ(m->getLoadingState(), Resource::LS_UNLOADED);
}

TEST_F(MeshTest, RetryAfterAFailedReadStartsFromAnEmptyMesh) {
    MeshPtr src = newMesh("src");
    fillSampleMesh(src.get());
    // Kept in memory so that the truncated and the complete file come from the same bytes. The cut
    // falls two bytes after the six characters of "Metal\n".
    const std::string good = exportBytes(src.get(), dir);
    env.meshes->remove(src->getName());
    // Cut inside the second sub-mesh: the first is read before the failure.
    dir.write("media/retry.mesh", good.substr(0, good.find("Metal\n") + 8));
    env.groups->addResourceLocation(dir.file("media"), "FileSystem", "G");
    env.groups->initialiseResourceGroup("G");
    EXPECT_THROW(env.meshes->load("retry.mesh", "G"), Exception);
    MeshPtr m = env.meshes->getByName("retry.mesh", "G").staticCast<Mesh>();
    EXPECT_EQ(m->getLoadingState(), Resource::LS_UNLOADED);
    EXPECT_GE(m->getNumSubMeshes(), 1); // the partial data stays until the next attempt
    dir.write("media/retry.mesh", good);
    // Same mesh object, now with a complete file. If the leftovers of the failed attempt were not
    // cleared first, the sub-mesh already read would add to the two in the file and the count
    // would be above 2.
    m->load();
    EXPECT_EQ(m->getNumSubMeshes(), 2);
}

TEST_F(MeshTest, LodStrategiesByName) {
    LodStrategyManager& lsm = *env.lodStrategies;
    EXPECT_EQ(lsm.getStrategy("default")->getName(), "Distance");
    // An unknown name gives null instead of an exception, so callers have to check the result.
    EXPECT_EQ(lsm.getStrategy("nothing"), nullptr);
    try {
        lsm.addStrategy(new DistanceLodStrategy()); // replaces the registered one
        // "default" is an alias that getStrategy resolves to the default strategy, so a strategy
        // really bearing that name would be ambiguous. The name is set after the base constructor
        // has run and thus replaces the one given there.
        struct Named : PixelCountLodStrategy {
            Named() { mName = "default"; }
        };
        lsm.addStrategy(new Named());
        FAIL();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Lod strategy name must not be \"default\".");
    }
    MeshPtr m = newMesh("lodmesh");
    EXPECT_EQ(m->getLodStrategy(), lsm.getDefaultStrategy());
    m->setLodStrategy(lsm.getStrategy("PixelCount"));
    // Level 0 takes the base value of the strategy. Pixel counts fall from level to level, so the
    // finest level starts at the largest float; distances rise, so there it is 0.
    EXPECT_EQ(m->getLodLevel(0).value, 3.4028235e38f);
    m->setLodStrategy(nullptr); // the default
    EXPECT_EQ(m->getLodStrategy()->getName(), "Distance");
    EXPECT_EQ(m->getLodLevel(0).value, 0.0f);
    // A file naming a strategy nobody registered falls back to the default, with a warning.
    MeshPtr src = newMesh("src2");
    fillSampleMesh(src.get());
    std::string bytes = exportBytes(src.get(), dir);
    // The replacement has the same eight characters in length, so the newline and everything after
    // it stay at their offsets and the rest of the file still parses.
    bytes.replace(bytes.find("Distance\n"), 8, "Dis7ance");
    MeshPtr read = newMesh("unknown-strategy.mesh");
    MeshSerializer ser;
    DataStreamPtr s = memoryStream(bytes);
    // Imported straight from memory through the serializer, without a resource group or a file on
    // disk.
    ser.importMesh(s, read.get());
    EXPECT_EQ(read->getLodStrategy(), lsm.getDefaultStrategy());
    EXPECT_TRUE(env.listener.contains("names the unknown LOD strategy 'Dis7ance'"));
}

TEST_F(MeshTest, VertexAnimationTypesCannotMixOnOneVertexData) {
    MeshPtr m = newMesh("mix");
    fillSampleMesh(m.get());
    EXPECT_EQ(m->getSharedVertexDataAnimationType(), VERTEX_ANIM_POSE);
    // Adding the conflicting track is accepted. The sample already animates the shared vertices
    // with poses, and the clash with this morph track is reported when the types are determined
    // below.
    m->createAnimation("other", 1)->createVertexTrack(0, m->sharedVertexData, VERTEX_ANIM_MORPH);
    try {
        m->_determineAnimationTypes();
        FAIL();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Animation tracks for shared vertex data on mesh mix try to mix vertex "
                                      "animation types, which is not allowed.");
    }
    try {
        // The name alone must be unique; the different length does not make this another
        // animation.
        m->createAnimation("other", 2);
        FAIL();
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "An animation with the name other already exists");
    }
    // The clone's tracks animate the clone's own vertex data.
    m->removeAnimation("other");
    MeshPtr c = m->clone("mix-copy");
    // Track handle 0 stands for the shared vertex data and sub-mesh i has handle i + 1, so handle
    // 2 belongs to sub-mesh 1.
    EXPECT_EQ(c->getAnimation("talk")->getVertexTrack(2)->getAssociatedVertexData(), c->getSubMesh(1)->vertexData);
    EXPECT_EQ(c->getPose("smile")->getVertexOffsets().size(), 2u);
}

TEST_F(MeshTest, Prefabs) {
    env.meshes->_initialise();
    struct Expect {
        const char* name;
        size_t vertices, indices;
        Real radius;
        Vector3 max;
    };
    // Boxes are padded but radii are not. The plane reaches 100 from its centre, its box 100 + 200
    // * 0.01 = 102, and its radius is 100 * sqrt(2). The cube reaches 50, its box 50 + 100 * 0.01
    // = 51, and its radius is 50 * sqrt(3). The sphere's box has no padding. The cube needs 24
    // vertices because each of its six faces has four of its own.
    const Expect expected[] = {{"Prefab_Plane", 4, 6, 141.42136f, Vector3(102, 102, 0)},
                               {"Prefab_Cube", 24, 36, 86.60254f, Vector3(51, 51, 51)},
                               {"Prefab_Sphere", 289, 1632, 50, Vector3(50, 50, 50)}};
    for (const Expect& e : expected) {
        // Adds the prefab's name to any failure in this pass of the loop; otherwise the message
        // would not tell which row failed.
        SCOPED_TRACE(e.name);
        MeshPtr m = env.meshes->getByName(e.name, ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME)
                        .staticCast<Mesh>();
        ASSERT_FALSE(m.isNull());
        ASSERT_TRUE(m->isLoaded());
        EXPECT_EQ(m->sharedVertexData->vertexCount, e.vertices);
        EXPECT_EQ(m->getSubMesh(0)->indexData->indexCount, e.indices);
        EXPECT_NEAR(m->getBoundingSphereRadius(), e.radius, 1e-3);
        EXPECT_NEAR((m->getBounds().getMaximum() - e.max).length(), 0, 1e-4);
        // ASSERT stops at the first bad index instead of printing a failure for each of up to
        // 1632.
        for (uint32 i : indices(m->getSubMesh(0)->indexData)) ASSERT_LT(i, e.vertices);
    }
    // The cube's first face is +z with the normal (0, 0, 1).
    MeshPtr cube = env.meshes->getByName("Prefab_Cube", "Internal").staticCast<Mesh>();
    const std::string raw = bufferBytes(cube->sharedVertexData->vertexBufferBinding->getBuffer(0));
    // One whole vertex: three floats of position, three of normal and two of texture coordinates.
    float first[8];
    std::memcpy(first, raw.data(), sizeof(first));
    EXPECT_EQ(Vector3(first[0], first[1], first[2]), Vector3(-50, -50, 50));
    EXPECT_EQ(Vector3(first[3], first[4], first[5]), Vector3(0, 0, 1));

    // The mesh manager is named as the loader, but no create call for a plane or other shape has
    // recorded parameters under this name, so the lookup made by load() finds nothing.
    MeshPtr manual = env.meshes->createManual("nobody", "General", env.meshes.get());
    try {
        manual->load();
        FAIL();
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "Cannot find build parameters for nobody");
    }
}

} // namespace

namespace {

TEST_F(MeshTest, CompilingBoneAssignmentsKeepsFourHeaviestAndFillsBlendData) {
    MeshPtr m = newMesh("skinned");
    SubMesh* s = m->createSubMesh();
    s->useSharedVertices = false;
    s->vertexData = new VertexData();
    s->vertexData->vertexCount = 3;
    s->vertexData->vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    s->vertexData->vertexDeclaration->addElement(1, 0, VET_FLOAT2, SEM_TEXTURE_COORDINATES);
    // Source 0 holds positions, three floats or 12 bytes; source 1 holds texture coordinates, two
    // floats or 8 bytes. The blend data must then get a source of its own.
    for (unsigned short src : {0, 1}) {
        s->vertexData->vertexBufferBinding->setBinding(
            src, HardwareBufferManager::getSingleton().createVertexBuffer(src ? 8 : 12, 3,
                                                                          HardwareBuffer::USAGE_STATIC, false));
    }
    // Six influences whose weights sum to 1. The two lightest, 0.05 and 0.1, are dropped, which
    // leaves 0.85 to be scaled back up to 1. Each bone occurs twice, and repeated entries are kept
    // apart, not merged.
    const float w0[6] = {0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.25f};
    const unsigned short b0[6] = {3, 7, 12, 3, 7, 12};
    for (int k = 0; k < 6; ++k) s->addBoneAssignment({0, b0[k], w0[k]});
    s->addBoneAssignment({1, 7, 1.0f});
    // Called on the mesh, yet it also compiles the assignments of sub-meshes with their own
    // vertices.
    m->_updateCompiledBoneAssignments();

    // The vertex data stores positions in this map, not bone numbers: bone 3 becomes 0, bone 7
    // becomes 1 and bone 12 becomes 2. The expected indices below are to be read this way.
    EXPECT_EQ(s->blendIndexToBoneIndexMap, (SubMesh::IndexMap{3, 7, 12}));
    const VertexDeclaration* decl = s->vertexData->vertexDeclaration;
    ASSERT_EQ(decl->getElementCount(), 4u);
    EXPECT_EQ(decl->getElement(1)->getSemantic(), SEM_BLEND_INDICES); // right after the position's source
    EXPECT_EQ(decl->getElement(1)->getType(), VET_UBYTE4);
    EXPECT_EQ(decl->getElement(2)->getType(), VET_FLOAT4);
    const unsigned short src = decl->getElement(1)->getSource();
    const std::string raw = bufferBytes(s->vertexData->vertexBufferBinding->getBuffer(src));
    // Four index bytes plus four floats make 20 bytes per vertex. The assertion also guards the
    // memcpy below, which reads 60 bytes.
    ASSERT_EQ(raw.size(), 3u * 20);
    // Mirrors the layout in the buffer. The four bytes in front keep the floats aligned, so the
    // struct has no padding and measures 20 bytes.
    struct Blend {
        unsigned char idx[4];
        float w[4];
    } v[3];
    std::memcpy(v, raw.data(), sizeof(v));
    // Vertex 0 keeps 0.15 (bone 12), 0.2 (3), 0.25 (7), 0.25 (12) in that order, renormalised.
    EXPECT_EQ(std::vector<int>(v[0].idx, v[0].idx + 4), (std::vector<int>{2, 0, 1, 2}));
    // 0.15 / 0.85 is about 0.176; without the rescaling the four weights would sum to 0.85.
    EXPECT_FLOAT_EQ(v[0].w[0], 0.15f / 0.85f);
    EXPECT_FLOAT_EQ(v[0].w[0] + v[0].w[1] + v[0].w[2] + v[0].w[3], 1.0f);
    // The single influence of bone 7, blend index 1, takes the first slot at full weight, and the
    // unused slots get weight 0.
    EXPECT_EQ(v[1].idx[0], 1);
    EXPECT_EQ(v[1].w[0], 1.0f);
    EXPECT_EQ(v[1].w[1], 0.0f);
    // The unskinned vertex gets zero weights and blend index 0 everywhere.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[2].idx[k], 0);
        EXPECT_EQ(v[2].w[k], 0.0f);
    }
    EXPECT_TRUE(env.listener.contains("WARNING: the mesh 'skinned' includes vertices with more than 4 bone"));
    EXPECT_TRUE(env.listener.contains("WARNING: the mesh 'skinned' includes vertices without bone assignments."));

    // Compiling again reuses the blend source rather than adding another.
    s->addBoneAssignment({2, 12, 1.0f});
    m->_updateCompiledBoneAssignments();
    EXPECT_EQ(s->vertexData->vertexDeclaration->getElementCount(), 4u);
    EXPECT_EQ(s->vertexData->vertexBufferBinding->getBufferCount(), 3u);
    EXPECT_EQ(s->vertexData->vertexDeclaration->findElementBySemantic(SEM_BLEND_WEIGHTS)->getSource(), src);
}

} // namespace

namespace {

// Copies buffer 0 of the shared vertices into floats. This suits layouts made up of floats alone,
// and callers must know the stride: 8 floats with normals, 5 without.
std::vector<float> vertexFloats(const Mesh* m) {
    const std::string raw = bufferBytes(m->sharedVertexData->vertexBufferBinding->getBuffer(0));
    std::vector<float> f(raw.size() / 4);
    std::memcpy(f.data(), raw.data(), raw.size());
    return f;
}

TEST_F(MeshTest, PlanesLieOnTheirPlane) {
    // y = 5; an up vector that leans towards the normal still gives points on the plane.
    const Plane plane(Vector3::UNIT_Y, -5);
    // The up vector (0, 1, 1) is not perpendicular to the normal (0, 1, 0). Its part along the
    // normal has to be removed, or the rows of vertices would climb off the plane.
    MeshPtr m = env.meshes->createPlane("ground", "General", plane, 20, 10, 2, 1, true, 1, 1, 1,
                                        Vector3(0, 1, 1));
    ASSERT_TRUE(m->isLoaded());
    // Two by one segments give 3 * 2 = 6 vertices and two quads, each with two triangles: 2 * 2 *
    // 3 = 12 indices.
    EXPECT_EQ(m->sharedVertexData->vertexCount, 6u);
    EXPECT_EQ(m->getSubMesh(0)->indexData->indexCount, 12u);
    const std::vector<float> f = vertexFloats(m.get()); // position, normal, uv
    for (size_t v = 0; v < 6; ++v) {
        EXPECT_FLOAT_EQ(f[v * 8 + 1], 5) << v;
        EXPECT_NEAR((Vector3(f[v * 8 + 3], f[v * 8 + 4], f[v * 8 + 5]) - Vector3::UNIT_Y).length(), 0, 1e-6);
    }
    // The first vertex is a corner, half of 20 and half of 10 from the centre. Comparing lengths
    // with y left out keeps the check independent of which corner comes first.
    EXPECT_NEAR(Vector3(f[0], 0, f[2]).length(), Vector3(10, 0, 5).length(), 1e-4);
    EXPECT_FLOAT_EQ(f[7], 1.0f); // v of the first row
    for (uint32 i : indices(m->getSubMesh(0)->indexData)) EXPECT_LT(i, 6u);
    // Reloading rebuilds it from the remembered parameters.
    m->reload();
    EXPECT_EQ(m->sharedVertexData->vertexCount, 6u);

    try {
        // (0, 2, 0) points along the normal, so nothing would be left to orient the plane by once
        // that part is removed.
        env.meshes->createPlane("bad", "General", plane, 1, 1, 1, 1, true, 1, 1, 1, Vector3(0, 2, 0));
        FAIL();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "The upVector you supplied is parallel to the plane normal, so is not valid.");
    }
    try {
        // 256 segments need 257 vertices per side, and 257 * 257 = 66049 exceeds the 65536 that
        // 16-bit indices can address.
        env.meshes->createPlane("huge", "General", Plane(Vector3::UNIT_Z, 0), 1, 1, 256, 256);
        FAIL();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Plane tesselation is too high, must generate max 65536 vertices");
    }
    // A refused request must not leave a half-made mesh registered under the name.
    EXPECT_FALSE(env.meshes->resourceExists("huge"));
}

TEST_F(MeshTest, CurvedPlaneRisesAtTheEdges) {
    MeshPtr m = env.meshes->createCurvedPlane("bowl", "General", Plane(Vector3::UNIT_Z, 0), 100, 100, 10, 2, 2,
                                              false, 1);
    const std::vector<float> f = vertexFloats(m.get()); // position, uv
    // Two by two segments make a 3 by 3 grid, and without normals a vertex has five floats. In row
    // order, vertex 0 is a corner, 1 the middle of an edge and 4 the centre; + 2 picks z, the
    // height above the plane.
    ASSERT_EQ(f.size(), 9u * 5);
    EXPECT_NEAR(f[4 * 5 + 2], 0, 1e-5);    // the centre vertex
    EXPECT_GT(f[0 * 5 + 2], 0);             // a corner rises towards the normal side
    EXPECT_GT(f[0 * 5 + 2], f[1 * 5 + 2]); // more than the middle of an edge
}

} // namespace

namespace {

TEST_F(MeshTest, CloneCopiesContentsNotBuffers) {
    MeshPtr m = newMesh("orig");
    fillSampleMesh(m.get());
    MeshPtr c = m->clone("copy");
    EXPECT_TRUE(c->isLoaded());
    EXPECT_EQ(c->getGroup(), m->getGroup());
    ASSERT_EQ(c->getNumSubMeshes(), 2);
    EXPECT_EQ(c->getSubMesh("body"), c->getSubMesh(0));
    EXPECT_EQ(c->getSubMesh(1)->getMaterialName(), "Metal");
    EXPECT_EQ(c->getNumLodLevels(), 2);
    // Compares index values, so the reduced face lists must have been copied along with the full
    // ones.
    EXPECT_EQ(indices(c->getSubMesh(0)->mLodFaceList[0]), indices(m->getSubMesh(0)->mLodFaceList[0]));
    const HardwareVertexBufferSharedPtr& a = m->sharedVertexData->vertexBufferBinding->getBuffer(0);
    const HardwareVertexBufferSharedPtr& b = c->sharedVertexData->vertexBufferBinding->getBuffer(0);
    // Different buffer objects with equal bytes: a clone sharing its buffers would pass the
    // comparison below but change along with the original.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(bufferBytes(a), bufferBytes(b));
    EXPECT_NE(c->getSubMesh(1)->vertexData, m->getSubMesh(1)->vertexData);
    EXPECT_EQ(bufferBytes(c->getSubMesh(1)->vertexData->vertexBufferBinding->getBuffer(0)),
              bufferBytes(m->getSubMesh(1)->vertexData->vertexBufferBinding->getBuffer(0)));
    EXPECT_EQ(c->getSubMesh(1)->getBoneAssignments().size(), 2u);
    // The copy lives on when the original goes.
    env.meshes->remove(m->getName());
    // The manager has let go of the original, and this drops the test's own pointer. The reference
    // a reached into that mesh and is not used from here on.
    m.reset();
    EXPECT_EQ(c->getSubMesh(0)->getMaterialName(), "Rock");
    EXPECT_GT(c->calculateSize(), 0u);
}

} // namespace

namespace {

TEST_F(MeshTest, LodIndexFollowsTheStrategyOrder) {
    MeshPtr m = newMesh("lod");
    // The count includes level 0, so usages are supplied for levels 1 and 2.
    m->_setLodInfo(3, false);
    MeshLodUsage u;
    u.userValue = 100;
    m->_setLodUsage(1, u);
    u.userValue = 200;
    m->_setLodUsage(2, u);
    // Setting the strategy turns user values into the compared values: 100 becomes 10000 and 200
    // becomes 40000. The query 150 * 150 = 22500 lies between them and picks level 1.
    m->setLodStrategy(LodStrategyManager::getSingleton().getStrategy("Distance")); // values become squared distances
    EXPECT_EQ(m->getLodIndex(150 * 150), 1);
    EXPECT_EQ(m->getLodIndex(50 * 50), 0);
    EXPECT_EQ(m->getLodIndex(1e9f), 2);
    m->setLodStrategy(LodStrategyManager::getSingleton().getStrategy("PixelCount")); // descending: fewer pixels, coarser level
    // The old values 100 and 200 rise, while this strategy needs falling ones, so both are
    // replaced before any lookup.
    u.userValue = 1000;
    m->_setLodUsage(1, u);
    u.userValue = 10;
    m->_setLodUsage(2, u);
    // Set again so that the compared values are derived from the new user values. 5000 is above
    // 1000 and stays at level 0, 500 lies between 1000 and 10 and gives level 1, and 1 is below
    // both and gives level 2.
    m->setLodStrategy(LodStrategyManager::getSingleton().getStrategy("PixelCount"));
    EXPECT_EQ(m->getLodIndex(5000), 0);
    EXPECT_EQ(m->getLodIndex(500), 1);
    EXPECT_EQ(m->getLodIndex(1), 2);
}

} // namespace

namespace {

TEST_F(MeshTest, ShadowVolumePreparationDoublesPositionsOnce) {
    MeshPtr m = newMesh("shadowed");
    fillSampleMesh(m.get());
    // Has to be changed before the preparation, which decides by operation type whose vertices to
    // double.
    m->getSubMesh(1)->operationType = RenderOperation::OP_LINE_LIST; // not a triangle type: left alone
    m->prepareForShadowVolume();
    // The repeat must change nothing; doubling again would give 16 positions instead of 8.
    m->prepareForShadowVolume();
    EXPECT_TRUE(m->isPreparedForShadowVolumes());
    // Looks the buffer up through the declaration because the preparation may move positions to
    // another source. The size of 12 bytes below shows that they end up in a buffer without other
    // elements.
    auto positions = [](const VertexData* vd) {
        const VertexElement* e = vd->vertexDeclaration->findElementBySemantic(SEM_POSITION);
        return vd->vertexBufferBinding->getBuffer(e->getSource());
    };
    EXPECT_EQ(positions(m->sharedVertexData)->getNumVertices(), 8u);
    EXPECT_EQ(positions(m->sharedVertexData)->getVertexSize(), 12u);
    EXPECT_EQ(positions(m->getSubMesh(1)->vertexData)->getNumVertices(), 3u);
}

} // namespace

namespace {

TEST_F(MeshTest, ManualLodLevelsLoadTheirMeshOnFirstUse) {
    {
        MeshPtr src = newMesh("far-src");
        fillSampleMesh(src.get());
        dir.write("media/far.mesh", exportBytes(src.get(), dir));
        env.meshes->remove(src->getName());
    }
    env.groups->addResourceLocation(dir.file("media"), "FileSystem", "G");
    env.groups->initialiseResourceGroup("G");
    // The level files are looked up in the group of this mesh, so it is created in "G", where
    // far.mesh lives.
    MeshPtr m = env.meshes->createManual("near", "G");
    m->createManualLodLevel(100, "far.mesh");
    m->createManualLodLevel(200, "gone.mesh");
    // Reading the list directly does not trigger loading, while getLodLevel() does. This check
    // therefore has to come before the first getLodLevel(1).
    EXPECT_TRUE(m->_getLodUsageList()[1].manualMesh.isNull());
    const MeshLodUsage& far = m->getLodLevel(1);
    ASSERT_FALSE(far.manualMesh.isNull());
    EXPECT_TRUE(far.manualMesh->isLoaded());
    // A missing file is not fatal: the level stays in place without a mesh and the error is
    // logged.
    EXPECT_TRUE(m->getLodLevel(2).manualMesh.isNull());
    EXPECT_TRUE(env.listener.contains("Error while loading manual LOD level gone.mesh - this LOD level will not be rendered."));
    // Gives the failed level a new name, so the next getLodLevel(2) tries again. far.mesh is
    // already loaded in this group, and the manager returns that same object instead of reading a
    // second copy.
    m->updateManualLodLevel(2, "far.mesh");
    EXPECT_EQ(m->getLodLevel(2).manualMesh.get(), far.manualMesh.get());
}

} // namespace
