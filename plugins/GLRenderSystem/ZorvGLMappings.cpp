/*
 * Translates engine enumeration values into GL constants, without keeping state or calling GL. In
 * the switch-based functions a matching case returns at once, and a value that matches none drops
 * out of the switch into invalid, which throws. bufferUsage tests bits instead and has an answer
 * for any input. minFilter relies on magFilter to sort its first argument into linear or nearest.
 */
#include "ZorvGLMappings.h"

#include "ZorvException.h"
#include "ZorvStringConverter.h"

namespace Zorv {
namespace GLMappings {

namespace {
// Being noreturn, it lets the callers end without a return statement. The value arrives as an int,
// so one function serves all the enumerations and the message shows the raw number.
[[noreturn]] void invalid(const char* what, int value, const char* source) {
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                String(source) + ": " + what + " " + StringConverter::toString(value) + " is not a known value",
                source);
}
} // namespace

GLenum compareFunction(CompareFunction func) {
    switch (func) {
    case CMPF_ALWAYS_FAIL: return GL_NEVER;
    case CMPF_ALWAYS_PASS: return GL_ALWAYS;
    case CMPF_LESS: return GL_LESS;
    case CMPF_LESS_EQUAL: return GL_LEQUAL;
    case CMPF_EQUAL: return GL_EQUAL;
    case CMPF_NOT_EQUAL: return GL_NOTEQUAL;
    case CMPF_GREATER_EQUAL: return GL_GEQUAL;
    case CMPF_GREATER: return GL_GREATER;
    }
    invalid("compare function", func, "GLMappings::compareFunction");
}

// The four counting operations change direction with `invert`; the other four give the same result
// either way. SOP_INCREMENT_WRAP, for instance, yields GL_INCR_WRAP, or GL_DECR_WRAP when
// inverted. Clamping operations stay clamping and wrapping ones stay wrapping.
GLenum stencilOperation(StencilOperation op, bool invert) {
    switch (op) {
    case SOP_KEEP: return GL_KEEP;
    case SOP_ZERO: return GL_ZERO;
    case SOP_REPLACE: return GL_REPLACE;
    case SOP_INCREMENT: return invert ? GL_DECR : GL_INCR;
    case SOP_DECREMENT: return invert ? GL_INCR : GL_DECR;
    case SOP_INCREMENT_WRAP: return invert ? GL_DECR_WRAP : GL_INCR_WRAP;
    case SOP_DECREMENT_WRAP: return invert ? GL_INCR_WRAP : GL_DECR_WRAP;
    case SOP_INVERT: return GL_INVERT;
    }
    invalid("stencil operation", op, "GLMappings::stencilOperation");
}

GLenum blendFactor(SceneBlendFactor factor) {
    switch (factor) {
    case SBF_ONE: return GL_ONE;
    case SBF_ZERO: return GL_ZERO;
    case SBF_DEST_COLOUR: return GL_DST_COLOR;
    case SBF_SOURCE_COLOUR: return GL_SRC_COLOR;
    case SBF_ONE_MINUS_DEST_COLOUR: return GL_ONE_MINUS_DST_COLOR;
    case SBF_ONE_MINUS_SOURCE_COLOUR: return GL_ONE_MINUS_SRC_COLOR;
    case SBF_DEST_ALPHA: return GL_DST_ALPHA;
    case SBF_SOURCE_ALPHA: return GL_SRC_ALPHA;
    case SBF_ONE_MINUS_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case SBF_ONE_MINUS_SOURCE_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    }
    invalid("scene blend factor", factor, "GLMappings::blendFactor");
}

// Subtract is source minus destination, and reverse subtract is destination minus source. For
// GL_MIN and GL_MAX, GL ignores the blend factors.
GLenum blendOperation(SceneBlendOperation op) {
    switch (op) {
    case SBO_ADD: return GL_FUNC_ADD;
    case SBO_SUBTRACT: return GL_FUNC_SUBTRACT;
    case SBO_REVERSE_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case SBO_MIN: return GL_MIN;
    case SBO_MAX: return GL_MAX;
    }
    invalid("scene blend operation", op, "GLMappings::blendOperation");
}

GLenum primitiveType(RenderOperation::OperationType type) {
    switch (type) {
    case RenderOperation::OP_POINT_LIST: return GL_POINTS;
    case RenderOperation::OP_LINE_LIST: return GL_LINES;
    case RenderOperation::OP_LINE_STRIP: return GL_LINE_STRIP;
    case RenderOperation::OP_TRIANGLE_LIST: return GL_TRIANGLES;
    case RenderOperation::OP_TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    case RenderOperation::OP_TRIANGLE_FAN: return GL_TRIANGLE_FAN;
    }
    invalid("operation type", type, "GLMappings::primitiveType");
}

// GL does not accept GL_NONE as a fog mode, so that result must not be passed on as one.
GLenum fogMode(FogMode mode) {
    switch (mode) {
    case FOG_NONE: return GL_NONE;
    case FOG_EXP: return GL_EXP;
    case FOG_EXP2: return GL_EXP2;
    case FOG_LINEAR: return GL_LINEAR;
    }
    invalid("fog mode", mode, "GLMappings::fogMode");
}

GLenum polygonMode(PolygonMode mode) {
    switch (mode) {
    case PM_POINTS: return GL_POINT;
    case PM_WIREFRAME: return GL_LINE;
    case PM_SOLID: return GL_FILL;
    }
    invalid("polygon mode", mode, "GLMappings::polygonMode");
}

GLenum shadeModel(ShadeOptions options) {
    switch (options) {
    case SO_FLAT: return GL_FLAT;
    // The fixed pipeline interpolates colours, not normals: Phong shades like Gouraud.
    case SO_GOURAUD: return GL_SMOOTH;
    case SO_PHONG: return GL_SMOOTH;
    }
    invalid("shading type", options, "GLMappings::shadeModel");
}

// The result must match the buffer's real index width, because GL steps through the indices by it:
// 2 bytes for GL_UNSIGNED_SHORT, 4 for GL_UNSIGNED_INT.
GLenum indexType(HardwareIndexBuffer::IndexType type) {
    switch (type) {
    case HardwareIndexBuffer::INDEX_16BIT: return GL_UNSIGNED_SHORT;
    case HardwareIndexBuffer::INDEX_32BIT: return GL_UNSIGNED_INT;
    }
    invalid("index type", type, "GLMappings::indexType");
}

GLenum bufferUsage(HardwareBuffer::Usage usage) {
    // A bit set rather than a list of values: discardable buffers are refilled every frame.
    if (usage & HardwareBuffer::USAGE_DISCARDABLE) return GL_STREAM_DRAW;
    // Reached only without the discardable bit: a usage with both bits set has already returned
    // GL_STREAM_DRAW.
    if (usage & HardwareBuffer::USAGE_DYNAMIC) return GL_DYNAMIC_DRAW;
    return GL_STATIC_DRAW;
}

GLenum addressingMode(TextureAddressingMode mode) {
    switch (mode) {
    case TAM_WRAP: return GL_REPEAT;
    case TAM_MIRROR: return GL_MIRRORED_REPEAT;
    // Clamping to the edge repeats the outermost texels and keeps the border colour out, unlike
    // TAM_BORDER below.
    case TAM_CLAMP: return GL_CLAMP_TO_EDGE;
    case TAM_BORDER: return GL_CLAMP_TO_BORDER;
    }
    invalid("texture addressing mode", mode, "GLMappings::addressingMode");
}

// `min` decides how texels within a level are sampled, and `mip` how levels are chosen or mixed.
// For FO_ANISOTROPIC with FO_POINT, magFilter returns GL_LINEAR, so the result is
// GL_LINEAR_MIPMAP_NEAREST. An unknown `min` throws inside magFilter, so the message then speaks
// of the magnification filter.
GLenum minFilter(FilterOptions min, FilterOptions mip) {
    const bool linear = magFilter(min) == GL_LINEAR;
    switch (mip) {
    // These two values make GL sample the base level alone, even if the texture has mipmaps.
    case FO_NONE: return linear ? GL_LINEAR : GL_NEAREST;
    case FO_POINT: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case FO_LINEAR:
    case FO_ANISOTROPIC: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    invalid("mip filter", mip, "GLMappings::minFilter");
}

// Anisotropy is a separate texture parameter in GL and not a filter value, so FO_ANISOTROPIC
// becomes linear here.
GLenum magFilter(FilterOptions mag) {
    switch (mag) {
    case FO_NONE:
    case FO_POINT: return GL_NEAREST;
    case FO_LINEAR:
    case FO_ANISOTROPIC: return GL_LINEAR;
    }
    invalid("magnification filter", mag, "GLMappings::magFilter");
}

// The normalised flag separates colours from plain numbers: a colour byte of 255 is read as 1.0,
// while the same byte in a VET_UBYTE4 element is read as 255.0. GL_BGRA takes the place of the
// component count, still means four components, and requires normalised data, so code that
// computes sizes from `components` must treat it separately.
ElementFormat vertexElement(VertexElementType type) {
    switch (type) {
    case VET_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case VET_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case VET_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case VET_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
    case VET_SHORT1: return {1, GL_SHORT, GL_FALSE};
    case VET_SHORT2: return {2, GL_SHORT, GL_FALSE};
    case VET_SHORT3: return {3, GL_SHORT, GL_FALSE};
    case VET_SHORT4: return {4, GL_SHORT, GL_FALSE};
    case VET_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    // In memory an ABGR word is the bytes R, G, B, A: GL's own order.
    case VET_COLOUR_ABGR: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    // An ARGB word is the bytes B, G, R, A.
    case VET_COLOUR_ARGB: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    // Declarations replace VET_COLOUR by the device's type when the element is added; one that
    // slipped through (inserted as is) is read in the device's order.
    case VET_COLOUR: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    }
    invalid("vertex element type", type, "GLMappings::vertexElement");
}

} // namespace GLMappings
} // namespace Zorv
