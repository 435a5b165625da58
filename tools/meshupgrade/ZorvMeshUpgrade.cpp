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

// Converts one mesh file to the current format version, and refuses to write when the mesh that
// was read and the file disagree on the number of poses or animations. After the arguments are
// parsed, the input is loaded into a mesh; the same file's chunks are then walked separately,
// using the header that the load filled in, and the two sets of counts are compared. Only when
// they match are the optional edge lists built and the mesh exported to a temporary path, with
// commit as the step that finishes the output.
const char* const kUsage =
    "usage: zorv-meshupgrade IN.mesh OUT.mesh [--endian native|little|big] [--edge-lists] [--verbose]\n"
    "\n"
    "Reads a mesh file of version 1.10 to 1.41 and writes it as version 1.41 (the current one), in\n"
    "the byte order asked for (native by default). IN and OUT may be the same file: the output is\n"
    "written under a temporary name and renamed when complete.\n"
    "Poses, vertex animations, edge lists and levels of detail are carried over.\n"
    "  --edge-lists  build the edge lists (for stencil shadows) when the file has none\n"
    "Generating levels of detail and tangents while upgrading joins when the mesh code has them.\n"
    "Exit status 1 when the file cannot be read or written or would lose data, 2 for wrong arguments.\n";

// Returns the exit status so that main can report and leave in one statement; 2 keeps wrong
// arguments apart from the 1 used for files that fail.
int usageError(const String& message) {
    std::cerr << "zorv-meshupgrade: " << message << "\n\n" << kUsage;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    StringVector positional;
    Serializer::Endian endian = Serializer::ENDIAN_NATIVE;
    bool verbose = false;
    bool buildEdges = false;
    for (int i = 1; i < argc; ++i) {
        const String arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--endian") {
            // The increment steps onto the value, so the loop's own ++i then moves past it. When
            // --endian is the last argument, i reaches argc and argv is not read.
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
        } else if (arg == "--edge-lists") {
            buildEdges = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else {
            // A lone "-" has size 1 and so lands here as a file name, not as an unknown option.
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) return usageError("expected an input and an output file");
    try {
        ToolEnvironment env(verbose);
        MeshFileHeader header;
        AtomicOutput out(positional[1]);
        // Done before the load, so that a problem with the target shows up before the mesh is
        // read.
        out.checkWritable();
        MeshPtr mesh = loadMeshFile(env, positional[0], &header);
        std::vector<MeshChunk> chunks;
        try {
            // Has its own catch because a failed walk leaves nothing to compare with: the upgrade
            // stops here even though the mesh itself was loaded.
            chunks = walkMeshChunks(readWholeFile(positional[0]), header);
        } catch (const Exception& e) {
            std::cerr << "zorv-meshupgrade: cannot check that the upgrade keeps everything in " << positional[0]
                      << ", so nothing was written: " << e.getDescription() << "\n";
            return 1;
        }
        // Whatever the reader passed over would be missing from the output: compare what the file
        // holds with what the mesh got.
        size_t poses = 0, animations = 0;
        // Each child of a matching chunk counts as one: two chunks with 3 and 2 children give 5.
        for (const MeshChunk* c : findMeshChunks(chunks, M_POSES)) poses += c->children.size();
        for (const MeshChunk* c : findMeshChunks(chunks, M_ANIMATIONS)) animations += c->children.size();
        // Any difference refuses, in either direction. This has to stay ahead of exportMesh and
        // commit.
        if (poses != mesh->getPoseCount() || animations != mesh->getNumAnimations()) {
            std::cerr << "zorv-meshupgrade: " << positional[0] << " holds " << poses << " pose(s) and " << animations
                      << " animation(s) but " << mesh->getPoseCount() << " and " << mesh->getNumAnimations()
                      << " were read; the upgrade would lose some, so nothing was written\n";
            return 1;
        }
        // Must come before the export, which writes the mesh as it stands at that moment.
        if (buildEdges) mesh->buildEdgeList();
        MeshSerializer serializer;
        serializer.exportMesh(mesh.get(), out.tempPath(), endian);
        // An exception from exportMesh skips this line and ends in the catch below with status 1.
        out.commit();
        std::cout << "zorv-meshupgrade: " << positional[0] << " (" << header.version << ") written to "
                  << positional[1] << " as [MeshSerializer_v1.41]\n";
        return 0;
    } catch (const Exception& e) {
        std::cerr << "zorv-meshupgrade: " << e.getDescription() << "\n";
        return 1;
    }
}
