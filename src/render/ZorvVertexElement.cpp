/*
 * Holds the description of one vertex field and the rules for its types: byte size, component
 * count, base type and packed colour layout. The type helpers are plain switches or enum
 * arithmetic and need no engine objects. The exception is getBestColourVertexElementType, which
 * asks the active render system for its colour order. That order can then go to
 * convertColourValue, to pack a colour or to reorder a packed one in place.
 */
#include "ZorvVertexDeclaration.h"

#include "ZorvColourValue.h"
#include "ZorvException.h"
#include "ZorvRenderSystem.h"
#include "ZorvRoot.h"

namespace Zorv {

VertexElement::VertexElement(unsigned short source, size_t offset, VertexElementType theType,
                             VertexElementSemantic semantic, unsigned short index)
    : mSource(source), mOffset(offset), mType(theType), mSemantic(semantic), mIndex(index) {}

// Sizes are in bytes. A type outside the switch gives 0 here, whereas getTypeCount throws for it.
size_t VertexElement::getTypeSize(VertexElementType etype) {
    switch (etype) {
    case VET_FLOAT1:
        return 4;
    case VET_FLOAT2:
        return 8;
    case VET_FLOAT3:
        return 12;
    case VET_FLOAT4:
        return 16;
    case VET_COLOUR:
    case VET_COLOUR_ARGB:
    case VET_COLOUR_ABGR:
        return 4;
    case VET_SHORT1:
        return 2;
    case VET_SHORT2:
        return 4;
    case VET_SHORT3:
        return 6;
    case VET_SHORT4:
        return 8;
    case VET_UBYTE4:
        return 4;
    }
    return 0;
}

// A packed colour counts as one component although it fills four bytes, while VET_UBYTE4 counts as
// four.
unsigned short VertexElement::getTypeCount(VertexElementType etype) {
    switch (etype) {
    case VET_FLOAT1:
    case VET_SHORT1:
    case VET_COLOUR:
    case VET_COLOUR_ARGB:
    case VET_COLOUR_ABGR:
        return 1;
    case VET_FLOAT2:
    case VET_SHORT2:
        return 2;
    case VET_FLOAT3:
    case VET_SHORT3:
        return 3;
    case VET_FLOAT4:
    case VET_SHORT4:
    case VET_UBYTE4:
        return 4;
    }
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Invalid type", "VertexElement::getTypeCount");
}

// Steps through the enum by arithmetic, so the float types and the short types must each be
// declared consecutively in rising order. VET_SHORT1 with count 3 gives VET_SHORT1 + 2, which is
// VET_SHORT3; a count of 0 or 5 throws.
VertexElementType VertexElement::multiplyTypeCount(VertexElementType baseType, unsigned short count) {
    if (count >= 1 && count <= 4) {
        if (baseType == VET_FLOAT1) return static_cast<VertexElementType>(VET_FLOAT1 + count - 1);
        if (baseType == VET_SHORT1) return static_cast<VertexElementType>(VET_SHORT1 + count - 1);
    }
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Invalid base type", "VertexElement::multiplyTypeCount");
}

VertexElementType VertexElement::getBaseType(VertexElementType multiType) {
    switch (multiType) {
    case VET_FLOAT1:
    case VET_FLOAT2:
    case VET_FLOAT3:
    case VET_FLOAT4:
        return VET_FLOAT1;
    case VET_COLOUR:
        return VET_COLOUR;
    case VET_COLOUR_ARGB:
        return VET_COLOUR_ARGB;
    case VET_COLOUR_ABGR:
        return VET_COLOUR_ABGR;
    case VET_SHORT1:
    case VET_SHORT2:
    case VET_SHORT3:
    case VET_SHORT4:
        return VET_SHORT1;
    case VET_UBYTE4:
        return VET_UBYTE4;
    }
    return VET_FLOAT1;
}

// Can be called before Root or a render system exists; the answer is then ARGB.
VertexElementType VertexElement::getBestColourVertexElementType() {
    Root* root = Root::getSingletonPtr();
    RenderSystem* rs = root ? root->getRenderSystem() : nullptr;
    return rs ? rs->getColourVertexElementType() : VET_COLOUR_ARGB;
}

// Any type but VET_COLOUR_ABGR, VET_COLOUR included, is packed as ARGB.
uint32 VertexElement::convertColourValue(const ColourValue& src, VertexElementType dst) {
    return dst == VET_COLOUR_ABGR ? src.getAsABGR() : src.getAsARGB();
}

// The swap is its own inverse, so one expression serves both directions: 0x11223344 becomes
// 0x11443322, and a second pass restores it.
void VertexElement::convertColourValue(VertexElementType srcType, VertexElementType dstType, uint32* ptr) {
    if (srcType == dstType) return;
    // ARGB and ABGR differ only in where red and blue sit.
    const uint32 v = *ptr;
    *ptr = ((v & 0x00FF0000u) >> 16) | ((v & 0x000000FFu) << 16) | (v & 0xFF00FF00u);
}

} // namespace Zorv
