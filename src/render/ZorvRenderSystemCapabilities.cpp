/*
 * Describes what a graphics device can do and turns that description into text. Driver versions
 * are parsed from dotted strings and compared part by part, and vendors are translated to and from
 * names through one shared table. Capability flags are kept by category, and a category's
 * relevance decides whether its API-specific lines appear in the log. The log routine only reads
 * this state, so the capabilities should be filled in before it is called.
 */
#include "ZorvRenderSystemCapabilities.h"

#include "ZorvLog.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"

namespace Zorv {

namespace {

// Indexed by GPUVendor, so the order must follow the enum. If the enum grows without a matching
// name, the last slots become null pointers, which the lookups below would turn into strings or
// compare against.
const char* const kVendorNames[GPU_VENDOR_COUNT] = {
    "unknown", "nvidia", "ati", "intel", "3dlabs", "s3", "matrox", "sis", "imagination technologies", "apple",
};

String yesNo(bool b) { return StringConverter::toString(b, true); }

} // namespace

// Always writes all four parts, in the order fromString reads them, so the text can be parsed
// back.
String DriverVersion::toString() const {
    return StringConverter::toString(major) + "." + StringConverter::toString(minor) + "." +
           StringConverter::toString(release) + "." + StringConverter::toString(build);
}

// Assigns parts from left to right and ignores tokens after the fourth. Parts without a token keep
// their old value: "9.3" sets major to 9 and minor to 3 and leaves release and build as they were.
void DriverVersion::fromString(const String& versionString) {
    StringVector tokens = StringUtil::split(versionString, ".");
    int* parts[4] = {&major, &minor, &release, &build};
    for (size_t i = 0; i < tokens.size() && i < 4; ++i) *parts[i] = StringConverter::parseInt(tokens[i]);
}

// Starts with no capability set. Only the common categories are relevant at first, so the GL and
// D3D9 sections stay out of the log until their category is marked relevant.
RenderSystemCapabilities::RenderSystemCapabilities() {
    for (int i = 0; i < CAPS_CATEGORY_COUNT; ++i) mCapabilities[i] = 0;
    mCategoryRelevant[CAPS_CATEGORY_COMMON] = true;
    mCategoryRelevant[CAPS_CATEGORY_COMMON_2] = true;
    mCategoryRelevant[CAPS_CATEGORY_D3D9] = false;
    mCategoryRelevant[CAPS_CATEGORY_GL] = false;
}

// Parses into a fresh DriverVersion, so parts absent from a short string do not carry over from
// the version stored before.
void RenderSystemCapabilities::parseDriverVersionFromString(const String& versionString) {
    DriverVersion version;
    version.fromString(versionString);
    setDriverVersion(version);
}

bool RenderSystemCapabilities::isDriverOlderThanVersion(const DriverVersion& v) const {
    const int mine[4] = {mDriverVersion.major, mDriverVersion.minor, mDriverVersion.release, mDriverVersion.build};
    const int theirs[4] = {v.major, v.minor, v.release, v.build};
    for (int i = 0; i < 4; ++i) {
        if (mine[i] != theirs[i]) return mine[i] < theirs[i];
    }
    // Equal versions are not older.
    return false;
}

// Values outside the enum's range, such as one cast from an integer, give the unknown name instead
// of reading past the table.
String RenderSystemCapabilities::vendorToString(GPUVendor v) {
    if (v < 0 || v >= GPU_VENDOR_COUNT) return kVendorNames[GPU_UNKNOWN];
    return kVendorNames[v];
}

// Ignores case but needs the whole string to match, so a known name followed by other words yields
// GPU_UNKNOWN. The table entries must stay lower case, since only the input is converted.
GPUVendor RenderSystemCapabilities::vendorFromString(const String& vendorString) {
    String lower = vendorString;
    StringUtil::toLowerCase(lower);
    for (int i = 0; i < GPU_VENDOR_COUNT; ++i)
        if (lower == kVendorNames[i]) return static_cast<GPUVendor>(i);
    return GPU_UNKNOWN;
}

// Writes one message per line at normal level. The log pointer is used without a check and must
// not be null.
void RenderSystemCapabilities::log(Log* pLog) const {
    auto line = [pLog](const String& text) { pLog->logMessage(text, MESSAGE_NORMAL); };
    auto num = [](unsigned int n) { return StringConverter::toString(n); };

    line("RenderSystem capabilities");
    line("-------------------------");
    line("RenderSystem Name: " + getRenderSystemName());
    line("GPU Vendor: " + vendorToString(getVendor()));
    line("Device Name: " + getDeviceName());
    line("Driver Version: " + getDriverVersion().toString());
    line(" * Fixed function pipeline: " + yesNo(hasCapability(RSC_FIXED_FUNCTION)));
    line(" * Hardware generation of mipmaps: " + yesNo(hasCapability(RSC_AUTOMIPMAP)));
    line(" * Texture blending: " + yesNo(hasCapability(RSC_BLENDING)));
    line(" * Anisotropic texture filtering: " + yesNo(hasCapability(RSC_ANISOTROPY)));
    line(" * Dot product texture operation: " + yesNo(hasCapability(RSC_DOT3)));
    line(" * Cube mapping: " + yesNo(hasCapability(RSC_CUBEMAPPING)));
    line(" * Hardware stencil buffer: " + yesNo(hasCapability(RSC_HWSTENCIL)));
    // The stencil details make sense only when a stencil buffer exists, so they are left out
    // otherwise.
    if (hasCapability(RSC_HWSTENCIL)) {
        line("   - Stencil depth: " + num(getStencilBufferBitDepth()));
        line("   - Two sided stencil support: " + yesNo(hasCapability(RSC_TWO_SIDED_STENCIL)));
        line("   - Wrap stencil values: " + yesNo(hasCapability(RSC_STENCIL_WRAP)));
    }
    line(" * Hardware vertex / index buffers: " + yesNo(hasCapability(RSC_VBO)));
    line(" * Vertex programs: " + yesNo(hasCapability(RSC_VERTEX_PROGRAM)));
    line(" * Number of floating-point constants for vertex programs: " + num(mVertexProgramConstantFloatCount));
    line(" * Number of integer constants for vertex programs: " + num(mVertexProgramConstantIntCount));
    line(" * Number of boolean constants for vertex programs: " + num(mVertexProgramConstantBoolCount));
    line(" * Fragment programs: " + yesNo(hasCapability(RSC_FRAGMENT_PROGRAM)));
    line(" * Number of floating-point constants for fragment programs: " + num(mFragmentProgramConstantFloatCount));
    line(" * Number of integer constants for fragment programs: " + num(mFragmentProgramConstantIntCount));
    line(" * Number of boolean constants for fragment programs: " + num(mFragmentProgramConstantBoolCount));
    line(" * Geometry programs: " + yesNo(hasCapability(RSC_GEOMETRY_PROGRAM)));
    line(" * Number of floating-point constants for geometry programs: " + num(mGeometryProgramConstantFloatCount));
    line(" * Number of integer constants for geometry programs: " + num(mGeometryProgramConstantIntCount));
    line(" * Number of boolean constants for geometry programs: " + num(mGeometryProgramConstantBoolCount));
    // Each profile brings its own leading space, which is why the label below ends at the colon;
    // with no profiles the line is just the label.
    String profiles;
    for (const String& p : mSupportedShaderProfiles) profiles += " " + p;
    line(" * Supported Shader Profiles:" + profiles);
    line(" * Texture Compression: " + yesNo(hasCapability(RSC_TEXTURE_COMPRESSION)));
    line("   - DXT: " + yesNo(hasCapability(RSC_TEXTURE_COMPRESSION_DXT)));
    line("   - VTC: " + yesNo(hasCapability(RSC_TEXTURE_COMPRESSION_VTC)));
    line("   - PVRTC: " + yesNo(hasCapability(RSC_TEXTURE_COMPRESSION_PVRTC)));
    line(" * Scissor Rectangle: " + yesNo(hasCapability(RSC_SCISSOR_TEST)));
    line(" * Hardware Occlusion Query: " + yesNo(hasCapability(RSC_HWOCCLUSION)));
    line(" * User clip planes: " + yesNo(hasCapability(RSC_USER_CLIP_PLANES)));
    line(" * VET_UBYTE4 vertex element type: " + yesNo(hasCapability(RSC_VERTEX_FORMAT_UBYTE4)));
    line(" * Infinite far plane projection: " + yesNo(hasCapability(RSC_INFINITE_FAR_PLANE)));
    line(" * Hardware render-to-texture: " + yesNo(hasCapability(RSC_HWRENDER_TO_TEXTURE)));
    line(" * Floating point textures: " + yesNo(hasCapability(RSC_TEXTURE_FLOAT)));
    // The suffix depends on its own flag and not on the capability printed before it.
    line(" * Non-power-of-two textures: " + yesNo(hasCapability(RSC_NON_POWER_OF_2_TEXTURES)) +
         (mNonPOW2TexturesLimited ? " (limited)" : ""));
    line(" * Volume textures: " + yesNo(hasCapability(RSC_TEXTURE_3D)));
    line(" * Multiple Render Targets: " + num(mNumMultiRenderTargets));
    line("   - With different bit depths: " + yesNo(hasCapability(RSC_MRT_DIFFERENT_BIT_DEPTHS)));
    line(" * Point Sprites: " + yesNo(hasCapability(RSC_POINT_SPRITES)));
    line(" * Extended point parameters: " + yesNo(hasCapability(RSC_POINT_EXTENDED_PARAMETERS)));
    line(" * Max Point Size: " + StringConverter::toString(mMaxPointSize));
    line(" * Vertex texture fetch: " + yesNo(hasCapability(RSC_VERTEX_TEXTURE_FETCH)));
    line(" * Number of world matrices: " + num(mNumWorldMatrices));
    line(" * Number of texture units: " + num(mNumTextureUnits));
    line(" * Stencil buffer depth: " + num(mStencilBufferBitDepth));
    line(" * Number of vertex blend matrices: " + num(mNumVertexBlendMatrices));
    line("   - Max vertex textures: " + num(mNumVertexTextureUnits));
    line("   - Vertex textures shared: " + yesNo(mVertexTextureUnitsShared));
    line(" * Render to Vertex Buffer : " + yesNo(hasCapability(RSC_HWRENDER_TO_VERTEX_BUFFER)));

    // API-specific lines are written only for a relevant category, so a log does not list GL
    // features as missing on a system they do not apply to.
    if (isCategoryRelevant(CAPS_CATEGORY_GL)) {
        line(" * GL 1.5 without VBO workaround: " + yesNo(hasCapability(RSC_GL1_5_NOVBO)));
        line(" * Frame Buffer objects: " + yesNo(hasCapability(RSC_FBO)));
        line(" * Frame Buffer objects (ARB extension): " + yesNo(hasCapability(RSC_FBO_ARB)));
        line(" * Frame Buffer objects (ATI extension): " + yesNo(hasCapability(RSC_FBO_ATI)));
        line(" * PBuffer support: " + yesNo(hasCapability(RSC_PBUFFER)));
        line(" * GL 1.5 without HW-occlusion workaround: " + yesNo(hasCapability(RSC_GL1_5_NOHWOCCLUSION)));
    }
    if (isCategoryRelevant(CAPS_CATEGORY_D3D9))
        line(" * DirectX per stage constants: " + yesNo(hasCapability(RSC_PERSTAGECONSTANT)));
}

} // namespace Zorv
