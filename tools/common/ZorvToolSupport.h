// What the command-line tools share: the managers a mesh needs without a render system, reading
// mesh files, and output files that appear whole or not at all.
#pragma once

#include <memory>
#include <string>

#include "ZorvArchiveManager.h"
#include "ZorvDefaultHardwareBufferManager.h"
#include "ZorvLogManager.h"
#include "ZorvMesh.h"
#include "ZorvLodStrategyManager.h"
#include "ZorvMeshManager.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvSerializer.h"

namespace Zorv {
namespace Tools {

/**
 * @brief The log, archive, resource group, buffer and mesh managers, made and destroyed in Root's order.
 *
 * Meshes are read without bounds padding: the tools show and write the bounds as stored.
 */
class ToolEnvironment {
public:
    /// With `verbose` the engine's log goes to standard error; otherwise it is kept quiet.
    explicit ToolEnvironment(bool verbose = false);
    ~ToolEnvironment();
    ToolEnvironment(const ToolEnvironment&) = delete;
    ToolEnvironment& operator=(const ToolEnvironment&) = delete;

    /// A new empty mesh with a unique name.
    MeshPtr createMesh(const String& name);

private:
    std::unique_ptr<LogManager> mLogs;
    std::unique_ptr<ArchiveManager> mArchives;
    std::unique_ptr<ResourceGroupManager> mGroups;
    std::unique_ptr<DefaultHardwareBufferManager> mBuffers;
    std::unique_ptr<LodStrategyManager> mLodStrategies;
    std::unique_ptr<MeshManager> mMeshes;
    unsigned mCounter = 0;
};

/// What the header of a mesh file says.
struct MeshFileHeader {
    String version;
    Serializer::Endian byteOrder = Serializer::ENDIAN_LITTLE;
};

/// Reads the header id and version line; throws `InvalidParametersException` when they are missing.
MeshFileHeader readMeshFileHeader(const String& bytes, const String& path);

/// The whole file; throws `FileNotFoundException` when it cannot be read.
String readWholeFile(const String& path);

/// Reads a mesh file into a new mesh; engine exceptions pass through.
MeshPtr loadMeshFile(ToolEnvironment& env, const String& path, MeshFileHeader* header = nullptr);

/**
 * @brief A file written under a temporary name beside its target and renamed into place by
 * `commit`, so that a failure part-way leaves no output (and keeps any older file intact).
 */
class AtomicOutput {
public:
    explicit AtomicOutput(const String& target);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    const String& tempPath() const { return mTemp; }
    const String& target() const { return mTarget; }
    /// Creates the temporary file, so that an unwritable target is reported before any work is done.
    void checkWritable();
    /// Writes `text` to the temporary file; throws `CannotWriteToFileException` on failure.
    void writeText(const String& text);
    /// Renames the temporary file to the target; throws `CannotWriteToFileException` on failure.
    void commit();

private:
    String mTarget;
    String mTemp;
    bool mCommitted = false;
};

} // namespace Tools
} // namespace Zorv
