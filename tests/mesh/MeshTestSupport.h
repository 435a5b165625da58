// Shared set-up for the mesh tests: the managers a mesh needs, a rich sample mesh and a byte builder.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZorvArchiveManager.h"
#include "ZorvDataStream.h"
#include "ZorvDefaultHardwareBufferManager.h"
#include "ZorvFileSystem.h"
#include "ZorvLodStrategy.h"
#include "ZorvLodStrategyManager.h"
#include "ZorvLogManager.h"
#include "ZorvMesh.h"
#include "ZorvMeshManager.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvSerializer.h"
#include "ZorvTestSupport.h"

namespace ZorvTest {

/// The log, archive, group, buffer and mesh managers, built and torn down in Root's order.
class MeshEnvironment {
public:
    /// With `writeOnlyDiscardLocks`, discard locks hand out garbage-filled memory that only reaches
    /// the buffer at unlock, as a write-only mapping of a device buffer does.
    explicit MeshEnvironment(bool writeOnlyDiscardLocks = false);
    ~MeshEnvironment();
    CapturingLogListener listener;
    std::unique_ptr<Zorv::LogManager> logs;
    Zorv::Log* log = nullptr;
    std::unique_ptr<Zorv::ArchiveManager> archives;
    std::unique_ptr<Zorv::ResourceGroupManager> groups;
    Zorv::FileSystemArchiveFactory fsFactory;
    std::unique_ptr<Zorv::HardwareBufferManagerBase> bufferImpl;
    std::unique_ptr<Zorv::HardwareBufferManager> buffers;
    std::unique_ptr<Zorv::LodStrategyManager> lodStrategies;
    std::unique_ptr<Zorv::MeshManager> meshes;
};

/// Fills an empty mesh with shared and dedicated geometry of several element types, two sub-meshes
/// (16- and 32-bit indices), aliases, names, bone assignments, a skeleton name, a generated LOD
/// level, bounds and extremity points.
void fillSampleMesh(Zorv::Mesh* mesh, size_t sharedVertices = 4);

/// Writes a mesh with `MeshSerializer` and returns the file's bytes.
std::string exportBytes(const Zorv::Mesh* mesh, const TempDir& dir,
                        Zorv::Serializer::Endian endian = Zorv::Serializer::ENDIAN_NATIVE);

/// A stream over a copy of the bytes.
Zorv::DataStreamPtr memoryStream(const std::string& bytes);

/// The bytes a vertex buffer holds.
std::string bufferBytes(const Zorv::HardwareVertexBufferSharedPtr& buf);
/// The indices an index data holds, widened.
std::vector<Zorv::uint32> indices(const Zorv::IndexData* data);

/// Little-endian bytes of a hand-made file; chunk lengths are written as 0 unless given.
struct Bytes {
    std::string data;
    Bytes& u8(unsigned v) { data.push_back(static_cast<char>(v)); return *this; }
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& u32(Zorv::uint32 v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& f32(float f) { Zorv::uint32 v; std::memcpy(&v, &f, 4); return u32(v); }
    Bytes& str(const std::string& s) { data += s; data.push_back('\n'); return *this; }
    Bytes& chunk(unsigned id, Zorv::uint32 length = 0) { return u16(id).u32(length); }
};

} // namespace ZorvTest
