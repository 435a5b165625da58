// The GL buffer manager's vertex declarations and bindings. A binding carries, beside the bound
// buffers, the vertex arrays a draw derived from it and its declaration last time: a draw whose
// declaration and binding are unchanged since then reads this short flat list instead of
// walking the element list, the binding map and every buffer again. It also remembers where
// the draw after it found its vertex data, to fetch that from memory a draw ahead. Both kinds
// are allocated side by side in pools, so that a frame walking many of them touches few pages.
#ifndef ZORV_GLVERTEXBUFFERBINDING_H
#define ZORV_GLVERTEXBUFFERBINDING_H

#include "ZorvGLPrerequisites.h"

#include <cstdint>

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
    ~GLVertexBufferBinding() override;

    /**
     * Where the draw that came right after this binding's last draw found its vertex data,
     * declaration and binding. Frames mostly repeat the order of their draws, so the next draw
     * of this binding starts fetching those. Addresses only, which may be of objects gone
     * since: they are prefetched (which never faults), never read through.
     */
    struct NextDraw {
        uintptr_t vertexData = 0;
        uintptr_t declaration = 0;
        uintptr_t binding = 0;
    };
    NextDraw& _getNextDraw() const { return mNextDraw; }

    /// Filled and checked by the render system's draw; its versions say whether it is current.
    GLVertexArrayList& _getArrayCache() const { return mArrayCache; }

    /// The binding of the render thread's last draw while it exists, or null.
    static const GLVertexBufferBinding* _getLastDrawn() { return msLastDrawn; }
    static void _setLastDrawn(const GLVertexBufferBinding* binding) { msLastDrawn = binding; }

    static void* operator new(size_t size);
    static void operator delete(void* p);

private:
    // First after the base: on the line of its version, which every draw reads.
    mutable NextDraw mNextDraw;
    mutable GLVertexArrayList mArrayCache;
    static const GLVertexBufferBinding* msLastDrawn;
};

class GLVertexDeclaration final : public VertexDeclaration {
public:
    static void* operator new(size_t size);
    static void operator delete(void* p);
};

} // namespace Zorv

#endif
