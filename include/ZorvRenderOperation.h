/**
 * @file ZorvRenderOperation.h
 * @brief What a renderable hands the render system for one draw.
 */
#ifndef ZORV_RENDEROPERATION_H
#define ZORV_RENDEROPERATION_H

#include "ZorvPrerequisites.h"

namespace Zorv {

class Renderable;

/**
 * @brief The vertices, indices and primitive type of one draw; points to data it does not own.
 */
class ZORV_EXPORT RenderOperation {
public:
    enum OperationType {
        OP_POINT_LIST = 1,
        OP_LINE_LIST = 2,
        OP_LINE_STRIP = 3,
        OP_TRIANGLE_LIST = 4,
        OP_TRIANGLE_STRIP = 5,
        OP_TRIANGLE_FAN = 6
    };

    VertexData* vertexData = nullptr;
    OperationType operationType = OP_TRIANGLE_LIST;
    /// Draw through `indexData` rather than the vertices in order.
    bool useIndexes = true;
    IndexData* indexData = nullptr;
    /// The renderable this draw comes from, if any.
    const Renderable* srcRenderable = nullptr;
};

} // namespace Zorv

#endif
