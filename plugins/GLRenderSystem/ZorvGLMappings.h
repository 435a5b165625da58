// Engine enumerations to GL values. Each switch lists every enumerator and has no default, so
// a new enumerator is a compile warning (an error with -Werror) here rather than a silent
// fallback; a value outside its enumeration throws InvalidParametersException.
#ifndef ZORV_GLMAPPINGS_H
#define ZORV_GLMAPPINGS_H

#include "ZorvGLPrerequisites.h"

#include "ZorvCamera.h"
#include "ZorvCommon.h"
#include "ZorvHardwareBuffer.h"
#include "ZorvMatrix4.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvRenderOperation.h"
#include "ZorvVertexDeclaration.h"

namespace Zorv {
namespace GLMappings {

GLenum compareFunction(CompareFunction func);
/// `invert` swaps increments and decrements (the other face of two-sided stencilling).
GLenum stencilOperation(StencilOperation op, bool invert = false);
GLenum blendFactor(SceneBlendFactor factor);
GLenum blendOperation(SceneBlendOperation op);
GLenum primitiveType(RenderOperation::OperationType type);
/// FOG_NONE has no GL mode: the caller disables fog instead (GL_NONE is returned).
GLenum fogMode(FogMode mode);
GLenum polygonMode(PolygonMode mode);
GLenum shadeModel(ShadeOptions options);
GLenum indexType(HardwareIndexBuffer::IndexType type);
/// Static, dynamic or stream drawing from the usage bits.
GLenum bufferUsage(HardwareBuffer::Usage usage);
GLenum addressingMode(TextureAddressingMode mode);
/// The minification filter for a min/mip pair of filter options.
GLenum minFilter(FilterOptions min, FilterOptions mip);
GLenum magFilter(FilterOptions mag);

/// How a vertex element reaches a GL array pointer.
struct ElementFormat {
    GLint components; ///< 1..4, or GL_BGRA for ARGB packed colours
    GLenum type;
    GLboolean normalised;
};
ElementFormat vertexElement(VertexElementType type);

/// GL takes column-major arrays: the engine's row-major matrix, transposed.
inline void toGL(const Matrix4& m, GLfloat out[16]) {
    for (size_t row = 0; row < 4; ++row)
        for (size_t col = 0; col < 4; ++col) out[col * 4 + row] = static_cast<GLfloat>(m[row][col]);
}

} // namespace GLMappings
} // namespace Zorv

#endif
