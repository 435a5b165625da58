/**
 * @file ZorvBillboardSet.h
 * @brief A batch of camera-facing or oriented quads (or point sprites) drawn in one call.
 */
#ifndef ZORV_BILLBOARDSET_H
#define ZORV_BILLBOARDSET_H

#include "ZorvPrerequisites.h"

#include "ZorvAxisAlignedBox.h"
#include "ZorvBillboard.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvMovableObject.h"
#include "ZorvParticleSystemRenderer.h"
#include "ZorvQuaternion.h"
#include "ZorvRadixSort.h"
#include "ZorvRenderable.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvVertexDeclaration.h"

#include <deque>
#include <memory>
#include <vector>

namespace Zorv {

/// Where a billboard's position lies on its quad; the values are part of the interface.
enum BillboardOrigin {
    BBO_TOP_LEFT = 0,
    BBO_TOP_CENTER = 1,
    BBO_TOP_RIGHT = 2,
    BBO_CENTER_LEFT = 3,
    BBO_CENTER = 4,
    BBO_CENTER_RIGHT = 5,
    BBO_BOTTOM_LEFT = 6,
    BBO_BOTTOM_CENTER = 7,
    BBO_BOTTOM_RIGHT = 8
};

/// What a billboard's rotation turns.
enum BillboardRotationType {
    /// The quad's corners.
    BBR_VERTEX = 0,
    /// The texture coordinates (cheaper; the quad stays put).
    BBR_TEXCOORD = 1
};

/// How a billboard's axes are chosen.
enum BillboardType {
    /// Faces the camera.
    BBT_POINT = 0,
    /// Y is the set's common direction; turns about it toward the camera.
    BBT_ORIENTED_COMMON = 1,
    /// Y is the billboard's own direction; turns about it toward the camera.
    BBT_ORIENTED_SELF = 2,
    /// Lies in the plane perpendicular to the common direction, X from the common up vector.
    BBT_PERPENDICULAR_COMMON = 3,
    /// Lies in the plane perpendicular to the billboard's own direction.
    BBT_PERPENDICULAR_SELF = 4
};

/**
 * @brief A movable object and renderable that writes its billboards into one dynamic vertex
 * buffer per frame.
 *
 * The set either owns a pool of billboards (`createBillboard`) or, with external data, only
 * receives the billboards injected between `beginBillboards` and `endBillboards` of a frame
 * (the particle renderer works that way). At most pool-size billboards are drawn per frame.
 */
class ZORV_EXPORT BillboardSet : public MovableObject, public Renderable {
public:
    typedef std::vector<Billboard*> ActiveBillboardList;

    /**
     * @param poolSize the number of billboards drawn per frame at most (and pooled, unless
     *        `externalData`).
     * @param externalData billboards are injected every frame instead of created.
     */
    BillboardSet(const String& name, unsigned int poolSize = 20, bool externalData = false);
    ~BillboardSet() override;

    // ---- owned billboards -----------------------------------------------------------

    /**
     * @brief Takes a billboard from the pool; none when the pool is used up and cannot grow.
     *
     * With auto-extend a full pool doubles (an empty one grows to one). Extends the bounds by
     * the position plus the larger default dimension.
     */
    Billboard* createBillboard(const Vector3& position, const ColourValue& colour = ColourValue::White);
    Billboard* createBillboard(Real x, Real y, Real z, const ColourValue& colour = ColourValue::White);
    /// The number of active billboards.
    int getNumBillboards() const { return static_cast<int>(mActiveBillboards.size()); }
    /// @throws InvalidParametersException when `index` is not below the active count.
    Billboard* getBillboard(unsigned int index) const;
    /// @throws InvalidParametersException when `index` is not below the active count.
    void removeBillboard(unsigned int index);
    /// A billboard that is not active in this set is ignored.
    void removeBillboard(Billboard* billboard);
    /// Returns every active billboard to the pool.
    void clear();

    void setAutoextend(bool autoextend) { mAutoExtendPool = autoextend; }
    bool getAutoextend() const { return mAutoExtendPool; }
    void setSortingEnabled(bool sortenable) { mSortingEnabled = sortenable; }
    bool getSortingEnabled() const { return mSortingEnabled; }
    /**
     * @brief Grows the pool to `size` billboards (it never shrinks while it owns billboards);
     * with external data only the limit changes. Either way the buffers are rebuilt on the next fill.
     */
    void setPoolSize(size_t size);
    unsigned int getPoolSize() const { return static_cast<unsigned int>(mPoolSize); }

    // ---- appearance ------------------------------------------------------------------

    void setBillboardOrigin(BillboardOrigin origin) { mOriginType = origin; }
    BillboardOrigin getBillboardOrigin() const { return mOriginType; }
    void setBillboardRotationType(BillboardRotationType rotationType) { mRotationType = rotationType; }
    BillboardRotationType getBillboardRotationType() const { return mRotationType; }
    void setBillboardType(BillboardType bbt) { mBillboardType = bbt; }
    BillboardType getBillboardType() const { return mBillboardType; }
    /// The Y axis of the oriented-common type, the normal of the perpendicular types.
    void setCommonDirection(const Vector3& vec) { mCommonDirection = vec; }
    const Vector3& getCommonDirection() const { return mCommonDirection; }
    /// The up vector the perpendicular types derive their X axis from.
    void setCommonUpVector(const Vector3& vec) { mCommonUpVector = vec; }
    const Vector3& getCommonUpVector() const { return mCommonUpVector; }
    /// Faces every billboard toward the camera position rather than along the view direction.
    void setUseAccurateFacing(bool acc) { mAccurateFacing = acc; }
    bool getUseAccurateFacing() const { return mAccurateFacing; }
    void setDefaultDimensions(Real width, Real height) {
        mDefaultWidth = width;
        mDefaultHeight = height;
    }
    void setDefaultWidth(Real width) { mDefaultWidth = width; }
    Real getDefaultWidth() const { return mDefaultWidth; }
    void setDefaultHeight(Real height) { mDefaultHeight = height; }
    Real getDefaultHeight() const { return mDefaultHeight; }

    /// @throws ItemIdentityException when there is no such material (the name stays stored).
    void setMaterialName(const String& name,
                         const String& groupName = ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    /**
     * @brief Uses `material`, or "BaseWhite" (with a logged message) when it is null.
     * @throws InternalErrorException when "BaseWhite" does not exist either.
     */
    void setMaterial(const MaterialPtr& material);
    const String& getMaterialName() const { return mMaterialName; }

    /// Tests every billboard against the camera rather than only the whole set.
    void setCullIndividually(bool cullIndividual) { mCullIndividual = cullIndividual; }
    bool getCullIndividually() const { return mCullIndividual; }
    /// Billboard positions in world space: the world transform is the identity.
    void setBillboardsInWorldSpace(bool ws) { mWorldSpace = ws; }
    bool getBillboardsInWorldSpace() const { return mWorldSpace; }

    /// Copies `numCoords` rectangles; none falls back to the one full rectangle.
    void setTextureCoords(const FloatRect* coords, uint16 numCoords);
    /// A grid of `stacks` rows by `slices` columns, row by row; 0 counts as 1.
    void setTextureStacksAndSlices(uchar stacks, uchar slices);
    const FloatRect* getTextureCoords(uint16* numCoords) const;

    /// Honoured only when the render system draws point sprites.
    void setPointRenderingEnabled(bool enabled);
    bool isPointRenderingEnabled() const { return mPointRendering; }
    /// Without auto update the vertex buffer is static and refilled only after `notifyBillboardDataChanged`.
    void setAutoUpdate(bool autoUpdate);
    bool getAutoUpdate() const { return mAutoUpdate; }
    /// Asks for a refill on the next frame even without auto update.
    void notifyBillboardDataChanged() { mBillboardDataChanged = true; }

    // ---- bounds ----------------------------------------------------------------------

    void setBounds(const AxisAlignedBox& box, Real radius) {
        mAABB = box;
        mBoundingRadius = radius;
    }
    /// Recomputes the bounds from the active billboards.
    void _updateBounds();

    // ---- filling ---------------------------------------------------------------------

    /**
     * @brief Starts a fill of up to `numBillboards` billboards (0: as many as the pool holds):
     * creates the buffers when missing, works out the shared axes and locks the vertex buffer once.
     */
    void beginBillboards(size_t numBillboards = 0);
    /// Writes one billboard; dropped past the locked capacity, skipped when culled.
    void injectBillboard(const Billboard& bb);
    /**
     * @brief Injects every particle as a billboard (position, colour, rotation, own size and,
     * for the self types, normalised direction), as `injectBillboard` would one by one.
     */
    void _injectParticles(const ParticleList& particles);
    /// Unlocks the vertex buffer.
    void endBillboards();
    /// Sorts the active billboards back to front for `cam` (stable).
    void _sortBillboards(Camera* cam);
    /// Distance order with accurate facing or the perpendicular types, else direction order.
    SortMode _getSortMode() const;
    /// Some billboard has its own size from now on.
    void _notifyBillboardResized() { mAllDefaultSize = false; }
    /// Some billboard has a rotation from now on.
    void _notifyBillboardRotated() { mAllDefaultRotation = false; }
    /// The number of billboards written by the last fill.
    size_t _getNumVisibleBillboards() const { return mNumVisibleBillboards; }

    // ---- movable object --------------------------------------------------------------

    void _notifyCurrentCamera(Camera* cam) override;
    void _updateRenderQueue(RenderQueue* queue) override;
    const AxisAlignedBox& getBoundingBox() const override { return mAABB; }
    Real getBoundingRadius() const override { return mBoundingRadius; }
    const String& getMovableType() const override;
    uint32 getTypeFlags() const override;
    void visitRenderables(Renderable::Visitor* visitor, bool debugRenderables = false) override;

    // ---- renderable ------------------------------------------------------------------

    const MaterialPtr& getMaterial() const override { return mMaterial; }
    /// The material's best technique for this renderable (none without a material).
    Technique* getTechnique() const override;
    void getRenderOperation(RenderOperation& op) override;
    /// The identity in world space, else the parent node's full transform.
    void getWorldTransforms(Matrix4* xform) const override;
    /// The parent node's squared view depth (0 when detached).
    Real getSquaredViewDepth(const Camera* cam) const override;
    const LightList& getLights() const override { return queryLights(); }

protected:
    void _createBuffers();
    void _destroyBuffers();
    /// The X and Y axes in billboard space, for `bb` when they differ per billboard.
    void genBillboardAxes(Vector3* pX, Vector3* pY, const Billboard* bb = nullptr) const;
    void genVertOffsets(Real inleft, Real inright, Real intop, Real inbottom, Real width, Real height,
                        const Vector3& x, const Vector3& y, Vector3* pDestVec) const;
    void genVertices(const Vector3* const offsets, const Billboard& bb);
    /// The axes differ per billboard (self types, or accurate facing of a facing type).
    bool perBillboardAxes() const {
        return mBillboardType == BBT_ORIENTED_SELF || mBillboardType == BBT_PERPENDICULAR_SELF ||
               (mAccurateFacing && mBillboardType != BBT_PERPENDICULAR_COMMON);
    }
    void increasePool(size_t size);

    AxisAlignedBox mAABB;
    Real mBoundingRadius = 0;
    BillboardOrigin mOriginType = BBO_CENTER;
    BillboardRotationType mRotationType = BBR_TEXCOORD;
    bool mAllDefaultSize = true;
    bool mAutoExtendPool = true;
    bool mSortingEnabled = false;
    bool mAccurateFacing = false;
    bool mAllDefaultRotation = true;
    bool mWorldSpace = false;
    bool mCullIndividual = false;
    BillboardType mBillboardType = BBT_POINT;
    Vector3 mCommonDirection = Vector3::UNIT_Z;
    Vector3 mCommonUpVector = Vector3::UNIT_Y;
    bool mPointRendering = false;
    bool mBuffersCreated = false;
    size_t mPoolSize;
    bool mExternalData;
    bool mAutoUpdate = true;
    bool mBillboardDataChanged = true;
    Real mDefaultWidth = 100;
    Real mDefaultHeight = 100;
    String mMaterialName = "BaseWhite";
    MaterialPtr mMaterial;
    std::vector<FloatRect> mTextureCoords;

    ActiveBillboardList mActiveBillboards;
    std::deque<Billboard*> mFreeBillboards;
    /// The pool, in blocks so that billboards keep their addresses as it grows.
    std::vector<std::unique_ptr<Billboard[]>> mBillboardPool;
    size_t mPooledBillboards = 0;

    Camera* mCurrentCamera = nullptr;
    Quaternion mCamQ = Quaternion::IDENTITY;
    Vector3 mCamPos = Vector3::ZERO;
    Vector3 mCamDir = Vector3::NEGATIVE_UNIT_Z;
    Vector3 mCamX = Vector3::UNIT_X;
    Vector3 mCamY = Vector3::UNIT_Y;
    Vector3 mVOffset[4];
    Real mLeftOff = 0, mRightOff = 0, mTopOff = 0, mBottomOff = 0;

    VertexData* mVertexData = nullptr;
    IndexData* mIndexData = nullptr;
    HardwareVertexBufferSharedPtr mMainBuf;
    float* mLockPtr = nullptr;
    size_t mLockedCapacity = 0;
    size_t mNumVisibleBillboards = 0;
    VertexElementType mColourType = VET_COLOUR_ABGR;
    /// Set per fill when every billboard shares the precomputed axes and needs no culling.
    bool mSharedQuadFill = false;

    RadixSort<ActiveBillboardList, Billboard*, float> mRadixSorter;
};

/// Makes billboard sets ("BillboardSet"), parameters "poolSize" and "externalData".
class ZORV_EXPORT BillboardSetFactory : public MovableObjectFactory {
public:
    static const String FACTORY_TYPE_NAME;
    BillboardSetFactory();
    const String& getType() const override { return FACTORY_TYPE_NAME; }
    void destroyInstance(MovableObject* obj) override;

protected:
    MovableObject* createInstanceImpl(const String& name, const NameValuePairList* params) override;
};

} // namespace Zorv

#endif
