/*
 * Holds the ordered list of elements that describes a vertex layout, and lets callers look up,
 * edit, sort and regroup them. Edits go by list position or by semantic and index, and a change to
 * the list takes a new version number from a counter shared by the declarations. The methods that
 * regroup elements sort first, then walk a copy of the list while modifyElement overwrites the
 * real one at a running position, so the two must stay the same length and order. Copies are
 * created through a hardware buffer manager.
 */
#include "ZorvVertexDeclaration.h"

#include <iterator>
#include <map>

#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"

namespace Zorv {

namespace {
// Shared by every declaration, so that no two ever hold the same version.
// The library runs on one thread, so a plain counter is enough.
uint64 gLastDeclarationVersion = 0;
} // namespace

VertexDeclaration::VertexDeclaration() { markChanged(); }
VertexDeclaration::~VertexDeclaration() = default;

// Two new declarations might get 1 and 2; changing the first then moves it to 3. A version
// therefore stands for one declaration in one state, and comparing numbers is enough to notice a
// change.
void VertexDeclaration::markChanged() {
    mVersion = ++gLastDeclarationVersion;
}

// Offsets take no part in the order. Elements equal in source, semantic and index keep their
// relative order, because list sorting is stable.
bool VertexDeclaration::vertexElementLess(const VertexElement& e1, const VertexElement& e2) {
    if (e1.getSource() != e2.getSource()) return e1.getSource() < e2.getSource();
    if (e1.getSemantic() != e2.getSemantic()) return e1.getSemantic() < e2.getSemantic();
    return e1.getIndex() < e2.getIndex();
}

// Walks the list from the front, so the cost grows with the index. The pointer leads to the stored
// element and shows later changes made by modifyElement; it dangles once that element is removed.
const VertexElement* VertexDeclaration::getElement(unsigned short index) const {
    if (index >= mElementList.size()) return nullptr;
    return &*std::next(mElementList.begin(), index);
}

void VertexDeclaration::sort() {
    mElementList.sort(vertexElementLess);
    markChanged();
}

// Sources 0, 3, 3, 7 become 0, 1, 1, 2. Buffer bindings are not touched here, so they still carry
// the old numbers afterwards.
void VertexDeclaration::closeGapsInSource() {
    if (mElementList.empty()) return;
    sort();
    // After sorting, sources appear in ascending order, so renumbering keeps their order.
    std::map<unsigned short, unsigned short> renumbered;
    unsigned short position = 0;
    for (const VertexElement& e : VertexElementList(mElementList)) {
        auto found = renumbered.find(e.getSource());
        // The map's size is read before the insertion, so the first source found gets 0 and the
        // next new one gets 1.
        if (found == renumbered.end())
            found = renumbered.emplace(e.getSource(), static_cast<unsigned short>(renumbered.size())).first;
        const unsigned short target = found->second;
        if (target != e.getSource())
            modifyElement(position, target, e.getOffset(), e.getType(), e.getSemantic(), e.getIndex());
        ++position;
    }
}

// Works on a clone and leaves this declaration unchanged. Offsets are packed without padding, in
// sorted order.
VertexDeclaration* VertexDeclaration::getAutoOrganisedDeclaration(bool skeletalAnimation, bool vertexAnimation) const {
    VertexDeclaration* newDecl = clone();
    unsigned short position = 0;
    // Putting the elements into source 0 first makes the sort go by semantic and index, not by the
    // old buffers.
    for (const VertexElement& e : VertexElementList(newDecl->mElementList))
        newDecl->modifyElement(position++, 0, 0, e.getType(), e.getSemantic(), e.getIndex());
    newDecl->sort();

    size_t offset = 0;
    unsigned short buffer = 0;
    VertexElementSemantic prevSemantic = SEM_POSITION;
    position = 0;
    for (const VertexElement& e : VertexElementList(newDecl->mElementList)) {
        const VertexElementSemantic sem = e.getSemantic();
        bool splitBefore = false;
        if (sem == SEM_POSITION)
            splitBefore = vertexAnimation;
        else if (sem == SEM_BLEND_WEIGHTS)
            splitBefore = true;
        else if (sem == SEM_NORMAL)
            splitBefore = prevSemantic == SEM_BLEND_WEIGHTS || prevSemantic == SEM_BLEND_INDICES;
        // A split is skipped while the current buffer is still empty, or a source number would go
        // unused. With vertex animation, the position closes buffer 0, and blend weights right
        // after it simply start buffer 1.
        if (splitBefore && offset != 0) {
            ++buffer;
            offset = 0;
        }
        prevSemantic = sem;
        newDecl->modifyElement(position++, buffer, offset, e.getType(), sem, e.getIndex());

        bool splitAfter = false;
        if (sem == SEM_POSITION)
            splitAfter = vertexAnimation;
        else if (sem == SEM_BLEND_INDICES)
            splitAfter = true;
        else if (sem == SEM_NORMAL)
            splitAfter = skeletalAnimation || vertexAnimation;
        // If the sorted order is a three-float position, a three-float normal and a texture
        // coordinate, skeletal animation puts the first two in buffer 0 at offsets 0 and 12, and
        // the last in buffer 1 at 0. Without animation it stays in buffer 0 at 24.
        if (splitAfter) {
            ++buffer;
            offset = 0;
        } else {
            offset += e.getSize();
        }
    }
    return newDecl;
}

// Returns 0 for an empty declaration too, so the result does not show whether source 0 is in use.
unsigned short VertexDeclaration::getMaxSource() const {
    unsigned short ret = 0;
    for (const VertexElement& e : mElementList)
        if (e.getSource() > ret) ret = e.getSource();
    return ret;
}

// VET_COLOUR is replaced by a concrete colour type before it is stored. The returned reference
// survives later insertions and sorting, since list nodes do not move.
const VertexElement& VertexDeclaration::addElement(unsigned short source, size_t offset, VertexElementType theType,
                                                   VertexElementSemantic semantic, unsigned short index) {
    if (theType == VET_COLOUR) theType = VertexElement::getBestColourVertexElementType();
    mElementList.emplace_back(source, offset, theType, semantic, index);
    markChanged();
    return mElementList.back();
}

const VertexElement& VertexDeclaration::insertElement(unsigned short atPosition, unsigned short source,
                                                      size_t offset, VertexElementType theType,
                                                      VertexElementSemantic semantic, unsigned short index) {
    // A position at or past the end appends instead of failing.
    if (atPosition >= mElementList.size()) return addElement(source, offset, theType, semantic, index);
    auto it = mElementList.emplace(std::next(mElementList.begin(), atPosition), source, offset, theType, semantic,
                                   index);
    markChanged();
    return *it;
}

void VertexDeclaration::removeElement(unsigned short elemIndex) {
    if (elemIndex >= mElementList.size()) return;
    mElementList.erase(std::next(mElementList.begin(), elemIndex));
    markChanged();
}

// Removes the first match and stops there; a further duplicate would stay. Without a match the
// version is unchanged.
void VertexDeclaration::removeElement(VertexElementSemantic semantic, unsigned short index) {
    for (auto it = mElementList.begin(); it != mElementList.end(); ++it) {
        if (it->getSemantic() == semantic && it->getIndex() == index) {
            mElementList.erase(it);
            markChanged();
            return;
        }
    }
}

void VertexDeclaration::removeAllElements() {
    mElementList.clear();
    markChanged();
}

// Overwrites the entry where it stands, so positions do not shift; the loops that count along rely
// on this. An index out of range is ignored.
void VertexDeclaration::modifyElement(unsigned short elemIndex, unsigned short source, size_t offset,
                                      VertexElementType theType, VertexElementSemantic semantic,
                                      unsigned short index) {
    if (elemIndex >= mElementList.size()) return;
    *std::next(mElementList.begin(), elemIndex) = VertexElement(source, offset, theType, semantic, index);
    markChanged();
}

const VertexElement* VertexDeclaration::findElementBySemantic(VertexElementSemantic sem, unsigned short index) const {
    for (const VertexElement& e : mElementList)
        if (e.getSemantic() == sem && e.getIndex() == index) return &e;
    return nullptr;
}

VertexDeclaration::VertexElementList VertexDeclaration::findElementsBySource(unsigned short source) const {
    VertexElementList ret;
    for (const VertexElement& e : mElementList)
        if (e.getSource() == source) ret.push_back(e);
    return ret;
}

// Adds up element sizes, not the stride. Three floats at offset 0 and two at offset 16 give 20,
// although the data ends at byte 24.
size_t VertexDeclaration::getVertexSize(unsigned short source) const {
    size_t sz = 0;
    for (const VertexElement& e : mElementList)
        if (e.getSource() == source) sz += e.getSize();
    return sz;
}

// The manager passed in comes first, then the creator of this declaration, then the singleton.
VertexDeclaration* VertexDeclaration::clone(HardwareBufferManagerBase* mgr) const {
    HardwareBufferManagerBase* pManager = mgr ? mgr : mCreator;
    if (!pManager) pManager = HardwareBufferManager::getSingletonPtr();
    if (!pManager)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "VertexDeclaration::clone: no hardware buffer manager exists",
                    "VertexDeclaration::clone");
    VertexDeclaration* ret = pManager->createVertexDeclaration();
    // Copied as they are: a VET_COLOUR element stays VET_COLOUR.
    ret->mElementList = mElementList;
    // The list was assigned directly, past the methods that renew the version, so it has to be
    // renewed here.
    ret->markChanged();
    return ret;
}

} // namespace Zorv
