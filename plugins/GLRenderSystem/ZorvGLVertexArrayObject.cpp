/*
 * Maps vertex element semantics to generic attribute slots, and gives a vertex array object's name
 * back to the context that made it.
 */
#include "ZorvGLVertexArrayObject.h"

#include "ZorvGLContext.h"
#include "ZorvGLStateTracker.h"

namespace Zorv {

int GLVertexAttributes::slotOf(VertexElementSemantic semantic, unsigned short index) {
    switch (semantic) {
    case SEM_POSITION: return kPosition;
    case SEM_BLEND_WEIGHTS: return kBlendWeights;
    case SEM_NORMAL: return kNormal;
    case SEM_DIFFUSE: return kDiffuse;
    case SEM_SPECULAR: return kSpecular;
    case SEM_BLEND_INDICES: return kBlendIndices;
    case SEM_TANGENT: return kTangent;
    case SEM_BINORMAL: return kBinormal;
    case SEM_TEXTURE_COORDINATES:
        // Set 7 gets slot 8 + 7 = 15; set 8 gets -1.
        return index < kTextureCoordinateSets ? static_cast<int>(kFirstTextureCoordinates + index) : -1;
    }
    return -1;
}

void GLVertexArrayObject::release() {
    if (vao) {
        if (GLContext* c = GLContext::findLive(generation)) {
            // GL may hand out a deleted name again, so the tracker must not keep it as the bound
            // one.
            c->getState().forgetVertexArray(vao);
            glDeleteVertexArrays(1, &vao);
        }
    }
    *this = GLVertexArrayObject();
}

} // namespace Zorv
