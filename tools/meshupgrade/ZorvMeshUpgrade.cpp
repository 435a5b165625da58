// zorv-meshupgrade: reads a mesh file of any version the engine reads and writes the current version.
#include <iostream>

#include "ZorvException.h"
#include "ZorvMesh.h"
#include "ZorvMeshChunks.h"
#include "ZorvMeshFileFormat.h"
#include "ZorvStringConverter.h"
#include "ZorvMeshSerializer.h"
#include "ZorvToolSupport.h"

using namespace Zorv;
using namespace Zorv::Tools;

namespace {

const char* const kUsage =
    "usage: zorv-meshupgrade IN.mesh OUT.mesh [--endian native|little|big] [--verbose]\n"
    "\n"
    "Reads a mesh file of version 1.10 to 1.41 and writes it as version 1.41 (the current one), in\n"
    "the byte order asked for (native by default). IN and OUT may be the same file: the output is\n"
    "written under a temporary name and renamed when complete.\n"
    "A file with poses or vertex animations is refused, since this version of the engine does not\n"
    "read them and the upgrade would drop them; edge lists are not carried over (they are derived\n"
    "from the geometry). Building edge lists, levels of detail and tangents while upgrading joins\n"
    "when the mesh code has them.\n"
    "Exit status 1 when the file cannot be read or written or would lose data, 2 for wrong arguments.\n";

int usageError(const String& message) {
    std::cerr << "zorv-meshupgrade: " << message << "\n\n" << kUsage;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    StringVector positional;
    Serializer::Endian endian = Serializer::ENDIAN_NATIVE;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const String arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--endian") {
            if (++i >= argc) return usageError("--endian needs native, little or big");
            const String v = argv[i];
            if (v == "native") {
                endian = Serializer::ENDIAN_NATIVE;
            } else if (v == "little") {
                endian = Serializer::ENDIAN_LITTLE;
            } else if (v == "big") {
                endian = Serializer::ENDIAN_BIG;
            } else {
                return usageError("--endian needs native, little or big, not " + v);
            }
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) return usageError("expected an input and an output file");
    try {
        ToolEnvironment env(verbose);
        MeshFileHeader header;
        AtomicOutput out(positional[1]);
        out.checkWritable();
        MeshPtr mesh = loadMeshFile(env, positional[0], &header);
        const std::vector<MeshChunk> chunks = walkMeshChunks(readWholeFile(positional[0]), header);
        size_t poses = 0, animations = 0, edgeLevels = 0;
        for (const MeshChunk* c : findMeshChunks(chunks, M_POSES)) poses += c->children.size();
        for (const MeshChunk* c : findMeshChunks(chunks, M_ANIMATIONS)) animations += c->children.size();
        for (const MeshChunk* c : findMeshChunks(chunks, M_EDGE_LISTS)) edgeLevels += c->children.size();
        if (poses > 0 || animations > 0) {
            std::cerr << "zorv-meshupgrade: " << positional[0] << " holds " << poses << " pose(s) and " << animations
                      << " animation(s), which this version of the engine does not read; the upgrade would drop "
                         "them, so nothing was written\n";
            return 1;
        }
        MeshSerializer serializer;
        serializer.exportMesh(mesh.get(), out.tempPath(), endian);
        out.commit();
        std::cout << "zorv-meshupgrade: " << positional[0] << " (" << header.version << ") written to "
                  << positional[1] << " as [MeshSerializer_v1.41]\n";
        if (edgeLevels > 0) {
            std::cout << "zorv-meshupgrade: note: " << edgeLevels
                      << " edge list level(s) not carried over (not read by this version of the engine)\n";
        }
        return 0;
    } catch (const Exception& e) {
        std::cerr << "zorv-meshupgrade: " << e.getDescription() << "\n";
        return 1;
    }
}
