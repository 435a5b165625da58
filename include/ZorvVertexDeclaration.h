/**
 * @file ZorvVertexDeclaration.h
 * @brief The vocabulary of vertex layouts: elements, declarations and buffer bindings.
 */
#ifndef ZORV_VERTEXDECLARATION_H
#define ZORV_VERTEXDECLARATION_H

#include "ZorvPrerequisites.h"
#include "ZorvSharedPtr.h"

#include <list>
#include <map>

namespace Zorv {

class ColourValue;

/// What a vertex element means.
enum VertexElementSemantic {
    SEM_POSITION = 1,
    SEM_BLEND_WEIGHTS = 2,
    SEM_BLEND_INDICES = 3,
    SEM_NORMAL = 4,
    SEM_DIFFUSE = 5,
    SEM_SPECULAR = 6,
    SEM_TEXTURE_COORDINATES = 7,
    SEM_BINORMAL = 8,
    SEM_TANGENT = 9
};

/// How a vertex element is stored.
enum VertexElementType {
    VET_FLOAT1 = 0,
    VET_FLOAT2 = 1,
    VET_FLOAT3 = 2,
    VET_FLOAT4 = 3,
    /// A packed colour whose byte order the render system chooses.
    VET_COLOUR = 4,
    VET_SHORT1 = 5,
    VET_SHORT2 = 6,
    VET_SHORT3 = 7,
    VET_SHORT4 = 8,
    VET_UBYTE4 = 9,
    VET_COLOUR_ARGB = 10,
    VET_COLOUR_ABGR = 11
};

/**
 * @brief One component of a vertex: where it is (buffer source and byte offset) and what it is.
 */
class ZORV_EXPORT VertexElement {
public:
    VertexElement() = default;
    VertexElement(unsigned short source, size_t offset, VertexElementType theType, VertexElementSemantic semantic,
                  unsigned short index = 0);

    unsigned short getSource() const { return mSource; }
    size_t getOffset() const { return mOffset; }
    VertexElementType getType() const { return mType; }
    VertexElementSemantic getSemantic() const { return mSemantic; }
    unsigned short getIndex() const { return mIndex; }
    /// Size of this element in bytes.
    size_t getSize() const { return getTypeSize(mType); }

    /// Bytes of a type; 0 for an unknown type.
    static size_t getTypeSize(VertexElementType etype);
    /// Components of a type; throws `InvalidParametersException` "Invalid type" for an unknown type.
    static unsigned short getTypeCount(VertexElementType etype);
    /**
     * @brief The float or short type with `count` components (1 to 4).
     * @throws InvalidParametersException "Invalid base type" for other base types or counts.
     */
    static VertexElementType multiplyTypeCount(VertexElementType baseType, unsigned short count);
    /// The single-component type of a type; `VET_FLOAT1` for an unknown type.
    static VertexElementType getBaseType(VertexElementType multiType);

    /// The packed colour type of the active render system, or `VET_COLOUR_ARGB` when none is active.
    static VertexElementType getBestColourVertexElementType();
    /// Packs a colour as ABGR for `VET_COLOUR_ABGR` and as ARGB for any other type.
    static uint32 convertColourValue(const ColourValue& src, VertexElementType dst);
    /// Converts a packed colour in place between the ARGB and ABGR orders (no change when equal).
    static void convertColourValue(VertexElementType srcType, VertexElementType dstType, uint32* ptr);

    bool operator==(const VertexElement& rhs) const {
        return mType == rhs.mType && mIndex == rhs.mIndex && mOffset == rhs.mOffset &&
               mSemantic == rhs.mSemantic && mSource == rhs.mSource;
    }
    bool operator!=(const VertexElement& rhs) const { return !(*this == rhs); }

    /// The address of this element within the vertex at `base`.
    template <typename T> void baseVertexPointerToElement(void* base, T** elem) const {
        *elem = reinterpret_cast<T*>(static_cast<unsigned char*>(base) + mOffset);
    }

private:
    unsigned short mSource = 0;
    size_t mOffset = 0;
    VertexElementType mType = VET_FLOAT1;
    VertexElementSemantic mSemantic = SEM_POSITION;
    unsigned short mIndex = 0;
};

/**
 * @brief An ordered list of vertex elements describing one vertex layout.
 *
 * Created and destroyed through a `HardwareBufferManagerBase`; render systems derive their own.
 * Element references stay valid until that element is removed.
 */
class ZORV_EXPORT VertexDeclaration {
public:
    typedef std::list<VertexElement> VertexElementList;

    VertexDeclaration();
    virtual ~VertexDeclaration();
    VertexDeclaration(const VertexDeclaration&) = delete;
    VertexDeclaration& operator=(const VertexDeclaration&) = delete;

    /// Orders by source, then semantic, then index.
    static bool vertexElementLess(const VertexElement& e1, const VertexElement& e2);

    size_t getElementCount() const { return mElementList.size(); }
    const VertexElementList& getElements() const { return mElementList; }
    /// The element at a position, or null past the end.
    const VertexElement* getElement(unsigned short index) const;

    /// Sorts the elements with `vertexElementLess`.
    void sort();
    /// Sorts, then renumbers the sources 0, 1, 2, … in order of first appearance.
    void closeGapsInSource();
    /**
     * @brief A new declaration (owned by the caller, destroy it through the manager) laid out for
     * efficient use: animated positions and normals and the blend data get buffers of their own.
     */
    VertexDeclaration* getAutoOrganisedDeclaration(bool skeletalAnimation, bool vertexAnimation) const;
    /// Highest source used, or 0 when empty.
    unsigned short getMaxSource() const;

    /// Appends an element; `VET_COLOUR` becomes the render system's packed colour type.
    virtual const VertexElement& addElement(unsigned short source, size_t offset, VertexElementType theType,
                                            VertexElementSemantic semantic, unsigned short index = 0);
    /// Inserts before the element at `atPosition`, keeping the type; at or past the end, appends.
    virtual const VertexElement& insertElement(unsigned short atPosition, unsigned short source, size_t offset,
                                               VertexElementType theType, VertexElementSemantic semantic,
                                               unsigned short index = 0);
    /// Removes the element at a position; past the end does nothing.
    virtual void removeElement(unsigned short elemIndex);
    /// Removes the first element of that semantic and index, if any.
    virtual void removeElement(VertexElementSemantic semantic, unsigned short index = 0);
    virtual void removeAllElements();
    /// Replaces the element at a position; past the end does nothing.
    virtual void modifyElement(unsigned short elemIndex, unsigned short source, size_t offset,
                               VertexElementType theType, VertexElementSemantic semantic, unsigned short index = 0);
    /// The first element of that semantic and index, or null.
    virtual const VertexElement* findElementBySemantic(VertexElementSemantic sem, unsigned short index = 0) const;
    /// All elements of a source, in order.
    virtual VertexElementList findElementsBySource(unsigned short source) const;
    /// Sum of the sizes of the elements of a source.
    virtual size_t getVertexSize(unsigned short source) const;

    /// A new declaration with the same elements, from `mgr` (or the manager that made this one).
    virtual VertexDeclaration* clone(HardwareBufferManagerBase* mgr = nullptr) const;

    bool operator==(const VertexDeclaration& rhs) const { return mElementList == rhs.mElementList; }
    bool operator!=(const VertexDeclaration& rhs) const { return !(*this == rhs); }

    /**
     * @brief Identifies the element list as it is now.
     *
     * A new value after every change of the list, and never the value of another declaration
     * (not even of one destroyed earlier at the same address): what a render system derives from
     * the list stays valid while the version stays the same.
     */
    uint64 getVersion() const { return mVersion; }

protected:
    friend class HardwareBufferManagerBase;

    /// Gives a new version; derived classes that edit `mElementList` themselves call it.
    void markChanged();

    VertexElementList mElementList;
    /// The manager that created this declaration, or null.
    HardwareBufferManagerBase* mCreator = nullptr;

private:
    uint64 mVersion = 0;
};

/**
 * @brief Which vertex buffer sits at which source index for a draw.
 */
class ZORV_EXPORT VertexBufferBinding {
public:
    typedef std::map<unsigned short, HardwareVertexBufferSharedPtr> VertexBufferBindingMap;
    typedef std::map<unsigned short, unsigned short> BindingIndexMap;

    VertexBufferBinding();
    virtual ~VertexBufferBinding();
    VertexBufferBinding(const VertexBufferBinding&) = delete;
    VertexBufferBinding& operator=(const VertexBufferBinding&) = delete;

    /// Binds a buffer, replacing any at that index.
    virtual void setBinding(unsigned short index, const HardwareVertexBufferSharedPtr& buffer);
    /// Removes a binding; throws `ItemIdentityException` when nothing is bound there.
    virtual void unsetBinding(unsigned short index);
    virtual void unsetAllBindings();

    virtual const VertexBufferBindingMap& getBindings() const { return mBindingMap; }
    /// The buffer at an index; throws `ItemIdentityException` when nothing is bound there.
    virtual const HardwareVertexBufferSharedPtr& getBuffer(unsigned short index) const;
    virtual bool isBufferBound(unsigned short index) const;
    virtual size_t getBufferCount() const { return mBindingMap.size(); }
    /// Returns the next free index and moves past it.
    virtual unsigned short getNextIndex() { return mHighIndex++; }
    /// Highest bound index + 1, or 0 when nothing is bound.
    virtual unsigned short getLastBoundIndex() const;
    /// True when the bound indices are not exactly 0 … count − 1.
    virtual bool hasGaps() const;
    /// Renumbers the buffers 0, 1, 2, … keeping their order; fills old index → new index.
    virtual void closeGaps(BindingIndexMap& bindingIndexMap);

    /**
     * @brief Identifies which buffers are bound where, as it is now.
     *
     * A new value whenever a buffer is bound, unbound or moved, and never the value of another
     * binding: what a render system derives from the bindings stays valid while it is unchanged.
     */
    uint64 getVersion() const { return mVersion; }

protected:
    /// Gives a new version; derived classes that edit `mBindingMap` themselves call it.
    void markChanged();

    VertexBufferBindingMap mBindingMap;
    /// One past the highest index ever bound or handed out.
    unsigned short mHighIndex = 0;

private:
    uint64 mVersion = 0;
};

} // namespace Zorv

#endif
