/**
 * @file ZorvMeshSerializer.h
 * @brief Reads and writes the binary mesh file, choosing the reader by the file's version.
 */
#ifndef ZORV_MESHSERIALIZER_H
#define ZORV_MESHSERIALIZER_H

#include "ZorvPrerequisites.h"
#include "ZorvSerializer.h"

#include <map>
#include <memory>

namespace Zorv {

class Mesh;
class MeshSerializerImpl;

/// Sees, and may change, names read from a mesh file before they are used.
class ZORV_EXPORT MeshSerializerListener {
public:
    virtual ~MeshSerializerListener();
    virtual void processMaterialName(Mesh* mesh, String* name) = 0;
    virtual void processSkeletonName(Mesh* mesh, String* name) = 0;
};

/**
 * @brief The front of the mesh file: reads versions 1.10 to 1.41 and writes 1.41.
 *
 * Malformed files throw (`InvalidParametersException` for truncated or impossible contents,
 * `InternalErrorException` or `ItemIdentityException` for the structural errors of the format);
 * the mesh then keeps what was read before the failure.
 */
class ZORV_EXPORT MeshSerializer : public Serializer {
public:
    MeshSerializer();
    ~MeshSerializer() override;

    /// Reads a whole mesh file from a stream positioned at 0 into an empty mesh.
    void importMesh(DataStreamPtr& stream, Mesh* pDest);
    /// Writes the mesh in the current version.
    void exportMesh(const Mesh* pMesh, const String& filename, Endian endianMode = ENDIAN_NATIVE);

    void setListener(MeshSerializerListener* listener) { mListener = listener; }
    MeshSerializerListener* getListener() const { return mListener; }

protected:
    std::map<String, std::unique_ptr<MeshSerializerImpl>> mImplementations;
    MeshSerializerListener* mListener = nullptr;
};

} // namespace Zorv

#endif
