/*
 * Reads and writes mesh files by passing the work to one implementation for each format version.
 * On import the version string in the file header picks the implementation, and on export the
 * current version is used. The implementations are created once in the constructor and owned by
 * the map.
 */
#include "ZorvMeshSerializer.h"

#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvMesh.h"
#include "ZorvMeshFileFormat.h"
#include "ZorvMeshSerializerImpl.h"

namespace Zorv {

MeshSerializerListener::~MeshSerializerListener() = default;

MeshSerializer::MeshSerializer() {
    mVersion = "[MeshSerializer_v1.41]";
    mErrorSource = "MeshSerializer";
    mImplementations["[MeshSerializer_v1.41]"].reset(new MeshSerializerImpl());
    mImplementations["[MeshSerializer_v1.40]"].reset(new MeshSerializerImpl_v1_4());
    mImplementations["[MeshSerializer_v1.30]"].reset(new MeshSerializerImpl_v1_3());
    mImplementations["[MeshSerializer_v1.20]"].reset(new MeshSerializerImpl_v1_2());
    mImplementations["[MeshSerializer_v1.10]"].reset(new MeshSerializerImpl_v1_1());
}

MeshSerializer::~MeshSerializer() = default;

void MeshSerializer::importMesh(DataStreamPtr& stream, Mesh* pDest) {
    // Byte order has to be settled before the first multi-byte read, or the header ID would not
    // compare equal.
    determineEndianness(stream);
    uint16 headerID = 0;
    readShorts(stream, &headerID, 1);
    if (headerID != HEADER_STREAM_ID) {
        ZORV_EXCEPT(Exception::ERR_INTERNAL, "File header not found", "MeshSerializer::importMesh");
    }
    const String ver = readString(stream);
    // The implementation reads the file header itself, so it must start at the beginning of the
    // stream again.
    stream->seek(0);
    auto impl = mImplementations.find(ver);
    if (impl == mImplementations.end()) {
        ZORV_EXCEPT(Exception::ERR_INTERNAL, "Cannot find serializer implementation for current version " + ver,
                    "MeshSerializer::importMesh");
    }
    impl->second->importMesh(stream, pDest, mListener);
    // Logged after the import has succeeded; an old file still loads in full through its own
    // implementation.
    if (ver != mVersion) {
        LogManager::getSingleton().logMessage("WARNING: " + pDest->getName() + " is an older format (" + ver +
                                                  "); you should upgrade it as soon as possible" +
                                                  " using the ZorvMeshUpgrade tool.",
                                              MESSAGE_NORMAL);
    }
}

void MeshSerializer::exportMesh(const Mesh* pMesh, const String& filename, Endian endianMode) {
    auto impl = mImplementations.find(mVersion);
    if (impl == mImplementations.end()) {
        ZORV_EXCEPT(Exception::ERR_INTERNAL, "Cannot find serializer implementation for current version " + mVersion,
                    "MeshSerializer::exportMesh");
    }
    impl->second->exportMesh(pMesh, filename, endianMode);
}

} // namespace Zorv
