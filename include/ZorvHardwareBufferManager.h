/**
 * @file ZorvHardwareBufferManager.h
 * @brief Creates vertex and index buffers, declarations and bindings, and lends temporary buffer copies.
 */
#ifndef ZORV_HARDWAREBUFFERMANAGER_H
#define ZORV_HARDWAREBUFFERMANAGER_H

#include "ZorvPrerequisites.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvRenderToVertexBuffer.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Zorv {

/**
 * @brief Something that borrows temporary vertex buffer copies and is told when a licence ends.
 */
class ZORV_EXPORT HardwareBufferLicensee {
public:
    virtual ~HardwareBufferLicensee();
    /// The copy is taken back: forget it (the manager still holds it).
    virtual void licenseExpired(HardwareBuffer* buffer) = 0;
};

/**
 * @brief The working buffers of one animated entity or sub-entity: temporary copies of its position
 * (and normal) buffers that software skinning and morphing write into.
 */
class ZORV_EXPORT TempBlendedBufferInfo : public HardwareBufferLicensee {
public:
    HardwareVertexBufferSharedPtr srcPositionBuffer;
    /// Null when normals share the position buffer or are absent.
    HardwareVertexBufferSharedPtr srcNormalBuffer;
    HardwareVertexBufferSharedPtr destPositionBuffer;
    HardwareVertexBufferSharedPtr destNormalBuffer;
    bool posNormalShareBuffer = false;
    unsigned short posBindIndex = 0;
    unsigned short normBindIndex = 0;
    bool bindPositions = false;
    bool bindNormals = false;

    TempBlendedBufferInfo() = default;
    /// Hands back any copies still held.
    ~TempBlendedBufferInfo() override;
    TempBlendedBufferInfo(const TempBlendedBufferInfo&) = delete;
    TempBlendedBufferInfo& operator=(const TempBlendedBufferInfo&) = delete;

    /// Records the position and normal buffers (and their binding indices) of `sourceData`.
    void extractFrom(const VertexData* sourceData);
    /// Borrows copies of the requested source buffers that are not held yet (automatic licences).
    void checkoutTempCopies(bool positions = true, bool normals = true);
    /**
     * @brief Binds the copies into `targetData` at the recorded indices.
     * @param suppressHardwareUpload keep the copies' writes in their shadows; when false, pending
     * shadow data is uploaded first.
     */
    void bindTempCopies(VertexData* targetData, bool suppressHardwareUpload);
    /// True when the requested copies are still held; renews their licences.
    bool buffersCheckedOut(bool positions = true, bool normals = true) const;

    void licenseExpired(HardwareBuffer* buffer) override;
};

/**
 * @brief A render system's buffer factory.
 *
 * Tracks every buffer, declaration and binding it created (declarations and bindings are destroyed
 * with it; buffers still held elsewhere outlive it, detached from it), and pools temporary vertex
 * buffer copies: a copy is licensed to a borrower and returned to the free pool when released, or,
 * for automatic licences, when it has not been touched for `EXPIRED_DELAY_FRAME_THRESHOLD` frames.
 */
class ZORV_EXPORT HardwareBufferManagerBase {
public:
    enum BufferLicenseType {
        LICENSE_MANUAL_RELEASE = 0,   ///< held until released
        LICENSE_AUTOMATIC_RELEASE = 1 ///< taken back after a few frames without a touch
    };
    /// Frames an untouched automatic licence lasts.
    static constexpr size_t EXPIRED_DELAY_FRAME_THRESHOLD = 5;
    /// Consecutive frames with more free copies than licensed ones before the free pool is trimmed.
    static constexpr size_t UNDER_USED_FRAME_THRESHOLD = 30000;

    HardwareBufferManagerBase();
    virtual ~HardwareBufferManagerBase();
    HardwareBufferManagerBase(const HardwareBufferManagerBase&) = delete;
    HardwareBufferManagerBase& operator=(const HardwareBufferManagerBase&) = delete;

    /// Creates a vertex buffer; throws `InvalidParametersException` when its size does not fit 32 bits.
    virtual HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t numVerts,
                                                             HardwareBuffer::Usage usage,
                                                             bool useShadowBuffer = false) = 0;
    /// Creates an index buffer; throws `InvalidParametersException` when its size does not fit 32 bits.
    virtual HardwareIndexBufferSharedPtr createIndexBuffer(HardwareIndexBuffer::IndexType itype, size_t numIndexes,
                                                           HardwareBuffer::Usage usage,
                                                           bool useShadowBuffer = false) = 0;
    virtual RenderToVertexBufferSharedPtr createRenderToVertexBuffer() = 0;

    /// A new empty declaration, destroyed with the manager unless destroyed earlier.
    virtual VertexDeclaration* createVertexDeclaration();
    /// Destroys a declaration this manager created; others are ignored.
    virtual void destroyVertexDeclaration(VertexDeclaration* decl);
    /// A new empty binding, destroyed with the manager unless destroyed earlier.
    virtual VertexBufferBinding* createVertexBufferBinding();
    /// Destroys a binding this manager created; others are ignored.
    virtual void destroyVertexBufferBinding(VertexBufferBinding* binding);

    /// A new buffer with the source's vertex size and count; the contents are not copied.
    virtual HardwareVertexBufferSharedPtr makeBufferCopy(const HardwareVertexBufferSharedPtr& source,
                                                         HardwareBuffer::Usage usage, bool useShadowBuffer);
    /// Adds an existing copy to the free pool of `sourceBuffer`.
    virtual void registerVertexBufferSourceAndCopy(const HardwareVertexBufferSharedPtr& sourceBuffer,
                                                   const HardwareVertexBufferSharedPtr& copy);
    /**
     * @brief Lends a copy of `sourceBuffer`, from the free pool when one is there.
     * @param licensee told through `licenseExpired` when the copy is taken back (may be null).
     * @param copyData fill the copy with the source's contents.
     */
    virtual HardwareVertexBufferSharedPtr allocateVertexBufferCopy(const HardwareVertexBufferSharedPtr& sourceBuffer,
                                                                   BufferLicenseType licenseType,
                                                                   HardwareBufferLicensee* licensee,
                                                                   bool copyData = false);
    /// Ends a licence now: the licensee is told and the copy returns to the free pool.
    virtual void releaseVertexBufferCopy(const HardwareVertexBufferSharedPtr& bufferCopy);
    /// Renews an automatic licence for another `EXPIRED_DELAY_FRAME_THRESHOLD` frames.
    virtual void touchVertexBufferCopy(const HardwareVertexBufferSharedPtr& bufferCopy);

    /// Destroys every free copy nothing else holds, and logs how many.
    virtual void _freeUnusedBufferCopies();
    /**
     * @brief Once per frame: takes back expired automatic copies and trims a pool that stays too large.
     * @param forceFreeUnused end every automatic licence now and free the unused copies.
     */
    virtual void _releaseBufferCopies(bool forceFreeUnused = false);
    /// Ends every licence on copies of `sourceBuffer` and drops its free copies.
    virtual void _forceReleaseBufferCopies(const HardwareVertexBufferSharedPtr& sourceBuffer);
    virtual void _forceReleaseBufferCopies(HardwareVertexBuffer* sourceBuffer);

    /// Called by a vertex buffer's destructor.
    virtual void _notifyVertexBufferDestroyed(HardwareVertexBuffer* buf);
    /// Called by an index buffer's destructor.
    virtual void _notifyIndexBufferDestroyed(HardwareIndexBuffer* buf);

    /// Number of live vertex buffers this manager created.
    virtual size_t getVertexBufferCount() const { return mVertexBuffers.size(); }
    /// Number of live index buffers this manager created.
    virtual size_t getIndexBufferCount() const { return mIndexBuffers.size(); }
    /// Number of copies waiting in the free pool.
    virtual size_t getFreeTempVertexBufferCount() const { return mFreeTempVertexBufferMap.size(); }
    /// Number of copies currently lent out.
    virtual size_t getLicensedTempVertexBufferCount() const { return mTempVertexBufferLicenses.size(); }

    /**
     * @brief A token that expires when this manager is destroyed.
     *
     * The manager deletes every declaration and binding it made when it goes; holders such as
     * `VertexData` may outlive it (a mesh kept across a render system shutdown) and check this
     * token before handing theirs back.
     */
    std::weak_ptr<const bool> _getLifeToken() const { return mLifeToken; }

protected:
    struct VertexBufferLicense {
        HardwareVertexBuffer* originalBufferPtr;
        BufferLicenseType licenseType;
        size_t expiredDelay;
        HardwareVertexBufferSharedPtr buffer;
        HardwareBufferLicensee* licensee;
    };
    typedef std::set<HardwareVertexBuffer*> VertexBufferList;
    typedef std::set<HardwareIndexBuffer*> IndexBufferList;
    typedef std::set<VertexDeclaration*> VertexDeclarationList;
    typedef std::set<VertexBufferBinding*> VertexBufferBindingList;
    typedef std::multimap<HardwareVertexBuffer*, HardwareVertexBufferSharedPtr> FreeTemporaryVertexBufferMap;
    typedef std::map<HardwareVertexBuffer*, VertexBufferLicense> TemporaryVertexBufferLicenseMap;

    /// Implementations call these for every buffer they create, so that the buffer is tracked.
    void registerVertexBuffer(HardwareVertexBuffer* buf) { mVertexBuffers.insert(buf); }
    void registerIndexBuffer(HardwareIndexBuffer* buf) { mIndexBuffers.insert(buf); }

    /// Render systems override these to make their own declaration and binding types.
    virtual VertexDeclaration* createVertexDeclarationImpl();
    virtual void destroyVertexDeclarationImpl(VertexDeclaration* decl);
    virtual VertexBufferBinding* createVertexBufferBindingImpl();
    virtual void destroyVertexBufferBindingImpl(VertexBufferBinding* binding);

    /// Tells each licensee in `ended` that its copy is gone; the records are already out of the map.
    static void notifyLicensees(std::vector<VertexBufferLicense>& ended);

    VertexBufferList mVertexBuffers;
    IndexBufferList mIndexBuffers;
    VertexDeclarationList mVertexDeclarations;
    VertexBufferBindingList mVertexBufferBindings;
    FreeTemporaryVertexBufferMap mFreeTempVertexBufferMap;
    TemporaryVertexBufferLicenseMap mTempVertexBufferLicenses;
    size_t mUnderUsedFrameCount = 0;
    std::shared_ptr<const bool> mLifeToken = std::make_shared<const bool>(true);
};

/**
 * @brief The process-wide buffer manager: forwards every operation to the implementation the
 * render system supplies (which it does not own).
 *
 * One instance at a time; it registers itself once fully built (a registering base class would
 * have to downcast a half-built polymorphic object).
 */
class ZORV_EXPORT HardwareBufferManager : public HardwareBufferManagerBase {
public:
    explicit HardwareBufferManager(HardwareBufferManagerBase* imp);
    ~HardwareBufferManager() override;

    HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t numVerts, HardwareBuffer::Usage usage,
                                                     bool useShadowBuffer = false) override;
    HardwareIndexBufferSharedPtr createIndexBuffer(HardwareIndexBuffer::IndexType itype, size_t numIndexes,
                                                   HardwareBuffer::Usage usage, bool useShadowBuffer = false) override;
    RenderToVertexBufferSharedPtr createRenderToVertexBuffer() override;
    VertexDeclaration* createVertexDeclaration() override;
    void destroyVertexDeclaration(VertexDeclaration* decl) override;
    VertexBufferBinding* createVertexBufferBinding() override;
    void destroyVertexBufferBinding(VertexBufferBinding* binding) override;
    HardwareVertexBufferSharedPtr makeBufferCopy(const HardwareVertexBufferSharedPtr& source,
                                                 HardwareBuffer::Usage usage, bool useShadowBuffer) override;
    void registerVertexBufferSourceAndCopy(const HardwareVertexBufferSharedPtr& sourceBuffer,
                                           const HardwareVertexBufferSharedPtr& copy) override;
    HardwareVertexBufferSharedPtr allocateVertexBufferCopy(const HardwareVertexBufferSharedPtr& sourceBuffer,
                                                           BufferLicenseType licenseType,
                                                           HardwareBufferLicensee* licensee,
                                                           bool copyData = false) override;
    void releaseVertexBufferCopy(const HardwareVertexBufferSharedPtr& bufferCopy) override;
    void touchVertexBufferCopy(const HardwareVertexBufferSharedPtr& bufferCopy) override;
    void _freeUnusedBufferCopies() override;
    void _releaseBufferCopies(bool forceFreeUnused = false) override;
    void _forceReleaseBufferCopies(const HardwareVertexBufferSharedPtr& sourceBuffer) override;
    void _forceReleaseBufferCopies(HardwareVertexBuffer* sourceBuffer) override;
    void _notifyVertexBufferDestroyed(HardwareVertexBuffer* buf) override;
    void _notifyIndexBufferDestroyed(HardwareIndexBuffer* buf) override;
    size_t getVertexBufferCount() const override;
    size_t getIndexBufferCount() const override;
    size_t getFreeTempVertexBufferCount() const override;
    size_t getLicensedTempVertexBufferCount() const override;

    /// The implementation every operation goes to.
    HardwareBufferManagerBase* _getImpl() const { return mImpl; }

    /// The instance; it must exist.
    static HardwareBufferManager& getSingleton();
    /// The instance, or null when none exists.
    static HardwareBufferManager* getSingletonPtr();

protected:
    HardwareBufferManagerBase* mImpl;
    static HardwareBufferManager* msSingleton;
};

} // namespace Zorv

#endif
