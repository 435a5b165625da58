/**
 * @file ZorvRenderSystemCapabilities.h
 * @brief What a graphics device can do: capability bits by category, counts and shader profiles.
 */
#ifndef ZORV_RENDERSYSTEMCAPABILITIES_H
#define ZORV_RENDERSYSTEMCAPABILITIES_H

#include "ZorvPrerequisites.h"

#include <set>

namespace Zorv {

/// The groups of capability bits; each has its own 32-bit word.
enum CapabilitiesCategory {
    CAPS_CATEGORY_COMMON = 0,
    CAPS_CATEGORY_COMMON_2 = 1,
    CAPS_CATEGORY_D3D9 = 2,
    CAPS_CATEGORY_GL = 3,
    CAPS_CATEGORY_COUNT = 4
};

/// Top 4 bits of a capability value: its category.
#define ZORV_CAPS_CATEGORY_SIZE 4
#define ZORV_CAPS_BITSHIFT (32 - ZORV_CAPS_CATEGORY_SIZE)
#define ZORV_CAPS_CATEGORY_MASK (((1u << ZORV_CAPS_CATEGORY_SIZE) - 1) << ZORV_CAPS_BITSHIFT)
#define ZORV_CAPS_VALUE(cat, val) ((static_cast<uint32>(cat) << ZORV_CAPS_BITSHIFT) | (1u << (val)))

/**
 * @brief A capability: its category in the top 4 bits, a single bit in the low 28.
 *
 * The keywords in comments are those of the ".rendercaps" files.
 */
enum Capabilities : uint32 {
    RSC_AUTOMIPMAP = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 0),                 ///< "automipmap"
    RSC_BLENDING = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 1),                   ///< "blending"
    RSC_ANISOTROPY = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 2),                 ///< "anisotropy"
    RSC_DOT3 = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 3),                       ///< "dot3"
    RSC_CUBEMAPPING = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 4),                ///< "cubemapping"
    RSC_HWSTENCIL = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 5),                  ///< "hwstencil"
    RSC_VBO = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 7),                        ///< "vbo"
    RSC_VERTEX_PROGRAM = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 9),             ///< "vertex_program"
    RSC_FRAGMENT_PROGRAM = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 10),          ///< "fragment_program"
    RSC_SCISSOR_TEST = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 11),              ///< "scissor_test"
    RSC_TWO_SIDED_STENCIL = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 12),         ///< "two_sided_stencil"
    RSC_STENCIL_WRAP = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 13),              ///< "stencil_wrap"
    RSC_HWOCCLUSION = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 14),               ///< "hwocclusion"
    RSC_USER_CLIP_PLANES = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 15),          ///< "user_clip_planes"
    RSC_VERTEX_FORMAT_UBYTE4 = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 16),      ///< "vertex_format_ubyte4"
    RSC_INFINITE_FAR_PLANE = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 17),        ///< "infinite_far_plane"
    RSC_HWRENDER_TO_TEXTURE = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 18),       ///< "hwrender_to_texture"
    RSC_TEXTURE_FLOAT = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 19),             ///< "texture_float"
    RSC_NON_POWER_OF_2_TEXTURES = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 20),   ///< "non_power_of_2_textures"
    RSC_TEXTURE_3D = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 21),                ///< "texture_3d"
    RSC_POINT_SPRITES = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 22),             ///< "point_sprites"
    RSC_POINT_EXTENDED_PARAMETERS = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 23), ///< "point_extended_parameters"
    RSC_VERTEX_TEXTURE_FETCH = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 24),      ///< "vertex_texture_fetch"
    RSC_MIPMAP_LOD_BIAS = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 25),           ///< "mipmap_lod_bias"
    RSC_GEOMETRY_PROGRAM = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 26),          ///< "geometry_program"
    RSC_HWRENDER_TO_VERTEX_BUFFER = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON, 27), ///< "hwrender_to_vertex_buffer"

    RSC_TEXTURE_COMPRESSION = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON_2, 0),       ///< "texture_compression"
    RSC_TEXTURE_COMPRESSION_DXT = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON_2, 1),   ///< "texture_compression_dxt"
    RSC_TEXTURE_COMPRESSION_VTC = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON_2, 2),   ///< "texture_compression_vtc"
    RSC_TEXTURE_COMPRESSION_PVRTC = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON_2, 3), ///< "texture_compression_pvrtc"
    RSC_FIXED_FUNCTION = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON_2, 4),            ///< "fixed_function"
    /// Multiple render targets may differ in bit depth (no ".rendercaps" keyword).
    RSC_MRT_DIFFERENT_BIT_DEPTHS = ZORV_CAPS_VALUE(CAPS_CATEGORY_COMMON_2, 5),

    RSC_PERSTAGECONSTANT = ZORV_CAPS_VALUE(CAPS_CATEGORY_D3D9, 0), ///< "perstageconstant"

    RSC_GL1_5_NOVBO = ZORV_CAPS_VALUE(CAPS_CATEGORY_GL, 1),         ///< "gl1_5_novbo"
    RSC_FBO = ZORV_CAPS_VALUE(CAPS_CATEGORY_GL, 2),                 ///< "fbo"
    RSC_FBO_ARB = ZORV_CAPS_VALUE(CAPS_CATEGORY_GL, 3),             ///< "fbo_arb"
    RSC_FBO_ATI = ZORV_CAPS_VALUE(CAPS_CATEGORY_GL, 4),             ///< "fbo_ati"
    RSC_PBUFFER = ZORV_CAPS_VALUE(CAPS_CATEGORY_GL, 5),             ///< "pbuffer"
    RSC_GL1_5_NOHWOCCLUSION = ZORV_CAPS_VALUE(CAPS_CATEGORY_GL, 6)  ///< "gl1_5_nohwocclusion"
};

/// A driver version: major.minor.release.build.
struct ZORV_EXPORT DriverVersion {
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;

    /// "major.minor.release.build"
    String toString() const;
    /// Reads up to four "."-separated integers; missing parts stay as they were.
    void fromString(const String& versionString);
};

/// Graphics chip vendors; `vendorToString` gives their lower-case names.
enum GPUVendor {
    GPU_UNKNOWN = 0,
    GPU_NVIDIA = 1,
    GPU_ATI = 2,
    GPU_INTEL = 3,
    GPU_3DLABS = 4,
    GPU_S3 = 5,
    GPU_MATROX = 6,
    GPU_SIS = 7,
    GPU_IMAGINATION_TECHNOLOGIES = 8,
    GPU_APPLE = 9,
    GPU_VENDOR_COUNT = 10
};

/**
 * @brief The capability set of one device, filled by its render system or read from a
 * ".rendercaps" file.
 *
 * A plain value object: copyable, owns nothing but its strings.
 */
class ZORV_EXPORT RenderSystemCapabilities {
public:
    typedef std::set<String> ShaderProfiles;

    RenderSystemCapabilities();

    // ---- capability bits -------------------------------------------------------------
    /// Tests the capability's bit in the word of its category.
    bool hasCapability(Capabilities c) const {
        return (mCapabilities[categoryOf(c)] & (c & ~ZORV_CAPS_CATEGORY_MASK)) != 0;
    }
    void setCapability(Capabilities c) { mCapabilities[categoryOf(c)] |= (c & ~ZORV_CAPS_CATEGORY_MASK); }
    void unsetCapability(Capabilities c) { mCapabilities[categoryOf(c)] &= ~(c & ~ZORV_CAPS_CATEGORY_MASK); }
    /// Whether the capabilities of a category mean anything on this device (common ones do).
    bool isCategoryRelevant(CapabilitiesCategory cat) const { return mCategoryRelevant[cat]; }
    void setCategoryRelevant(CapabilitiesCategory cat, bool relevant) { mCategoryRelevant[cat] = relevant; }

    // ---- identity ----------------------------------------------------------------------
    void setRenderSystemName(const String& name) { mRenderSystemName = name; }
    const String& getRenderSystemName() const { return mRenderSystemName; }
    void setDeviceName(const String& name) { mDeviceName = name; }
    const String& getDeviceName() const { return mDeviceName; }
    void setVendor(GPUVendor v) { mVendor = v; }
    GPUVendor getVendor() const { return mVendor; }
    /// Sets the vendor from its name (unknown for any other text).
    void parseVendorFromString(const String& vendorString) { setVendor(vendorFromString(vendorString)); }
    void setDriverVersion(const DriverVersion& version) { mDriverVersion = version; }
    DriverVersion getDriverVersion() const { return mDriverVersion; }
    /// Sets the driver version from "major.minor.release.build" text.
    void parseDriverVersionFromString(const String& versionString);
    /// Whether the driver is older than `v` (compared part by part).
    bool isDriverOlderThanVersion(const DriverVersion& v) const;

    /// The lower-case name of a vendor; "unknown" for values outside the list.
    static String vendorToString(GPUVendor v);
    /// Lower-cases the text and returns the vendor of that name, else `GPU_UNKNOWN`.
    static GPUVendor vendorFromString(const String& vendorString);

    // ---- counts ------------------------------------------------------------------------
    void setNumWorldMatrices(ushort num) { mNumWorldMatrices = num; }
    ushort getNumWorldMatrices() const { return mNumWorldMatrices; }
    void setNumTextureUnits(ushort num) { mNumTextureUnits = num; }
    ushort getNumTextureUnits() const { return mNumTextureUnits; }
    void setStencilBufferBitDepth(ushort num) { mStencilBufferBitDepth = num; }
    ushort getStencilBufferBitDepth() const { return mStencilBufferBitDepth; }
    void setNumVertexBlendMatrices(ushort num) { mNumVertexBlendMatrices = num; }
    ushort getNumVertexBlendMatrices() const { return mNumVertexBlendMatrices; }
    void setNumMultiRenderTargets(ushort num) { mNumMultiRenderTargets = num; }
    ushort getNumMultiRenderTargets() const { return mNumMultiRenderTargets; }

    void setVertexProgramConstantFloatCount(ushort c) { mVertexProgramConstantFloatCount = c; }
    ushort getVertexProgramConstantFloatCount() const { return mVertexProgramConstantFloatCount; }
    void setVertexProgramConstantIntCount(ushort c) { mVertexProgramConstantIntCount = c; }
    ushort getVertexProgramConstantIntCount() const { return mVertexProgramConstantIntCount; }
    void setVertexProgramConstantBoolCount(ushort c) { mVertexProgramConstantBoolCount = c; }
    ushort getVertexProgramConstantBoolCount() const { return mVertexProgramConstantBoolCount; }
    void setFragmentProgramConstantFloatCount(ushort c) { mFragmentProgramConstantFloatCount = c; }
    ushort getFragmentProgramConstantFloatCount() const { return mFragmentProgramConstantFloatCount; }
    void setFragmentProgramConstantIntCount(ushort c) { mFragmentProgramConstantIntCount = c; }
    ushort getFragmentProgramConstantIntCount() const { return mFragmentProgramConstantIntCount; }
    void setFragmentProgramConstantBoolCount(ushort c) { mFragmentProgramConstantBoolCount = c; }
    ushort getFragmentProgramConstantBoolCount() const { return mFragmentProgramConstantBoolCount; }
    void setGeometryProgramConstantFloatCount(ushort c) { mGeometryProgramConstantFloatCount = c; }
    ushort getGeometryProgramConstantFloatCount() const { return mGeometryProgramConstantFloatCount; }
    void setGeometryProgramConstantIntCount(ushort c) { mGeometryProgramConstantIntCount = c; }
    ushort getGeometryProgramConstantIntCount() const { return mGeometryProgramConstantIntCount; }
    void setGeometryProgramConstantBoolCount(ushort c) { mGeometryProgramConstantBoolCount = c; }
    ushort getGeometryProgramConstantBoolCount() const { return mGeometryProgramConstantBoolCount; }

    void setNumVertexTextureUnits(ushort n) { mNumVertexTextureUnits = n; }
    ushort getNumVertexTextureUnits() const { return mNumVertexTextureUnits; }
    /// Whether vertex texture units are the fragment units (no separate samplers).
    void setVertexTextureUnitsShared(bool shared) { mVertexTextureUnitsShared = shared; }
    bool getVertexTextureUnitsShared() const { return mVertexTextureUnitsShared; }
    /// Whether non-power-of-two textures work only with clamping and without mipmaps.
    void setNonPOW2TexturesLimited(bool l) { mNonPOW2TexturesLimited = l; }
    bool getNonPOW2TexturesLimited() const { return mNonPOW2TexturesLimited; }
    void setMaxPointSize(Real s) { mMaxPointSize = s; }
    Real getMaxPointSize() const { return mMaxPointSize; }

    // ---- shader profiles ---------------------------------------------------------------
    void addShaderProfile(const String& profile) { mSupportedShaderProfiles.insert(profile); }
    void removeShaderProfile(const String& profile) { mSupportedShaderProfiles.erase(profile); }
    bool isShaderProfileSupported(const String& profile) const {
        return mSupportedShaderProfiles.count(profile) != 0;
    }
    /// The profiles, sorted by name.
    const ShaderProfiles& getSupportedShaderProfiles() const { return mSupportedShaderProfiles; }

    /// Writes the capability report to a log at the normal level.
    void log(Log* pLog) const;

private:
    static CapabilitiesCategory categoryOf(Capabilities c) {
        return static_cast<CapabilitiesCategory>((c & ZORV_CAPS_CATEGORY_MASK) >> ZORV_CAPS_BITSHIFT);
    }

    String mRenderSystemName;
    GPUVendor mVendor = GPU_UNKNOWN;
    String mDeviceName;
    DriverVersion mDriverVersion;

    ushort mNumWorldMatrices = 0;
    ushort mNumTextureUnits = 0;
    ushort mStencilBufferBitDepth = 0;
    ushort mNumVertexBlendMatrices = 0;
    ushort mNumMultiRenderTargets = 1;
    ushort mVertexProgramConstantFloatCount = 0;
    ushort mVertexProgramConstantIntCount = 0;
    ushort mVertexProgramConstantBoolCount = 0;
    ushort mFragmentProgramConstantFloatCount = 0;
    ushort mFragmentProgramConstantIntCount = 0;
    ushort mFragmentProgramConstantBoolCount = 0;
    ushort mGeometryProgramConstantFloatCount = 0;
    ushort mGeometryProgramConstantIntCount = 0;
    ushort mGeometryProgramConstantBoolCount = 0;
    ushort mNumVertexTextureUnits = 0;
    bool mVertexTextureUnitsShared = false;
    bool mNonPOW2TexturesLimited = false;
    Real mMaxPointSize = 0;

    ShaderProfiles mSupportedShaderProfiles;

    uint32 mCapabilities[CAPS_CATEGORY_COUNT];
    bool mCategoryRelevant[CAPS_CATEGORY_COUNT];
};

} // namespace Zorv

#endif
