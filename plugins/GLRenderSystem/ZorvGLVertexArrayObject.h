// Vertex input, kept per binding until its declaration's or its own version changes, in one of
// two mappings of the declaration's elements:
// - while a GPU program is in use, every element is a generic vertex attribute (tangents,
//   binormals, blend weights and indices included), in one vertex array object per binding
//   (with an ARB vertex program, which may read either, the fixed-function arrays as well);
// - for the fixed-function pipeline, the elements it understands are its arrays (position,
//   normal, colours, texture coordinates per unit), a short list the draw sets in the one
//   vertex array object the render system keeps for it. A vertex array object per binding
//   switched at every draw measured 1.27 times the raw loop's time on the GL benchmark against
//   1.10 for this list: the driver re-derives its fixed-function vertex program inputs at each
//   switch.
#ifndef ZORV_GLVERTEXARRAYOBJECT_H
#define ZORV_GLVERTEXARRAYOBJECT_H

#include "ZorvGLPrerequisites.h"

#include "ZorvVertexDeclaration.h"

namespace Zorv {

/**
 * The generic attribute of each semantic, the slots GPU programs bind their inputs to:
 * position 0, blend weights 1, normal 2, diffuse colour 3, specular colour 4, blend indices 5,
 * tangent 6, binormal 7, texture coordinate set n at 8 + n (sets 0 to 7).
 */
namespace GLVertexAttributes {
constexpr GLuint kPosition = 0;
constexpr GLuint kBlendWeights = 1;
constexpr GLuint kNormal = 2;
constexpr GLuint kDiffuse = 3;
constexpr GLuint kSpecular = 4;
constexpr GLuint kBlendIndices = 5;
constexpr GLuint kTangent = 6;
constexpr GLuint kBinormal = 7;
constexpr GLuint kFirstTextureCoordinates = 8;
constexpr GLuint kTextureCoordinateSets = 8;
/// The slot of an element, or -1 when it has none (texture coordinate sets past 7).
int slotOf(VertexElementSemantic semantic, unsigned short index);
} // namespace GLVertexAttributes

/// One vertex array object and what it was set up from.
struct GLVertexArrayObject {
    GLuint vao = 0;
    /// Of the context that made it (vertex arrays are not shared between contexts).
    uint64 generation = 0;
    uint64 declarationVersion = 0; ///< 0: never set up (versions start at 1)
    uint64 bindingVersion = 0;

    bool hasDiffuse = false;
    /// Also the fixed-function arrays (ARB vertex programs read both), and the coordinate set
    /// each unit read then (4 bits a unit).
    bool withFixed = false;
    uint64 texCoordSets = 0;

    bool isCurrentFor(const VertexDeclaration& decl, const VertexBufferBinding& binding, uint64 generationNow,
                      bool fixedToo, uint64 sets) const {
        return declarationVersion == decl.getVersion() && bindingVersion == binding.getVersion() &&
               generation == generationNow && vao != 0 && withFixed == fixedToo && (!fixedToo || texCoordSets == sets);
    }
    /// Deletes the object while its context lives, and forgets it either way.
    void release();
};

/// One vertex element as a fixed-function array: everything the GL array pointer call takes.
struct GLFixedArray {
    enum Kind : unsigned char { POSITION, NORMAL, DIFFUSE, SPECULAR, TEXTURE_COORDINATES };
    Kind kind;
    /// The coordinate set, for texture coordinates.
    unsigned short index;
    GLint components;
    GLenum type;
    GLsizei stride;
    GLuint buffer;
    size_t offset;
};

/// The fixed-function arrays of one declaration over one binding, and the versions they came from.
struct GLFixedArrayList {
    /// Declarations with more arrays than this are derived again at every draw.
    static constexpr size_t kCapacity = 8;

    uint64 declarationVersion = 0; ///< 0: never derived (versions start at 1)
    uint64 bindingVersion = 0;
    size_t count = 0;
    GLFixedArray arrays[kCapacity];

    bool isCurrentFor(const VertexDeclaration& decl, const VertexBufferBinding& binding) const {
        return declarationVersion == decl.getVersion() && bindingVersion == binding.getVersion();
    }
};

/// The GL buffer manager's binding: it keeps what its draws derived from it, in both mappings.
class GLVertexBufferBinding final : public VertexBufferBinding {
public:
    ~GLVertexBufferBinding() override { mVertexArray.release(); }
    /// The generic-attribute vertex array object.
    GLVertexArrayObject& _getVertexArray() const { return mVertexArray; }
    /// The fixed-function arrays.
    GLFixedArrayList& _getFixedArrays() const { return mFixedArrays; }

private:
    mutable GLVertexArrayObject mVertexArray;
    mutable GLFixedArrayList mFixedArrays;
};

} // namespace Zorv

#endif
