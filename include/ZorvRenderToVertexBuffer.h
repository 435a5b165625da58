/**
 * @file ZorvRenderToVertexBuffer.h
 * @brief A vertex buffer that the device fills by rendering into it.
 */
#ifndef ZORV_RENDERTOVERTEXBUFFER_H
#define ZORV_RENDERTOVERTEXBUFFER_H

#include "ZorvPrerequisites.h"
#include "ZorvRenderOperation.h"
#include "ZorvSharedPtr.h"

namespace Zorv {

/**
 * @brief Geometry produced on the device: a render system's buffer manager makes the concrete kind.
 *
 * Owns the vertex data it fills (made with it through the buffer manager, deleted with it).
 */
class ZORV_EXPORT RenderToVertexBuffer {
public:
    /// @throws InvalidStateException when no hardware buffer manager exists
    RenderToVertexBuffer();
    virtual ~RenderToVertexBuffer();
    RenderToVertexBuffer(const RenderToVertexBuffer&) = delete;
    RenderToVertexBuffer& operator=(const RenderToVertexBuffer&) = delete;

    /// The draw that renders the produced geometry.
    virtual void getRenderOperation(RenderOperation& op) = 0;
    /// Produces the geometry for this frame.
    virtual void update(SceneManager* sceneMgr) = 0;
    /// Asks for the buffer to be refilled from scratch at the next update.
    virtual void reset() { mResetRequested = true; }

    RenderOperation::OperationType getOperationType() const { return mOperationType; }
    void setOperationType(RenderOperation::OperationType operationType) { mOperationType = operationType; }
    bool getResetsEveryUpdate() const { return mResetsEveryUpdate; }
    void setResetsEveryUpdate(bool resetsEveryUpdate) { mResetsEveryUpdate = resetsEveryUpdate; }
    Renderable* getSourceRenderable() const { return mSourceRenderable; }
    void setSourceRenderable(Renderable* source) { mSourceRenderable = source; }
    unsigned int getMaxVertexCount() const { return mMaxVertexCount; }
    void setMaxVertexCount(unsigned int maxVertexCount) { mMaxVertexCount = maxVertexCount; }
    /// The layout of the produced vertices: that of the owned vertex data.
    VertexDeclaration* getVertexDeclaration();

protected:
    RenderOperation::OperationType mOperationType = RenderOperation::OP_TRIANGLE_LIST;
    bool mResetsEveryUpdate = false;
    bool mResetRequested = true;
    Renderable* mSourceRenderable = nullptr;
    unsigned int mMaxVertexCount = 1000;
    VertexData* mVertexData;
};

} // namespace Zorv

#endif
