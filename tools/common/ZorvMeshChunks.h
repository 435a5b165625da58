// The chunk tree of a mesh file, found the way the engine's reader finds it: by position, with
// lengths trusted only where the reader skips a chunk whole.
#pragma once

#include <vector>

#include "ZorvPrerequisites.h"
#include "ZorvToolSupport.h"

namespace Zorv {
namespace Tools {

struct MeshChunk {
    uint16 id = 0;
    /// The length the chunk header states.
    uint32 length = 0;
    /// Where the chunk header starts in the file.
    size_t offset = 0;
    std::vector<MeshChunk> children;
};

/**
 * @brief Walks the chunks of a whole mesh file.
 * @throws InvalidParametersException when a chunk's contents run past the end of the file.
 */
std::vector<MeshChunk> walkMeshChunks(const String& bytes, const MeshFileHeader& header);

/// The chunk's name ("M_SUBMESH"); `oldLayout` for the fixed geometry chunks of versions 1.10 and 1.20.
const char* meshChunkName(uint16 id, bool oldLayout);

/// Whether the version stores geometry in the fixed layout of versions 1.10 and 1.20.
bool usesOldGeometryLayout(const String& version);

/// Every chunk with that id, at any depth, in file order.
std::vector<const MeshChunk*> findMeshChunks(const std::vector<MeshChunk>& chunks, uint16 id);

} // namespace Tools
} // namespace Zorv
