/*
 * Turns the bytes of a mesh file into a tree of chunk records (id, stated length, offset,
 * children) and looks chunks up in it. walkMeshChunks() runs a Walker, which has one method per
 * structured chunk; these methods read through one shared Cursor. A method that meets an id it
 * does not handle steps back over that header and returns, so its caller reads the same header
 * again. Chunks with a known layout are measured by their contents, the rest by their stated
 * length. A read past the end throws, so a caller gets the whole tree or none.
 */
#include "ZorvMeshChunks.h"

#include "ZorvException.h"
#include "ZorvMeshFileFormat.h"
#include "ZorvStringConverter.h"

namespace Zorv {
namespace Tools {

namespace {

// Prints the low 16 bits as four digits, highest first, which is enough for a uint16 chunk id:
// 0x4000 gives "0x4000" and 0x10 gives "0x0010".
String hex(unsigned v) {
    static const char* digits = "0123456789ABCDEF";
    String s = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) s += digits[(v >> shift) & 0xF];
    return s;
}

/// Reads the file's primitives with every read checked against what is left.
class Cursor {
public:
    // Keeps a reference to the bytes, not a copy, so the string must outlive the cursor. `flip` is
    // set for big-endian files.
    Cursor(const String& bytes, bool flip) : mBytes(bytes), mFlip(flip) {}

    size_t pos() const { return mPos; }
    // Relies on mPos never passing the end of the bytes; otherwise the unsigned subtraction would
    // wrap to a huge count and need() would let reads through.
    size_t remaining() const { return mBytes.size() - mPos; }
    bool atEnd() const { return mPos >= mBytes.size(); }

    // Compares with what is left instead of adding n to the position, so a huge n cannot overflow
    // the test. The 64-bit parameter takes products of a file's counts without cutting them short.
    void need(uint64 n, const char* what) const {
        if (n > remaining()) {
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        "the mesh file ends inside " + String(what) + " at offset " + StringConverter::toString(mPos) +
                            ": " + StringConverter::toString(static_cast<unsigned long>(n)) + " bytes needed, " +
                            StringConverter::toString(remaining()) + " left",
                        "Tools::walkMeshChunks");
        }
    }
    void skip(uint64 n, const char* what) {
        need(n, what);
        mPos += static_cast<size_t>(n);
    }
    uint32 uint(size_t size, const char* what) {
        need(size, what);
        uint32 v = 0;
        // Builds the value byte by byte, so the result does not depend on the host's byte order.
        // The bytes 00 10 read unflipped give 0x10 << 8 = 0x1000; 10 00 read flipped gives the
        // same.
        for (size_t i = 0; i < size; ++i) {
            const uint32 b = static_cast<unsigned char>(mBytes[mPos + i]);
            v |= mFlip ? b << (8 * (size - 1 - i)) : b << (8 * i);
        }
        mPos += size;
        return v;
    }
    uint16 u16(const char* what) { return static_cast<uint16>(uint(2, what)); }
    uint32 u32(const char* what) { return uint(4, what); }
    bool boolean(const char* what) { return uint(1, what) != 0; }
    void string(const char* what) {
        const size_t end = mBytes.find('\n', mPos);
        // Without a newline, asking for one byte more than is left makes need() throw, so the next
        // line never sees npos.
        if (end == String::npos) need(remaining() + 1, what);
        mPos = end + 1;
    }
    /// The next chunk header, or false when fewer than 6 bytes are left (the end of the chunks).
    bool header(MeshChunk& c) {
        if (remaining() < 6) return false;
        // Clears the record first: the loops reuse one variable, and children of the previous
        // chunk would otherwise carry over to this one.
        c = MeshChunk();
        c.offset = mPos;
        c.id = u16("a chunk header");
        c.length = u32("a chunk header");
        return true;
    }
    // Undoes a header() call. It is only right directly after one, before any of the chunk's
    // contents are read, because it steps back exactly the 6 header bytes.
    void back() { mPos -= 6; }
    /// Moves to a position already checked to lie within the file.
    void seek(size_t pos) { mPos = pos; }
    /// Skips the rest of a chunk by its stated length.
    void skipRest(const MeshChunk& c) {
        // The stated length counts the 6-byte header itself, so 6 is the smallest length that
        // makes sense and means an empty chunk.
        if (c.length < 6) {
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        "chunk " + hex(c.id) + " at offset " + StringConverter::toString(c.offset) + " claims " +
                            StringConverter::toString(c.length) + " bytes, less than its own header",
                        "Tools::walkMeshChunks");
        }
        // Adds in 64 bits, so that an offset plus a length near 4 GiB cannot wrap round where
        // size_t is 32 bits wide.
        if (uint64(c.offset) + c.length > mBytes.size()) {
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        "chunk " + hex(c.id) + " at offset " + StringConverter::toString(c.offset) + " claims " +
                            StringConverter::toString(c.length) + " bytes but only " +
                            StringConverter::toString(mBytes.size() - c.offset) + " remain",
                        "Tools::walkMeshChunks");
        }
        const size_t end = c.offset + c.length;
        // Never moves backwards: if more has been read than the chunk claims, the position stays,
        // and the unsigned subtraction below cannot wrap.
        if (end < mPos) return;
        skip(end - mPos, "a chunk skipped by its length");
    }

private:
    const String& mBytes;
    bool mFlip;
    size_t mPos = 0;
};

// Descends through the chunks by position. Each method is entered just after its chunk's header
// has been read, fills in that chunk's children, and leaves the cursor on the first header it did
// not take.
class Walker {
public:
    Walker(const String& bytes, const MeshFileHeader& header)
        : mIn(bytes, header.byteOrder == Serializer::ENDIAN_BIG), mOld(usesOldGeometryLayout(header.version)),
          mLodName(header.version == "[MeshSerializer_v1.41]") {}

    // The file header is an id and a version line with no length field, so it is read apart from
    // the chunk loop and gets no entry in the tree. Fewer than 6 bytes left over at the end are
    // ignored.
    std::vector<MeshChunk> file() {
        mIn.skip(2, "the file header");
        mIn.string("the version line");
        std::vector<MeshChunk> top;
        MeshChunk c;
        while (mIn.header(c)) {
            if (c.id == M_MESH) {
                mesh(c);
            } else {
                // Also takes the chunks that mesh() handed back, so a chunk unknown inside M_MESH
                // is listed as its sibling at the top level.
                mIn.skipRest(c);
            }
            // The copy goes in after the contents are walked; pushed earlier, it would lack its
            // children.
            top.push_back(c);
        }
        return top;
    }

private:
    // Ends at the first id that is not listed here or at the end of the file. The length M_MESH
    // states is not consulted.
    void mesh(MeshChunk& m) {
        mIn.boolean("M_MESH");
        MeshChunk c;
        while (mIn.header(c)) {
            switch (c.id) {
            case M_GEOMETRY:
                geometry(c);
                break;
            case M_SUBMESH:
                submesh(c);
                break;
            case M_MESH_LOD:
                lod(c);
                break;
            case M_EDGE_LISTS:
            case M_POSES:
            case M_ANIMATIONS:
                // Counted for the listing: their direct children, by length, as the reader skips them.
                containerByLength(c);
                break;
            case M_MESH_SKELETON_LINK:
            case M_MESH_BONE_ASSIGNMENT:
            case M_MESH_BOUNDS:
            case M_SUBMESH_NAME_TABLE:
            case M_TABLE_EXTREMES:
                mIn.skipRest(c);
                break;
            default:
                mIn.back();
                return;
            }
            m.children.push_back(c);
        }
    }

    // The vertex count read here sizes the data of the chunks inside, which do not repeat it. The
    // old layout puts the positions straight after the count; the newer one keeps vertex data in
    // buffer chunks.
    void geometry(MeshChunk& g) {
        const uint32 count = mIn.u32("M_GEOMETRY");
        if (mOld) {
            // Three 4-byte floats per vertex. The product is taken in 64 bits: 400,000,000
            // vertices need 4,800,000,000 bytes, which 32 bits would cut to 505,032,704.
            mIn.skip(uint64(count) * 12, "the positions");
        }
        MeshChunk c;
        while (mIn.header(c)) {
            if (mOld && c.id == M_GEOMETRY_NORMALS) {
                mIn.skip(uint64(count) * 12, "the normals");
            } else if (mOld && c.id == M_GEOMETRY_COLOURS) {
                mIn.skip(uint64(count) * 4, "the colours");
            } else if (mOld && c.id == M_GEOMETRY_TEXCOORDS) {
                const uint16 dim = mIn.u16("M_GEOMETRY_TEXCOORDS");
                // The chunk states its own number of coordinates: 100 vertices with dim 2 take 100
                // * 2 * 4 = 800 bytes.
                mIn.skip(uint64(count) * dim * 4, "the texture coordinates");
            } else if (!mOld && c.id == M_GEOMETRY_VERTEX_DECLARATION) {
                MeshChunk e;
                while (mIn.header(e)) {
                    if (e.id != M_GEOMETRY_VERTEX_ELEMENT) {
                        mIn.back();
                        // Leaves only the element loop. The header just put back is read again by
                        // the outer loop, which may find a vertex buffer there.
                        break;
                    }
                    mIn.skip(10, "M_GEOMETRY_VERTEX_ELEMENT");
                    c.children.push_back(e);
                }
            } else if (!mOld && c.id == M_GEOMETRY_VERTEX_BUFFER) {
                mIn.u16("M_GEOMETRY_VERTEX_BUFFER");
                const uint16 vertexSize = mIn.u16("M_GEOMETRY_VERTEX_BUFFER");
                MeshChunk d;
                // The data chunk must follow at once. Its size comes from the count and the vertex
                // size, not from its header: 24 vertices of 32 bytes make 768.
                if (mIn.header(d) && d.id == M_GEOMETRY_VERTEX_BUFFER_DATA) {
                    mIn.skip(uint64(count) * vertexSize, "M_GEOMETRY_VERTEX_BUFFER_DATA");
                    c.children.push_back(d);
                } else {
                    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                                "M_GEOMETRY_VERTEX_BUFFER at offset " + StringConverter::toString(c.offset) +
                                    " has no M_GEOMETRY_VERTEX_BUFFER_DATA",
                                "Tools::walkMeshChunks");
                }
            } else {
                mIn.back();
                return;
            }
            g.children.push_back(c);
        }
    }

    void submesh(MeshChunk& s) {
        mIn.string("the material name");
        const bool shared = mIn.boolean("M_SUBMESH");
        const uint32 count = mIn.u32("M_SUBMESH");
        const bool wide = mIn.boolean("M_SUBMESH");
        // Indices take 4 bytes when wide, else 2, so 36 of them fill 144 or 72 bytes.
        mIn.skip(uint64(count) * (wide ? 4 : 2), "the indices");
        MeshChunk c;
        if (!shared) {
            // A submesh that does not share the mesh's vertices must have its geometry first,
            // before the optional chunks below.
            if (!mIn.header(c) || c.id != M_GEOMETRY) {
                ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                            "M_SUBMESH at offset " + StringConverter::toString(s.offset) +
                                " has its own vertices but no M_GEOMETRY",
                            "Tools::walkMeshChunks");
            }
            geometry(c);
            s.children.push_back(c);
        }
        while (mIn.header(c)) {
            if (c.id == M_SUBMESH_OPERATION) {
                mIn.skip(2, "M_SUBMESH_OPERATION");
            } else if (c.id == M_SUBMESH_BONE_ASSIGNMENT) {
                mIn.skip(10, "M_SUBMESH_BONE_ASSIGNMENT");
            } else if (c.id == M_SUBMESH_TEXTURE_ALIAS) {
                mIn.string("the alias name");
                mIn.string("the texture name");
            } else {
                mIn.back();
                return;
            }
            s.children.push_back(c);
        }
    }

    void lod(MeshChunk& l) {
        // Version 1.41 puts a strategy name ahead of the level count; reading it for another
        // version would swallow the fields that follow.
        if (mLodName) mIn.string("the LOD strategy name");
        mIn.u16("M_MESH_LOD");
        const bool manual = mIn.boolean("M_MESH_LOD");
        MeshChunk u;
        while (mIn.header(u)) {
            if (u.id != M_MESH_LOD_USAGE) {
                mIn.back();
                return;
            }
            mIn.skip(4, "M_MESH_LOD_USAGE");
            MeshChunk c;
            while (mIn.header(c)) {
                // The manual flag decides which kind of child is accepted. The other kind is put
                // back here, refused again by the outer loop and then by mesh(), and ends up
                // skipped by length in file().
                if (manual && c.id == M_MESH_LOD_MANUAL) {
                    mIn.string("the manual LOD mesh name");
                } else if (!manual && c.id == M_MESH_LOD_GENERATED) {
                    const uint32 count = mIn.u32("M_MESH_LOD_GENERATED");
                    const bool wide = mIn.boolean("M_MESH_LOD_GENERATED");
                    mIn.skip(uint64(count) * (wide ? 4 : 2), "the LOD indices");
                } else {
                    mIn.back();
                    break;
                }
                u.children.push_back(c);
            }
            l.children.push_back(u);
        }
    }

    void containerByLength(MeshChunk& c) {
        // Checks the container's length against the file before its contents are looked at, and
        // gives the end that bounds the listing.
        mIn.skipRest(c);
        const size_t end = mIn.pos();
        // The direct children follow the container's header; each is stepped over by its length.
        // A child whose length does not fit ends the listing, not the walk.
        mIn.seek(c.offset + 6);
        MeshChunk child;
        while (mIn.pos() + 6 <= end && mIn.header(child)) {
            // A length below 6 would not carry the position past the child's own header. In a
            // container from 100 to 150, a child at 106 of length 20 leads to 126, and one there
            // of length 24 ends exactly at 150.
            if (child.length < 6 || child.offset + child.length > end) break;
            mIn.seek(child.offset + child.length);
            c.children.push_back(child);
        }
        // Resumes behind the container however early the listing stopped.
        mIn.seek(end);
    }

    Cursor mIn;
    bool mOld;
    bool mLodName;
};

} // namespace

// Returns string literals, so the caller frees nothing, and gives "unknown" rather than null for
// other ids. The old names have a switch of their own, asked first, so they may share numbers with
// newer chunks; equal case values in one switch would not compile.
const char* meshChunkName(uint16 id, bool oldLayout) {
    if (oldLayout) {
        switch (id) {
        case M_GEOMETRY_NORMALS: return "M_GEOMETRY_NORMALS";
        case M_GEOMETRY_COLOURS: return "M_GEOMETRY_COLOURS";
        case M_GEOMETRY_TEXCOORDS: return "M_GEOMETRY_TEXCOORDS";
        default: break;
        }
    }
    switch (id) {
    case M_HEADER: return "M_HEADER";
    case M_MESH: return "M_MESH";
    case M_SUBMESH: return "M_SUBMESH";
    case M_SUBMESH_OPERATION: return "M_SUBMESH_OPERATION";
    case M_SUBMESH_BONE_ASSIGNMENT: return "M_SUBMESH_BONE_ASSIGNMENT";
    case M_SUBMESH_TEXTURE_ALIAS: return "M_SUBMESH_TEXTURE_ALIAS";
    case M_GEOMETRY: return "M_GEOMETRY";
    case M_GEOMETRY_VERTEX_DECLARATION: return "M_GEOMETRY_VERTEX_DECLARATION";
    case M_GEOMETRY_VERTEX_ELEMENT: return "M_GEOMETRY_VERTEX_ELEMENT";
    case M_GEOMETRY_VERTEX_BUFFER: return "M_GEOMETRY_VERTEX_BUFFER";
    case M_GEOMETRY_VERTEX_BUFFER_DATA: return "M_GEOMETRY_VERTEX_BUFFER_DATA";
    case M_MESH_SKELETON_LINK: return "M_MESH_SKELETON_LINK";
    case M_MESH_BONE_ASSIGNMENT: return "M_MESH_BONE_ASSIGNMENT";
    case M_MESH_LOD: return "M_MESH_LOD";
    case M_MESH_LOD_USAGE: return "M_MESH_LOD_USAGE";
    case M_MESH_LOD_MANUAL: return "M_MESH_LOD_MANUAL";
    case M_MESH_LOD_GENERATED: return "M_MESH_LOD_GENERATED";
    case M_MESH_BOUNDS: return "M_MESH_BOUNDS";
    case M_SUBMESH_NAME_TABLE: return "M_SUBMESH_NAME_TABLE";
    case M_SUBMESH_NAME_TABLE_ELEMENT: return "M_SUBMESH_NAME_TABLE_ELEMENT";
    case M_EDGE_LISTS: return "M_EDGE_LISTS";
    case M_EDGE_LIST_LOD: return "M_EDGE_LIST_LOD";
    case M_EDGE_GROUP: return "M_EDGE_GROUP";
    case M_POSES: return "M_POSES";
    case M_POSE: return "M_POSE";
    case M_POSE_VERTEX: return "M_POSE_VERTEX";
    case M_ANIMATIONS: return "M_ANIMATIONS";
    case M_ANIMATION: return "M_ANIMATION";
    case M_ANIMATION_TRACK: return "M_ANIMATION_TRACK";
    case M_ANIMATION_MORPH_KEYFRAME: return "M_ANIMATION_MORPH_KEYFRAME";
    case M_ANIMATION_POSE_KEYFRAME: return "M_ANIMATION_POSE_KEYFRAME";
    case M_ANIMATION_POSE_REF: return "M_ANIMATION_POSE_REF";
    case M_TABLE_EXTREMES: return "M_TABLE_EXTREMES";
    default: return "unknown";
    }
}

namespace {
void collect(const std::vector<MeshChunk>& chunks, uint16 id, std::vector<const MeshChunk*>& out) {
    for (const MeshChunk& c : chunks) {
        // Adds a chunk before its descendants, which lie behind its header in the file; this gives
        // file order. A match does not stop the descent.
        if (c.id == id) out.push_back(&c);
        collect(c.children, id, out);
    }
}
} // namespace

// The pointers refer into `chunks`, so they last only as long as that tree stays alive and
// unchanged. No match gives an empty list.
std::vector<const MeshChunk*> findMeshChunks(const std::vector<MeshChunk>& chunks, uint16 id) {
    std::vector<const MeshChunk*> out;
    collect(chunks, id, out);
    return out;
}

bool usesOldGeometryLayout(const String& version) {
    // Compares the whole version line, brackets included and without its newline, as
    // readMeshFileHeader() returns it.
    return version == "[MeshSerializer_v1.10]" || version == "[MeshSerializer_v1.20]";
}

std::vector<MeshChunk> walkMeshChunks(const String& bytes, const MeshFileHeader& header) {
    // The header must come from these same bytes, since its byte order and version decide how they
    // are read. The result stores offsets only, so `bytes` may go once this returns.
    return Walker(bytes, header).file();
}

} // namespace Tools
} // namespace Zorv
