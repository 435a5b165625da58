// Turns what assimp reads from a model file into a mesh and a material script of the engine.
#pragma once

#include <memory>
#include <vector>

#include "ZorvPrerequisites.h"

namespace Zorv {

class Mesh;

namespace Tools {

struct MeshImportOptions {
    /// Adds a four-component tangent (w = handedness) computed by assimp from the first texture coordinates.
    bool tangents = false;
    /// Put in front of every material name, so that the materials of different models do not collide.
    String materialPrefix;
};

/// What an import made, for the tool's report.
struct MeshImportSummary {
    size_t vertices = 0;
    size_t triangles = 0;
    size_t subMeshes = 0;
    bool sharedVertices = false;
    /// Things of the source file that the mesh does not carry.
    StringVector notes;
};

/// A texture that was stored inside the model file and has to be written beside the material script.
struct EmbeddedTexture {
    String fileName;
    String bytes;
};

/**
 * @brief Reads a model with assimp and builds the engine's mesh and material script from it.
 *
 * Node transforms are baked into the vertices; points and lines are dropped; each material used by
 * triangles gives one sub-mesh. The sub-meshes share one vertex data when they have the same vertex
 * layout and all their vertices fit 16-bit indices; otherwise each has its own. Index lists are
 * 16-bit when their largest index fits, 32-bit otherwise.
 */
class MeshImporter {
public:
    MeshImporter();
    ~MeshImporter();
    MeshImporter(const MeshImporter&) = delete;
    MeshImporter& operator=(const MeshImporter&) = delete;

    /// Reads a model file; false when assimp cannot, with its message in `getErrorString`.
    bool readFile(const String& path, const MeshImportOptions& options);
    const String& getErrorString() const;

    /**
     * @brief Fills an empty mesh (sub-meshes, vertex data, bounds and radius) from the file read last.
     * @throws InvalidParametersException when the file holds no triangles.
     */
    MeshImportSummary buildMesh(Mesh* mesh);

    /**
     * @brief The material script for the materials the mesh uses (call after `buildMesh`).
     * @param materialDir the folder the script will be written to: texture paths are relative to it.
     * @param embeddedBaseName the start of the file names given to textures stored in the model.
     */
    String buildMaterialScript(const String& materialDir, const String& embeddedBaseName);
    /// The textures `buildMaterialScript` names that were stored inside the model.
    const std::vector<EmbeddedTexture>& getEmbeddedTextures() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace Tools
} // namespace Zorv
