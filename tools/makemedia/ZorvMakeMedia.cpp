// zorv-makemedia: writes the project's own media from code: meshes built here (a crate, a sphere,
// a torus, a terrain patch), their material script and texture, and a small glTF scene of a
// figure for zorv-meshimport to turn into a mesh (scripts/make-media runs both).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvMath.h"
#include "ZorvMesh.h"
#include "ZorvMeshSerializer.h"
#include "ZorvStringConverter.h"
#include "ZorvSubMesh.h"
#include "ZorvVector2.h"
#include "ZorvToolSupport.h"
#include "ZorvVertexDeclaration.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;
using namespace Zorv::Tools;
namespace fs = std::filesystem;

namespace {

const float kPi = 3.14159265358979f;

/// Triangles with a position, normal and texture coordinate per vertex.
struct Shape {
    // The first three lists run in parallel, one entry per vertex, and must stay equally long. The
    // indices point into them, three per triangle.
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<uint16> indices;

    // Returns the new vertex's index for use in triangle(). Indices are 16 bits wide, so a shape
    // may hold at most 65,536 vertices; the largest built here, the torus, has 49 * 25 = 1225.
    uint16 vertex(const Vector3& p, const Vector3& n, const Vector2& uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<uint16>(positions.size() - 1);
    }
    void triangle(uint16 a, uint16 b, uint16 c) { indices.insert(indices.end(), {a, b, c}); }
    /// A grid of (cols + 1) x (rows + 1) vertices from `at(u, v)`, u and v in 0..1, wound counter-clockwise.
    template <typename F> void grid(int cols, int rows, F at) {
        // Starting from the current vertex count lets a grid be added to a shape that already has
        // vertices.
        const uint16 base = static_cast<uint16>(positions.size());
        for (int r = 0; r <= rows; ++r) {
            for (int c = 0; c <= cols; ++c) {
                Vector3 p, n;
                // Both ends are included, so on a closed surface the first and last columns share
                // positions but keep u = 0 and u = 1, and the texture does not run backwards
                // across the seam. cols and rows must be at least 1 for these divisions.
                const float u = float(c) / cols, v = float(r) / rows;
                at(u, v, p, n);
                vertex(p, n, Vector2(u, v));
            }
        }
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                // `a` is a cell's corner and `b` the vertex one row further on. With 4 columns and
                // base 0, row 1, column 2 gives a = 1 * 5 + 2 = 7 and b = 12, hence the triangles
                // 7, 12, 8 and 8, 12, 13.
                const uint16 a = static_cast<uint16>(base + r * (cols + 1) + c);
                const uint16 b = static_cast<uint16>(a + cols + 1);
                // This order faces the side where the v direction crossed with the u direction
                // points. `at` has to lay out its surface to suit, or the triangles will face away
                // from the normals it returns.
                triangle(a, b, static_cast<uint16>(a + 1));
                triangle(static_cast<uint16>(a + 1), b, static_cast<uint16>(b + 1));
            }
        }
    }
};

/// A box around `centre`, four vertices per face so that edges stay hard.
Shape box(const Vector3& half, const Vector3& centre = Vector3::ZERO) {
    Shape s;
    const Vector3 axes[3] = {Vector3::UNIT_X, Vector3::UNIT_Y, Vector3::UNIT_Z};
    // Three axes with two signs make six faces, so a box has 24 vertices and 36 indices.
    for (int a = 0; a < 3; ++a) {
        for (int sign = -1; sign <= 1; sign += 2) {
            const Vector3 n = axes[a] * float(sign);
            // Only u takes the sign. For the face at -X, u is -Y and v is Z, and their cross
            // product is -X as needed; negating v as well would turn it back to +X.
            const Vector3 u = axes[(a + 1) % 3] * float(sign);
            const Vector3 v = axes[(a + 2) % 3];
            // Each of these vectors has a single non-zero component, so the products pick out the
            // matching half size. `half` reaches from the centre to a face: 0.5 gives a side of 1.
            const Vector3 hn(n.x * half.x, n.y * half.y, n.z * half.z);
            const Vector3 hu(u.x * half.x, u.y * half.y, u.z * half.z);
            const Vector3 hv(v.x * half.x, v.y * half.y, v.z * half.z);
            // u x v = n, so (u, v) runs counter-clockwise seen from outside.
            const uint16 i0 = s.vertex(centre + hn - hu - hv, n, Vector2(0, 1));
            const uint16 i1 = s.vertex(centre + hn + hu - hv, n, Vector2(1, 1));
            const uint16 i2 = s.vertex(centre + hn + hu + hv, n, Vector2(1, 0));
            const uint16 i3 = s.vertex(centre + hn - hu + hv, n, Vector2(0, 0));
            s.triangle(i0, i1, i2);
            s.triangle(i0, i2, i3);
        }
    }
    return s;
}

// Bends a grid into a sphere, with u running round the Y axis and v from the top pole to the
// bottom one. Each pole is repeated once per column, so one triangle of each cell beside a pole
// has practically no area.
Shape sphere(float radius, int segments, int rings, const Vector3& centre = Vector3::ZERO) {
    Shape s;
    s.grid(segments, rings, [&](float u, float v, Vector3& p, Vector3& n) {
        const float theta = u * 2 * kPi, phi = v * kPi;
        // The minus on z makes the grid's winding face outwards; without it the triangles would
        // face the centre. The vector has unit length, so it serves as the normal and, scaled by
        // the radius, as the offset from the centre.
        n = Vector3(std::sin(phi) * std::cos(theta), std::cos(phi), -std::sin(phi) * std::sin(theta));
        p = centre + n * radius;
    });
    return s;
}

Shape torus(float major, float minor, int segments, int sides) {
    Shape s;
    s.grid(segments, sides, [&](float u, float v, Vector3& p, Vector3& n) {
        const float a = u * 2 * kPi, b = v * 2 * kPi;
        // Unit direction from the torus axis to the middle of the tube, in the XZ plane.
        const Vector3 ring(std::cos(a), 0, -std::sin(a));
        // v starts on the inner side of the tube: with major 1 and minor 0.3, b = 0 lies 0.7 from
        // the axis and b = pi lies 1.3 from it. The negated cosine sets the direction round the
        // tube, so that the winding agrees with the outward normal.
        n = ring * -std::cos(b) + Vector3::UNIT_Y * std::sin(b);
        p = ring * major + n * minor;
    });
    return s;
}

// A sum of two waves that stays within 0.85 of zero. Being defined for every x and z, it can also
// be sampled just outside the patch when normals are worked out at its border.
float terrainHeight(float x, float z) {
    return 0.6f * std::sin(x * 0.9f) * std::cos(z * 0.7f) + 0.25f * std::sin(x * 2.3f + z * 1.7f);
}

// Lays a grid over the XZ plane and lifts it by terrainHeight(). The texture coordinates are
// stretched afterwards so that the image repeats once every four cells: 32 cells give a range of 0
// to 8.
Shape terrain(float size, int cells) {
    Shape s;
    s.grid(cells, cells, [&](float u, float v, Vector3& p, Vector3& n) {
        // Centres the patch on the origin: size 16 runs from -8 to 8. `e` is the sampling step for
        // the slopes.
        const float x = (u - 0.5f) * size, z = (v - 0.5f) * size, e = 0.01f;
        p = Vector3(x, terrainHeight(x, z), z);
        // Takes the slope from the heights on either side. The normal of a height field is
        // (-dh/dx, 1, -dh/dz); here it is scaled by 2e, which the normalising removes. Level
        // ground gives (0, 0.02, 0) and so (0, 1, 0).
        n = Vector3(terrainHeight(x - e, z) - terrainHeight(x + e, z), 2 * e,
                    terrainHeight(x, z - e) - terrainHeight(x, z + e))
                .normalisedCopy();
    });
    // Tile the texture over the patch.
    for (Vector2& uv : s.uvs) uv = uv * (float(cells) / 4);
    return s;
}

// Copies a shape into hardware buffers of a mesh with one submesh, then exports that mesh. It
// needs a live ToolEnvironment, which provides both the mesh and the buffer manager. Shapes must
// not be empty.
void writeMesh(ToolEnvironment& env, const Shape& shape, const String& material, const String& path) {
    MeshPtr mesh = env.createMesh(path);
    SubMesh* sm = mesh->createSubMesh("main");
    sm->setMaterialName(material);
    sm->useSharedVertices = false;
    VertexData* vd = sm->vertexData = new VertexData();
    vd->vertexCount = shape.positions.size();
    // Buffer 0 interleaves position and normal, 12 bytes each, and buffer 1 holds the texture
    // coordinates alone. These offsets must match the order in which the floats are appended below
    // and the vertex sizes 24 and 8 given to the buffers.
    vd->vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    vd->vertexDeclaration->addElement(0, 12, VET_FLOAT3, SEM_NORMAL);
    vd->vertexDeclaration->addElement(1, 0, VET_FLOAT2, SEM_TEXTURE_COORDINATES);
    std::vector<float> geom, surf;
    AxisAlignedBox bounds;
    Real radius = 0;
    for (size_t i = 0; i < shape.positions.size(); ++i) {
        const Vector3& p = shape.positions[i];
        const Vector3& n = shape.normals[i];
        geom.insert(geom.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        surf.insert(surf.end(), {shape.uvs[i].x, shape.uvs[i].y});
        bounds.merge(p);
        // The radius is measured from the mesh's origin, not from the middle of its box. For the
        // crate it is the distance to a corner, the square root of 0.75, about 0.87.
        radius = std::max(radius, p.length());
    }
    HardwareBufferManager& hbm = HardwareBufferManager::getSingleton();
    HardwareVertexBufferSharedPtr g = hbm.createVertexBuffer(24, vd->vertexCount, HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    // Sizes are in bytes, 4 per float. The crate's 24 vertices with 6 floats each make 576 bytes,
    // the same as 24 vertices of 24 bytes.
    g->writeData(0, geom.size() * 4, geom.data(), true);
    HardwareVertexBufferSharedPtr t = hbm.createVertexBuffer(8, vd->vertexCount, HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    t->writeData(0, surf.size() * 4, surf.data(), true);
    vd->vertexBufferBinding->setBinding(0, g);
    vd->vertexBufferBinding->setBinding(1, t);
    // 16-bit indices match the type Shape stores, so the list is copied as it is, 2 bytes per
    // index.
    sm->indexData->indexBuffer = hbm.createIndexBuffer(HardwareIndexBuffer::INDEX_16BIT, shape.indices.size(),
                                                       HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    sm->indexData->indexBuffer->writeData(0, shape.indices.size() * 2, shape.indices.data(), true);
    sm->indexData->indexCount = shape.indices.size();
    mesh->_setBounds(bounds, false);
    mesh->_setBoundingSphereRadius(radius);
    AtomicOutput out(path);
    // Exports to the temporary name. If this throws, `out` is destroyed uncommitted, and a mesh
    // already at `path` stays as it was.
    MeshSerializer().exportMesh(mesh.get(), out.tempPath());
    out.commit();
}

/// Planks of a crate: brown boards with darker gaps and a frame, as an uncompressed 24-bit TGA.
String crateTexture(int size) {
    // The TGA header is 18 bytes long; fields not set below stay zero, which among other things
    // means no colour map and no image id.
    String tga(18, '\0');
    tga[2] = 2; // uncompressed true colour
    // Width and height are stored low byte first, so 64 becomes 40 00 in hex. The size has to fit
    // in 16 bits.
    tga[12] = static_cast<char>(size & 0xFF);
    tga[13] = static_cast<char>(size >> 8);
    tga[14] = static_cast<char>(size & 0xFF);
    tga[15] = static_cast<char>(size >> 8);
    tga[16] = 24;
    tga[17] = 0x20; // rows from the top
    // At size 64 the frame is 6 pixels wide and a board 16 high. Sizes below 4 would make `board`
    // zero, and the remainder below would divide by it.
    const int frame = size / 10, board = size / 4;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool edge = x < frame || y < frame || x >= size - frame || y >= size - frame;
            // Gaps are one pixel high. At size 64 they fall on rows 16, 32 and 48; row 0 is a
            // multiple too but belongs to the frame.
            const bool gap = !edge && (y % board) == 0;
            // A little grain along the boards.
            const float grain = 0.85f + 0.15f * std::sin(x * 0.9f + std::sin(y * 0.3f) * 3.0f);
            float r = 0.62f, g = 0.43f, b = 0.22f;
            if (edge) {
                r = 0.45f;
                g = 0.30f;
                b = 0.15f;
            }
            if (gap) r = g = b = 0.15f;
            // TGA stores blue, green, red. The brightest value is 0.62 * 255, about 158, so each
            // one fits in a byte.
            tga += static_cast<char>(std::lround(b * grain * 255));
            tga += static_cast<char>(std::lround(g * grain * 255));
            tga += static_cast<char>(std::lround(r * grain * 255));
        }
    }
    return tga;
}

// The material names must match those main() passes to writeMesh(), and the texture name must
// match the file it writes; nothing checks this when the media are made.
const char* const kMaterials = R"(// Materials of the generated media meshes (written by zorv-makemedia).

material Media/Crate
{
    technique
    {
        pass
        {
            ambient 0.8 0.8 0.8
            diffuse 1 1 1 1

            texture_unit
            {
                texture crate.tga
            }
        }
    }
}

material Media/Sphere
{
    technique
    {
        pass
        {
            ambient 0.2 0.4 0.8
            diffuse 0.2 0.4 0.8 1
            specular 1 1 1 40
        }
    }
}

material Media/Torus
{
    technique
    {
        pass
        {
            ambient 0.8 0.6 0.1
            diffuse 0.9 0.7 0.1 1
            specular 1 1 0.8 64
        }
    }
}

material Media/Terrain
{
    technique
    {
        pass
        {
            ambient 0.3 0.5 0.2
            diffuse 0.35 0.6 0.25 1
        }
    }
}
)";

// --- the figure, as a glTF scene -------------------------------------------------------------

String base64(const std::vector<unsigned char>& data) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    String out;
    for (size_t i = 0; i < data.size(); i += 3) {
        // Packs three bytes into 24 bits and cuts them into four 6-bit digits. Bytes missing at
        // the end count as zero, and '=' replaces the digits that hold none of the data: the
        // single byte 0x4D becomes "TQ==".
        const uint32 n = (uint32(data[i]) << 16) | (i + 1 < data.size() ? uint32(data[i + 1]) << 8 : 0) |
                         (i + 2 < data.size() ? uint32(data[i + 2]) : 0);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < data.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < data.size() ? digits[n & 63] : '=';
    }
    return out;
}

/// A figure standing on the origin, about 1.8 high: body parts as separate glTF meshes placed by
/// their nodes, in three materials.
String figureGltf() {
    // `material` is an index into the materials list written at the end of the scene: 0 Skin, 1
    // Cloth, 2 Boots. `at` becomes the node's translation, so each shape stays centred on its own
    // origin.
    struct Part {
        Shape shape;
        int material;
        Vector3 at;
    };
    // The heights stack up from the ground: boots 0 to 0.1, legs 0.1 to 0.9, body 0.9 to 1.5, and
    // a head whose top is at 1.66 + 0.14 = 1.8.
    const std::vector<Part> parts = {
        {box(Vector3(0.22f, 0.3f, 0.12f)), 1, Vector3(0, 1.2f, 0)},      // body
        {sphere(0.14f, 16, 10), 0, Vector3(0, 1.66f, 0)},                // head
        {box(Vector3(0.06f, 0.28f, 0.06f)), 0, Vector3(-0.3f, 1.2f, 0)}, // arms
        {box(Vector3(0.06f, 0.28f, 0.06f)), 0, Vector3(0.3f, 1.2f, 0)},
        {box(Vector3(0.08f, 0.4f, 0.08f)), 1, Vector3(-0.11f, 0.5f, 0)}, // legs
        {box(Vector3(0.08f, 0.4f, 0.08f)), 1, Vector3(0.11f, 0.5f, 0)},
        {box(Vector3(0.09f, 0.05f, 0.14f)), 2, Vector3(-0.11f, 0.05f, 0.03f)}, // boots
        {box(Vector3(0.09f, 0.05f, 0.14f)), 2, Vector3(0.11f, 0.05f, 0.03f)},
    };
    std::vector<unsigned char> buffer;
    // Pads to a multiple of 4, because glTF wants float data aligned to its 4-byte size. An odd
    // number of 16-bit indices would otherwise put the next part's positions off that boundary.
    auto append = [&](const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        buffer.insert(buffer.end(), b, b + n);
        while (buffer.size() % 4) buffer.push_back(0);
    };
    String views, accessors, meshes, nodes, nodeList;
    // One counter numbers both buffer views and accessors. That holds because each view() call is
    // followed by exactly one acc() call; the second part, for instance, uses 4 to 7 in both
    // lists.
    int accessor = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Shape& s = parts[i].shape;
        // Starts from the first vertex, so a part must have at least one. glTF requires these
        // limits on the position accessor.
        Vector3 lo = s.positions[0], hi = s.positions[0];
        std::vector<float> pos, nor, uv;
        for (size_t v = 0; v < s.positions.size(); ++v) {
            lo.makeFloor(s.positions[v]);
            hi.makeCeil(s.positions[v]);
            pos.insert(pos.end(), {s.positions[v].x, s.positions[v].y, s.positions[v].z});
            nor.insert(nor.end(), {s.normals[v].x, s.normals[v].y, s.normals[v].z});
            uv.insert(uv.end(), {s.uvs[v].x, s.uvs[v].y});
        }
        const String count = StringConverter::toString(s.positions.size());
        auto view = [&](const void* data, size_t bytes) {
            // Separators go in front of every entry but the first, since JSON allows no comma
            // after the last one.
            if (!views.empty()) views += ",\n    ";
            // The offset has to be taken before append() grows the buffer. The length given is
            // that of the data without padding.
            views += "{\"buffer\": 0, \"byteOffset\": " + StringConverter::toString(buffer.size()) +
                     ", \"byteLength\": " + StringConverter::toString(bytes) + "}";
            append(data, bytes);
            return accessor++;
        };
        auto acc = [&](int v, const String& type, int componentType, const String& n, const String& extra) {
            if (!accessors.empty()) accessors += ",\n    ";
            accessors += "{\"bufferView\": " + StringConverter::toString(v) + ", \"componentType\": " +
                         StringConverter::toString(componentType) + ", \"count\": " + n + ", \"type\": \"" + type +
                         "\"" + extra + "}";
        };
        auto vec = [](const Vector3& v) {
            return "[" + StringConverter::toString(v.x) + ", " + StringConverter::toString(v.y) + ", " +
                   StringConverter::toString(v.z) + "]";
        };
        // The order of these pairs fixes the numbers that the mesh refers to. 5126 and 5123 are
        // glTF's codes for 32-bit floats and unsigned 16-bit integers.
        const int p = view(pos.data(), pos.size() * 4);
        acc(p, "VEC3", 5126, count, ", \"min\": " + vec(lo) + ", \"max\": " + vec(hi));
        const int n = view(nor.data(), nor.size() * 4);
        acc(n, "VEC3", 5126, count, "");
        const int t = view(uv.data(), uv.size() * 4);
        acc(t, "VEC2", 5126, count, "");
        const int x = view(s.indices.data(), s.indices.size() * 2);
        acc(x, "SCALAR", 5123, StringConverter::toString(s.indices.size()), "");
        if (!meshes.empty()) meshes += ",\n    ";
        meshes += "{\"primitives\": [{\"attributes\": {\"POSITION\": " + StringConverter::toString(p) +
                  ", \"NORMAL\": " + StringConverter::toString(n) + ", \"TEXCOORD_0\": " + StringConverter::toString(t) +
                  "}, \"indices\": " + StringConverter::toString(x) +
                  ", \"material\": " + StringConverter::toString(parts[i].material) + "}]}";
        if (!nodes.empty()) nodes += ",\n    ";
        // Each part adds one mesh and one node, so `i` numbers both.
        nodes += "{\"mesh\": " + StringConverter::toString(i) + ", \"translation\": " + vec(parts[i].at) + "}";
        if (!nodeList.empty()) nodeList += ", ";
        nodeList += StringConverter::toString(i);
    }
    // Put together last, because the buffer's length and its base64 text are known only after the
    // final part has been appended. The buffer is embedded as a data URI, so the scene needs no
    // second file.
    return "{\n  \"asset\": {\"version\": \"2.0\", \"generator\": \"zorv-makemedia\"},\n  \"scene\": 0,\n"
           "  \"scenes\": [{\"nodes\": [" + nodeList + "]}],\n  \"nodes\": [\n    " + nodes + "\n  ],\n"
           "  \"meshes\": [\n    " + meshes + "\n  ],\n"
           "  \"materials\": [\n"
           "    {\"name\": \"Skin\", \"pbrMetallicRoughness\": {\"baseColorFactor\": [0.9, 0.7, 0.55, 1]}},\n"
           "    {\"name\": \"Cloth\", \"pbrMetallicRoughness\": {\"baseColorFactor\": [0.2, 0.3, 0.7, 1]}},\n"
           "    {\"name\": \"Boots\", \"pbrMetallicRoughness\": {\"baseColorFactor\": [0.25, 0.15, 0.1, 1]}}\n"
           "  ],\n"
           "  \"buffers\": [{\"byteLength\": " + StringConverter::toString(buffer.size()) +
           ", \"uri\": \"data:application/octet-stream;base64," + base64(buffer) + "\"}],\n"
           "  \"bufferViews\": [\n    " + views + "\n  ],\n"
           "  \"accessors\": [\n    " + accessors + "\n  ]\n}\n";
}

// If writing fails, the exception skips commit() and the destructor of `out` removes the temporary
// file.
void writeText(const String& path, const String& text) {
    AtomicOutput out(path);
    out.writeText(text);
    out.commit();
}

} // namespace

int main(int argc, char** argv) {
    // An argument that starts with a dash, such as --help, gets the usage text too, so a folder
    // with such a name has to be given as ./-name.
    if (argc != 2 || argv[1][0] == '-') {
        std::cerr << "usage: zorv-makemedia OUTPUT-FOLDER\n"
                     "Writes crate, sphere, torus and terrain meshes with media.material and crate.tga, and\n"
                     "figure.gltf for zorv-meshimport.\n";
        return 2;
    }
    const fs::path dir = argv[1];
    try {
        // An existing folder is accepted, so the tool can be run again over its earlier output.
        fs::create_directories(dir);
        // Must exist before the first writeMesh() call, which fetches the buffer manager as a
        // singleton. Declared inside the try block, it is torn down before a handler runs.
        ToolEnvironment env;
        // The files are written one after another, each whole by itself. If one fails, those
        // finished before it remain in the folder.
        writeMesh(env, box(Vector3(0.5f, 0.5f, 0.5f)), "Media/Crate", (dir / "crate.mesh").string());
        writeMesh(env, sphere(1, 32, 16), "Media/Sphere", (dir / "sphere.mesh").string());
        writeMesh(env, torus(1, 0.3f, 48, 24), "Media/Torus", (dir / "torus.mesh").string());
        writeMesh(env, terrain(16, 32), "Media/Terrain", (dir / "terrain.mesh").string());
        writeText((dir / "media.material").string(), kMaterials);
        writeText((dir / "crate.tga").string(), crateTexture(64));
        writeText((dir / "figure.gltf").string(), figureGltf());
        std::cout << "zorv-makemedia: wrote the media to " << dir.string() << "\n";
        return 0;
    } catch (const Exception& e) {
        std::cerr << "zorv-makemedia: " << e.getDescription() << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Errors from the standard library arrive here, among them a folder that
        // create_directories() could not make.
        std::cerr << "zorv-makemedia: " << e.what() << "\n";
        return 1;
    }
}
