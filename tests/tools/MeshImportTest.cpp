// zorv-meshimport on models the tests write: what lands in the mesh file and the material script,
// and that a failure leaves nothing behind.
#ifdef ZORV_TOOL_MESHIMPORT

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "ToolTestSupport.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvScriptLexer.h"
#include "ZorvScriptParser.h"
#include "ZorvSubMesh.h"
#include "ZorvVertexDeclaration.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;
using namespace ZorvTest;

namespace {

// A cube of edge 2 around the origin: three faces red (+z, -z, +x), three of a see-through
// material whose name has a space; texture coordinates on every face, no normals.
const char* const kCubeObj = R"(mtllib cube.mtl
v -1 -1 -1
v 1 -1 -1
v 1 1 -1
v -1 1 -1
v -1 -1 1
v 1 -1 1
v 1 1 1
v -1 1 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
usemtl Red
f 5/1 6/2 7/3 8/4
f 2/1 1/2 4/3 3/4
f 6/1 2/2 3/3 7/4
usemtl Glass Pane
f 1/1 5/2 8/3 4/4
f 8/1 7/2 3/3 4/4
f 1/1 2/2 6/3 5/4
)";
// Red has no "d" line, so it must come out opaque with an alpha of 1. Glass Pane's 0.25 must
// become the fourth diffuse value and switch blending on. The texture red.png is never written to
// the folder, so the import has to succeed without it.
const char* const kCubeMtl = R"(newmtl Red
Kd 1 0 0
map_Kd textures/red.png
newmtl Glass Pane
Kd 0.5 0.5 1
d 0.25
)";

// One triangle with vertex colours, moved to z = 5 by its node; double-sided, alpha-masked.
// The buffer holds 3 positions, 3 RGBA colours and 3 16-bit indices (padded to 92 bytes).
const char* const kTriangleGltf = R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0]}],
  "nodes": [{"mesh": 0, "translation": [0, 0, 5]}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "COLOR_0": 1}, "indices": 2, "material": 0}]}],
  "materials": [{"name": "Leaf", "doubleSided": true, "alphaMode": "MASK", "alphaCutoff": 0.25,
                 "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1]}}],
  "buffers": [{"byteLength": 92, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAAEAAAAAAAACAPwAAAAAAAAAAAACAPwAAAAAAAIA/AAAAAAAAgD8AAAAAAAAAAAAAgD8AAIA/AAABAAIAAAA="}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                  {"buffer": 0, "byteOffset": 36, "byteLength": 48},
                  {"buffer": 0, "byteOffset": 84, "byteLength": 6}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 2, 0]},
                {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC4"},
                {"bufferView": 2, "componentType": 5123, "count": 3, "type": "SCALAR"}]
}
)";

// The triangle with texture coordinates (0, 0), (1, 0), (0, 1) and a base colour texture stored in the
// file (a 1 x 1 PNG as a data URI); blended.
const char* const kTexturedGltf = R"({
  "asset": {"version": "2.0"},
  "scenes": [{"nodes": [0]}], "scene": 0,
  "nodes": [{"mesh": 0}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 3}, "indices": 2, "material": 0}]}],
  "materials": [{"name": "Decal", "alphaMode": "BLEND",
                 "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 0.5], "baseColorTexture": {"index": 0}}}],
  "images": [{"uri": "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="}],
  "textures": [{"source": 0}],
  "buffers": [{"byteLength": 116, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAAEAAAAAAAACAPwAAAAAAAAAAAACAPwAAAAAAAIA/AAAAAAAAgD8AAAAAAAAAAAAAgD8AAIA/AAABAAIAAAAAAAAAAAAAAAAAgD8AAAAAAAAAAAAAgD8="}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                  {"buffer": 0, "byteOffset": 36, "byteLength": 48},
                  {"buffer": 0, "byteOffset": 84, "byteLength": 6},
                  {"buffer": 0, "byteOffset": 92, "byteLength": 24}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 2, 0]},
                {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC4"},
                {"bufferView": 2, "componentType": 5123, "count": 3, "type": "SCALAR"},
                {"bufferView": 3, "componentType": 5126, "count": 3, "type": "VEC2"}]
}
)";

/// The properties of the first pass of each material in a script, as "name arg arg ..." lines.
std::map<std::string, std::vector<std::string>> passProperties(const std::string& script) {
    ScriptLexer lexer;
    ScriptParser parser;
    // The file name is only a label for the lexer; the text comes from the argument.
    ConcreteNodeListPtr nodes = parser.parse(lexer.tokenize(script, "test.material"));
    std::map<std::string, std::vector<std::string>> out;
    // An object's body is the children of its left-brace child.
    auto body = [](const ConcreteNodePtr& n) -> const ConcreteNodeList* {
        // The pointer leads into the parsed tree, so it is good only while `nodes` holds that
        // tree. Null means the object has no braces.
        for (const ConcreteNodePtr& c : n->children) {
            if (c->type == CNT_LBRACE) return &c->children;
        }
        return nullptr;
    };
    auto child = [&](const ConcreteNodePtr& n, const std::string& word) -> ConcreteNodePtr {
        const ConcreteNodeList* b = body(n);
        // Takes the first child with that word, which is why only the first technique and its
        // first pass are looked at.
        if (b) {
            for (const ConcreteNodePtr& c : *b) {
                if (c->token == word) return c;
            }
        }
        return ConcreteNodePtr();
    };
    for (const ConcreteNodePtr& m : *nodes) {
        EXPECT_EQ(m->token, "material");
        const std::string name = m->children.front()->token;
        ConcreteNodePtr technique = child(m, "technique");
        ConcreteNodePtr pass = technique.isNull() ? ConcreteNodePtr() : child(technique, "pass");
        // ADD_FAILURE rather than an ASSERT macro, which returns without a value and so cannot be
        // used in a function that returns a map. The material stays out of the result, and a later
        // at() for it throws.
        if (pass.isNull()) {
            ADD_FAILURE() << "material " << name << " has no technique with a pass";
            continue;
        }
        // Keyed by name, so two materials of the same name would share one entry and lower the
        // map's size.
        std::vector<std::string>& props = out[name];
        for (const ConcreteNodePtr& p : *body(pass)) {
            std::string line = p->token;
            // A texture unit is an object with a body of its own, so it is summed up by its
            // texture's name, as in "texture_unit textures/red.png", or by "-" when it names none.
            if (p->token == "texture_unit") {
                ConcreteNodePtr tex = child(p, "texture");
                line += " " + (tex.isNull() ? std::string("-") : tex->children.front()->token);
            } else {
                // Joining the words with single spaces makes the result independent of the
                // script's own spacing and indentation.
                for (const ConcreteNodePtr& a : p->children) line += " " + a->token;
            }
            props.push_back(line);
        }
    }
    return out;
}

// Compares whole lines: "diffuse 1 0 0" does not match "diffuse 1 0 0 1".
bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// GoogleTest builds a new fixture for each test, so each has its own folder. Members go in reverse
// order: `env` is destroyed before `dir` removes the folder, and meshes held in a test body are
// released before both.
class MeshImportTest : public ::testing::Test {
protected:
    TempDir dir{"meshimport"};
    Tools::ToolEnvironment env;
};

// Follows the cube through the whole import: the tool writes a mesh and a script, the mesh is
// loaded back and checked corner by corner, and the script is parsed again with passProperties.
TEST_F(MeshImportTest, ObjWithTwoMaterialsGivesTwoSubMeshesOnSharedVerticesAndAScript) {
    dir.write("cube.obj", kCubeObj);
    dir.write("cube.mtl", kCubeMtl);
    const ToolRun run = runTool(ZORV_TOOL_MESHIMPORT,
                                {dir.file("cube.obj"), dir.file("cube.mesh"), "--material-file", dir.file("cube.material")},
                                dir);
    // Fatal, since everything after it reads files that a failed run would not have written.
    ASSERT_EQ(run.status, 0) << run.err;

    MeshPtr mesh = Tools::loadMeshFile(env, dir.file("cube.mesh"));
    ASSERT_EQ(mesh->getNumSubMeshes(), 2);
    // Material names get the prefix "cube/", while the sub-mesh's own name goes without it. The
    // space in "Glass Pane" becomes an underscore in both.
    EXPECT_EQ(mesh->getSubMesh(0)->getMaterialName(), "cube/Red");
    EXPECT_EQ(mesh->getSubMesh(1)->getMaterialName(), "cube/Glass_Pane");
    EXPECT_EQ(mesh->_getSubMeshIndex("Glass_Pane"), 1);
    // Same layout and few vertices: one shared vertex data, four corners per face (hard edges).
    ASSERT_NE(mesh->sharedVertexData, nullptr);
    const VertexData* vd = mesh->sharedVertexData;
    // The file has 8 positions, but each belongs to three faces with different normals, so none
    // can be shared between faces: 6 faces x 4 corners = 24.
    EXPECT_EQ(vd->vertexCount, 24u);
    const auto positions = elementFloats(vd, SEM_POSITION);
    const auto normals = elementFloats(vd, SEM_NORMAL);
    const auto uvs = elementFloats(vd, SEM_TEXTURE_COORDINATES);
    ASSERT_EQ(normals.size(), 24u);
    ASSERT_EQ(uvs.size(), 24u);
    ASSERT_EQ(uvs[0].size(), 2u);

    // Red holds the faces +z, -z and +x, the other material the rest; every triangle's corners lie
    // on the face its (generated, flat) normal points out of, at the cube's corners.
    const std::vector<std::vector<float>> redFaces = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}};
    for (unsigned short s = 0; s < 2; ++s) {
        const SubMesh* sm = mesh->getSubMesh(s);
        EXPECT_TRUE(sm->useSharedVertices);
        EXPECT_EQ(sm->indexData->indexBuffer->getType(), HardwareIndexBuffer::INDEX_16BIT);
        const auto idx = indexValues(sm->indexData);
        // Three square faces per material, two triangles each, three corners per triangle: 3 x 2 x
        // 3 = 18.
        ASSERT_EQ(idx.size(), 18u);
        for (uint32 i : idx) {
            ASSERT_LT(i, 24u);
            const auto& n = normals[i];
            const auto& p = positions[i];
            bool onRedFace = false;
            for (const auto& f : redFaces) onRedFace = onRedFace || (std::fabs(n[0] - f[0]) < 1e-4f &&
                                                                    std::fabs(n[1] - f[1]) < 1e-4f &&
                                                                    std::fabs(n[2] - f[2]) < 1e-4f);
            // Checks both directions: each corner in sub-mesh 0 must have a red face's normal, and
            // no corner in sub-mesh 1 may have one.
            EXPECT_EQ(onRedFace, s == 0) << "vertex " << i << " in sub-mesh " << s;
            for (int k = 0; k < 3; ++k) {
                EXPECT_FLOAT_EQ(std::fabs(p[k]), 1.0f);
                // A flat normal of this cube has one component of +1 or -1 and two zeros, so 0.5
                // picks out the axis it points along. For the normal (0, 0, -1) the corner must
                // have z = -1; a normal pointing inwards would fail here.
                if (std::fabs(n[k]) > 0.5f) {
                    EXPECT_FLOAT_EQ(p[k], n[k]); // the corner is on the face the normal leaves
                }
            }
            EXPECT_TRUE(uvs[i][0] == 0 || uvs[i][0] == 1);
            EXPECT_TRUE(uvs[i][1] == 0 || uvs[i][1] == 1);
        }
    }
    EXPECT_EQ(mesh->getBounds().getMinimum(), Vector3(-1, -1, -1));
    EXPECT_EQ(mesh->getBounds().getMaximum(), Vector3(1, 1, 1));
    // Each corner is sqrt(1 + 1 + 1), about 1.732, away from the origin.
    EXPECT_NEAR(mesh->getBoundingSphereRadius(), std::sqrt(3.0f), 1e-5f);

    const auto materials = passProperties(readFile(dir.file("cube.material")));
    ASSERT_EQ(materials.size(), 2u);
    // at() throws when the name is missing, which GoogleTest reports as a failure of this test.
    const auto& red = materials.at("cube/Red");
    EXPECT_TRUE(hasLine(red, "diffuse 1 0 0 1"));
    EXPECT_TRUE(hasLine(red, "texture_unit textures/red.png")); // relative to the script's folder
    EXPECT_FALSE(hasLine(red, "scene_blend alpha_blend"));
    const auto& glass = materials.at("cube/Glass_Pane");
    EXPECT_TRUE(hasLine(glass, "diffuse 0.5 0.5 1 0.25"));
    // The alpha of 0.25 makes the material blended, and a blended material must not write depth
    // either.
    EXPECT_TRUE(hasLine(glass, "scene_blend alpha_blend"));
    EXPECT_TRUE(hasLine(glass, "depth_write off"));
}

// The triangle lies at z = 0 in the buffer, and only its node moves it to z = 5. A mesh file with
// z = 5 in its vertices shows that the transform was applied to the positions themselves.
TEST_F(MeshImportTest, GltfTriangleKeepsColoursAndItsNodeTransform) {
    dir.write("tri.gltf", kTriangleGltf);
    // Writing an empty file is just a way to create the folder. It has to be there before the run,
    // because the tool fails when the output's folder is missing, as the OutputFolderMissing case
    // below expects.
    dir.write("out/.keep", "");
    const ToolRun run = runTool(ZORV_TOOL_MESHIMPORT,
                                {dir.file("tri.gltf"), dir.file("out/tri.mesh"), "--material-file",
                                 dir.file("out/tri.material")},
                                dir);
    ASSERT_EQ(run.status, 0) << run.err;

    MeshPtr mesh = Tools::loadMeshFile(env, dir.file("out/tri.mesh"));
    ASSERT_EQ(mesh->getNumSubMeshes(), 1);
    const SubMesh* sm = mesh->getSubMesh(0);
    EXPECT_EQ(sm->getMaterialName(), "tri/Leaf");
    // With a single sub-mesh there is nothing to share, so the vertices belong to the sub-mesh.
    ASSERT_FALSE(sm->useSharedVertices);
    ASSERT_NE(sm->vertexData, nullptr);
    EXPECT_EQ(sm->vertexData->vertexCount, 3u);
    EXPECT_EQ(sm->indexData->indexBuffer->getType(), HardwareIndexBuffer::INDEX_16BIT);
    const auto idx = indexValues(sm->indexData);
    const auto positions = elementFloats(sm->vertexData, SEM_POSITION);
    ASSERT_EQ(idx.size(), 3u);
    std::vector<std::vector<float>> corners;
    // Reads the corners through the indices, so the order in which vertices are stored does not
    // matter, but the order of the triangle's corners, and with it the side it faces, does.
    for (uint32 i : idx) corners.push_back(positions.at(i));
    EXPECT_EQ(corners, (std::vector<std::vector<float>>{{0, 0, 5}, {1, 0, 5}, {0, 2, 5}}));

    const VertexElement* colour = sm->vertexData->vertexDeclaration->findElementBySemantic(SEM_DIFFUSE);
    ASSERT_NE(colour, nullptr);
    // The file has four floats per colour; the mesh must hold them as one packed colour element.
    EXPECT_EQ(colour->getType(), VET_COLOUR_ABGR);
    EXPECT_EQ(mesh->getBounds().getMinimum(), Vector3(0, 0, 5));
    EXPECT_EQ(mesh->getBounds().getMaximum(), Vector3(1, 2, 5));
    // The radius is measured from the mesh's origin and not from the middle of its box: sqrt(0 + 4
    // + 25) is about 5.385, more than the sqrt(26) of the corner (1, 0, 5).
    EXPECT_NEAR(mesh->getBoundingSphereRadius(), std::sqrt(4.0f + 25.0f), 1e-4f); // the corner (0, 2, 5)

    const auto materials = passProperties(readFile(dir.file("out/tri.material")));
    const auto& leaf = materials.at("tri/Leaf");
    // The mesh has vertex colours, so the pass takes its diffuse from them and not from the
    // material's base colour.
    EXPECT_TRUE(hasLine(leaf, "diffuse vertexcolour"));
    // The cutoff of 0.25 on a scale of 0 to 255 is 63.75, which is expected as 64.
    EXPECT_TRUE(hasLine(leaf, "alpha_rejection greater_equal 64"));
    // A double-sided material needs both kinds of culling off; with either one left on, the back
    // could still be dropped.
    EXPECT_TRUE(hasLine(leaf, "cull_hardware none"));
    EXPECT_TRUE(hasLine(leaf, "cull_software none"));
}

TEST_F(MeshImportTest, TexturesStoredInTheFileAreWrittenBesideTheScriptAndTangentsAdded) {
    dir.write("decal.gltf", kTexturedGltf);
    // The script goes to a folder other than the mesh's, so the test can tell whether the texture
    // follows the script or the mesh.
    dir.write("mat/.keep", "");
    const ToolRun run = runTool(ZORV_TOOL_MESHIMPORT,
                                {dir.file("decal.gltf"), dir.file("decal.mesh"), "--material-file",
                                 dir.file("mat/decal.material"), "--tangents"},
                                dir);
    ASSERT_EQ(run.status, 0) << run.err;
    // The PNG's own bytes, under a name made from the output's.
    const std::string png = readFile(dir.file("mat/decal_texture0.png"));
    // A PNG starts with an 8-byte signature whose bytes 1 to 3 are the letters "PNG". The size
    // check comes first because substr throws when its start lies past the end.
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const auto materials = passProperties(readFile(dir.file("mat/decal.material")));
    const auto& decal = materials.at("decal/Decal");
    // The name has no "mat/" in front, as the texture lies in the script's own folder.
    EXPECT_TRUE(hasLine(decal, "texture_unit decal_texture0.png"));
    EXPECT_TRUE(hasLine(decal, "diffuse 1 1 1 0.5"));
    EXPECT_TRUE(hasLine(decal, "scene_blend alpha_blend"));
    EXPECT_FALSE(hasLine(decal, "cull_hardware none")); // one-sided

    MeshPtr mesh = Tools::loadMeshFile(env, dir.file("decal.mesh"));
    const VertexData* vd = mesh->getSubMesh(0)->vertexData;
    ASSERT_NE(vd, nullptr);
    const VertexElement* t = vd->vertexDeclaration->findElementBySemantic(SEM_TANGENT);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getType(), VET_FLOAT4);
    // u runs along +x over the triangle in the xy plane: tangent +x, w = +-1.
    for (const auto& tw : elementFloats(vd, SEM_TANGENT)) {
        EXPECT_NEAR(tw[0], 1, 1e-4f);
        EXPECT_NEAR(tw[1], 0, 1e-4f);
        // Only the size of w is checked; its sign, the handedness, is left open.
        EXPECT_NEAR(std::fabs(tw[3]), 1, 1e-6f);
    }
    // Texture coordinates start at the image's top: the file's v is kept as it is.
    const auto uvs = elementFloats(vd, SEM_TEXTURE_COORDINATES);
    const auto positions = elementFloats(vd, SEM_POSITION);
    // The other two corners have v = 0, so an importer that flipped v would give 0 instead of 1 at
    // the corner tested here.
    for (size_t i = 0; i < uvs.size(); ++i) {
        if (positions[i][1] > 1) {
            EXPECT_FLOAT_EQ(uvs[i][1], 1); // the corner (0, 2, 0) has v = 1
        }
    }
}

/// A grid of n x n distinct points in the z = 0 plane, its quads in material A up to row `split`
/// and in material B after it.
std::string gridObj(int n, int split) {
    // The library name is fixed, so a test that wants its materials defined must write them to
    // "grid.mtl", whatever it calls the model.
    std::string obj = "mtllib grid.mtl\n";
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) obj += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    }
    // n rows of points make n - 1 rows of quads, so y ends at n - 2. With `split` equal to n the
    // switch to B is never reached and the whole grid stays in material A.
    for (int y = 0; y + 1 < n; ++y) {
        if (y == 0) obj += "usemtl A\n";
        if (y == split) obj += "usemtl B\n";
        for (int x = 0; x + 1 < n; ++x) {
            // OBJ counts vertices from 1, hence the + 1. The corners run round the quad, this one,
            // its right neighbour, then the two in the next row: for n = 3, y = 1, x = 0 the face
            // is "4 5 8 7".
            const int a = y * n + x + 1;
            obj += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + n + 1) + " " +
                   std::to_string(a + n) + "\n";
        }
    }
    return obj;
}

TEST_F(MeshImportTest, MoreVerticesThan16BitsGiveA32BitIndexList) {
    // 260 x 260 = 67600 vertices in one material: more than 16-bit indices reach.
    const int n = 260;
    dir.write("grid.obj", gridObj(n, n));
    // No grid.mtl is written and no material script is asked for; the run must still succeed.
    const ToolRun run = runTool(ZORV_TOOL_MESHIMPORT, {dir.file("grid.obj"), dir.file("grid.mesh")}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    MeshPtr mesh = Tools::loadMeshFile(env, dir.file("grid.mesh"));
    ASSERT_EQ(mesh->getNumSubMeshes(), 1);
    const SubMesh* sm = mesh->getSubMesh(0);
    ASSERT_NE(sm->vertexData, nullptr);
    // The grid is flat, so quads that meet at a point can share one vertex: the 4 x 259 x 259 =
    // 268324 face corners must come down to the 67600 points.
    EXPECT_EQ(sm->vertexData->vertexCount, size_t(n) * n);
    EXPECT_EQ(sm->indexData->indexBuffer->getType(), HardwareIndexBuffer::INDEX_32BIT);
    // 259 x 259 quads of two triangles each give 402486 indices.
    EXPECT_EQ(sm->indexData->indexCount, size_t(n - 1) * (n - 1) * 6);
    const auto idx = indexValues(sm->indexData);
    // The highest index is 67599. Had the indices been cut to 16 bits, none could be above 65535.
    EXPECT_EQ(*std::max_element(idx.begin(), idx.end()), uint32(n * n - 1));
    EXPECT_EQ(mesh->getBounds().getMaximum(), Vector3(n - 1, n - 1, 0));
}

TEST_F(MeshImportTest, SubMeshesTooLargeToShare16BitIndicesGetTheirOwnVertices) {
    // Two materials of about 34,000 vertices each: together past 16 bits, each within them. The
    // materials are alike but for their names, and stay two.
    const int n = 260;
    // Material A gets quad rows 0 to 129 and so point rows 0 to 130, 131 x 260 = 34060 vertices. B
    // gets the rest, 130 x 260 = 33800. Point row 130 is used by both.
    dir.write("halves.obj", gridObj(n, n / 2));
    // Both materials have the same colour on purpose: an importer that merged equal materials
    // would give one sub-mesh, and the count below would fail.
    dir.write("grid.mtl", "newmtl A\nKd 1 1 1\nnewmtl B\nKd 1 1 1\n");
    const ToolRun run = runTool(ZORV_TOOL_MESHIMPORT, {dir.file("halves.obj"), dir.file("halves.mesh")}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    MeshPtr mesh = Tools::loadMeshFile(env, dir.file("halves.mesh"));
    ASSERT_EQ(mesh->getNumSubMeshes(), 2);
    EXPECT_EQ(mesh->getSubMesh(0)->getMaterialName(), "halves/A");
    EXPECT_EQ(mesh->getSubMesh(1)->getMaterialName(), "halves/B");
    EXPECT_EQ(mesh->sharedVertexData, nullptr);
    size_t vertices = 0;
    for (const SubMesh* sm : mesh->getSubMeshes()) {
        EXPECT_FALSE(sm->useSharedVertices);
        ASSERT_NE(sm->vertexData, nullptr);
        // 0x10000 is 65536, the number of vertices that the 16-bit indices 0 to 65535 can reach.
        EXPECT_LE(sm->vertexData->vertexCount, 0x10000u);
        EXPECT_EQ(sm->indexData->indexBuffer->getType(), HardwareIndexBuffer::INDEX_16BIT);
        vertices += sm->vertexData->vertexCount;
    }
    // Confirms that the model really is too large for one shared set, so that separate vertices
    // were needed.
    EXPECT_GT(vertices, 0x10000u);
}

// One row of the table below. The pointers refer to string literals or to the constants above,
// which live as long as the program, so copying a case is harmless.
struct FailureCase {
    const char* name;
    // The word "truncated" is not written as it stands: the test body replaces it with the first
    // half of kTriangleGltf.
    const char* input;    // written to the folder when not empty
    const char* inputName;
    const char* output;   // relative to the folder
    // A part of the error output, not the whole of it; some cases look only for the input's file
    // name.
    const char* expectedMessage;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase. It makes reports show the case's name in place of the raw struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class MeshImportFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Runs the tool on one bad case and compares the folder before and after. A material script is
// asked for each time, so a script left behind would show up in the listing too.
TEST_P(MeshImportFailureTest, GivesStatusOneAndLeavesNoOutput) {
    const FailureCase& c = GetParam();
    TempDir dir("meshimport-fail");
    std::string input = c.input;
    if (input == "truncated") {
        const std::string whole = kTriangleGltf;
        // Half of the text ends in the middle of the JSON, so the parser meets an unfinished
        // document.
        input = whole.substr(0, whole.size() / 2);
    }
    if (!input.empty()) dir.write(c.inputName, input);
    dir.write("keep.mesh", "older contents");
    // Taken after the input and keep.mesh are written, so that any difference afterwards comes
    // from the run.
    const std::vector<std::string> before = listFolder(dir.path());
    const ToolRun run = runTool(ZORV_TOOL_MESHIMPORT,
                                {dir.file(c.inputName), dir.file(c.output), "--material-file", dir.file("out.material")},
                                dir);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(c.expectedMessage), std::string::npos) << run.err;
    EXPECT_EQ(listFolder(dir.path()), before); // no output, no temporary file
    // A replaced file would keep its name, so the contents are compared as well.
    EXPECT_EQ(readFile(dir.file("keep.mesh")), "older contents");
}

// An empty input means that no file is written, which is what the two "Unable to open file" cases
// rely on. NoTriangles is an OBJ file with a line element but no faces. ExistingOutputKept is the
// one case that aims at keep.mesh, while OutputFolderMissing has a good model and can fail only on
// writing. The function at the end turns the case names into test names, so they must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshImportFailureTest,
    ::testing::Values(
        FailureCase{"MissingFile", "", "absent.gltf", "out.mesh", "Unable to open file"},
        FailureCase{"TruncatedGltf", "truncated", "half.gltf", "out.mesh", "half.gltf"},
        FailureCase{"NoTriangles", "v 0 0 0\nv 1 0 0\nl 1 2\n", "lines.obj", "out.mesh", "lines.obj"},
        // A header claiming more vertices than the file could hold is refused before anything is allocated.
        FailureCase{"OffCountsBeyondTheFile", "OFF2222222222222\n1 0 0\n0 1 0\n0 0 1\n3 0 1 2\n", "huge.off",
                    "out.mesh", "more than its"},
        // A failed import must not replace a file that was there before.
        FailureCase{"ExistingOutputKept", "", "absent.obj", "keep.mesh", "Unable to open file"},
        FailureCase{"OutputFolderMissing", kCubeObj, "cube.obj", "no/such/folder/out.mesh", "cannot write"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Separates the tool's exit codes: 0 for a run that works even though --lod has no effect yet, and
// 2 with the usage text for a bad command line, as opposed to the 1 of a failed import.
TEST(MeshImportOptionsTest, LodIsAcceptedAndReportedAsNotAvailableAndBadArgumentsGiveStatusTwo) {
    TempDir dir("meshimport-options");
    dir.write("tri.gltf", kTriangleGltf);
    const ToolRun lod = runTool(ZORV_TOOL_MESHIMPORT, {dir.file("tri.gltf"), dir.file("tri.mesh"), "--lod", "10,25"}, dir);
    EXPECT_EQ(lod.status, 0) << lod.err;
    EXPECT_NE(lod.out.find("level-of-detail generation is not available yet"), std::string::npos) << lod.out;
    // The three bad command lines are a missing output name, a --lod list that goes down instead
    // of up, and an unknown option. The first list spells out its type because the loop takes the
    // type of the other two from it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{dir.file("tri.gltf")}, {dir.file("tri.gltf"), dir.file("b.mesh"), "--lod", "20,10"},
          {dir.file("tri.gltf"), dir.file("b.mesh"), "--frobnicate"}}) {
        const ToolRun bad = runTool(ZORV_TOOL_MESHIMPORT, args, dir);
        EXPECT_EQ(bad.status, 2) << bad.err;
        EXPECT_NE(bad.err.find("usage: zorv-meshimport"), std::string::npos);
    }
    // Two of the refused command lines name b.mesh as output; that it cannot be opened shows
    // neither of them wrote it.
    EXPECT_FALSE(std::ifstream(dir.file("b.mesh")).good());
}

} // namespace

#endif
