/*
 * Queries the current GL context and turns its strings, version, extensions and limits into a new
 * capability set. Small helpers wrap the raw queries so that a missing string or a refused limit
 * becomes an empty or zero value, and others parse the vendor and driver version out of the
 * strings. detectGLCapabilities then goes through the features, usually accepting either a
 * sufficient GL version or an extension that offers the same thing. A context must be current on
 * the calling thread before it is called.
 */
#include "ZorvGLCapabilities.h"

#include <algorithm>
#include <cstdio>

#include "ZorvStringUtil.h"

namespace Zorv {

namespace {

// glGetString returns null on an error, and a String cannot be built from null, so that case
// becomes an empty string.
String glString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? String(reinterpret_cast<const char*>(s)) : String();
}

GLint glInt(GLenum name) {
    // GL leaves the variable untouched when it rejects a query, so an unsupported limit reads as
    // 0. This holds for queries that return one value, since there is room for just one.
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

// Keeps a limit from wrapping when narrowed to 16 bits: 70000 becomes 65535 and -1 becomes 0.
ushort clampUshort(GLint v) { return static_cast<ushort>(std::max(0, std::min<GLint>(v, 65535))); }

// Searches vendor and renderer as one lower-case text, because some drivers name the hardware
// maker in the renderer string alone. The tests run in order and the first match wins.
GPUVendor vendorOf(const String& vendor, const String& renderer) {
    String v = vendor + " " + renderer;
    StringUtil::toLowerCase(v);
    if (v.find("nvidia") != String::npos) return GPU_NVIDIA;
    // The space after "ati" matters: "intel corporation" contains "ati" inside "corporation" and
    // would otherwise match here before the Intel test is reached.
    if (v.find("ati ") != String::npos || v.find("amd") != String::npos || v.find("radeon") != String::npos)
        return GPU_ATI;
    if (v.find("intel") != String::npos) return GPU_INTEL;
    if (v.find("imagination") != String::npos || v.find("powervr") != String::npos)
        return GPU_IMAGINATION_TECHNOLOGIES;
    if (v.find("apple") != String::npos) return GPU_APPLE;
    if (v.find("matrox") != String::npos) return GPU_MATROX;
    if (v.find("3dlabs") != String::npos) return GPU_3DLABS;
    if (v.find("s3 ") != String::npos) return GPU_S3;
    if (v.find("sis") != String::npos) return GPU_SIS;
    return GPU_UNKNOWN;
}

DriverVersion driverVersionOf(const String& version) {
    // "4.5 (Compatibility Profile) Mesa 22.3.6": the GL version, then the driver's own if given.
    DriverVersion dv;
    // Fields that sscanf cannot read keep their zero. The example above gives 4 and 5, then stops
    // at the space, so the release is 0 at this point.
    int parts[4] = {0, 0, 0, 0};
    std::sscanf(version.c_str(), "%d.%d.%d", &parts[0], &parts[1], &parts[2]);
    dv.major = parts[0];
    dv.minor = parts[1];
    dv.release = parts[2];
    const size_t mesa = version.find("Mesa ");
    if (mesa != String::npos) {
        int m[3] = {0, 0, 0};
        // The offset 5 skips "Mesa " itself. For "Mesa 22.3.6" the release becomes 22 and the
        // build 3 * 100 + 6 = 306, while major and minor keep the GL version. If no number
        // follows, the values read above stay.
        if (std::sscanf(version.c_str() + mesa + 5, "%d.%d.%d", &m[0], &m[1], &m[2]) >= 1) {
            dv.release = m[0];
            dv.build = m[1] * 100 + m[2];
        }
    }
    return dv;
}

} // namespace

RenderSystemCapabilities* detectGLCapabilities(const String& renderSystemName) {
    RenderSystemCapabilities* caps = new RenderSystemCapabilities();
    // epoxy encodes the version as ten times the major number plus the minor, so 4.6 is 46 and the
    // comparisons below read the same way.
    const int version = epoxy_gl_version();
    auto ext = [](const char* name) { return epoxy_has_gl_extension(name); };

    caps->setRenderSystemName(renderSystemName);
    const String vendor = glString(GL_VENDOR), renderer = glString(GL_RENDERER);
    caps->setVendor(vendorOf(vendor, renderer));
    caps->setDeviceName(renderer);
    caps->setDriverVersion(driverVersionOf(glString(GL_VERSION)));
    caps->setCategoryRelevant(CAPS_CATEGORY_GL, true);

    // This group is reported without asking the driver; the conditional entries start after it.
    caps->setCapability(RSC_FIXED_FUNCTION);
    caps->setCapability(RSC_BLENDING);
    caps->setCapability(RSC_DOT3);
    caps->setCapability(RSC_CUBEMAPPING);
    caps->setCapability(RSC_SCISSOR_TEST);
    caps->setCapability(RSC_USER_CLIP_PLANES);
    caps->setCapability(RSC_VERTEX_FORMAT_UBYTE4);
    caps->setCapability(RSC_INFINITE_FAR_PLANE);
    caps->setCapability(RSC_TEXTURE_3D);
    caps->setCapability(RSC_VBO);
    caps->setCapability(RSC_HWOCCLUSION);
    caps->setCapability(RSC_MIPMAP_LOD_BIAS);
    caps->setCapability(RSC_POINT_EXTENDED_PARAMETERS);
    if (version >= 30 || ext("GL_SGIS_generate_mipmap")) caps->setCapability(RSC_AUTOMIPMAP);
    if (version >= 46 || ext("GL_EXT_texture_filter_anisotropic") || ext("GL_ARB_texture_filter_anisotropic"))
        caps->setCapability(RSC_ANISOTROPY);
    if (version >= 20 || ext("GL_ARB_point_sprite")) caps->setCapability(RSC_POINT_SPRITES);
    if (version >= 20 || ext("GL_ARB_texture_non_power_of_two")) caps->setCapability(RSC_NON_POWER_OF_2_TEXTURES);
    if (version >= 30 || ext("GL_ARB_texture_float")) caps->setCapability(RSC_TEXTURE_FLOAT);

    // Headless windows and render textures are framebuffer objects; they bring 8 stencil bits.
    caps->setCapability(RSC_HWSTENCIL);
    // The depth is a fixed figure matching the framebuffer objects, not a value read from the
    // context.
    caps->setStencilBufferBitDepth(8);
    caps->setCapability(RSC_STENCIL_WRAP);
    if (version >= 20 || ext("GL_EXT_stencil_two_side") || ext("GL_ATI_separate_stencil"))
        caps->setCapability(RSC_TWO_SIDED_STENCIL);
    if (version >= 30 || ext("GL_ARB_framebuffer_object")) {
        caps->setCapability(RSC_FBO);
        caps->setCapability(RSC_FBO_ARB);
        caps->setCapability(RSC_HWRENDER_TO_TEXTURE);
    }

    if (ext("GL_ARB_texture_compression") || version >= 13) caps->setCapability(RSC_TEXTURE_COMPRESSION);
    // The vendor formats have no version alternative here, so these three depend on the extension
    // alone.
    if (ext("GL_EXT_texture_compression_s3tc")) caps->setCapability(RSC_TEXTURE_COMPRESSION_DXT);
    if (ext("GL_NV_texture_compression_vtc")) caps->setCapability(RSC_TEXTURE_COMPRESSION_VTC);
    if (ext("GL_IMG_texture_compression_pvrtc")) caps->setCapability(RSC_TEXTURE_COMPRESSION_PVRTC);

    // The programmable stages the driver offers (programs are bound once GPU programs exist).
    if (version >= 20) {
        caps->setCapability(RSC_VERTEX_PROGRAM);
        caps->setCapability(RSC_FRAGMENT_PROGRAM);
        caps->addShaderProfile("glsl");
        // GL counts single components while the capability set is filled with four-component
        // constants, hence the division: 4096 components give 1024 constants. The float, int and
        // bool counts all come from the same limit, so they are not separate budgets that can be
        // added up.
        caps->setVertexProgramConstantFloatCount(clampUshort(glInt(GL_MAX_VERTEX_UNIFORM_COMPONENTS) / 4));
        caps->setVertexProgramConstantIntCount(clampUshort(glInt(GL_MAX_VERTEX_UNIFORM_COMPONENTS) / 4));
        caps->setVertexProgramConstantBoolCount(clampUshort(glInt(GL_MAX_VERTEX_UNIFORM_COMPONENTS) / 4));
        caps->setFragmentProgramConstantFloatCount(clampUshort(glInt(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS) / 4));
        caps->setFragmentProgramConstantIntCount(clampUshort(glInt(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS) / 4));
        caps->setFragmentProgramConstantBoolCount(clampUshort(glInt(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS) / 4));
        const GLint vertexUnits = glInt(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS);
        // GL 2.0 allows an implementation to offer zero vertex texture units, so having shaders
        // does not by itself prove that vertex programs can sample textures.
        if (vertexUnits > 0) {
            caps->setCapability(RSC_VERTEX_TEXTURE_FETCH);
            caps->setNumVertexTextureUnits(clampUshort(vertexUnits));
            caps->setVertexTextureUnitsShared(true);
        }
    }
    // These two lines add profile names only. The vertex and fragment program capabilities are set
    // in the version 2.0 branch above, so an older context with the extensions lists the profiles
    // without those flags.
    if (ext("GL_ARB_vertex_program")) caps->addShaderProfile("arbvp1");
    if (ext("GL_ARB_fragment_program")) caps->addShaderProfile("arbfp1");
    if (version >= 32) {
        caps->setCapability(RSC_GEOMETRY_PROGRAM);
        caps->setGeometryProgramConstantFloatCount(clampUshort(glInt(GL_MAX_GEOMETRY_UNIFORM_COMPONENTS) / 4));
        caps->setGeometryProgramConstantIntCount(clampUshort(glInt(GL_MAX_GEOMETRY_UNIFORM_COMPONENTS) / 4));
        caps->setGeometryProgramConstantBoolCount(clampUshort(glInt(GL_MAX_GEOMETRY_UNIFORM_COMPONENTS) / 4));
    }
    if (version >= 30) {
        // Capped at 8 even when the driver offers more: 16 draw buffers are reported as 8. Below
        // version 3.0 the count is not set here at all.
        caps->setNumMultiRenderTargets(clampUshort(std::min<GLint>(glInt(GL_MAX_DRAW_BUFFERS), 8)));
        caps->setCapability(RSC_MRT_DIFFERENT_BIT_DEPTHS);
    }

    // The fixed pipeline reaches GL_MAX_TEXTURE_UNITS units at most.
    caps->setNumTextureUnits(clampUshort(std::min<GLint>(std::max<GLint>(glInt(GL_MAX_TEXTURE_UNITS), 1), 16)));
    caps->setNumWorldMatrices(0);
    caps->setNumVertexBlendMatrices(0);
    // Both ends start at 1 so that a failed query still yields a usable maximum. GL writes the
    // smallest size first and the largest second, which is why index 1 is used below.
    GLfloat pointRange[2] = {1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointRange);
    caps->setMaxPointSize(pointRange[1]);
    return caps;
}

} // namespace Zorv
