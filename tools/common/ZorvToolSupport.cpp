/*
 * Brings up the engine managers that a tool needs, loads mesh files through them and replaces
 * output files by renaming. A load passes from readWholeFile() through readMeshFileHeader() to the
 * serializer, which fills a mesh made by the ToolEnvironment. Output goes to an AtomicOutput's
 * temporary file first and reaches its target only through commit(). Failures here are thrown as
 * engine exceptions that name the file concerned.
 */
#include "ZorvToolSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvMeshSerializer.h"
#include "ZorvStringConverter.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {
namespace Tools {

ToolEnvironment::ToolEnvironment(bool verbose) {
    mLogs.reset(new LogManager());
    // Tools report their own errors; the engine's log is only wanted when asked for.
    mLogs->createLog("zorv-tools.log", true, verbose, true);
    mLogs->getDefaultLog()->setLogDetail(verbose ? LL_NORMAL : LL_LOW);
    mArchives.reset(new ArchiveManager());
    mGroups.reset(new ResourceGroupManager());
    mBuffers.reset(new DefaultHardwareBufferManager());
    mLodStrategies.reset(new LodStrategyManager());
    mMeshes.reset(new MeshManager());
    // Tools show and rewrite the bounds a file stores; padding them on every read would grow them
    // with each upgrade.
    mMeshes->setBoundsPaddingFactor(0);
}

// Resets by hand because the members' own reverse order would destroy mGroups before mArchives;
// here mArchives goes first. The log manager goes last.
ToolEnvironment::~ToolEnvironment() {
    mMeshes.reset();
    mLodStrategies.reset();
    mBuffers.reset();
    mArchives.reset();
    mGroups.reset();
    mLogs.reset();
}

MeshPtr ToolEnvironment::createMesh(const String& name) {
    // The counter keeps names apart when one path is used twice: "a.mesh" becomes "a.mesh#1", then
    // "a.mesh#2".
    return mMeshes->createManual(name + "#" + StringConverter::toString(++mCounter),
                                 ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
}

MeshFileHeader readMeshFileHeader(const String& bytes, const String& path) {
    MeshFileHeader header;
    // The id 0x1000 doubles as the byte order mark: it is stored as 00 10 in a little-endian file
    // and as 10 00 in a big-endian one.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x00 &&
        static_cast<unsigned char>(bytes[1]) == 0x10) {
        header.byteOrder = Serializer::ENDIAN_LITTLE;
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x10 &&
               static_cast<unsigned char>(bytes[1]) == 0x00) {
        header.byteOrder = Serializer::ENDIAN_BIG;
    } else {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, path + " is not a mesh file: no file header id 0x1000",
                    "Tools::readMeshFileHeader");
    }
    const size_t end = bytes.find('\n', 2);
    if (end == String::npos) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, path + " is not a mesh file: its version line is not ended",
                    "Tools::readMeshFileHeader");
    }
    // Drops the id and the newline. For "[MeshSerializer_v1.41]" the newline is at 24, so 22
    // characters are taken from position 2.
    header.version = bytes.substr(2, end - 2);
    return header;
}

String readWholeFile(const String& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ZORV_EXCEPT(Exception::ERR_FILE_NOT_FOUND, "cannot open " + path + ": " + std::strerror(errno),
                    "Tools::readWholeFile");
    }
    std::ostringstream out;
    out << in.rdbuf();
    // Tests the input stream only: copying an empty file sets the fail bit on `out`, and that case
    // returns an empty string.
    if (in.bad()) {
        ZORV_EXCEPT(Exception::ERR_FILE_NOT_FOUND, "cannot read " + path, "Tools::readWholeFile");
    }
    return out.str();
}

MeshPtr loadMeshFile(ToolEnvironment& env, const String& path, MeshFileHeader* header) {
    const String bytes = readWholeFile(path);
    const MeshFileHeader h = readMeshFileHeader(bytes, path);
    // Set before the import, so the caller has the version and byte order even if importMesh()
    // throws.
    if (header) *header = h;
    MemoryDataStream* s = new MemoryDataStream(path, bytes.size(), true, true);
    std::memcpy(s->getPtr(), bytes.data(), bytes.size());
    DataStreamPtr stream(s);
    MeshPtr mesh = env.createMesh(path);
    MeshSerializer serializer;
    serializer.importMesh(stream, mesh.get());
    return mesh;
}

// Only works out the names; no file is made yet. The process id keeps two running tools apart, but
// two objects for one target in the same process would share a temporary file.
AtomicOutput::AtomicOutput(const String& target) : mTarget(target) {
    // Beside the target, so that the rename stays within one file system.
    mTemp = target + ".tmp-" + StringConverter::toString(static_cast<int>(::getpid()));
}

AtomicOutput::~AtomicOutput() {
    // Also runs while an exception unwinds, which is what clears up a half-written file. If none
    // was created, remove() fails and its result is ignored.
    if (!mCommitted) std::remove(mTemp.c_str());
}

void AtomicOutput::checkWritable() {
    // Leaves an empty temporary file behind, which a later write truncates or the destructor
    // removes.
    std::FILE* f = std::fopen(mTemp.c_str(), "wb");
    if (!f) {
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "cannot write " + mTarget + ": " + std::strerror(errno),
                    "AtomicOutput::checkWritable");
    }
    std::fclose(f);
}

void AtomicOutput::writeText(const String& text) {
    std::FILE* f = std::fopen(mTemp.c_str(), "wb");
    if (!f) {
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "cannot write " + mTemp + ": " + std::strerror(errno),
                    "AtomicOutput::writeText");
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closes the file even after a short write, and checks the result because buffered data may
    // only reach the disk, and fail, at this point.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "cannot write " + mTemp, "AtomicOutput::writeText");
    }
}

void AtomicOutput::commit() {
    if (std::rename(mTemp.c_str(), mTarget.c_str()) != 0) {
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE,
                    "cannot rename " + mTemp + " to " + mTarget + ": " + std::strerror(errno),
                    "AtomicOutput::commit");
    }
    // Set only after the rename succeeded, so a failed commit still has its temporary file
    // removed.
    mCommitted = true;
}

} // namespace Tools
} // namespace Zorv
