// Buffers and vertex generation of BillboardSet: the per-frame hot path.
#include "ZorvBillboardSet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ZorvCamera.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvLogManager.h"
#include "ZorvMatrix3.h"
#include "ZorvParticle.h"
#include "ZorvPackedColour.h"
#include "ZorvRenderOperation.h"
#include "ZorvRenderSystem.h"
#include "ZorvRoot.h"
#include "ZorvSphere.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

namespace {

// Parametric corner offsets (left, right, top, bottom) of each origin, in units of size.
const Real ORIGIN_OFFSETS[9][4] = {
    {0, 1, 0, -1},       {-0.5, 0.5, 0, -1},       {-1, 0, 0, -1},       // top
    {0, 1, 0.5, -0.5},   {-0.5, 0.5, 0.5, -0.5},   {-1, 0, 0.5, -0.5},   // centre
    {0, 1, 1, 0},        {-0.5, 0.5, 1, 0},        {-1, 0, 1, 0},        // bottom
};

// Both counts must match the declaration built in _createBuffers, because the writers advance the
// pointer by them. A quad vertex is 24 bytes and a point vertex 16.
const size_t QUAD_VERTEX_FLOATS = 6;  // position 3, colour 1, texture coordinate 2
const size_t POINT_VERTEX_FLOATS = 4; // position 3, colour 1

inline float* writeVertex(float* p, const Vector3& pos, uint32 colour, Real u, Real v) {
    p[0] = pos.x;
    p[1] = pos.y;
    p[2] = pos.z;
    // The packed colour is copied bit for bit; assigning it to a float would convert its numeric
    // value and destroy the channels.
    std::memcpy(p + 3, &colour, sizeof(colour));
    p[4] = u;
    p[5] = v;
    return p + QUAD_VERTEX_FLOATS;
}

// The four corners of an unrotated quad: the path nearly every billboard of a frame takes.
inline float* writeQuad(float* p, const Vector3& pos, const Vector3* offsets, uint32 colour, const FloatRect& r) {
    const float px = pos.x, py = pos.y, pz = pos.z;
#if defined(__SSE2__)
    // A quad is 96 bytes, six aligned vectors: stream them past the cache, since the buffer
    // is only written (and, mapped from the device, often not cached at all).
    if ((reinterpret_cast<uintptr_t>(p) & 15) == 0) {
        // Carries the colour's bits in a float so they can sit in a vector beside the coordinates.
        float c;
        std::memcpy(&c, &colour, sizeof(c));
        const Vector3 v0 = offsets[0], v1 = offsets[1], v2 = offsets[2], v3 = offsets[3];
        // Six floats per vertex do not line up with four per vector, so vertices straddle stores:
        // the second starts at float 6 and is split between the second and third vectors. As 96 is
        // a multiple of 16, an aligned first quad leaves the following ones aligned too.
        _mm_stream_ps(p + 0, _mm_setr_ps(px + v0.x, py + v0.y, pz + v0.z, c));
        _mm_stream_ps(p + 4, _mm_setr_ps(r.left, r.top, px + v1.x, py + v1.y));
        _mm_stream_ps(p + 8, _mm_setr_ps(pz + v1.z, c, r.right, r.top));
        _mm_stream_ps(p + 12, _mm_setr_ps(px + v2.x, py + v2.y, pz + v2.z, c));
        _mm_stream_ps(p + 16, _mm_setr_ps(r.left, r.bottom, px + v3.x, py + v3.y));
        _mm_stream_ps(p + 20, _mm_setr_ps(pz + v3.z, c, r.right, r.bottom));
        return p + 4 * QUAD_VERTEX_FLOATS;
    }
#endif
    // Corner order is top left, top right, bottom left, bottom right, the same as in
    // genVertOffsets and the index pattern. Changing one requires changing all of them.
    const float us[4] = {r.left, r.right, r.left, r.right};
    const float vs[4] = {r.top, r.top, r.bottom, r.bottom};
    for (int k = 0; k < 4; ++k) {
        p[0] = px + offsets[k].x;
        p[1] = py + offsets[k].y;
        p[2] = pz + offsets[k].z;
        std::memcpy(p + 3, &colour, sizeof(colour));
        p[4] = us[k];
        p[5] = vs[k];
        p += QUAD_VERTEX_FLOATS;
    }
    return p;
}

} // namespace

// Without a render system there is no device preference to ask for, so ABGR is used.
VertexElementType currentColourVertexType() {
    Root* root = Root::getSingletonPtr();
    RenderSystem* rs = root ? root->getRenderSystem() : nullptr;
    return rs ? rs->getColourVertexElementType() : VET_COLOUR_ABGR;
}

void BillboardSet::_createBuffers() {
    if (mPointRendering && mBillboardType != BBT_POINT) {
        LogManager::getSingleton().logMessage("Warning: BillboardSet " + mName +
                                              " has point rendering enabled but is using a type other than "
                                              "BBT_POINT, this may not give you the results you expect.");
    }
    HardwareBufferManager& mgr = HardwareBufferManager::getSingleton();
    mVertexData = new VertexData();
    // Sized for the whole pool, not the current number of billboards, so batches of varying size
    // share one buffer. getRenderOperation later lowers this count to what was written, which does
    // not alter the buffer.
    mVertexData->vertexCount = mPointRendering ? mPoolSize : mPoolSize * 4;
    mVertexData->vertexStart = 0;

    VertexDeclaration* decl = mVertexData->vertexDeclaration;
    // Offsets follow the order in which the writers store values: position at byte 0, colour at
    // 12, texture coordinates at 16. Points stop after the colour.
    size_t offset = 0;
    decl->addElement(0, offset, VET_FLOAT3, SEM_POSITION);
    offset += VertexElement::getTypeSize(VET_FLOAT3);
    decl->addElement(0, offset, VET_COLOUR, SEM_DIFFUSE);
    offset += VertexElement::getTypeSize(VET_COLOUR);
    if (!mPointRendering) decl->addElement(0, offset, VET_FLOAT2, SEM_TEXTURE_COORDINATES, 0);

    mMainBuf = mgr.createVertexBuffer(decl->getVertexSize(0), mVertexData->vertexCount,
                                      mAutoUpdate ? HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY_DISCARDABLE
                                                  : HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    mVertexData->vertexBufferBinding->setBinding(0, mMainBuf);

    if (!mPointRendering) {
        mIndexData = new IndexData();
        mIndexData->indexStart = 0;
        // The two triangles of a quad share two of its four vertices, hence six indices.
        mIndexData->indexCount = mPoolSize * 6;
        // Sixteen bits address 65536 vertices; larger pools need the wider type.
        const bool wide = mVertexData->vertexCount > 65536;
        mIndexData->indexBuffer = mgr.createIndexBuffer(
            wide ? HardwareIndexBuffer::INDEX_32BIT : HardwareIndexBuffer::INDEX_16BIT, mIndexData->indexCount,
            HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
        void* data = mIndexData->indexBuffer->lock(HardwareBuffer::LOCK_DISCARD);
        // A generic lambda lets one loop serve both index widths. The pattern depends only on the
        // quad's number, so the buffer is filled once and stays correct whatever billboards are
        // written.
        auto fill = [this](auto* idx) {
            for (size_t bb = 0; bb < mPoolSize; ++bb) {
                typedef std::remove_reference_t<decltype(*idx)> T;
                // The second quad starts at vertex 4 and gets 4, 6, 5 and 5, 6, 7: top left,
                // bottom left, top right, then top right, bottom left, bottom right. Both
                // triangles wind the same way, so culling treats them alike. In 16 bits the limit
                // is 16384 quads, whose last index is 65535.
                const T v = static_cast<T>(bb * 4);
                idx[0] = v;
                idx[1] = v + 2;
                idx[2] = v + 1;
                idx[3] = v + 1;
                idx[4] = v + 2;
                idx[5] = v + 3;
                idx += 6;
            }
        };
        if (wide)
            fill(static_cast<uint32*>(data));
        else
            fill(static_cast<uint16*>(data));
        mIndexData->indexBuffer->unlock();
    }
    mBuffersCreated = true;
}

void BillboardSet::_destroyBuffers() {
    // An open batch must be ended while mMainBuf still exists, since endBillboards unlocks it.
    // Afterwards mLockPtr is null, so further injections are dropped until the next
    // beginBillboards.
    if (mLockPtr) endBillboards();
    delete mVertexData;
    mVertexData = nullptr;
    delete mIndexData;
    mIndexData = nullptr;
    mMainBuf.setNull();
    mBuffersCreated = false;
    mNumVisibleBillboards = 0;
}

// Opens a batch: it creates missing buffers, computes what the billboards share and locks the
// vertex buffer. Injection relies on the state set here, and endBillboards must follow before
// drawing. With an empty pool the capacity stays zero and nothing is locked.
void BillboardSet::beginBillboards(size_t numBillboards) {
    mNumVisibleBillboards = 0;
    mLockedCapacity = 0;
    if (mPoolSize == 0) return;
    if (!mBuffersCreated) _createBuffers();

    if (!mPointRendering) {
        const Real* o = ORIGIN_OFFSETS[mOriginType];
        mLeftOff = o[0];
        mRightOff = o[1];
        mTopOff = o[2];
        mBottomOff = o[3];
        // When the axes do not vary by billboard, the four corner offsets for the default size are
        // computed once here. Otherwise injectBillboard computes them for each billboard it
        // writes.
        if (!perBillboardAxes()) {
            genBillboardAxes(&mCamX, &mCamY);
            genVertOffsets(mLeftOff, mRightOff, mTopOff, mBottomOff, mDefaultWidth, mDefaultHeight, mCamX, mCamY,
                           mVOffset);
        }
    }

    mColourType = currentColourVertexType();
    // The shortcut needs corner offsets that are already computed and no visibility test. Size and
    // rotation vary by billboard and are checked at injection.
    mSharedQuadFill = !mPointRendering && !perBillboardAxes() && !mCullIndividual;

    // Injected billboards beyond the locked range are dropped, so remember how many fit.
    mLockedCapacity = numBillboards == 0 ? mPoolSize : std::min(numBillboards, mPoolSize);
    const size_t vertsPerBillboard = mPointRendering ? 1 : 4;
    const size_t bytes = mLockedCapacity * vertsPerBillboard * mMainBuf->getVertexSize();
    // Discarding lets the driver supply fresh memory instead of waiting for the device to finish
    // with the old contents. That suits a batch, which rewrites the buffer from the start.
    mLockPtr = static_cast<float*>(mMainBuf->lock(
        0, bytes,
        (mMainBuf->getUsage() & HardwareBuffer::USAGE_DYNAMIC) ? HardwareBuffer::LOCK_DISCARD
                                                                : HardwareBuffer::LOCK_NORMAL));
}

void BillboardSet::injectBillboard(const Billboard& bb) {
    if (mNumVisibleBillboards >= mLockedCapacity || !mLockPtr) return;

    // Shared axes, default size, no rotation, no culling: straight to the buffer.
    if (mSharedQuadFill && (mAllDefaultSize || !bb.mOwnDimensions) &&
        (mAllDefaultRotation || bb.mRotation == Radian(0))) {
        // A billboard's own rectangle wins over its index into the shared table, and an index out
        // of range uses entry 0.
        const FloatRect& r = bb.mUseTexcoordRect ? bb.mTexcoordRect
                             : bb.mTexcoordIndex < mTextureCoords.size() ? mTextureCoords[bb.mTexcoordIndex]
                                                                         : mTextureCoords[0];
        mLockPtr = writeQuad(mLockPtr, bb.mPosition, mVOffset, packColour(bb.mColour, mColourType), r);
        ++mNumVisibleBillboards;
        return;
    }

    if (mCullIndividual && mCurrentCamera) {
        const Real w = bb.mOwnDimensions ? bb.mWidth : mDefaultWidth;
        const Real h = bb.mOwnDimensions ? bb.mHeight : mDefaultHeight;
        // The visibility test works in world space, so local positions go through the parent's
        // transform first.
        const Vector3 centre = mWorldSpace ? bb.mPosition : _getParentNodeFullTransform() * bb.mPosition;
        // Returning before the counter and write pointer move means a culled billboard takes no
        // slot, and the visible ones stay packed together.
        if (!mCurrentCamera->isVisible(Sphere(centre, std::max(w, h)))) return;
    }

    if (mAllDefaultSize || mPointRendering) {
        // Points have no corners, so the axes and offsets are worked out only for quads.
        if (!mPointRendering && perBillboardAxes()) {
            genBillboardAxes(&mCamX, &mCamY, &bb);
            genVertOffsets(mLeftOff, mRightOff, mTopOff, mBottomOff, mDefaultWidth, mDefaultHeight, mCamX, mCamY,
                           mVOffset);
        }
        genVertices(mVOffset, bb);
    } else {
        const bool perAxes = perBillboardAxes();
        if (perAxes || bb.mOwnDimensions) {
            if (perAxes) genBillboardAxes(&mCamX, &mCamY, &bb);
            // A separate array keeps mVOffset intact, since later billboards of default size in
            // the same batch still use it.
            Vector3 ownOffset[4];
            genVertOffsets(mLeftOff, mRightOff, mTopOff, mBottomOff, bb.mOwnDimensions ? bb.mWidth : mDefaultWidth,
                           bb.mOwnDimensions ? bb.mHeight : mDefaultHeight, mCamX, mCamY, ownOffset);
            genVertices(ownOffset, bb);
        } else {
            genVertices(mVOffset, bb);
        }
    }
    ++mNumVisibleBillboards;
}

// Writes particles into a batch already opened by beginBillboards; the caller ends it. Particles
// that need their own size, rotation, axes or culling are copied into a temporary billboard and go
// through injectBillboard.
void BillboardSet::_injectParticles(const ParticleList& particles) {
    const bool ownDirection = mBillboardType == BBT_ORIENTED_SELF || mBillboardType == BBT_PERPENDICULAR_SELF;
    // Particles carry no texture choice: they all use the first entry.
    const FloatRect rect = mTextureCoords[0];
    // One billboard is reused for the whole list. Its width and height may be left over from an
    // earlier particle, but they are read only when mOwnDimensions is set, and that is refreshed
    // each time.
    Billboard bb;
    for (const Particle* p : particles) {
        if (mNumVisibleBillboards >= mLockedCapacity || !mLockPtr) return;
        if (mSharedQuadFill && !p->hasOwnDimensions() && p->getRotation() == Radian(0)) {
            // The common case, written without going through a billboard.
            mLockPtr = writeQuad(mLockPtr, p->position, mVOffset, packColour(p->colour, mColourType), rect);
            ++mNumVisibleBillboards;
            continue;
        }
        bb.mPosition = p->position;
        if (ownDirection) {
            bb.mDirection = p->direction;
            // genBillboardAxes uses this vector's length in the Y axis, so an unnormalised
            // direction of length 3 would stretch the quad to three times its height.
            bb.mDirection.normalise();
        }
        bb.mColour = p->colour;
        bb.mRotation = p->getRotation();
        bb.mOwnDimensions = p->hasOwnDimensions();
        if (bb.mOwnDimensions) {
            bb.mWidth = p->getOwnWidth();
            bb.mHeight = p->getOwnHeight();
        }
        injectBillboard(bb);
    }
}

void BillboardSet::endBillboards() {
#if defined(__SSE2__)
    // The streamed stores must be visible before the buffer is handed back.
    _mm_sfence();
#endif
    // Without an open batch this does nothing, so ending twice or after an empty-pool begin is
    // harmless. A null mLockPtr is also what tells injectBillboard that no batch is open.
    if (mLockPtr) mMainBuf->unlock();
    mLockPtr = nullptr;
}

// Produces the X and Y directions along which a quad is spread. beginBillboards calls it without a
// billboard for shared axes, in which case the self-directed types fall back on the common
// direction.
void BillboardSet::genBillboardAxes(Vector3* pX, Vector3* pY, const Billboard* bb) const {
    Vector3 camDir = mCamDir;
    // Accurate facing replaces the shared view direction with the line from the camera to this
    // billboard, so quads near the screen's edge turn towards the viewer. Perpendicular types
    // ignore the camera and are left out.
    if (mAccurateFacing && bb &&
        (mBillboardType == BBT_POINT || mBillboardType == BBT_ORIENTED_COMMON || mBillboardType == BBT_ORIENTED_SELF)) {
        camDir = bb->mPosition - mCamPos;
        camDir.normalise();
    }
    switch (mBillboardType) {
    case BBT_POINT:
        // The camera's up axis is generally not at right angles to the line to the billboard. X is
        // therefore derived from both, and Y is rebuilt from X and that line to make the three
        // perpendicular.
        if (mAccurateFacing && bb) {
            *pY = mCamQ * Vector3::UNIT_Y;
            *pX = camDir.crossProduct(*pY);
            pX->normalise();
            *pY = pX->crossProduct(camDir);
        } else {
            *pX = mCamQ * Vector3::UNIT_X;
            *pY = mCamQ * Vector3::UNIT_Y;
        }
        break;
    // Y is pinned to the common direction, and the quad turns only about that axis to face the
    // viewer.
    case BBT_ORIENTED_COMMON:
        *pY = mCommonDirection;
        *pX = camDir.crossProduct(*pY);
        // The cross product gets shorter as the view lines up with the axis; without normalising,
        // the quad would narrow with the viewing angle.
        pX->normalise();
        break;
    case BBT_ORIENTED_SELF:
        *pY = bb ? bb->mDirection : mCommonDirection;
        *pX = camDir.crossProduct(*pY);
        pX->normalise();
        break;
    // The quad lies across the common direction wherever the camera is. Nothing is normalised
    // here, so the lengths of the two common vectors and the angle between them carry over into
    // the quad's size.
    case BBT_PERPENDICULAR_COMMON:
        *pX = mCommonUpVector.crossProduct(mCommonDirection);
        *pY = mCommonDirection.crossProduct(*pX);
        break;
    // X is normalised but Y keeps the direction's length, so the direction should be a unit
    // vector. With up along Y and a direction along Z, the axes come out as plain X and Y.
    case BBT_PERPENDICULAR_SELF: {
        const Vector3 dir = bb ? bb->mDirection : mCommonDirection;
        *pX = mCommonUpVector.crossProduct(dir);
        pX->normalise();
        *pY = dir.crossProduct(*pX);
        break;
    }
    }
}

// Turns the origin's fractions into four corner offsets from the billboard's position. A centred
// quad of 100 by 50 on plain X and Y axes gives (-50, 25), (50, 25), (-50, -25) and (50, -25).
void BillboardSet::genVertOffsets(Real inleft, Real inright, Real intop, Real inbottom, Real width, Real height,
                                  const Vector3& x, const Vector3& y, Vector3* pDestVec) const {
    const Vector3 vLeftOff = x * (inleft * width);
    const Vector3 vRightOff = x * (inright * width);
    const Vector3 vTopOff = y * (intop * height);
    const Vector3 vBottomOff = y * (inbottom * height);
    pDestVec[0] = vLeftOff + vTopOff;
    pDestVec[1] = vRightOff + vTopOff;
    pDestVec[2] = vLeftOff + vBottomOff;
    pDestVec[3] = vRightOff + vBottomOff;
}

// Writes one billboard at mLockPtr and moves the pointer past it. Capacity is not checked here;
// injectBillboard has done so and also does the counting.
void BillboardSet::genVertices(const Vector3* const offsets, const Billboard& bb) {
    const uint32 colour = packColour(bb.mColour, mColourType);
    float* p = mLockPtr;

    if (mPointRendering) {
        // A point is just a position and a colour, so the offsets, size, rotation and texture
        // rectangle are unused.
        p[0] = bb.mPosition.x;
        p[1] = bb.mPosition.y;
        p[2] = bb.mPosition.z;
        std::memcpy(p + 3, &colour, sizeof(colour));
        mLockPtr = p + POINT_VERTEX_FLOATS;
        return;
    }

    // An index past the set's entries (the entries may have shrunk since) uses the first one.
    const FloatRect& r = bb.mUseTexcoordRect ? bb.mTexcoordRect
                         : bb.mTexcoordIndex < mTextureCoords.size() ? mTextureCoords[bb.mTexcoordIndex]
                                                                     : mTextureCoords[0];
    const Vector3& pos = bb.mPosition;

    if (mAllDefaultRotation || bb.mRotation == Radian(0)) {
        p = writeQuad(p, pos, offsets, colour, r);
    } else if (mRotationType == BBR_TEXCOORD) {
        // Leaves the corners in place and turns the texture coordinates about the rectangle's
        // centre. For a full rectangle turned by 90 degrees, the top left corner goes from (0, 0)
        // to (1, 0). At other angles coordinates can leave the rectangle: at 45 degrees that
        // corner's v is about -0.21.
        const Real c = Math::Cos(bb.mRotation.valueRadians());
        const Real s = Math::Sin(bb.mRotation.valueRadians());
        const Real hu = (r.right - r.left) / 2, hv = (r.bottom - r.top) / 2;
        const Real cu = r.left + hu, cv = r.top + hv;
        const Real signs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (int k = 0; k < 4; ++k) {
            const Real su = signs[k][0] * hu, sv = signs[k][1] * hv;
            p = writeVertex(p, pos + offsets[k], colour, cu + su * c - sv * s, cv + su * s + sv * c);
        }
    } else {
        // The cross product of the two diagonals is perpendicular to the quad, whatever its axes.
        // Offsets are rotated before the position is added, so the quad spins about its origin
        // point: a top left origin stays fixed while the other corners swing round it.
        Vector3 axis = (offsets[3] - offsets[0]).crossProduct(offsets[2] - offsets[1]);
        axis.normalise();
        Matrix3 rot;
        rot.FromAxisAngle(axis, bb.mRotation);
        p = writeVertex(p, pos + rot * offsets[0], colour, r.left, r.top);
        p = writeVertex(p, pos + rot * offsets[1], colour, r.right, r.top);
        p = writeVertex(p, pos + rot * offsets[2], colour, r.left, r.bottom);
        p = writeVertex(p, pos + rot * offsets[3], colour, r.right, r.bottom);
    }
    mLockPtr = p;
}

// Limits the draw to the billboards written in the last batch, since the rest of the pool-sized
// buffers holds nothing meant for this frame. For 30 billboards that is 30 points, or 120 vertices
// and 180 indices as quads.
void BillboardSet::getRenderOperation(RenderOperation& op) {
    op.vertexData = mVertexData;
    op.srcRenderable = this;
    if (mPointRendering) {
        op.operationType = RenderOperation::OP_POINT_LIST;
        op.useIndexes = false;
        op.indexData = nullptr;
        if (mVertexData) {
            mVertexData->vertexStart = 0;
            mVertexData->vertexCount = mNumVisibleBillboards;
        }
    } else {
        op.operationType = RenderOperation::OP_TRIANGLE_LIST;
        op.useIndexes = true;
        op.indexData = mIndexData;
        if (mVertexData) {
            mVertexData->vertexStart = 0;
            mVertexData->vertexCount = mNumVisibleBillboards * 4;
        }
        if (mIndexData) {
            mIndexData->indexStart = 0;
            mIndexData->indexCount = mNumVisibleBillboards * 6;
        }
    }
}

} // namespace Zorv
