/*
 * Owns one vertex data object for its whole life and hands out the declaration inside it.
 */
#include "ZorvRenderToVertexBuffer.h"

#include "ZorvVertexIndexData.h"

namespace Zorv {

RenderToVertexBuffer::RenderToVertexBuffer() : mVertexData(new VertexData()) {}

RenderToVertexBuffer::~RenderToVertexBuffer() { delete mVertexData; }

VertexDeclaration* RenderToVertexBuffer::getVertexDeclaration() { return mVertexData->vertexDeclaration; }

} // namespace Zorv
