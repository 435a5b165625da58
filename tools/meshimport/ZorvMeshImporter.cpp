/*
 * Turns a model read by assimp into the engine's mesh and a matching material script. readFile
 * comes first: it loads the scene and settles the material names. buildMesh then groups the
 * triangle meshes by material, chooses between shared and separate vertex data, and fills the
 * vertex and index buffers. buildMaterialScript follows, since it writes one material for each of
 * those groups and collects the textures stored in the model on the way. The state between the
 * calls lives in Impl, whose groups point into the scene that the assimp importer owns, so they
 * hold only until the next read.
 */
#include "ZorvMeshImporter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <set>

#include <assimp/GltfMaterial.h>
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "ZorvAxisAlignedBox.h"
#include "ZorvColourValue.h"
#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvMesh.h"
#include "ZorvStringConverter.h"
#include "ZorvSubMesh.h"
#include "ZorvVertexDeclaration.h"
#include "ZorvVertexIndexData.h"

namespace fs = std::filesystem;

namespace Zorv {
namespace Tools {

namespace {

/// Which attributes the vertices of one sub-mesh carry.
struct VertexFormat {
    bool normals = false;
    bool tangents = false;
    bool colours = false;
    // One entry per texture coordinate set, holding its number of floats, from 1 to 3.
    std::vector<unsigned> uvComponents;

    // Decides whether sub-meshes can share vertex data: one differing attribute or set width means
    // a different byte layout.
    bool operator==(const VertexFormat& o) const {
        return normals == o.normals && tangents == o.tangents && colours == o.colours &&
               uvComponents == o.uvComponents;
    }
    // Bytes per vertex in source 0: position with normal and tangent makes 12 + 12 + 16 = 40. It
    // must agree with the elements declared and the bytes written in fillVertexData.
    size_t geometrySize() const { return 12 + (normals ? 12 : 0) + (tangents ? 16 : 0); }
    // Bytes per vertex in source 1: a packed colour and one two-component set make 4 + 8 = 12.
    // Zero means that source 1 is not bound at all.
    size_t surfaceSize() const {
        size_t n = colours ? 4 : 0;
        for (unsigned c : uvComponents) n += 4 * c;
        return n;
    }
};

/// The assimp meshes drawn with one material.
struct MaterialGroup {
    unsigned materialIndex = 0;
    // Borrowed from the scene, not owned.
    std::vector<const aiMesh*> meshes;
    // The union of what the meshes carry, so a single mesh may lack an attribute named here;
    // fillVertexData then writes a filler value for it.
    VertexFormat format;
    size_t vertexCount = 0;
    size_t triangleCount = 0;
};

// Meshes with no vertices or no faces are turned down too, so a group formed from the accepted
// ones has a non-zero vertex count.
bool isTriangleMesh(const aiMesh* m) {
    return (m->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) && m->mNumVertices > 0 && m->mNumFaces > 0;
}

/// Material names become single words of the script, so anything else is replaced.
String sanitiseName(const String& name) {
    String out;
    for (char c : name) {
        // The test works on single bytes, so a letter that takes two bytes in UTF-8 becomes two
        // underscores. Different names can come out alike, as "Red Paint" and "Red_Paint" do;
        // nameMaterials tells them apart again.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.' || c == '/';
        out += plain ? c : '_';
    }
    return out;
}

/// A script word, quoted when the lexer would split it or read a comment in it.
String scriptWord(const String& text) {
    // Empty text counts as not plain, because without quotes it would leave no word in the script
    // at all.
    const bool plain = !text.empty() && text.find_first_of(" \t\r\n\"{}:$") == String::npos &&
                       text.find("//") == String::npos && text.find("/*") == String::npos;
    if (plain) return text;
    String out = "\"";
    for (char c : text) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

String number(float v) { return StringConverter::toString(v); }

// Of the script lines written here only diffuse carries alpha; ambient, specular and emissive take
// three numbers.
String colourText(const aiColor4D& c, bool withAlpha) {
    String s = number(c.r) + " " + number(c.g) + " " + number(c.b);
    if (withAlpha) s += " " + number(c.a);
    return s;
}

// Appends n bytes at the cursor and moves it on. The vector must already have room for them, as it
// is not grown here.
void put(std::vector<unsigned char>& bytes, size_t& at, const void* src, size_t n) {
    std::memcpy(bytes.data() + at, src, n);
    at += n;
}

HardwareVertexBufferSharedPtr makeVertexBuffer(const Mesh* mesh, size_t vertexSize, size_t count,
                                               const std::vector<unsigned char>& bytes) {
    HardwareVertexBufferSharedPtr buf = HardwareBufferManager::getSingleton().createVertexBuffer(
        vertexSize, count, mesh->getVertexBufferUsage(), mesh->isVertexBufferShadowed());
    // The bytes hold count vertices of vertexSize each, so this one write covers the whole buffer.
    buf->writeData(0, bytes.size(), bytes.data(), true);
    return buf;
}

} // namespace

struct MeshImporter::Impl {
    Assimp::Importer importer;
    // Owned by the importer above. Null until a read succeeds and again after one fails, which is
    // what buildMesh tests.
    const aiScene* scene = nullptr;
    String path;
    String error;
    MeshImportOptions options;
    // Runs parallel to the scene's material array, so a mesh's material index looks up its name
    // directly.
    std::vector<String> materialNames;
    // Filled by buildMesh in ascending order of material index, and read again by
    // buildMaterialScript.
    std::vector<MaterialGroup> groups;
    // Its size numbers the next texture file, so entries are only appended while a script is being
    // built.
    std::vector<EmbeddedTexture> embedded;

    void nameMaterials();
    void fillVertexData(VertexData* vd, const MaterialGroup* const* groupsBegin, size_t groupCount, Mesh* mesh,
                        AxisAlignedBox& box, Real& radiusSq) const;
    String textureName(const aiString& stored, const String& materialDir, const String& embeddedBaseName);
    String materialText(const MaterialGroup& group, const String& materialDir, const String& embeddedBaseName);
};

MeshImporter::MeshImporter() : mImpl(new Impl) {}
MeshImporter::~MeshImporter() = default;

// Empty after a successful readFile, since each read overwrites the text of the one before.
const String& MeshImporter::getErrorString() const { return mImpl->error; }
// Stays empty until buildMaterialScript has run; a new readFile clears it.
const std::vector<EmbeddedTexture>& MeshImporter::getEmbeddedTextures() const { return mImpl->embedded; }

namespace {

/// An OFF file's header states its vertex and face counts, and the import library allocates for them
/// before it reads a single vertex: a short file claiming billions would take all memory. Each entry
/// needs at least two bytes of text, so a count beyond half the file's size is refused here.
/// Empty when the file is no OFF file or its counts are plausible.
String implausibleOffCounts(const String& path) {
    String ext = std::filesystem::path(path).extension().string();
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext != ".off") return String();
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened is no matter for this check; assimp meets it next and reports
    // the error.
    if (!in) return String();
    std::error_code ec;
    const unsigned long long bytes = std::filesystem::file_size(path, ec);
    if (ec) return String();
    // The header: an optional keyword ending in "OFF", comments after '#', then the counts.
    std::string text(4096, '\0');
    in.read(&text[0], std::streamsize(text.size()));
    // Cut to what was really read, as a short file does not fill the 4096 bytes.
    text.resize(size_t(in.gcount()));
    std::istringstream header;
    std::string cleaned;
    std::istringstream lines(text);
    // Without a '#', find gives npos and substr keeps the whole line. Joining with spaces lets the
    // counts stand on another line than the keyword.
    for (std::string line; std::getline(lines, line);) cleaned += line.substr(0, line.find('#')) + " ";
    const size_t off = cleaned.find("OFF");
    // Starting behind the first "OFF" also covers longer keywords: "COFF 8 6" leaves " 8 6". With
    // no keyword the counts are looked for from the top.
    header.str(off == std::string::npos ? cleaned : cleaned.substr(off + 3));
    unsigned long long vertices = 0, faces = 0;
    if (!(header >> vertices >> faces)) return String();
    // A file of 100 bytes may declare 50 vertices and 50 faces, but not 51 of either. Halving the
    // size rather than doubling the counts keeps a huge count from overflowing.
    if (vertices <= bytes / 2 && faces <= bytes / 2) return String();
    return path + " declares " + std::to_string(vertices) + " vertices and " + std::to_string(faces) +
           " faces, more than its " + std::to_string(bytes) + " bytes can hold";
}

} // namespace

// On false the error text is set and the scene is null, so a later buildMesh throws instead of
// using an earlier model.
bool MeshImporter::readFile(const String& path, const MeshImportOptions& options) {
    Impl& d = *mImpl;
    d.path = path;
    d.options = options;
    // The groups point into the previous scene, which the importer gives up when it reads another
    // file, so they have to go first.
    d.groups.clear();
    d.embedded.clear();
    // Only triangles make sub-meshes; points and lines are split off and dropped by assimp.
    d.importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // Generated normals keep hard edges where faces meet at more than this angle (a box stays a box).
    d.importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, 60.0f);
    // Baking the node transforms into the vertices lets buildMesh walk the flat mesh list and
    // ignore the node tree. Sorting by primitive type is what makes the removal of points and
    // lines set above take effect. Normals are generated only for meshes that have none.
    unsigned flags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
                     aiProcess_GenSmoothNormals | aiProcess_PreTransformVertices | aiProcess_ValidateDataStructure |
                     // Materials stay as authored, even identical ones: their scripts may be edited apart.
                     aiProcess_ImproveCacheLocality |
                     // The engine's texture space starts at the top left of an image.
                     aiProcess_FlipUVs;
    // Assimp needs texture coordinates for this step, so some meshes may still come back without
    // tangents; buildMesh counts them for a note.
    if (options.tangents) flags |= aiProcess_CalcTangentSpace;
    // Must run before ReadFile, because the allocation it guards against happens inside that call.
    d.error = implausibleOffCounts(path);
    if (!d.error.empty()) {
        d.scene = nullptr;
        return false;
    }
    d.scene = d.importer.ReadFile(path, flags);
    if (!d.scene) {
        d.error = d.importer.GetErrorString();
        // The caller prints this text as the only reason for the failure, so it must not stay
        // empty.
        if (d.error.empty()) d.error = "assimp could not read " + path;
        return false;
    }
    d.nameMaterials();
    return true;
}

// Gives each material of the scene a unique name and keeps the scene's order. The mesh and the
// script both take their names from this list, which is how they match.
void MeshImporter::Impl::nameMaterials() {
    materialNames.clear();
    std::set<String> used;
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        aiString stored;
        String base;
        if (scene->mMaterials[i]->Get(AI_MATKEY_NAME, stored) == AI_SUCCESS) base = sanitiseName(stored.C_Str());
        // Reached when the material has no name or an empty one; the index then tells it apart, as
        // in "material3".
        if (base.empty()) base = "material" + StringConverter::toString(i);
        String name = options.materialPrefix + base;
        // Two materials called Red under the prefix "box/" become "box/Red" and "box/Red_2".
        // Should a later one really be called Red_2, it becomes "box/Red_2_2", since each
        // candidate is checked against the names already used.
        for (unsigned n = 2; used.count(name); ++n) name = options.materialPrefix + base + "_" + StringConverter::toString(n);
        used.insert(name);
        materialNames.push_back(name);
    }
}

MeshImportSummary MeshImporter::buildMesh(Mesh* mesh) {
    Impl& d = *mImpl;
    MeshImportSummary summary;
    if (!d.scene) {
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "no model has been read", "MeshImporter::buildMesh");
    }
    const aiScene* scene = d.scene;

    // An ordered map, so sub-meshes come out by ascending material index. A material without
    // triangles gets no entry and so no sub-mesh or script.
    std::map<unsigned, MaterialGroup> byMaterial;
    size_t skipped = 0;
    size_t bones = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh* m = scene->mMeshes[i];
        // Counted before the triangle test, so the note also covers bones of parts that are left
        // out.
        bones += m->mNumBones;
        if (!isTriangleMesh(m)) {
            ++skipped;
            continue;
        }
        MaterialGroup& g = byMaterial[m->mMaterialIndex];
        g.materialIndex = m->mMaterialIndex;
        g.meshes.push_back(m);
        g.vertexCount += m->mNumVertices;
        g.triangleCount += m->mNumFaces;
        // Attributes are joined with "or": one mesh with normals is enough to give the whole group
        // a normal element.
        g.format.normals = g.format.normals || m->HasNormals();
        g.format.tangents = g.format.tangents || (d.options.tangents && m->HasTangentsAndBitangents());
        g.format.colours = g.format.colours || m->HasVertexColors(0);
        for (unsigned k = 0; k < AI_MAX_NUMBER_OF_TEXTURECOORDS && m->HasTextureCoords(k); ++k) {
            // Keeps the width between 1 and 3 floats, the range a texture coordinate element is
            // built for here.
            const unsigned c = std::min(3u, std::max(1u, m->mNumUVComponents[k]));
            // k rises from 0 without gaps, so the list holds at least k entries on arrival and a
            // single push is enough.
            if (g.format.uvComponents.size() <= k) g.format.uvComponents.push_back(c);
            // The widest mesh wins: sets of 2 and 3 components in one group are stored as 3.
            g.format.uvComponents[k] = std::max(g.format.uvComponents[k], c);
        }
    }
    if (byMaterial.empty()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, d.path + " holds no triangles", "MeshImporter::buildMesh");
    }
    d.groups.clear();
    for (auto& entry : byMaterial) d.groups.push_back(entry.second);

    // One vertex data for all sub-meshes saves buffers and binds, as long as it changes neither the
    // layout of any sub-mesh nor the width of any index list.
    size_t totalVertices = 0;
    bool sameFormat = true;
    for (const MaterialGroup& g : d.groups) {
        totalVertices += g.vertexCount;
        // Comparing with the first group is enough, since formats equal to it are equal to one
        // another.
        sameFormat = sameFormat && g.format == d.groups.front().format;
        summary.triangles += g.triangleCount;
    }
    // With 65536 vertices the highest index is 65535, which just fits 16 bits; one vertex more
    // rules sharing out. A single group has nobody to share with and keeps its own data.
    const bool shared = d.groups.size() > 1 && sameFormat && totalVertices <= 0x10000;
    summary.vertices = totalVertices;
    summary.sharedVertices = shared;
    summary.subMeshes = d.groups.size();

    // The box and the squared radius are passed by reference through each fillVertexData call, so
    // they end up covering the whole mesh in either layout.
    AxisAlignedBox box;
    Real radiusSq = 0;
    std::vector<const MaterialGroup*> order;
    // These are addresses of vector elements, so d.groups must not grow or be reordered while they
    // are in use.
    for (const MaterialGroup& g : d.groups) order.push_back(&g);
    if (shared) {
        mesh->sharedVertexData = new VertexData();
        // Packs the groups in list order. The loop below must walk them in the same order, or its
        // base offsets would point at other groups' vertices.
        d.fillVertexData(mesh->sharedVertexData, order.data(), order.size(), mesh, box, radiusSq);
    }

    // Position of the current group's first vertex in its vertex data. With shared groups of 24
    // and 8 vertices the second starts at 24; with separate data each starts at 0.
    size_t base = 0;
    for (size_t gi = 0; gi < d.groups.size(); ++gi) {
        const MaterialGroup& g = d.groups[gi];
        String subName = d.materialNames[g.materialIndex];
        if (!d.options.materialPrefix.empty() && subName.compare(0, d.options.materialPrefix.size(),
                                                                 d.options.materialPrefix) == 0) {
            // The sub-mesh goes by the short name while its material keeps the full one: "Red"
            // uses "box/Red".
            subName = subName.substr(d.options.materialPrefix.size());
        }
        SubMesh* sub = mesh->createSubMesh(subName);
        sub->setMaterialName(d.materialNames[g.materialIndex]);
        sub->operationType = RenderOperation::OP_TRIANGLE_LIST;
        sub->useSharedVertices = shared;
        if (!shared) {
            sub->vertexData = new VertexData();
            d.fillVertexData(sub->vertexData, &order[gi], 1, mesh, box, radiusSq);
            base = 0;
        }
        std::vector<uint32> indices;
        indices.reserve(g.triangleCount * 3);
        uint32 largest = 0;
        size_t local = base;
        for (const aiMesh* m : g.meshes) {
            for (unsigned f = 0; f < m->mNumFaces; ++f) {
                const aiFace& face = m->mFaces[f];
                // The index count below is taken from the list itself, so a face passed over here
                // leaves no gap in it.
                if (face.mNumIndices != 3) continue;
                for (unsigned k = 0; k < 3; ++k) {
                    // Assimp counts indices from 0 in each mesh. If 24 vertices lie before this
                    // mesh, its index 5 becomes 29.
                    const uint32 v = static_cast<uint32>(local + face.mIndices[k]);
                    largest = std::max(largest, v);
                    indices.push_back(v);
                }
            }
            // Advances by all vertices of the mesh, used or not, because fillVertexData wrote them
            // all.
            local += m->mNumVertices;
        }
        if (shared) base = local;
        // Decided by the largest index in use, not by the vertex count. Shared data stays narrow
        // because its total was limited above.
        const bool wide = largest > 0xFFFF;
        HardwareIndexBufferSharedPtr ibuf = HardwareBufferManager::getSingleton().createIndexBuffer(
            wide ? HardwareIndexBuffer::INDEX_32BIT : HardwareIndexBuffer::INDEX_16BIT, indices.size(),
            mesh->getIndexBufferUsage(), mesh->isIndexBufferShadowed());
        if (wide) {
            ibuf->writeData(0, indices.size() * 4, indices.data(), true);
        } else {
            // Loses nothing, since the largest index is known to be at most 0xFFFF.
            std::vector<uint16> narrow(indices.begin(), indices.end());
            ibuf->writeData(0, narrow.size() * 2, narrow.data(), true);
        }
        sub->indexData->indexBuffer = ibuf;
        sub->indexData->indexStart = 0;
        sub->indexData->indexCount = indices.size();
    }

    mesh->_setBounds(box, false);
    // The radius is measured from the origin, not from the centre of the box: a farthest vertex at
    // (3, 4, 0) leaves 25 here and gives 5. Working with squares needs only this one root.
    mesh->_setBoundingSphereRadius(std::sqrt(radiusSq));

    if (skipped > 0) {
        summary.notes.push_back(StringConverter::toString(skipped) + " part(s) without triangles (points or lines) left out");
    }
    if (bones > 0 || scene->mNumAnimations > 0) {
        summary.notes.push_back(StringConverter::toString(bones) + " bone(s) and " +
                                StringConverter::toString(scene->mNumAnimations) +
                                " animation(s) not imported: skins and animations join when skeletons land");
    }
    if (d.options.tangents) {
        size_t without = 0;
        for (const MaterialGroup& g : d.groups) {
            // Looks only at meshes that made it into a group, so parts left out above are not
            // reported a second time.
            for (const aiMesh* m : g.meshes) without += m->HasTangentsAndBitangents() ? 0 : 1;
        }
        if (without > 0) {
            summary.notes.push_back(StringConverter::toString(without) +
                                    " part(s) without texture coordinates have no tangents (zero where their "
                                    "sub-mesh has some)");
        }
    }
    return summary;
}

void MeshImporter::Impl::fillVertexData(VertexData* vd, const MaterialGroup* const* groupsBegin, size_t groupCount,
                                        Mesh* mesh, AxisAlignedBox& box, Real& radiusSq) const {
    // The first group's format stands for all, so callers must pass either one group or groups of
    // equal format.
    const VertexFormat& fmt = groupsBegin[0]->format;
    size_t count = 0;
    for (size_t i = 0; i < groupCount; ++i) count += groupsBegin[i]->vertexCount;
    vd->vertexStart = 0;
    vd->vertexCount = count;

    // Source 0 holds what moves when the mesh is animated or extruded for shadows; source 1 the rest.
    VertexDeclaration* decl = vd->vertexDeclaration;
    size_t offset = 0;
    // The element order must match the order of the writes in the vertex loop. With all three
    // present the offsets are 0, 12 and 24; without normals the tangent moves up to 12.
    decl->addElement(0, offset, VET_FLOAT3, SEM_POSITION);
    offset += 12;
    if (fmt.normals) {
        decl->addElement(0, offset, VET_FLOAT3, SEM_NORMAL);
        offset += 12;
    }
    if (fmt.tangents) {
        decl->addElement(0, offset, VET_FLOAT4, SEM_TANGENT);
        offset += 16;
    }
    const size_t geomSize = fmt.geometrySize();
    const size_t surfSize = fmt.surfaceSize();
    offset = 0;
    if (fmt.colours) {
        decl->addElement(1, offset, VET_COLOUR_ABGR, SEM_DIFFUSE);
        offset += 4;
    }
    for (size_t k = 0; k < fmt.uvComponents.size(); ++k) {
        decl->addElement(1, offset, VertexElement::multiplyTypeCount(VET_FLOAT1, fmt.uvComponents[k]),
                         SEM_TEXTURE_COORDINATES, static_cast<unsigned short>(k));
        // After a colour, two sets of two components lie at offsets 4 and 12 and end at 20, which
        // is what surfaceSize adds up to.
        offset += 4 * fmt.uvComponents[k];
    }

    // Both arrays get their final size here. Each vertex has to write exactly geomSize and
    // surfSize bytes, which is why a missing attribute gets a filler value and is not skipped.
    std::vector<unsigned char> geom(geomSize * count);
    std::vector<unsigned char> surf(surfSize * count);
    size_t gAt = 0;
    size_t sAt = 0;
    const float zeros[4] = {0, 0, 0, 0};
    for (size_t gi = 0; gi < groupCount; ++gi) {
        for (const aiMesh* m : groupsBegin[gi]->meshes) {
            for (unsigned v = 0; v < m->mNumVertices; ++v) {
                const aiVector3D& p = m->mVertices[v];
                const float pos[3] = {p.x, p.y, p.z};
                put(geom, gAt, pos, 12);
                box.merge(Vector3(p.x, p.y, p.z));
                radiusSq = std::max(radiusSq, p.x * p.x + p.y * p.y + p.z * p.z);
                if (fmt.normals) {
                    if (m->HasNormals()) {
                        const float n[3] = {m->mNormals[v].x, m->mNormals[v].y, m->mNormals[v].z};
                        put(geom, gAt, n, 12);
                    } else {
                        put(geom, gAt, zeros, 12);
                    }
                }
                if (fmt.tangents) {
                    if (m->HasTangentsAndBitangents()) {
                        const aiVector3D& t = m->mTangents[v];
                        const aiVector3D& b = m->mBitangents[v];
                        // With no normal the cross product is zero and w comes out as 1.
                        const aiVector3D n = m->HasNormals() ? m->mNormals[v] : aiVector3D(0, 0, 0);
                        // w says whether the bitangent is n x t or its opposite (mirrored texture space).
                        const float w = ((n ^ t) * b) < 0 ? -1.0f : 1.0f;
                        // For normal (0, 0, 1) and tangent (1, 0, 0) the cross product is (0, 1,
                        // 0); a bitangent of (0, -1, 0) gives a dot product of -1 and so w = -1.
                        const float tw[4] = {t.x, t.y, t.z, w};
                        put(geom, gAt, tw, 16);
                    } else {
                        put(geom, gAt, zeros, 16);
                    }
                }
                if (fmt.colours) {
                    // White is the neutral colour for meshes without colours of their own that
                    // share a group with coloured ones.
                    ColourValue c = ColourValue::White;
                    if (m->HasVertexColors(0)) {
                        const aiColor4D& a = m->mColors[0][v];
                        c = ColourValue(a.r, a.g, a.b, a.a);
                        // Packing leaves one byte per channel, so values outside 0 to 1 must be
                        // dealt with before it.
                        c.saturate();
                    }
                    const uint32 packed = VertexElement::convertColourValue(c, VET_COLOUR_ABGR);
                    put(surf, sAt, &packed, 4);
                }
                for (size_t k = 0; k < fmt.uvComponents.size(); ++k) {
                    float uv[3] = {0, 0, 0};
                    if (m->HasTextureCoords(static_cast<unsigned>(k))) {
                        const aiVector3D& t = m->mTextureCoords[k][v];
                        uv[0] = t.x;
                        uv[1] = t.y;
                        uv[2] = t.z;
                    }
                    // Copies only the declared width: a two-component set takes 8 bytes and the
                    // third float is dropped. A mesh lacking the set writes zeros.
                    put(surf, sAt, uv, 4 * fmt.uvComponents[k]);
                }
            }
        }
    }
    vd->vertexBufferBinding->setBinding(0, makeVertexBuffer(mesh, geomSize, count, geom));
    // A mesh with neither colours nor texture coordinates gets no second buffer, as its vertex
    // size would be zero.
    if (surfSize > 0) vd->vertexBufferBinding->setBinding(1, makeVertexBuffer(mesh, surfSize, count, surf));
}

String MeshImporter::buildMaterialScript(const String& materialDir, const String& embeddedBaseName) {
    Impl& d = *mImpl;
    // Cleared so that a second call numbers the stored textures from 0 again and does not list
    // them twice.
    d.embedded.clear();
    String out = "// Materials of " + fs::path(d.path).filename().string() + ", written by zorv-meshimport\n";
    // Goes by the groups of the last buildMesh; before that call there are none and only the
    // heading comes out.
    for (const MaterialGroup& g : d.groups) out += "\n" + d.materialText(g, materialDir, embeddedBaseName);
    return out;
}

String MeshImporter::Impl::textureName(const aiString& stored, const String& materialDir,
                                       const String& embeddedBaseName) {
    String name = stored.C_Str();
    // A texture stored in the model is queued under a new name such as "box_texture0.png", and
    // that name goes into the script. The caller writes the bytes out later.
    if (const aiTexture* tex = scene->GetEmbeddedTexture(stored.C_Str())) {
        if (tex->mHeight != 0) return String(); // raw texels: no file format to write them in
        String ext = tex->achFormatHint;
        if (ext.empty()) ext = "bin";
        const String file = embeddedBaseName + "_texture" + StringConverter::toString(embedded.size()) + "." + ext;
        // When mHeight is 0 the data is a compressed image file and mWidth is its length in bytes,
        // not in pixels.
        embedded.push_back({file, String(reinterpret_cast<const char*>(tex->pcData), tex->mWidth)});
        return file;
    }
    // Model files may carry Windows separators, which other platforms would read as part of a file
    // name.
    std::replace(name.begin(), name.end(), '\\', '/');
    fs::path p(name);
    // Relative texture paths count from the model's folder, not from the current one.
    if (p.is_relative()) p = fs::absolute(fs::path(path)).parent_path() / p;
    // Worked out on the path text alone, so the texture need not exist. With the model in
    // /a/models, "tex/wood.png" and a script folder /a/out, the result is
    // "../models/tex/wood.png".
    const fs::path rel = p.lexically_normal().lexically_relative(fs::absolute(fs::path(materialDir)).lexically_normal());
    // The result is empty when no relative path exists, as between two Windows drives; the name
    // then stays as the model gave it.
    return rel.empty() ? name : rel.generic_string();
}

String MeshImporter::Impl::materialText(const MaterialGroup& group, const String& materialDir,
                                        const String& embeddedBaseName) {
    const aiMaterial* mat = scene->mMaterials[group.materialIndex];
    aiColor4D base(1, 1, 1, 1);
    // A failed Get leaves its output untouched, so the value set beforehand is the default. Here a
    // missing base colour falls back to the diffuse colour, and then to opaque white.
    if (mat->Get(AI_MATKEY_BASE_COLOR, base) != AI_SUCCESS) mat->Get(AI_MATKEY_COLOR_DIFFUSE, base);
    aiString alphaMode;
    const bool gltfAlpha = mat->Get(AI_MATKEY_GLTF_ALPHAMODE, alphaMode) == AI_SUCCESS;
    bool blend = false;
    bool mask = false;
    float cutoff = 0.5f;
    // A glTF material states its alpha mode outright. For other formats blending is inferred from
    // the opacity value, the colour's alpha or the presence of an opacity texture.
    if (gltfAlpha) {
        blend = String(alphaMode.C_Str()) == "BLEND";
        mask = String(alphaMode.C_Str()) == "MASK";
        mat->Get(AI_MATKEY_GLTF_ALPHACUTOFF, cutoff);
        if (!blend && !mask) base.a = 1; // opaque materials ignore alpha
    } else {
        float opacity = 1;
        // An alpha of 1 with an opacity of 0.4 gives 0.4, which turns blending on in the next
        // line.
        if (mat->Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS) base.a *= opacity;
        blend = base.a < 1 || mat->GetTextureCount(aiTextureType_OPACITY) > 0;
    }
    // Taken after the base colour is settled, so a material without an ambient colour uses the
    // base colour for it.
    aiColor4D ambient = base;
    mat->Get(AI_MATKEY_COLOR_AMBIENT, ambient);
    aiColor4D specular(0, 0, 0, 1);
    mat->Get(AI_MATKEY_COLOR_SPECULAR, specular);
    float shininess = 0;
    mat->Get(AI_MATKEY_SHININESS, shininess);
    aiColor4D emissive(0, 0, 0, 1);
    mat->Get(AI_MATKEY_COLOR_EMISSIVE, emissive);
    int twoSided = 0;
    mat->Get(AI_MATKEY_TWOSIDED, twoSided);

    // The small margin lets a white that has lost a little precision still count as white.
    const bool whiteBase = base.r >= 0.999f && base.g >= 0.999f && base.b >= 0.999f;
    String pass;
    if (group.format.colours && whiteBase) {
        // Vertex colours stand in for a white base colour; a tinted one is kept and the colours unused.
        pass += "            ambient vertexcolour\n";
        pass += "            diffuse vertexcolour\n";
    } else {
        pass += "            ambient " + colourText(ambient, false) + "\n";
        pass += "            diffuse " + colourText(base, true) + "\n";
    }
    if (specular.r > 0 || specular.g > 0 || specular.b > 0) {
        pass += "            specular " + colourText(specular, false) + " " + number(shininess) + "\n";
    }
    if (emissive.r > 0 || emissive.g > 0 || emissive.b > 0) {
        pass += "            emissive " + colourText(emissive, false) + "\n";
    }
    if (blend) {
        pass += "            scene_blend alpha_blend\n";
        // With depth writing on, a see-through surface would hide whatever is drawn behind it
        // later.
        pass += "            depth_write off\n";
    } else if (mask) {
        // The cutoff becomes a byte: 0.5 gives 127.5, which rounds to 128. The limits hold a
        // cutoff outside 0 to 1 within 0 to 255.
        const int value = std::min(255, std::max(0, static_cast<int>(std::lround(cutoff * 255))));
        pass += "            alpha_rejection greater_equal " + StringConverter::toString(value) + "\n";
    }
    if (twoSided) {
        pass += "            cull_hardware none\n";
        pass += "            cull_software none\n";
    }

    aiString texPath;
    unsigned uvIndex = 0;
    // The base colour texture is preferred; formats without one, such as OBJ, supply a diffuse
    // texture instead.
    aiTextureType type = mat->GetTextureCount(aiTextureType_BASE_COLOR) > 0 ? aiTextureType_BASE_COLOR
                                                                          : aiTextureType_DIFFUSE;
    if (mat->GetTextureCount(type) > 0 &&
        mat->GetTexture(type, 0, &texPath, nullptr, &uvIndex, nullptr, nullptr, nullptr) == AI_SUCCESS) {
        const String tex = textureName(texPath, materialDir, embeddedBaseName);
        // An empty name means the stored texture could not be written as a file, so the material
        // goes without a texture unit.
        if (!tex.empty()) {
            pass += "\n            texture_unit\n            {\n";
            pass += "                texture " + scriptWord(tex) + "\n";
            // fillVertexData numbers the sets as assimp does, so the index can be written
            // unchanged.
            if (uvIndex != 0) pass += "                tex_coord_set " + StringConverter::toString(uvIndex) + "\n";
            pass += "            }\n";
        }
    }

    // The prefix comes from the output file's name and is not sanitised, so quoting can still be
    // needed: "my box.mesh" gives "my box/Red".
    return "material " + scriptWord(materialNames[group.materialIndex]) +
           "\n{\n    technique\n    {\n        pass\n        {\n" + pass + "        }\n    }\n}\n";
}

} // namespace Tools
} // namespace Zorv
