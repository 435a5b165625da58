/**
 * @file ZorvBillboardChain.h
 * @brief Strips of camera-facing quads along lists of points.
 */
#ifndef ZORV_BILLBOARDCHAIN_H
#define ZORV_BILLBOARDCHAIN_H

#include "ZorvPrerequisites.h"

#include "ZorvAxisAlignedBox.h"
#include "ZorvColourValue.h"
#include "ZorvMovableObject.h"
#include "ZorvRenderable.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvVector3.h"

#include <vector>

namespace Zorv {

/**
 * @brief A movable object and renderable drawing one or more chains: strips of quads that
 * face the camera, following points with a width, colour and texture coordinate each.
 *
 * Each chain keeps its elements in a fixed ring, so adding to a full chain drops its oldest
 * element; nothing is allocated when elements come and go.
 */
class ZORV_EXPORT BillboardChain : public MovableObject, public Renderable {
public:
    /// One point of a chain, in the chain's node space.
    class ZORV_EXPORT Element {
    public:
        Element() = default;
        Element(const Vector3& position, Real width, Real texCoord, const ColourValue& colour)
            : position(position), width(width), texCoord(texCoord), colour(colour) {}

        Vector3 position = Vector3::ZERO;
        Real width = 0;
        /// The coordinate along the chain.
        Real texCoord = 0;
        ColourValue colour = ColourValue::White;
    };
    typedef std::vector<Element> ElementList;

    /// Which texture coordinate the elements' coordinate supplies.
    enum TexCoordDirection {
        /// The element's coordinate is u; the other range gives v.
        TCD_U = 0,
        /// The element's coordinate is v; the other range gives u.
        TCD_V = 1
    };

    /**
     * @param maxElements ring size of every chain.
     * @throws InvalidParametersException when `maxElements` is 0.
     */
    BillboardChain(const String& name, size_t maxElements = 20, size_t numberOfChains = 1,
                   bool useTextureCoords = true, bool useColours = true, bool dynamic = true);
    ~BillboardChain() override;

    /// Resizes every chain's ring and empties all chains; 0 throws `InvalidParametersException`.
    virtual void setMaxChainElements(size_t maxElements);
    size_t getMaxChainElements() const { return mMaxElementsPerChain; }
    /// Resizes and empties all chains.
    virtual void setNumberOfChains(size_t numChains);
    size_t getNumberOfChains() const { return mChainCount; }
    virtual void setUseTextureCoords(bool use);
    bool getUseTextureCoords() const { return mUseTexCoords; }
    void setTextureCoordDirection(TexCoordDirection dir) { mTexCoordDir = dir; }
    TexCoordDirection getTextureCoordDirection() const { return mTexCoordDir; }
    /// The coordinates across the strip: `start` for the left vertex, `end` for the right.
    void setOtherTextureCoordRange(Real start, Real end) {
        mOtherTexCoordRange[0] = start;
        mOtherTexCoordRange[1] = end;
    }
    const Real* getOtherTextureCoordRange() const { return mOtherTexCoordRange; }
    virtual void setUseVertexColours(bool use);
    bool getUseVertexColours() const { return mUseVertexColour; }
    /// A dynamic chain's index buffer is dynamic rather than static.
    virtual void setDynamic(bool dyn);
    bool getDynamic() const { return mDynamic; }

    /// Adds `element` as the newest of `chainIndex`, dropping the oldest when the chain is full.
    virtual void addChainElement(size_t chainIndex, const Element& element);
    /// Drops the oldest element of the chain (nothing when it is empty).
    virtual void removeChainElement(size_t chainIndex);
    /// Replaces element `elementIndex` counted from the newest (0).
    virtual void updateChainElement(size_t chainIndex, size_t elementIndex, const Element& element);
    /// Element `elementIndex` counted from the newest (0).
    virtual const Element& getChainElement(size_t chainIndex, size_t elementIndex) const;
    virtual size_t getNumChainElements(size_t chainIndex) const;
    virtual void clearChain(size_t chainIndex);
    virtual void clearAllChains();

    /// Falls back to "BaseWhiteNoLighting" (logged) when there is no such material.
    virtual void setMaterialName(const String& name,
                                 const String& groupName = ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    const String& getMaterialName() const { return mMaterialName; }

    // ---- movable object --------------------------------------------------------------

    /// Rebuilds the vertices facing `cam`.
    void _notifyCurrentCamera(Camera* cam) override;
    void _updateRenderQueue(RenderQueue* queue) override;
    const AxisAlignedBox& getBoundingBox() const override;
    Real getBoundingRadius() const override;
    const String& getMovableType() const override;
    void visitRenderables(Renderable::Visitor* visitor, bool debugRenderables = false) override;

    // ---- renderable ------------------------------------------------------------------

    const MaterialPtr& getMaterial() const override { return mMaterial; }
    /// The material's best technique for this renderable (none without a material).
    Technique* getTechnique() const override;
    void getRenderOperation(RenderOperation& op) override;
    void getWorldTransforms(Matrix4* xform) const override;
    Real getSquaredViewDepth(const Camera* cam) const override;
    const LightList& getLights() const override { return queryLights(); }

protected:
    /// Where a chain's elements live in the element array; head and tail count from `start`.
    struct ChainSegment {
        size_t start;
        /// The newest element, or SEGMENT_EMPTY.
        size_t head;
        /// The oldest element, or SEGMENT_EMPTY.
        size_t tail;
    };
    typedef std::vector<ChainSegment> ChainSegmentList;
    static const size_t SEGMENT_EMPTY;

    void checkChainIndex(size_t chainIndex, const char* source) const;
    /// The ring slot after `slot` (one step from the head toward the tail).
    size_t nextSlot(size_t slot) const { return slot + 1 == mMaxElementsPerChain ? 0 : slot + 1; }
    size_t prevSlot(size_t slot) const { return slot == 0 ? mMaxElementsPerChain - 1 : slot - 1; }
    virtual void notifyStructureChanged();
    virtual void setupChainContainers();
    virtual void setupVertexDeclaration();
    virtual void setupBuffers();
    virtual void updateVertexBuffer(Camera* cam);
    virtual void updateIndexBuffer();
    virtual void updateBoundingBox() const;
    /// `pos` in the space of this object's parent node (unchanged when detached).
    Vector3 toNodeSpace(const Vector3& pos) const;

    size_t mMaxElementsPerChain;
    size_t mChainCount;
    bool mUseTexCoords;
    bool mUseVertexColour;
    bool mDynamic;
    VertexData* mVertexData = nullptr;
    IndexData* mIndexData = nullptr;
    bool mVertexDeclDirty = true;
    bool mBuffersNeedRecreating = true;
    mutable bool mBoundsDirty = true;
    bool mIndexContentDirty = true;
    mutable AxisAlignedBox mAABB;
    mutable Real mRadius = 0;
    String mMaterialName = "BaseWhiteNoLighting";
    MaterialPtr mMaterial;
    TexCoordDirection mTexCoordDir = TCD_U;
    Real mOtherTexCoordRange[2] = {0, 1};
    ElementList mChainElementList;
    ChainSegmentList mChainSegmentList;
};

/// Makes billboard chains ("BillboardChain").
class ZORV_EXPORT BillboardChainFactory : public MovableObjectFactory {
public:
    static const String FACTORY_TYPE_NAME;
    const String& getType() const override { return FACTORY_TYPE_NAME; }
    void destroyInstance(MovableObject* obj) override;

protected:
    /// Parameters "maxElements", "numberOfChains", "useTextureCoords", "useVertexColours", "dynamic".
    MovableObject* createInstanceImpl(const String& name, const NameValuePairList* params) override;
};

} // namespace Zorv

#endif
