// The GL buffer manager's vertex buffer bindings carry, beside the bound buffers, the vertex
// arrays a draw derived from them and its declaration last time: a draw whose declaration and
// binding are unchanged since then reads this short flat list instead of walking the element
// list, the binding map and every buffer again.
#ifndef ZORV_GLVERTEXBUFFERBINDING_H
#define ZORV_GLVERTEXBUFFERBINDING_H

#include "ZorvGLPrerequisites.h"

#include "ZorvVertexDeclaration.h"

namespace Zorv {

/// One vertex element as a fixed-function array: everything the GL array pointer call takes.
struct GLVertexArray {
    enum Kind : unsigned char { POSITION, NORMAL, DIFFUSE, SPECULAR, TEXTURE_COORDINATES };
    Kind kind;
    /// The coordinate set, for texture coordinates.
    unsigned short index;
    GLint components;
    GLenum type;
    GLsizei stride;
    GLuint buffer;
    /// Of the element within the vertex; the draw adds the vertex start.
    size_t offset;
};

/// The arrays of one declaration over one binding, and the versions they were derived from.
struct GLVertexArrayList {
    /// Declarations with more arrays than this are derived again at every draw.
    static constexpr size_t kCapacity = 8;

    uint64 declarationVersion = 0; ///< 0: never derived (versions start at 1)
    uint64 bindingVersion = 0;
    size_t count = 0;
    GLVertexArray arrays[kCapacity];

    bool isCurrentFor(const VertexDeclaration& decl, const VertexBufferBinding& binding) const {
        return declarationVersion == decl.getVersion() && bindingVersion == binding.getVersion();
    }
};

class GLVertexBufferBinding final : public VertexBufferBinding {
public:
    /// Filled and checked by the render system's draw; its versions say whether it is current.
    GLVertexArrayList& _getArrayCache() const { return mArrayCache; }

private:
    mutable GLVertexArrayList mArrayCache;
};

} // namespace Zorv

#endif
