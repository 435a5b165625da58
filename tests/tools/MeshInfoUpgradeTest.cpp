// zorv-meshinfo and zorv-meshupgrade on mesh files the tests build.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#ifdef ZORV_HAVE_JSON
#include <nlohmann/json.hpp>
#endif

#include "ToolTestSupport.h"
#include "ZorvEdgeListBuilder.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvMeshSerializer.h"
#include "ZorvPose.h"
#include "ZorvSubMesh.h"
#include "ZorvVertexDeclaration.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;
using namespace ZorvTest;
namespace fs = std::filesystem;

namespace {

/// Little-endian bytes with chunks whose lengths cover exactly what they hold.
struct Bytes {
    std::string data;
    // Bits above the low 16 are dropped, so a wider value has to be split first, as u32 does.
    // Shifting instead of copying memory gives the same order on any host: 0x5300 becomes 00 53.
    Bytes& u16(unsigned v) {
        data.push_back(static_cast<char>(v & 0xFF));
        data.push_back(static_cast<char>((v >> 8) & 0xFF));
        return *this;
    }
    // The low half goes first, so 0x12345678 comes out as 78 56 34 12.
    Bytes& u32(uint32 v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& b(bool v) {
        data.push_back(v ? 1 : 0);
        return *this;
    }
    // The float's bit pattern is written through u32, so 2.0f (0x40000000) becomes 00 00 00 40.
    Bytes& f32(float f) {
        uint32 v;
        std::memcpy(&v, &f, 4);
        return u32(v);
    }
    // The newline is what ends the string, since no length is stored; s itself must not contain
    // one.
    Bytes& str(const std::string& s) {
        data += s + "\n";
        return *this;
    }
    // The length counts the chunk's own header, 2 bytes of id and 4 of length, so an empty body
    // gives 6. Because the body's size must be final here, nested chunks are built from the inside
    // out.
    Bytes& chunk(unsigned id, const Bytes& body) {
        u16(id).u32(static_cast<uint32>(body.data.size() + 6));
        data += body.data;
        return *this;
    }
};

// A version 1.10 file: a shared triangle with positions and two-component texture coordinates
// (stored with v mirrored, as that version does), one sub-mesh, bounds.
std::string version110File() {
    Bytes geometry;
    // In this layout the nine position floats follow the vertex count directly, without a chunk
    // header of their own.
    geometry.u32(3);
    for (float f : {0.f, 0.f, 0.f, 2.f, 0.f, 0.f, 0.f, 3.f, 0.f}) geometry.f32(f);
    Bytes uv;
    // The 2 is the number of floats per vertex. The stored v values 0.75, 0.75 and 0.25 are
    // expected to load as 1 - v, so 0.25, 0.25 and 0.75.
    uv.u16(2);
    for (float f : {0.f, 0.75f, 1.f, 0.75f, 0.f, 0.25f}) uv.f32(f);
    geometry.chunk(0x5300, uv);
    Bytes sub;
    // Material, shared-vertices flag, index count, 32-bit flag, indices. The second flag is false,
    // so each index takes two bytes; setting it would require u32 here.
    sub.str("Old/Material").b(true).u32(3).b(false).u16(0).u16(1).u16(2);
    Bytes bounds;
    // Minimum, maximum, radius. The farthest vertex is only 3 from the origin, so a radius
    // recomputed from the vertices would differ from this 3.5 and show up in the comparison.
    for (float f : {0.f, 0.f, 0.f, 2.f, 3.f, 0.f, 3.5f}) bounds.f32(f);
    Bytes mesh;
    mesh.b(false).chunk(0x5000, geometry).chunk(0x4000, sub).chunk(0x9000, bounds);
    Bytes file;
    // The file header has an id but no length, so it is written by hand and not through chunk.
    file.u16(0x1000).str("[MeshSerializer_v1.10]").chunk(0x3000, mesh);
    return file.data;
}

// The facts an upgrade has to preserve, copied out of a mesh so that meshes loaded from different
// files can be compared by value.
struct Geometry {
    std::vector<std::vector<float>> positions, uvs;
    std::vector<uint32> indices;
    std::string material;
    Vector3 min, max;
    Real radius = 0;
    // Floats are compared exactly. That works because the sample's values, and 1 - v for its
    // texture coordinates, have exact binary forms, so a mere change of byte order or version
    // loses nothing.
    bool operator==(const Geometry& o) const {
        return positions == o.positions && uvs == o.uvs && indices == o.indices && material == o.material &&
               min == o.min && max == o.max && radius == o.radius;
    }
};

// Looks at the shared vertices and the first sub-mesh, so the mesh must have both. Further
// sub-meshes would go uncompared.
Geometry geometryOf(const Mesh* mesh) {
    Geometry g;
    g.positions = elementFloats(mesh->sharedVertexData, SEM_POSITION);
    g.uvs = elementFloats(mesh->sharedVertexData, SEM_TEXTURE_COORDINATES);
    g.indices = indexValues(mesh->getSubMesh(0)->indexData);
    g.material = mesh->getSubMesh(0)->getMaterialName();
    g.min = mesh->getBounds().getMinimum();
    g.max = mesh->getBounds().getMaximum();
    g.radius = mesh->getBoundingSphereRadius();
    return g;
}

// The parameter is the value passed to --endian. Each test gets a fresh fixture, so the two byte
// orders never share a folder. Meshes are locals of the test body and are therefore released
// before env goes away.
class MeshUpgradeTest : public ::testing::TestWithParam<const char*> {
protected:
    TempDir dir{"meshupgrade"};
    Tools::ToolEnvironment env;
};

TEST_P(MeshUpgradeTest, OldVersionBecomesTheCurrentOneWithTheSameGeometry) {
    const std::string endian = GetParam();
    const std::string old = dir.write("old.mesh", version110File());
    // The old file is also loaded in-process, which gives the reference that the tool's results
    // are held against.
    MeshPtr before = Tools::loadMeshFile(env, old);
    const Geometry expected = geometryOf(before.get());
    // The reader undid the mirroring of v.
    EXPECT_EQ(expected.uvs, (std::vector<std::vector<float>>{{0, 0.25f}, {1, 0.25f}, {0, 0.75f}}));

    // The old geometry layout is walked with its own chunk names.
    const ToolRun info = runTool(ZORV_TOOL_MESHINFO, {old, "--chunks"}, dir);
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("version: [MeshSerializer_v1.10] (older"), std::string::npos) << info.out;
    // The offsets follow from version110File. The file header takes 2 + 23 bytes, so M_MESH starts
    // at 25; its 6-byte header and flag put the geometry at 32. Another 6, the 4-byte count and 36
    // bytes of positions lead to 78. The texture coordinates take 6 + 2 + 24 = 32 bytes, which
    // ends at 110, where the sub-mesh begins. Its smaller indent shows that it is no child of the
    // geometry.
    EXPECT_NE(info.out.find("      0x5300 M_GEOMETRY_TEXCOORDS at 78, length 32\n    0x4000 M_SUBMESH at 110"),
              std::string::npos)
        << info.out;

    const ToolRun run = runTool(ZORV_TOOL_MESHUPGRADE, {old, dir.file("new.mesh"), "--endian", endian}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    Tools::MeshFileHeader header;
    MeshPtr after = Tools::loadMeshFile(env, dir.file("new.mesh"), &header);
    EXPECT_EQ(header.version, "[MeshSerializer_v1.41]");
    // Every parameter but "big" is expected to give little-endian, so the "native" case presumes a
    // little-endian host.
    EXPECT_EQ(header.byteOrder, endian == "big" ? Serializer::ENDIAN_BIG : Serializer::ENDIAN_LITTLE);
    EXPECT_TRUE(geometryOf(after.get()) == expected);

    // Upgrading in place, and upgrading again, changes nothing more (bounds do not grow).
    const ToolRun again = runTool(ZORV_TOOL_MESHUPGRADE, {dir.file("new.mesh"), dir.file("new.mesh")}, dir);
    ASSERT_EQ(again.status, 0) << again.err;
    MeshPtr twice = Tools::loadMeshFile(env, dir.file("new.mesh"));
    EXPECT_TRUE(geometryOf(twice.get()) == expected);
    // Neither upgrade so far was given --edge-lists, and none may be added unasked.
    EXPECT_EQ(twice->getEdgeList(0), nullptr);

    // Asked for, the upgrade builds the edge list: one open triangle.
    const ToolRun edges = runTool(ZORV_TOOL_MESHUPGRADE, {old, dir.file("edges.mesh"), "--edge-lists"}, dir);
    ASSERT_EQ(edges.status, 0) << edges.err;
    MeshPtr withEdges = Tools::loadMeshFile(env, dir.file("edges.mesh"));
    ASSERT_NE(withEdges->getEdgeList(0), nullptr);
    EXPECT_EQ(withEdges->getEdgeList(0)->triangles.size(), 1u);
    // Each of the triangle's three edges belongs to one triangle only, so the outline is open.
    EXPECT_FALSE(withEdges->getEdgeList(0)->isClosed);
    // The folder holds the input and the two requested outputs. A temporary file left behind by
    // the in-place upgrade would appear here.
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"edges.mesh", "new.mesh", "old.mesh"}));
}

// Each value makes its own instance of the test and reaches it through GetParam.
INSTANTIATE_TEST_SUITE_P(ByteOrders, MeshUpgradeTest, ::testing::Values("native", "big"));

TEST(MeshUpgradeFailureTest, UnreadableFilesGiveStatusOneAndNoOutput) {
    TempDir dir("meshupgrade-fail");
    const std::string whole = version110File();
    // The first file is 175 bytes long; losing 20 leaves 14 of the 34 bytes of its bounds chunk.
    // The last one has a well-formed header with a version that is not supported; its id needs the
    // explicit length 2, because a plain literal would end at the zero byte.
    const std::vector<std::pair<std::string, std::string>> inputs = {
        {"truncated.mesh", whole.substr(0, whole.size() - 20)},
        {"notamesh.mesh", "plain text\n"},
        {"unknown-version.mesh", std::string("\x00\x10", 2) + "[MeshSerializer_v9.99]\n"},
    };
    for (const auto& in : inputs) dir.write(in.first, in.second);
    // Taken once the inputs exist, so the comparison at the end finds exactly what the tool added.
    // All runs name the same out.mesh, and one check covers them all.
    const std::vector<std::string> before = listFolder(dir.path());
    for (const auto& in : inputs) {
        const ToolRun run = runTool(ZORV_TOOL_MESHUPGRADE, {dir.file(in.first), dir.file("out.mesh")}, dir);
        // Asking for exactly 1, and not just for failure, also catches a tool that crashed.
        EXPECT_EQ(run.status, 1) << in.first << ": " << run.err;
        EXPECT_FALSE(run.err.empty()) << in.first;
    }
    const ToolRun missing = runTool(ZORV_TOOL_MESHUPGRADE, {dir.file("absent.mesh"), dir.file("out.mesh")}, dir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(listFolder(dir.path()), before);
}

/// Two sub-meshes (one on shared vertices, one with its own and 32-bit indices), a skeleton link,
/// a generated LOD level and bounds, written with the engine's serializer.
std::string writeSampleMesh(Tools::ToolEnvironment& env, const TempDir& dir) {
    MeshPtr mesh = env.createMesh("sample");
    HardwareBufferManager& hbm = HardwareBufferManager::getSingleton();
    // Builds interleaved vertices of five floats: position at byte 0, texture coordinates at byte
    // 12, 20 bytes in all. Every float is 0.5, since the tests look at layout and counts. The
    // caller takes over the raw pointer and hands it to the mesh or sub-mesh.
    auto vertexData = [&](size_t count) {
        VertexData* vd = new VertexData();
        vd->vertexCount = count;
        vd->vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
        vd->vertexDeclaration->addElement(0, 12, VET_FLOAT2, SEM_TEXTURE_COORDINATES);
        std::vector<float> data(count * 5, 0.5f);
        HardwareVertexBufferSharedPtr vb = hbm.createVertexBuffer(20, count, HardwareBuffer::USAGE_STATIC_WRITE_ONLY, true);
        vb->writeData(0, data.size() * 4, data.data());
        vd->vertexBufferBinding->setBinding(0, vb);
        return vd;
    };
    // All indices are zero, which is valid for any non-empty vertex data. A count of 0 is allowed
    // and gives the empty list used for the second sub-mesh's reduced level.
    auto indexData = [&](bool wide, size_t count) {
        IndexData* id = new IndexData();
        id->indexBuffer = hbm.createIndexBuffer(wide ? HardwareIndexBuffer::INDEX_32BIT : HardwareIndexBuffer::INDEX_16BIT,
                                                count, HardwareBuffer::USAGE_STATIC_WRITE_ONLY, true);
        std::vector<unsigned char> zeros(id->indexBuffer->getSizeInBytes(), 0);
        id->indexBuffer->writeData(0, zeros.size(), zeros.data());
        id->indexCount = count;
        return id;
    };
    mesh->sharedVertexData = vertexData(4);
    SubMesh* a = mesh->createSubMesh("hull");
    a->setMaterialName("Sample/Hull");
    // The sub-mesh comes with an index data of its own; it is freed before the pointer is
    // replaced, or it would leak.
    delete a->indexData;
    a->indexData = indexData(false, 6);
    SubMesh* b = mesh->createSubMesh("sail");
    // The quotes are there for the JSON test: they must be escaped in the output for the name to
    // survive parsing. The text output shows them as they are.
    b->setMaterialName("Sample/Sail \"white\"");
    b->useSharedVertices = false;
    b->vertexData = vertexData(3);
    delete b->indexData;
    b->indexData = indexData(true, 3);
    mesh->setSkeletonName("boat.skeleton");
    // The 2 counts the full-detail level, so there is one reduced level, number 1, which the next
    // calls fill in.
    mesh->_setLodInfo(2, false);
    MeshLodUsage usage;
    usage.userValue = 40;
    mesh->_setLodUsage(1, usage);
    // The first argument is the sub-mesh, the second the level. The lists keep the index width of
    // their sub-mesh and hold 3 and 0 indices, which the text output shows as "indices 3 0".
    mesh->_setSubMeshLodFaceList(0, 1, indexData(false, 3));
    mesh->_setSubMeshLodFaceList(1, 1, indexData(true, 0));
    // Every vertex sits at 0.5, so these bounds and the radius cannot be derived from the
    // vertices. The tests can thus tell that the tool prints what the file stores.
    mesh->_setBounds(AxisAlignedBox(-1, -2, -3, 4, 5, 6), false);
    mesh->_setBoundingSphereRadius(9);
    MeshSerializer().exportMesh(mesh.get(), dir.file("sample.mesh"));
    return dir.file("sample.mesh");
}

TEST(MeshInfoTest, TextOutputNamesVersionBoundsSubMeshesAndLevels) {
    TempDir dir("meshinfo");
    Tools::ToolEnvironment env;
    const std::string path = writeSampleMesh(env, dir);
    const ToolRun run = runTool(ZORV_TOOL_MESHINFO, {path}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    // Each string is searched for on its own, so the order of the lines is not checked. The line
    // breaks inside the strings pin the end of a line and keep "radius 9" from matching "radius
    // 90".
    for (const char* line : {"version: [MeshSerializer_v1.41] (current)\n", "byte order: little-endian\n",
                             "bounds: (-1, -2, -3) to (4, 5, 6), radius 9\n", "skeleton: boat.skeleton\n",
                             "sub-meshes: 2\n",
                             "  0 \"hull\": material Sample/Hull, triangle_list, 6 indices (16-bit), shared vertices\n",
                             "  1 \"sail\": material Sample/Sail \"white\", triangle_list, 3 indices (32-bit), dedicated vertices\n",
                             "       source 0 offset 12: float2 texture_coordinates 0\n",
                             "levels of detail: 2 (strategy Distance, generated)\n", "  1: from 40, indices 3 0\n"}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << "in:\n" << run.out;
    }
    // Bytes after the mesh that claim more than is there: the engine's reader stops before them, the
    // chunk tree cannot step over them.
    Bytes junk;
    // Just the 6 bytes of a chunk header, announcing 1000 bytes that do not follow.
    junk.u16(0x1234).u32(1000);
    dir.write("junk.mesh", readFile(path) + junk.data);
    const ToolRun plain = runTool(ZORV_TOOL_MESHINFO, {dir.file("junk.mesh")}, dir);
    EXPECT_EQ(plain.status, 0) << plain.err;
    const ToolRun chunks = runTool(ZORV_TOOL_MESHINFO, {dir.file("junk.mesh"), "--chunks"}, dir);
    EXPECT_EQ(chunks.status, 1);
    // The junk starts where the sample ends, so the sample's size is the offset to expect. The 6
    // remaining bytes are counted from the chunk's start, header included.
    const std::string claim = "chunk 0x1234 at offset " + std::to_string(readFile(path).size()) +
                              " claims 1000 bytes but only 6 remain";
    EXPECT_NE(chunks.err.find(claim), std::string::npos) << chunks.err;
    // The upgrade refuses a file whose chunks it cannot walk, although the mesh itself loads, and
    // it must not leave an output.
    const ToolRun upgrade = runTool(ZORV_TOOL_MESHUPGRADE, {dir.file("junk.mesh"), dir.file("up.mesh")}, dir);
    EXPECT_EQ(upgrade.status, 1);
    EXPECT_NE(upgrade.err.find("cannot check that the upgrade keeps everything"), std::string::npos) << upgrade.err;
    EXPECT_FALSE(fs::exists(dir.file("up.mesh")));

    // 60 bytes keep the 25-byte file header and cut the file inside M_MESH.
    dir.write("broken.mesh", readFile(path).substr(0, 60));
    const ToolRun broken = runTool(ZORV_TOOL_MESHINFO, {dir.file("broken.mesh")}, dir);
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("broken.mesh"), std::string::npos) << broken.err;
}

TEST(MeshInfoTest, PosesAreListedWithTheChunkTreeAndKeptByAnUpgrade) {
    TempDir dir("meshinfo-poses");
    Tools::ToolEnvironment env;
    // A pose moving shared vertex 1, appended after the mesh's other chunks.
    Bytes vertex;
    // The vertex index, then its offset: vertex 1 moves by (0, 0.5, 0).
    vertex.u32(1).f32(0).f32(0.5f).f32(0);
    Bytes pose;
    // Name, then target, where 0 is reported as the shared vertices.
    pose.str("smile").u16(0).chunk(0xC111, vertex);
    Bytes poses;
    poses.chunk(0xC100, pose);
    Bytes extra;
    extra.chunk(0xC000, poses);
    // The bytes go after everything the export wrote, yet the tree expected below lists M_POSES at
    // the indent of M_SUBMESH, that is, as a child of M_MESH.
    const std::string path = dir.write("posed.mesh", readFile(writeSampleMesh(env, dir)) + extra.data);
    fs::remove(dir.file("sample.mesh"));

    const ToolRun info = runTool(ZORV_TOOL_MESHINFO, {path, "--chunks"}, dir);
    ASSERT_EQ(info.status, 0) << info.err;
    // The indents are part of the check. Six spaces before M_GEOMETRY match the second sub-mesh's
    // own vertices; the shared geometry is one level further out.
    for (const char* line : {"poses: 1\n  0 \"smile\": shared vertices, 1 moved\n", "animations: 0\n",
                             "edge lists: 0 level(s)\n", "  0x3000 M_MESH at ", "    0x4000 M_SUBMESH at ",
                             "      0x5000 M_GEOMETRY at ", "    0x8000 M_MESH_LOD at ",
                             "      0x8100 M_MESH_LOD_USAGE at ", "    0xC000 M_POSES at ", "      0xC100 M_POSE at "}) {
        EXPECT_NE(info.out.find(line), std::string::npos) << "missing: " << line << "in:\n" << info.out;
    }

    const ToolRun upgrade = runTool(ZORV_TOOL_MESHUPGRADE, {path, dir.file("out.mesh")}, dir);
    ASSERT_EQ(upgrade.status, 0) << upgrade.err;
    MeshPtr out = Tools::loadMeshFile(env, dir.file("out.mesh"));
    // Has to stop the test on failure, since getPose(0) below needs a pose to exist.
    ASSERT_EQ(out->getPoseCount(), 1u);
    EXPECT_EQ(out->getPose(0)->getName(), "smile");
    EXPECT_EQ(out->getPose(0)->getVertexOffsets().size(), 1u);
}

#ifdef ZORV_HAVE_JSON
TEST(MeshInfoTest, JsonOutputParsesBackToTheSameFacts) {
    TempDir dir("meshinfo-json");
    Tools::ToolEnvironment env;
    const std::string path = writeSampleMesh(env, dir);
    const ToolRun run = runTool(ZORV_TOOL_MESHINFO, {path, "--json"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["version"], "[MeshSerializer_v1.41]");
    EXPECT_EQ(j["currentVersion"], true);
    // The JSON library compares numbers by value across integer and floating types, so it does not
    // matter whether the tool writes -1 or -1.0.
    EXPECT_EQ(j["bounds"]["min"], nlohmann::json::array({-1, -2, -3}));
    EXPECT_EQ(j["bounds"]["max"], nlohmann::json::array({4, 5, 6}));
    EXPECT_EQ(j["bounds"]["radius"], 9);
    EXPECT_EQ(j["skeleton"], "boat.skeleton");
    EXPECT_EQ(j["sharedVertexData"]["vertexCount"], 4);
    EXPECT_EQ(j["sharedVertexData"]["elements"][1]["semantic"], "texture_coordinates");
    EXPECT_EQ(j["sharedVertexData"]["buffers"][0]["vertexSize"], 20);
    ASSERT_EQ(j["subMeshes"].size(), 2u);
    EXPECT_EQ(j["subMeshes"][0]["name"], "hull");
    EXPECT_EQ(j["subMeshes"][0]["indexBits"], 16);
    // This sub-mesh uses the shared vertices; the key is still present, with a null value.
    EXPECT_TRUE(j["subMeshes"][0]["vertexData"].is_null());
    EXPECT_EQ(j["subMeshes"][1]["material"], "Sample/Sail \"white\"");
    EXPECT_EQ(j["subMeshes"][1]["indexBits"], 32);
    EXPECT_EQ(j["subMeshes"][1]["vertexData"]["vertexCount"], 3);
    EXPECT_EQ(j["lod"]["levels"], 2);
    // Entry 0 here is level 1 of the text output: the full-detail level has no entry, although
    // "levels" counts it.
    EXPECT_EQ(j["lod"]["usages"][0]["indexCounts"], nlohmann::json::array({3, 0}));
    // Having none is written as an empty array and not by dropping the key.
    EXPECT_EQ(j["poses"], nlohmann::json::array());
    EXPECT_EQ(j["animations"], nlohmann::json::array());
    // Asked through contains because j is const, and operator[] on a const object requires the key
    // to exist.
    EXPECT_FALSE(j.contains("chunks"));
    const ToolRun withChunks = runTool(ZORV_TOOL_MESHINFO, {path, "--json", "--chunks"}, dir);
    ASSERT_EQ(withChunks.status, 0) << withChunks.err;
    const nlohmann::json c = nlohmann::json::parse(withChunks.out)["chunks"];
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]["name"], "M_MESH");
    EXPECT_EQ(c[0]["offset"], 25); // after the header id and "[MeshSerializer_v1.41]\n"
    // The shared vertices come before the sub-meshes.
    EXPECT_EQ(c[0]["children"][0]["name"], "M_GEOMETRY");
}
#endif

} // namespace
