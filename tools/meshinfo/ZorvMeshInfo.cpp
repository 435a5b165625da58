// zorv-meshinfo: prints what a mesh file holds, as text or as JSON for scripts.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

#include "ZorvAnimation.h"
#include "ZorvEdgeListBuilder.h"
#include "ZorvException.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvLodStrategy.h"
#include "ZorvMesh.h"
#include "ZorvMeshChunks.h"
#include "ZorvMeshFileFormat.h"
#include "ZorvPose.h"
#include "ZorvStringConverter.h"
#include "ZorvSubMesh.h"
#include "ZorvToolSupport.h"
#include "ZorvVertexDeclaration.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;
using namespace Zorv::Tools;

namespace {

// Printed to standard output for `--help`, and to standard error for wrong arguments. The exit
// statuses promised here are the ones `main` returns, so the text and the return values have to
// change together.
const char* const kUsage =
    "usage: zorv-meshinfo FILE.mesh [--json] [--chunks]\n"
    "\n"
    "Prints a mesh file's version and byte order, bounds and bounding radius, skeleton link, the\n"
    "shared vertex data, each sub-mesh (name, material, operation, vertex data and declaration,\n"
    "index count and width), levels of detail, edge lists, poses, vertex animations and bone\n"
    "assignments.\n"
    "  --json    the same as one JSON object, for scripts\n"
    "  --chunks  also the file's chunk tree: id, name, offset and stated length of every chunk\n"
    "Exit status 1 when the file cannot be read, 2 for wrong arguments.\n";

// Target 0 stands for the shared vertex data and target n for the sub-mesh with index n - 1, so 3
// gives "sub-mesh 2". The subtraction is only reached for non-zero targets and cannot go below
// zero. Both reports use the result, and the text one puts the word "vertices" after it.
String targetName(unsigned short target) {
    return target == 0 ? String("shared") : "sub-mesh " + StringConverter::toString(target - 1);
}

// These strings are part of the JSON output, so scripts may compare against them. The switch has
// no default: a compiler that warns about unhandled enumerators can then point out a newly added
// type, while a value outside the cases still falls through to "unknown".
const char* typeName(VertexElementType t) {
    switch (t) {
    case VET_FLOAT1: return "float1";
    case VET_FLOAT2: return "float2";
    case VET_FLOAT3: return "float3";
    case VET_FLOAT4: return "float4";
    case VET_COLOUR: return "colour";
    case VET_SHORT1: return "short1";
    case VET_SHORT2: return "short2";
    case VET_SHORT3: return "short3";
    case VET_SHORT4: return "short4";
    case VET_UBYTE4: return "ubyte4";
    case VET_COLOUR_ARGB: return "colour_argb";
    case VET_COLOUR_ABGR: return "colour_abgr";
    }
    return "unknown";
}

// Built like `typeName`: a semantic without a case gives "unknown" rather than stopping the
// report. The spelling is shared by the JSON and the text output.
const char* semanticName(VertexElementSemantic s) {
    switch (s) {
    case SEM_POSITION: return "position";
    case SEM_BLEND_WEIGHTS: return "blend_weights";
    case SEM_BLEND_INDICES: return "blend_indices";
    case SEM_NORMAL: return "normal";
    case SEM_DIFFUSE: return "diffuse";
    case SEM_SPECULAR: return "specular";
    case SEM_TEXTURE_COORDINATES: return "texture_coordinates";
    case SEM_BINORMAL: return "binormal";
    case SEM_TANGENT: return "tangent";
    }
    return "unknown";
}

const char* operationName(RenderOperation::OperationType op) {
    switch (op) {
    case RenderOperation::OP_POINT_LIST: return "point_list";
    case RenderOperation::OP_LINE_LIST: return "line_list";
    case RenderOperation::OP_LINE_STRIP: return "line_strip";
    case RenderOperation::OP_TRIANGLE_LIST: return "triangle_list";
    case RenderOperation::OP_TRIANGLE_STRIP: return "triangle_strip";
    case RenderOperation::OP_TRIANGLE_FAN: return "triangle_fan";
    }
    return "unknown";
}

/// Writes JSON with commas and nesting handled; values are added in order.
class Json {
public:
    // With no key the object is written as a bare value, which is right inside an array and for
    // the outermost object. Inside an object a key has to be given, because nothing here checks
    // for it.
    Json& beginObject(const char* key = nullptr) { return open(key, '{'); }
    Json& beginArray(const char* key = nullptr) { return open(key, '['); }
    // The stack top decides which bracket closes, so callers need not say whether they end an
    // array or an object. There must be something open, since `back` and `pop_back` on an empty
    // vector are undefined. Clearing `mFirst` afterwards is right even for an empty container,
    // because the container itself now counts as an entry of its parent and the next sibling needs
    // a comma.
    Json& end() {
        mOut << (mStack.back() == '{' ? '}' : ']');
        mStack.pop_back();
        mFirst = false;
        return *this;
    }
    Json& value(const char* key, const String& v) { return raw(key, quote(v)); }
    // Needed beside the `String` overload: without it a `const char*` would convert to `bool` in
    // preference to a class type, and names such as "float3" would come out as true.
    Json& value(const char* key, const char* v) { return raw(key, quote(v)); }
    Json& value(const char* key, bool v) { return raw(key, v ? "true" : "false"); }
    // Callers cast narrower integers such as `unsigned short` to `size_t`, because converting them
    // to `bool`, `size_t` or `Real` ranks equally and the call would be ambiguous.
    Json& value(const char* key, size_t v) { return raw(key, std::to_string(v)); }
    Json& value(const char* key, Real v) {
        // JSON has no infinities or NaN; a mesh file can hold them.
        return raw(key, std::isfinite(v) ? StringConverter::toString(v, 9) : String("null"));
    }
    // Written as an array of three numbers in the order x, y, z. A component that is not finite
    // becomes null in its place, so the array keeps its length.
    Json& vector(const char* key, const Vector3& v) {
        beginArray(key);
        value(nullptr, v.x).value(nullptr, v.y).value(nullptr, v.z);
        return end();
    }
    Json& null(const char* key) { return raw(key, "null"); }
    // Returns what has been written so far and closes nothing, so each begin must have had its
    // `end` before the result is valid JSON.
    String str() const { return mOut.str(); }

private:
    // The prefix has to come first, because it reads `mFirst` as it stands for the enclosing
    // container. Only then is the flag set for the new one, whose first entry takes no comma.
    Json& open(const char* key, char bracket) {
        prefix(key);
        mOut << bracket;
        mStack.push_back(bracket);
        mFirst = true;
        return *this;
    }
    // The text goes out unchanged, so it must already be valid JSON: strings pass through `quote`
    // first, and numbers and literals are passed as they are.
    Json& raw(const char* key, const String& text) {
        prefix(key);
        mOut << text;
        mFirst = false;
        return *this;
    }
    // The null test looks at the pointer, not at the content, so an empty key is still written as
    // "". For example, a value a = 1 followed by an array b holding 2 and 3 gives "a":1,"b":[2,3],
    // where the comma before "b" comes from `mFirst` being false and the missing one before 2 from
    // `open` having set it again.
    void prefix(const char* key) {
        if (!mFirst) mOut << ',';
        if (key) mOut << quote(key) << ':';
    }
    static String quote(const String& s) {
        String out = "\"";
        for (unsigned char c : s) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20) {
                // An escape is six characters and the terminating zero makes seven, so eight bytes
                // are enough.
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
        return out + "\"";
    }
    std::ostringstream mOut;
    // The opening brackets of the containers not yet ended, innermost last.
    std::vector<char> mStack;
    // True while the innermost open container has no entry yet. One flag is enough for all depths,
    // because a container that has just had a child ended is known not to be empty.
    bool mFirst = true;
};

String text(const Vector3& v) {
    return "(" + StringConverter::toString(v.x) + ", " + StringConverter::toString(v.y) + ", " +
           StringConverter::toString(v.z) + ")";
}

// Gives 0 when there is no index buffer. The JSON writes that 0 as it is, while the text report
// leaves the width out. The index data itself must exist, as it is dereferenced without a test.
unsigned indexBits(const IndexData* id) {
    if (id->indexBuffer.isNull()) return 0;
    return id->indexBuffer->getType() == HardwareIndexBuffer::INDEX_32BIT ? 32 : 16;
}

// A null pointer gives an explicit null, so the key is there in every case and scripts can tell
// missing vertex data from vertex data with no vertices.
void vertexDataJson(Json& j, const char* key, const VertexData* vd) {
    if (!vd) {
        j.null(key);
        return;
    }
    j.beginObject(key).value("vertexCount", vd->vertexCount);
    j.beginArray("elements");
    for (const VertexElement& e : vd->vertexDeclaration->getElements()) {
        j.beginObject()
            .value("source", static_cast<size_t>(e.getSource()))
            .value("offset", e.getOffset())
            .value("type", typeName(e.getType()))
            .value("semantic", semanticName(e.getSemantic()))
            .value("index", static_cast<size_t>(e.getIndex()))
            .end();
    }
    // Ends the elements array and starts its sibling in the same object. The pair of ends after
    // the loop closes the buffers array and then the object opened under `key`.
    j.end().beginArray("buffers");
    for (const auto& b : vd->vertexBufferBinding->getBindings()) {
        j.beginObject().value("binding", static_cast<size_t>(b.first)).value("vertexSize", b.second->getVertexSize()).end();
    }
    j.end().end();
}

// Unlike `vertexDataJson` this dereferences `vd` at once, so callers test for null first. The
// indent is put before every line, which lets the same code serve the shared data and the data of
// a sub-mesh.
void vertexDataText(std::ostream& out, const char* indent, const VertexData* vd) {
    out << indent << "vertices: " << vd->vertexCount << "\n";
    for (const VertexElement& e : vd->vertexDeclaration->getElements()) {
        out << indent << "  source " << e.getSource() << " offset " << e.getOffset() << ": " << typeName(e.getType())
            << " " << semanticName(e.getSemantic());
        // Texture coordinates show their set number even when it is 0, as in "float2
        // texture_coordinates 0". Other semantics show it only when it is not 0, so a plain
        // position stays "float3 position".
        if (e.getSemantic() == SEM_TEXTURE_COORDINATES || e.getIndex() != 0) out << " " << e.getIndex();
        out << "\n";
    }
    for (const auto& b : vd->vertexBufferBinding->getBindings()) {
        out << indent << "  buffer " << b.first << ": " << b.second->getVertexSize() << " bytes per vertex\n";
    }
}

// Adds one object per chunk to the array the caller has opened, and calls itself for nested
// chunks. `old` is handed down unchanged, because the name of an id depends on the geometry layout
// of the whole file.
void chunksJson(Json& j, const std::vector<MeshChunk>& chunks, bool old) {
    for (const MeshChunk& c : chunks) {
        j.beginObject()
            .value("id", static_cast<size_t>(c.id))
            .value("name", meshChunkName(c.id, old))
            .value("offset", c.offset)
            .value("length", static_cast<size_t>(c.length));
        // A chunk without children has no "children" key at all, so scripts have to take a missing
        // key as a leaf.
        if (!c.children.empty()) {
            j.beginArray("children");
            chunksJson(j, c.children, old);
            j.end();
        }
        j.end();
    }
}

// Prints depth first, each parent before its children. The indent is two spaces at depth 0 and two
// more for each level below.
void chunksText(std::ostream& out, const std::vector<MeshChunk>& chunks, bool old, int depth) {
    static const char* digits = "0123456789ABCDEF";
    for (const MeshChunk& c : chunks) {
        String id = "0x";
        // Takes four bits at a time from the highest down, which always gives four digits: 0x00A1
        // goes through shifts 12, 8, 4 and 0 as 0, 0, A, 1. Doing it by hand leaves the stream's
        // number base alone, so the offset and length that follow stay decimal.
        for (int shift = 12; shift >= 0; shift -= 4) id += digits[(c.id >> shift) & 0xF];
        out << String(2 + 2 * depth, ' ') << id << " " << meshChunkName(c.id, old) << " at " << c.offset
            << ", length " << c.length << "\n";
        chunksText(out, c.children, old, depth + 1);
    }
}

// Writes the whole report as one object, ending with a newline. Keys are written even when there
// is nothing to tell, as null, 0 or an empty array; "chunks" is the exception and appears only
// when asked for. Facts added here usually have a counterpart in `plainText`, which walks the mesh
// in the same order.
String json(const String& path, const MeshFileHeader& header, const Mesh* mesh, bool current,
            const std::vector<MeshChunk>& chunks, bool withChunks) {
    Json j;
    j.beginObject();
    j.value("file", path).value("version", header.version).value("currentVersion", current);
    j.value("byteOrder", header.byteOrder == Serializer::ENDIAN_BIG ? "big" : "little");
    j.beginObject("bounds")
        .vector("min", mesh->getBounds().getMinimum())
        .vector("max", mesh->getBounds().getMaximum())
        .value("radius", mesh->getBoundingSphereRadius())
        .end();
    if (mesh->hasSkeleton()) {
        j.value("skeleton", mesh->getSkeletonName());
    } else {
        j.null("skeleton");
    }
    j.value("boneAssignments", mesh->getBoneAssignments().size());
    vertexDataJson(j, "sharedVertexData", mesh->sharedVertexData);
    j.beginArray("subMeshes");
    for (unsigned short i = 0; i < mesh->getNumSubMeshes(); ++i) {
        const SubMesh* sm = mesh->getSubMesh(i);
        String name;
        // The map goes from name to index, so finding a name means searching it for the index. A
        // sub-mesh without one gets an empty string; if several names lead to the same index, the
        // last one visited is kept.
        for (const auto& n : mesh->getSubMeshNameMap()) {
            if (n.second == i) name = n.first;
        }
        j.beginObject().value("index", static_cast<size_t>(i)).value("name", name);
        j.value("material", sm->getMaterialName()).value("operation", operationName(sm->operationType));
        j.value("sharedVertices", sm->useSharedVertices);
        // A sub-mesh on shared vertices gets null here; its vertices are described once, under
        // "sharedVertexData".
        vertexDataJson(j, "vertexData", sm->useSharedVertices ? nullptr : sm->vertexData);
        j.value("indexCount", sm->indexData->indexCount).value("indexBits", static_cast<size_t>(indexBits(sm->indexData)));
        j.value("boneAssignments", sm->getBoneAssignments().size());
        j.beginObject("textureAliases");
        for (const auto& a : sm->getTextureAliases()) j.value(a.first.c_str(), a.second);
        j.end();
        j.value("extremityPoints", sm->extremityPoints.size());
        j.end();
    }
    j.end();
    j.beginObject("lod").value("strategy", mesh->getLodStrategy()->getName());
    j.value("levels", static_cast<size_t>(mesh->getNumLodLevels())).value("manual", mesh->isLodManual());
    j.beginArray("usages");
    // Starts at 1 because level 0 is the full mesh, whose index counts are already given with the
    // sub-meshes. "levels" does count level 0, so a mesh with 3 levels has 2 entries here.
    for (unsigned short l = 1; l < mesh->getNumLodLevels(); ++l) {
        const MeshLodUsage& u = mesh->getLodLevel(l);
        j.beginObject().value("level", static_cast<size_t>(l)).value("userValue", u.userValue);
        if (mesh->isLodManual()) {
            j.value("manualMesh", u.manualName);
        } else {
            j.beginArray("indexCounts");
            for (unsigned short i = 0; i < mesh->getNumSubMeshes(); ++i) {
                const SubMesh::LODFaceList& faces = mesh->getSubMesh(i)->mLodFaceList;
                // Reduced face lists are stored from level 1 on, so level l is at l - 1. A
                // sub-mesh with no list for the level gives 0 instead of being skipped, which
                // keeps position i in the array equal to sub-mesh i.
                j.value(nullptr, l - 1u < faces.size() && faces[l - 1] ? faces[l - 1]->indexCount : size_t(0));
            }
            j.end();
        }
        j.end();
    }
    // Closes the usages array and then the lod object.
    j.end().end();
    j.beginArray("edgeLists");
    for (unsigned short l = 0; l < mesh->getNumLodLevels(); ++l) {
        const EdgeData* e = mesh->getEdgeList(l);
        // Levels without edge data are left out, so entries have to be identified by "level" and
        // not by their position in the array.
        if (!e) continue;
        j.beginObject()
            .value("level", static_cast<size_t>(l))
            .value("triangles", e->triangles.size())
            .value("edgeGroups", e->edgeGroups.size())
            .value("closed", e->isClosed)
            .end();
    }
    j.end().beginArray("poses");
    for (const Pose* p : mesh->getPoseList()) {
        j.beginObject()
            .value("name", p->getName())
            .value("target", targetName(p->getTarget()))
            .value("vertices", p->getVertexOffsets().size())
            .end();
    }
    j.end().beginArray("animations");
    for (unsigned short a = 0; a < mesh->getNumAnimations(); ++a) {
        const Animation* anim = mesh->getAnimation(a);
        j.beginObject()
            .value("name", anim->getName())
            .value("length", anim->getLength())
            .value("vertexTracks", static_cast<size_t>(anim->getNumVertexTracks()))
            .end();
    }
    j.end();
    if (withChunks) {
        j.beginArray("chunks");
        chunksJson(j, chunks, usesOldGeometryLayout(header.version));
        j.end();
    }
    j.end();
    return j.str() + "\n";
}

// The same facts as `json`, laid out for reading. Several things that are empty are left out here
// where the JSON writes a zero or an empty container, such as bone assignments, texture aliases
// and extremity points.
String plainText(const String& path, const MeshFileHeader& header, const Mesh* mesh, bool current,
                 const std::vector<MeshChunk>& chunks, bool withChunks) {
    std::ostringstream out;
    out << path << "\n";
    out << "version: " << header.version << (current ? " (current)" : " (older; zorv-meshupgrade writes the current one)")
        << "\n";
    out << "byte order: " << (header.byteOrder == Serializer::ENDIAN_BIG ? "big" : "little") << "-endian\n";
    out << "bounds: " << text(mesh->getBounds().getMinimum()) << " to " << text(mesh->getBounds().getMaximum())
        << ", radius " << StringConverter::toString(mesh->getBoundingSphereRadius()) << "\n";
    out << "skeleton: " << (mesh->hasSkeleton() ? mesh->getSkeletonName() : String("none")) << "\n";
    if (!mesh->getBoneAssignments().empty()) {
        out << "bone assignments (shared vertices): " << mesh->getBoneAssignments().size() << "\n";
    }
    if (mesh->sharedVertexData) {
        out << "shared vertex data:\n";
        vertexDataText(out, "  ", mesh->sharedVertexData);
    } else {
        out << "shared vertex data: none\n";
    }
    out << "sub-meshes: " << mesh->getNumSubMeshes() << "\n";
    for (unsigned short i = 0; i < mesh->getNumSubMeshes(); ++i) {
        const SubMesh* sm = mesh->getSubMesh(i);
        out << "  " << i;
        // Prints every name that maps to this index, and nothing when there is none.
        for (const auto& n : mesh->getSubMeshNameMap()) {
            if (n.second == i) out << " \"" << n.first << "\"";
        }
        out << ": material " << sm->getMaterialName() << ", " << operationName(sm->operationType) << ", "
            << sm->indexData->indexCount << " indices";
        if (indexBits(sm->indexData)) out << " (" << indexBits(sm->indexData) << "-bit)";
        out << ", " << (sm->useSharedVertices ? "shared" : "dedicated") << " vertices\n";
        if (!sm->useSharedVertices && sm->vertexData) vertexDataText(out, "     ", sm->vertexData);
        if (!sm->getBoneAssignments().empty()) out << "     bone assignments: " << sm->getBoneAssignments().size() << "\n";
        for (const auto& a : sm->getTextureAliases()) out << "     texture alias " << a.first << " = " << a.second << "\n";
        if (!sm->extremityPoints.empty()) out << "     extremity points: " << sm->extremityPoints.size() << "\n";
    }
    // "manual" or "generated" is added only when there is more than one level, since with the full
    // mesh alone neither word would say anything.
    out << "levels of detail: " << mesh->getNumLodLevels() << " (strategy " << mesh->getLodStrategy()->getName()
        << (mesh->getNumLodLevels() > 1 ? (mesh->isLodManual() ? ", manual" : ", generated") : "") << ")\n";
    for (unsigned short l = 1; l < mesh->getNumLodLevels(); ++l) {
        const MeshLodUsage& u = mesh->getLodLevel(l);
        out << "  " << l << ": from " << StringConverter::toString(u.userValue);
        if (mesh->isLodManual()) {
            out << ", mesh " << u.manualName;
        } else {
            out << ", indices";
            for (unsigned short i = 0; i < mesh->getNumSubMeshes(); ++i) {
                const SubMesh::LODFaceList& faces = mesh->getSubMesh(i)->mLodFaceList;
                // The numbers stand in sub-mesh order, with 0 for a sub-mesh that has no face list
                // at this level.
                out << " " << (l - 1u < faces.size() && faces[l - 1] ? faces[l - 1]->indexCount : size_t(0));
            }
        }
        out << "\n";
    }
    // Counted in a pass of its own, because the total is printed before the lines for the single
    // levels.
    size_t edgeLevels = 0;
    for (unsigned short l = 0; l < mesh->getNumLodLevels(); ++l) edgeLevels += mesh->getEdgeList(l) ? 1 : 0;
    out << "edge lists: " << edgeLevels << " level(s)\n";
    for (unsigned short l = 0; l < mesh->getNumLodLevels(); ++l) {
        if (const EdgeData* e = mesh->getEdgeList(l)) {
            out << "  " << l << ": " << e->triangles.size() << " triangles, " << e->edgeGroups.size()
                << " edge group(s), " << (e->isClosed ? "closed" : "open") << "\n";
        }
    }
    out << "poses: " << mesh->getPoseCount() << "\n";
    for (size_t i = 0; i < mesh->getPoseCount(); ++i) {
        const Pose* p = mesh->getPoseList()[i];
        out << "  " << i << " \"" << p->getName() << "\": " << targetName(p->getTarget()) << " vertices, "
            << p->getVertexOffsets().size() << " moved\n";
    }
    out << "animations: " << mesh->getNumAnimations() << "\n";
    for (unsigned short a = 0; a < mesh->getNumAnimations(); ++a) {
        const Animation* anim = mesh->getAnimation(a);
        out << "  \"" << anim->getName() << "\": " << StringConverter::toString(anim->getLength()) << " s, "
            << anim->getNumVertexTracks() << " vertex track(s)\n";
    }
    if (withChunks) {
        out << "chunks:\n";
        chunksText(out, chunks, usesOldGeometryLayout(header.version), 0);
    }
    return out.str();
}

} // namespace

// Reads the arguments, loads the mesh, walks the chunk tree if asked, and prints one of the two
// reports. Arguments are handled from left to right and the first decisive one wins: `--help`
// after an unknown option is not reached.
int main(int argc, char** argv) {
    String path;
    bool asJson = false;
    bool withChunks = false;
    for (int i = 1; i < argc; ++i) {
        const String arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--json") {
            asJson = true;
        } else if (arg == "--chunks") {
            // Options may stand before or after the file name, as they only set flags that are
            // used after the loop.
            withChunks = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "zorv-meshinfo: unknown option " << arg << "\n\n" << kUsage;
            return 2;
        } else if (path.empty()) {
            path = arg;
        } else {
            std::cerr << "zorv-meshinfo: expected one mesh file\n\n" << kUsage;
            return 2;
        }
    }
    if (path.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        // Declared before the mesh, so that the mesh pointer is released first and the environment
        // is destroyed after it.
        ToolEnvironment env;
        MeshFileHeader header;
        // Also fills `header`, which the chunk walk and both reports need, so loading has to come
        // first.
        MeshPtr mesh = loadMeshFile(env, path, &header);
        // The chunk tree only when asked for: the mesh itself is what the engine reads.
        const std::vector<MeshChunk> chunks =
            withChunks ? walkMeshChunks(readWholeFile(path), header) : std::vector<MeshChunk>();
        // An exact comparison with the newest version string. When the serializer's current
        // version changes this has to follow, or up-to-date files will be reported as older.
        const bool current = header.version == "[MeshSerializer_v1.41]";
        // The report is built completely as a string before anything is written, so an exception
        // thrown while building it leaves standard output empty and a script never gets half a
        // JSON object.
        std::cout << (asJson ? json(path, header, mesh.get(), current, chunks, withChunks)
                             : plainText(path, header, mesh.get(), current, chunks, withChunks));
        return 0;
    } catch (const Exception& e) {
        std::cerr << "zorv-meshinfo: " << path << ": " << e.getDescription() << "\n";
        return 1;
    }
}
