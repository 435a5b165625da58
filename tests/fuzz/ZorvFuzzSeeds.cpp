// Writes the seed corpora and the regression inputs under the folder given (tests/fuzz/corpus),
// made by the engine's own writers or byte by byte. Inputs a fuzzing run found are kept there as
// files of their own (regression-...), which this program leaves alone.
//   ZorvFuzzSeeds <corpus folder>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MeshTestSupport.h"
#include "ZipFixture.h"
#include "ZorvVertexDeclaration.h"
#include "ZorvAnimation.h"
#include "ZorvBone.h"
#include "ZorvGpuProgramParams.h"
#include "ZorvMeshFileFormat.h"
#include "ZorvAnimationTrack.h"
#include "ZorvKeyFrame.h"
#include "ZorvSkeleton.h"
#include "ZorvSkeletonManager.h"
#include "ZorvSkeletonSerializer.h"

using namespace Zorv;
using ZorvTest::Bytes;

namespace {

// Folder that put() writes beneath. main() sets it before calling the seed functions, which pass
// only a target name and a file name. Most seeds are well formed; the regression ones are built
// the same way, then given sizes or counts that their data does not bear out.
std::filesystem::path gRoot;

// Creates the target's folder when it is absent and writes in binary mode, so zero bytes and line
// ends arrive unchanged. A file of the same name is replaced, which makes repeated runs harmless
// to the rest of the folder.
void put(const std::string& target, const std::string& name, const std::string& bytes) {
    const std::filesystem::path dir = gRoot / target;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Overwrites four bytes in place, lowest first, whatever the host's byte order: 124 becomes 7C 00
// 00 00. The string is not grown, so it must already hold at + 4 bytes.
void le32(std::string& s, size_t at, uint32 v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}

// ---- DDS -----------------------------------------------------------------------------------
enum { W_SIZE = 0, W_FLAGS, W_HEIGHT, W_WIDTH, W_PITCH, W_DEPTH, W_MIPS,
       // Words 7 to 17 are reserved in the DDS header, so numbering jumps from W_MIPS at 6 to 18
       // and then runs on to W_CAPS2 at 27.
       W_PF_SIZE = 18, W_PF_FLAGS, W_PF_FOURCC, W_PF_BITS, W_PF_R, W_PF_G, W_PF_B, W_PF_A, W_CAPS1, W_CAPS2 };

// Builds a DDS file in memory. The first 128 bytes are magic and header, filled by word index;
// payload() appends pixels after them. Setters return the object so that calls chain, and a later
// call overwrites an earlier one's word. Nothing compares header and payload, so a seed can claim
// more pixels than it carries.
struct DDS {
    std::string bytes = std::string(128, '\0');
    DDS(uint32 width, uint32 height) {
        std::memcpy(&bytes[0], "DDS ", 4);
        set(W_SIZE, 124).set(W_FLAGS, 0x1007).set(W_WIDTH, width).set(W_HEIGHT, height).set(W_PF_SIZE, 32);
        set(W_CAPS1, 0x1000);
    }
    // The four magic bytes come before word 0, so word n starts at byte 4 + 4n: W_WIDTH, word 3,
    // is at byte 16.
    DDS& set(int word, uint32 v) { le32(bytes, 4 + 4 * size_t(word), v); return *this; }
    // The masks apply to a little-endian 32-bit pixel, so its bytes lie in the order blue, green,
    // red, alpha.
    DDS& rgba() { return set(W_PF_FLAGS, 0x41).set(W_PF_BITS, 32).set(W_PF_R, 0xFF0000).set(W_PF_G, 0xFF00)
                         .set(W_PF_B, 0xFF).set(W_PF_A, 0xFF000000); }
    // Five red, six green and five blue bits fill the 16; the alpha mask stays zero.
    DDS& rgb565() { return set(W_PF_FLAGS, 0x40).set(W_PF_BITS, 16).set(W_PF_R, 0xF800).set(W_PF_G, 0x7E0)
                           .set(W_PF_B, 0x1F); }
    // Copies exactly four characters without a terminator, so cc must have at least four. Bit
    // count and masks stay zero.
    DDS& fourCC(const char* cc) { set(W_PF_FLAGS, 0x4); std::memcpy(&bytes[4 + 4 * W_PF_FOURCC], cc, 4); return *this; }
    // Replaces the caps word the constructor wrote. n counts the full-size level too: a 4 x 4
    // image with n = 3 has levels of 4, 2 and 1.
    DDS& mips(uint32 n) { set(W_CAPS1, 0x401008); return set(W_MIPS, n); }
    // The bytes run 11, 48, 85 and so on. As 37 is odd, no value repeats within 256 bytes, so
    // shifted data differs from the right data.
    DDS& payload(size_t n) {
        for (size_t i = 0; i < n; ++i) bytes.push_back(char((i * 37 + 11) & 0xFF));
        return *this;
    }
};

// Each payload is exactly as long as its header implies. For the first, 4 x 4, 2 x 2 and 1 x 1
// pixels of four bytes make 64 + 16 + 4.
void ddsSeeds(const std::string& target) {
    put(target, "rgba-4x4-mips", DDS(4, 4).rgba().mips(3).payload(64 + 16 + 4).bytes);
    // Three 2-byte pixels take 6 bytes, but the pitch pads each row to 8, and five rows make 40.
    put(target, "rgb565-3x5-pitch", DDS(3, 5).rgb565().set(W_FLAGS, 0x100F).set(W_PITCH, 8).payload(40).bytes);
    put(target, "dxt1-8x8", DDS(8, 8).fourCC("DXT1").payload(32).bytes);
    put(target, "dxt3-4x4", DDS(4, 4).fourCC("DXT3").payload(16).bytes);
    // The compressed formats store blocks of 4 x 4 pixels, and a smaller level still takes a whole
    // one. At 16 bytes a block, 4 x 8 needs two blocks and each of the three levels below needs
    // one.
    put(target, "dxt5-4x8-mips", DDS(4, 8).fourCC("DXT5").mips(4).payload(32 + 16 + 16 + 16).bytes);
    // Six faces of one 4-byte pixel make 24.
    put(target, "cube-1x1", DDS(1, 1).rgba().set(W_CAPS2, 0xFE00).payload(24).bytes);
    put(target, "volume-2x2x2", DDS(2, 2).rgba().set(W_CAPS2, 0x200000).set(W_DEPTH, 2).payload(32).bytes);
}

// ---- zip -----------------------------------------------------------------------------------
const size_t LOCAL_HEADER = 30, CENTRAL_HEADER = 46;

// Writes valid archives first, then damaged ones. Each damaged archive is built whole, and
// zipLayout() is given the same entry list to find the offsets at which le32() overwrites single
// fields; the list must not change between the two calls.
void zipSeeds() {
    using ZorvTest::ZipEntry;
    const std::string dds = DDS(4, 4).rgba().payload(64).bytes;
    put("zip", "stored-and-deflated",
        ZorvTest::buildZip({{"readme.txt", "Zorv archive\nsecond line\n", false},
                            {"folder/", "", false},
                            {"folder/settings.cfg", "[Section]\nkey=value\n", true},
                            {"textures/small.dds", dds, true}}));
    put("zip", "stored-dds", ZorvTest::buildZip({{"plain.dds", dds, false}}));
    put("zip", "empty-entry", ZorvTest::buildZip({{"empty.txt", "", false}}));

    // Regression: a central directory that claims an entry of 4 GiB for one stored byte.
    {
        std::vector<ZipEntry> e{{"a", "x", false}};
        std::string z = ZorvTest::buildZip(e);
        const ZorvTest::ZipLayout l = ZorvTest::zipLayout(e);
        // Byte 24 of a central entry is its uncompressed size. The local header keeps the true
        // size of 1, so the two disagree.
        le32(z, l.centralDirectoryOffset + 24, 0xFFFFFFF0u);
        put("zip", "regression-huge-central-size", z);
    }
    // Regression: a 1-byte entry whose deflated data holds 70 bytes.
    {
        std::vector<ZipEntry> e{{"one.txt", std::string(70, 'z'), true}};
        std::string z = ZorvTest::buildZip(e);
        const ZorvTest::ZipLayout l = ZorvTest::zipLayout(e);
        // The uncompressed size is at byte 22 of the local header and byte 24 of the central
        // entry. Both are changed, so the headers agree with each other and only the deflated data
        // contradicts them.
        le32(z, l.localHeaderOffsets[0] + 22, 1);
        le32(z, l.centralDirectoryOffset + 24, 1);
        put("zip", "regression-deflate-past-size", z);
    }
    // Regression: a deflated DDS of 1 GiB of pixels (header only) whose entry claims all of it.
    {
        const std::string big = DDS(16384, 16384).rgba().bytes;
        std::vector<ZipEntry> e{{"big.dds", big, true}};
        std::string z = ZorvTest::buildZip(e);
        const ZorvTest::ZipLayout l = ZorvTest::zipLayout(e);
        // 16384 x 16384 x 4 is 2^30, and with the 128 header bytes the claim is 1073741952, which
        // still fits 32 bits. The entry itself expands to 128 bytes.
        const uint32 claimed = 128u + 16384u * 16384u * 4u;
        le32(z, l.localHeaderOffsets[0] + 22, claimed);
        le32(z, l.centralDirectoryOffset + 24, claimed);
        put("zip", "regression-dds-claims-1gib", z);
    }
    // Regression: a compressed size that reaches past the central directory into the end record.
    {
        std::vector<ZipEntry> e{{"a", "abc", false}};
        std::string z = ZorvTest::buildZip(e);
        const ZorvTest::ZipLayout l = ZorvTest::zipLayout(e);
        // Byte 20 is the compressed size. It is set to the same 60 as the uncompressed size, as a
        // stored entry needs, though only three bytes of data exist.
        le32(z, l.centralDirectoryOffset + 20, 60);
        le32(z, l.centralDirectoryOffset + 24, 60);
        put("zip", "regression-stored-past-data", z);
    }
    (void)LOCAL_HEADER;
    (void)CENTRAL_HEADER;
}

// ---- mesh ----------------------------------------------------------------------------------
Bytes meshHeader() {
    // Common start of the handmade meshes: one shared vertex with a single position element.
    // Callers append their sub-mesh and LOD chunks to the result.
    Bytes b;
    b.u16(0x1000).str("[MeshSerializer_v1.41]").chunk(M_MESH).u8(0);
    b.chunk(M_GEOMETRY).u32(1).chunk(M_GEOMETRY_VERTEX_DECLARATION);
    b.chunk(M_GEOMETRY_VERTEX_ELEMENT).u16(0).u16(VET_FLOAT3).u16(SEM_POSITION).u16(0).u16(0);
    // The vertex size of 12 matches the three 4-byte floats that follow as the only vertex.
    b.chunk(M_GEOMETRY_VERTEX_BUFFER).u16(0).u16(12).chunk(M_GEOMETRY_VERTEX_BUFFER_DATA).f32(1).f32(2).f32(3);
    return b;
}

void meshSeeds() {
    // Declared before any mesh, since it provides the manager that creates them.
    ZorvTest::MeshEnvironment env;
    ZorvTest::TempDir dir("fuzzseeds");
    for (size_t shared : {size_t(4), size_t(1)}) {
        MeshPtr m = env.meshes->create("seed" + std::to_string(shared) + ".mesh",
                                       ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME).staticCast<Mesh>();
        ZorvTest::fillSampleMesh(m.get(), shared);
        put("mesh", "sample-" + std::to_string(shared) + "-native", ZorvTest::exportBytes(m.get(), dir));
        // Picks the byte order opposite to the host's, so which of the two files is little-endian
        // depends on the machine that runs this.
        put("mesh", "sample-" + std::to_string(shared) + "-swapped",
            ZorvTest::exportBytes(m.get(), dir,
                                  Serializer::ENDIAN_NATIVE == Serializer::ENDIAN_LITTLE ? Serializer::ENDIAN_BIG
                                                                                         : Serializer::ENDIAN_LITTLE));
    }
    {
        Bytes b = meshHeader();
        // The three indices are all 0, the only vertex meshHeader() provides.
        b.chunk(M_SUBMESH).str("m").u8(1).u32(3).u8(0).u16(0).u16(0).u16(0);
        // The count of 3 includes the full-detail mesh, so only two levels follow, each with an
        // empty index list.
        b.chunk(M_MESH_LOD).str("Distance").u16(3).u8(0);
        for (float v : {100.0f, 400.0f}) b.chunk(M_MESH_LOD_USAGE).f32(v).chunk(M_MESH_LOD_GENERATED).u32(0).u8(0);
        put("mesh", "small-lod", b.data);
    }
    // Regression: many sub-meshes, then a LOD level count of 65535 with no level after it.
    {
        Bytes b = meshHeader();
        // Empty sub-meshes keep the file small while multiplying the cost of the level count:
        // 65535 levels for 1024 sub-meshes is over 67 million combinations.
        for (int i = 0; i < 1024; ++i) b.chunk(M_SUBMESH).str("").u8(1).u32(0).u8(0);
        b.chunk(M_MESH_LOD).str("").u16(0xFFFF).u8(0);
        put("mesh", "regression-lod-count", b.data);
    }
}

// ---- text formats ----------------------------------------------------------------------------
void scriptSeeds() {
    // The same texts go to the compiler alone and to the manager with its translators.
    auto put = [](const std::string& target, const std::string& name, const std::string& bytes) {
        ::put(target, name, bytes);
        // The prefix is 11 characters long. Seeds bearing it go to the named target only, the
        // others to "scriptmanager" as well. The :: is needed because the lambda hides the
        // function of the same name.
        if (name.compare(0, 11, "regression-") != 0) ::put("scriptmanager", name, bytes);
    };
    put("script", "objects",
        "// a material-like script\n"
        "import * from \"base.material\"\n"
        "abstract material Base\n{\n    set $colour \"1 0 0 1\"\n    technique\n    {\n        pass first\n"
        "        {\n            diffuse $colour\n            texture_unit { texture wall.png }\n        }\n    }\n}\n"
        "material Derived : Base\n{\n    set $colour \"0 1 0 1\"\n    technique { pass first { ambient 0.5 0.5 0.5 } }\n}\n"
        "/* block comment */ particle_system Smoke { emitter Point { rate 10 } }\n");
    put("script", "values", "program p glsl { source \"a b\" default_params { param_named x float4 1 2 3 4 } }\n"
                            "compositor C { technique { target_output { pass clear { } } } }\n");
    // Substitution grows the text in small steps: $a has 16 characters, $b 3 x 16 + 2 = 50, and $c
    // 3 x 50 + 2 = 152.
    std::string vars = "material M\n{\n    set $a \"" + std::string(16, 'a') + "\"\n    set $b \"$a $a $a\"\n"
                       "    set $c \"$b $b $b\"\n    technique { pass { p $c } }\n}\n";
    put("script", "variables", vars);
    // Every level inherits the one before it twice, so four levels lead to 2^4 = 16 copies of the
    // 32-character value.
    std::string inherit = "abstract material L0 { p \"" + std::string(32, 'v') + "\" }\n";
    for (int i = 1; i < 5; ++i)
        inherit += "abstract material L" + std::to_string(i) + " { technique a : L" + std::to_string(i - 1) +
                   " { } technique b : L" + std::to_string(i - 1) + " { } }\n";
    inherit += "material Top : L4 { }\n";
    put("script", "inheritance", inherit);

    // Regression: one long value inherited through 22 doubling levels.
    {
        // 2^22 copies of 3000 characters would come to about 12.6 billion bytes, from a script of
        // a few kilobytes.
        std::string s = "abstract material L0 { p \"" + std::string(3000, 'v') + "\" }\n";
        for (int i = 1; i <= 22; ++i)
            s += "abstract material L" + std::to_string(i) + " { a : L" + std::to_string(i - 1) + " { } b : L" +
                 std::to_string(i - 1) + " { } }\n";
        s += "material Top : L22 { }\n";
        put("script", "regression-inherited-bytes", s);
    }
    // Regression: a long word repeated 360 times, and that 360 times again.
    {
        // With its spaces $b expands to 360 x 7001 = 2520360 characters, and $c to 360 x 2520361,
        // about 907 million.
        std::string s = "material M\n{\n    set $a " + std::string(7000, 'w') + "\n    set $b \"";
        for (int i = 0; i < 360; ++i) s += "$a ";
        s += "\"\n    set $c \"";
        for (int i = 0; i < 360; ++i) s += "$b ";
        s += "\"\n    technique { pass { p $c } }\n}\n";
        put("script", "regression-variable-bytes", s);
    }
}

void textSeeds() {
    // Covers the separators =, : and tab, a section without settings, a section name used twice,
    // and one line ending in CR LF.
    put("configfile", "sections", "# comment\nPlugin=plugin_a\n[Render]\nFull Screen=No\nvideo mode: 800 x 600\n"
                                  "\tfsaa\t4\n[Empty]\n[Render]\nrepeat=yes\r\nkey=last\n");
    // Settings ahead of any section header, then one with an empty key and one with an empty
    // value.
    put("configfile", "no-sections", "a=1\nb:2\nc\t3\n=novalue\nnokey=\n");
    put("rendercaps", "two-sets",
        "render_system_capabilities \"Small\"\n{\n\trender_system_name Null Render System\n\tdevice_name Seed\n"
        "\tdriver_version 1.2.3.4\n\tvendor nvidia\n\tfixed_function true\n\tvbo true\n\tshader_profile glsl\n"
        "\tnum_texture_units 4\n\tmax_point_size 8.5\n\tstencil_buffer_bit_depth 8\n}\n"
        "render_system_capabilities \"Other\"\n{\n\tnum_world_matrices 2\n\tvertex_program false\n}\n");
    // A set without a name, an unknown key, a word where a number belongs and one closing brace
    // too many.
    put("rendercaps", "bad-lines", "render_system_capabilities\n{\n\tunknown_key 1\n\tnum_texture_units many\n}\n}\n");
    put("utfstring", "ascii", "Zorv text");
    // Holds sequences of two, three and four bytes beside plain ASCII.
    put("utfstring", "mixed", "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80 \xE4\xB8\xAD");
    // Five-byte and six-byte forms, then a lone surrogate (U+D800) in three bytes; current UTF-8
    // permits none of them.
    put("utfstring", "long-forms", "\xF8\x88\x80\x80\x80 \xFC\x84\x80\x80\x80\x80 \xED\xA0\x80");
    put("stringconverter", "numbers", "1.5 -2 3e4 0x10");
    // Sixteen numbers suit the 4 x 4 parser, while the parsers of smaller types get more than they
    // need.
    put("stringconverter", "matrix", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
    put("stringconverter", "words", "true yes on 1 false nan inf");
}

void imageSeeds() {
    // A 2 x 2, 24-bit BMP and an uncompressed 2 x 1 TGA, byte by byte.
    std::string bmp = "BM";
    // With "BM" this makes 54 bytes, the 14-byte file header plus the 40-byte info header. Fields
    // not set below stay zero.
    bmp += std::string(52, '\0');
    // The whole file: 54 header bytes and 16 of pixels.
    le32(bmp, 2, 70);
    le32(bmp, 10, 54);
    le32(bmp, 14, 40);
    le32(bmp, 18, 2);
    le32(bmp, 22, 2);
    bmp[26] = 1;
    bmp[28] = 24;
    le32(bmp, 34, 16);
    // A row of two 3-byte pixels is padded from 6 to 8 bytes. The explicit length is needed
    // because the padding zeros would otherwise end the string early.
    bmp += std::string("\x10\x20\x30\x40\x50\x60\0\0\x70\x80\x90\xA0\xB0\xC0\0\0", 16);
    put("image", "tiny.bmp", bmp);
    // The fields set here are small enough for their low byte alone; the high bytes stay zero.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 32;
    tga += std::string("\x01\x02\x03\xFF\x04\x05\x06\x80", 8);
    put("image", "tiny.tga", tga);
    // Sends a DDS file through the general image loader, which must recognise it by its first
    // bytes.
    put("image", "dds-in-image", DDS(2, 2).rgba().payload(16).bytes);
}

void importSeeds() {
    // The first byte picks the format: 0 OBJ, 1 STL, 2 OFF.
    put("meshimport", "quad.obj",
        std::string(1, '\0') + "mtllib none.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                               "vn 0 0 1\nusemtl red\nf 1/1/1 2/2/1 3/3/1 4/4/1\no second\nusemtl blue\nf 1 2 3\n");
    put("meshimport", "facet.stl",
        std::string(1, '\1') + "solid zorv\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                               "vertex 0 1 0\nendloop\nendfacet\nendsolid zorv\n");
    // The counts promise four vertices, four faces and six edges; each face line starts with its
    // own vertex count of 3.
    put("meshimport", "tetra.off",
        std::string(1, '\2') + "OFF\n4 4 6\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 1 2\n3 0 1 3\n3 0 2 3\n3 1 2 3\n");
}

void skeletonSeeds() {
    ZorvTest::MeshEnvironment env; // log, groups
    // Must exist before create() and outlive the skeleton built through it.
    SkeletonManager skeletons;
    ZorvTest::TempDir dir("fuzzskel");
    SkeletonPtr s =
        skeletons.create("seed.skeleton", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME).staticCast<Skeleton>();
    Bone* root = s->createBone("root", 0);
    Bone* arm = s->createBone("arm", 1);
    Bone* hand = s->createBone("hand", 2);
    root->addChild(arm);
    arm->addChild(hand);
    arm->setPosition(0, 1, 0);
    hand->setPosition(0, 1, 0);
    hand->setScale(2, 2, 2);
    // Comes after the bones are linked and placed, so that the binding pose is taken from the
    // finished arrangement.
    s->setBindingPose();
    // Track handle 1 is the same as the arm's bone handle.
    NodeAnimationTrack* t = s->createAnimation("wave", 1)->createNodeTrack(1, arm);
    t->createNodeKeyFrame(0);
    TransformKeyFrame* k = t->createNodeKeyFrame(0.5f);
    k->setRotation(Quaternion(Radian(Math::HALF_PI), Vector3::UNIT_Z));
    k->setScale(Vector3(1, 1, 1.5f));
    // An animation with no tracks, to cover the empty case.
    s->createAnimation("empty", 0.5f);
    s->addLinkedSkeletonAnimationSource("other.skeleton", 0.5f);
    for (auto endian : {Serializer::ENDIAN_LITTLE, Serializer::ENDIAN_BIG}) {
        // Both passes use this path; the bytes are read back and stored before the second export
        // replaces the file.
        const std::string path = dir.file("out.skeleton");
        SkeletonSerializer().exportSkeleton(s.get(), path, endian);
        put("skeleton", endian == Serializer::ENDIAN_LITTLE ? "arm-little" : "arm-big", ZorvTest::readFile(path));
    }
}

void namedConstantsSeeds() {
    ZorvTest::MeshEnvironment env; // log
    ZorvTest::TempDir dir("fuzzconst");
    GpuNamedConstants c;
    // The sizes are filled exactly: the matrix takes 16 floats and the two colours 2 x 4 more,
    // while the lights take all 4 ints. The harness traps on any constant reaching past them.
    c.floatBufferSize = 24;
    c.intBufferSize = 4;
    auto add = [&](const char* name, GpuConstantType type, size_t physical, size_t logical, size_t elements,
                   size_t array) {
        GpuConstantDefinition d;
        d.constType = type;
        d.physicalIndex = physical;
        d.logicalIndex = logical;
        d.elementSize = elements;
        d.arraySize = array;
        c.map[name] = d;
    };
    add("worldViewProj", GCT_MATRIX_4X4, 0, 0, 16, 1);
    // Physical index 16 is the first float after the matrix; logical index 4 follows its four rows
    // of four.
    add("colours", GCT_FLOAT4, 16, 4, 4, 2);
    add("lights", GCT_INT4, 0, 0, 4, 1);
    const std::string path = dir.file("out.constants");
    GpuNamedConstantsSerializer().exportNamedConstants(&c, path);
    put("namedconstants", "three", ZorvTest::readFile(path));
}

} // namespace

int main(int argc, char** argv) {
    // Anything but one argument ends the program with 2 before a file is written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    gRoot = argv[1];
    // The seed functions share only gRoot. Each environment made inside one is destroyed on
    // return, before the next function makes its own.
    ddsSeeds("dds");
    zipSeeds();
    meshSeeds();
    scriptSeeds();
    textSeeds();
    imageSeeds();
    importSeeds();
    skeletonSeeds();
    namedConstantsSeeds();
    std::printf("seeds written under %s\n", argv[1]);
    return 0;
}
