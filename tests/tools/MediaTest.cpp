// The project's own media: every mesh reads, its bounds hold its vertices, and each material and
// texture it names is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "ToolTestSupport.h"
#include "ZorvScriptLexer.h"
#include "ZorvScriptParser.h"
#include "ZorvSubMesh.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;
using namespace ZorvTest;
namespace fs = std::filesystem;

namespace {

// Goes over the media folder twice. The first pass parses each .material script and gathers the
// material and texture names; the second loads each .mesh file and checks it against those
// material names and its own bounds. The scripts need a complete pass of their own, because
// directory_iterator gives files in no set order and a mesh may come before its script.
TEST(MediaTest, MeshesReadAndNameMaterialsAndTexturesThatExist) {
    const fs::path media = fs::path(ZORV_TEST_DATA_DIR).parent_path().parent_path() / "media";
    std::set<std::string> materials, textures;
    for (const auto& e : fs::directory_iterator(media)) {
        if (e.path().extension() != ".material") continue;
        ScriptLexer lexer;
        ScriptParser parser;
        ConcreteNodeListPtr nodes = parser.parse(lexer.tokenize(readFile(e.path().string()), e.path().string()));
        for (const ConcreteNodePtr& n : *nodes) {
            if (n->token == "material") materials.insert(n->children.front()->token);
        }
        // Texture names are the word after "texture" anywhere in the script.
        const std::string text = readFile(e.path().string());
        // The search word is 9 characters with its spaces, hence `at + 9`; "texture_unit" does not
        // match it. A name on a last line without a newline still works, since substr stops at the
        // end of the text.
        for (size_t at = text.find(" texture "); at != std::string::npos; at = text.find(" texture ", at + 1)) {
            const size_t start = at + 9;
            textures.insert(text.substr(start, text.find('\n', start) - start));
        }
    }
    // One known name proves the scan finds something; with an empty set the loop below would pass
    // without checking anything.
    EXPECT_EQ(textures.count("crate.tga"), 1u);
    for (const std::string& t : textures) EXPECT_TRUE(fs::exists(media / t)) << t;

    Tools::ToolEnvironment env;
    int meshes = 0;
    for (const auto& e : fs::directory_iterator(media)) {
        if (e.path().extension() != ".mesh") continue;
        ++meshes;
        SCOPED_TRACE(e.path().filename().string());
        MeshPtr mesh = Tools::loadMeshFile(env, e.path().string());
        ASSERT_GT(mesh->getNumSubMeshes(), 0);
        const AxisAlignedBox& box = mesh->getBounds();
        for (const SubMesh* sm : mesh->getSubMeshes()) {
            EXPECT_EQ(materials.count(sm->getMaterialName()), 1u) << sm->getMaterialName();
            const VertexData* vd = sm->useSharedVertices ? mesh->sharedVertexData : sm->vertexData;
            const auto positions = elementFloats(vd, SEM_POSITION);
            for (uint32 i : indexValues(sm->indexData)) {
                // Fatal, because the next line indexes positions with i.
                ASSERT_LT(i, positions.size());
                const Vector3 p(positions[i][0], positions[i][1], positions[i][2]);
                EXPECT_TRUE(box.intersects(p)) << p.x << " " << p.y << " " << p.z;
                // The small factor leaves room for float rounding.
                EXPECT_LE(p.length(), mesh->getBoundingSphereRadius() * 1.0001f);
            }
        }
    }
    EXPECT_GE(meshes, 5);
}

} // namespace
