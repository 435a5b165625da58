// zorv-meshimport: reads a model file through assimp and writes the engine's mesh file and,
// when asked, a material script beside it.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "ZorvException.h"
#include "ZorvMesh.h"
#include "ZorvMeshImporter.h"
#include "ZorvMeshSerializer.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"
#include "ZorvToolSupport.h"

using namespace Zorv;
using namespace Zorv::Tools;
namespace fs = std::filesystem;

namespace {

// Goes to standard output with status 0 for --help, and to standard error behind the message for
// wrong arguments.
const char* const kUsage =
    "usage: zorv-meshimport IN OUT.mesh [--material-file OUT.material] [--tangents] [--lod D1,D2,...] [--verbose]\n"
    "\n"
    "Reads a model that assimp can read (glTF 2.0 .gltf and .glb, OBJ with its MTL, and the other\n"
    "formats of assimp) and writes one mesh file: one sub-mesh per material, positions, normals\n"
    "(generated when the file has none), texture coordinates, vertex colours, bounds and bounding\n"
    "radius. Node transforms are baked in; points and lines are left out. Sub-meshes share one\n"
    "vertex data when they have the same vertex layout and fit 16-bit indices together; index\n"
    "lists are 16-bit when they fit, 32-bit otherwise.\n"
    "\n"
    "  --material-file F  also write a material script: base colour, the base colour texture (path\n"
    "                     relative to F's folder; textures stored in the model are written beside F),\n"
    "                     transparency, alpha masking and culling. Material names are the output's\n"
    "                     base name, \"/\" and the model's material name.\n"
    "  --tangents         add four-component tangents (w = handedness), computed by assimp from the\n"
    "                     first texture coordinates.\n"
    "  --lod D1,D2,...    accepted, but automatic level-of-detail generation is not available yet:\n"
    "                     the mesh is written with its full detail only, and the tool says so.\n"
    "  --verbose          show the engine's log on standard error.\n"
    "\n"
    "Not imported yet: skins and animations (they join when the engine's skeletons land).\n"
    "\n"
    "Exit status: 0 written, 1 the input could not be read or the output not written (nothing is\n"
    "left behind), 2 wrong arguments.\n";

// Hands back the exit status so that main can return the call itself; 2 keeps wrong arguments
// apart from the 1 of a failed import.
int usageError(const String& message) {
    std::cerr << "zorv-meshimport: " << message << "\n\n" << kUsage;
    return 2;
}

// Takes strictly increasing positive numbers and appends them to out: "10,20,40" gives three
// values, while "10,10" and "20,10" are refused at the second number. On failure out keeps the
// values read so far, so a caller must not use it then.
bool parseLodList(const String& text, std::vector<Real>& out) {
    for (const String& part : StringUtil::split(text, ",")) {
        if (!StringConverter::isNumber(part)) return false;
        const Real v = StringConverter::parseReal(part);
        // Written as a negated comparison so that a NaN is refused as well; v <= 0 would let it
        // through.
        if (!(v > 0)) return false;
        if (!out.empty() && v <= out.back()) return false;
        out.push_back(v);
    }
    return !out.empty();
}

} // namespace

// Checks the whole command line before it touches a file, then runs the import inside one try
// block: check the outputs, read, build, write to temporary names, commit. An exception on that
// path ends in one of the handlers below and gives status 1.
int main(int argc, char** argv) {
    std::vector<String> positional;
    String materialFile;
    MeshImportOptions options;
    std::vector<Real> lods;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const String arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--material-file") {
            // The next word is taken whatever it looks like, so "--material-file --verbose" names
            // a file "--verbose".
            if (++i >= argc) return usageError("--material-file needs a file name");
            materialFile = argv[i];
        } else if (arg == "--tangents") {
            options.tangents = true;
        } else if (arg == "--lod") {
            if (++i >= argc) return usageError("--lod needs a list of distances");
            // A repeated --lod appends to the same list, so "--lod 10,20 --lod 15" is refused
            // because 15 does not exceed 20.
            if (!parseLodList(argv[i], lods)) {
                return usageError(String("--lod needs increasing positive distances separated by commas, not \"") +
                                  argv[i] + "\"");
            }
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not get here: the size test lets it through as a file name.
            return usageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) return usageError("expected an input and an output file");
    const String input = positional[0];
    const String output = positional[1];

    try {
        // Declared first in the block, so it is destroyed last, after the mesh, the importer and
        // the outputs made below.
        ToolEnvironment env(verbose);
        // "out/box.mesh" gives "box", so a material called Red becomes "box/Red". The same base
        // name starts the file names of textures stored in the model.
        const String baseName = fs::path(output).stem().string();
        options.materialPrefix = baseName + "/";
        AtomicOutput meshOut(output);
        // Asked before the model is read, so that a bad output path can end the run before the
        // import work is done.
        meshOut.checkWritable();
        std::unique_ptr<AtomicOutput> materialOut;
        if (!materialFile.empty()) {
            materialOut.reset(new AtomicOutput(materialFile));
            materialOut->checkWritable();
        }
        MeshImporter importer;
        if (!importer.readFile(input, options)) {
            std::cerr << "zorv-meshimport: " << input << ": " << importer.getErrorString() << "\n";
            return 1;
        }
        MeshPtr mesh = env.createMesh(output);
        // The importer has to stay alive after this call, because the material script is built
        // from the groups that buildMesh leaves in it.
        const MeshImportSummary summary = importer.buildMesh(mesh.get());

        MeshSerializer serializer;
        serializer.exportMesh(mesh.get(), meshOut.tempPath());

        std::vector<std::unique_ptr<AtomicOutput>> textureOuts;
        if (materialOut) {
            String dir = fs::path(materialFile).parent_path().string();
            // A bare "box.material" has no parent path; "." makes the current folder the base for
            // texture paths.
            if (dir.empty()) dir = ".";
            // Has to come after buildMesh, which forms the groups, and before getEmbeddedTextures,
            // whose list is filled while the script is being built.
            const String script = importer.buildMaterialScript(dir, baseName);
            materialOut->writeText(script);
            for (const EmbeddedTexture& tex : importer.getEmbeddedTextures()) {
                // The script refers to a stored texture by its file name alone, so the file must
                // land in the script's own folder. The vector keeps each output alive until the
                // commit loop.
                textureOuts.emplace_back(new AtomicOutput((fs::path(dir) / tex.fileName).string()));
                textureOuts.back()->writeText(tex.bytes);
            }
        }
        // Everything is written under temporary names; only now does any of it take its real name.
        for (auto& t : textureOuts) t->commit();
        // Textures are committed before the script that names them, and the mesh, whose sub-meshes
        // name the materials, comes last.
        if (materialOut) materialOut->commit();
        meshOut.commit();

        std::cout << "zorv-meshimport: wrote " << output << ": " << summary.subMeshes << " sub-mesh(es), "
                  << summary.vertices << " vertices, " << summary.triangles << " triangles, "
                  << (summary.sharedVertices ? "shared" : "dedicated") << " vertex data\n";
        if (materialOut) std::cout << "zorv-meshimport: wrote " << materialFile << "\n";
        for (const String& note : summary.notes) std::cout << "zorv-meshimport: note: " << note << "\n";
        // The distances are checked while parsing but go no further than this note; the importer
        // does not receive them.
        if (!lods.empty()) {
            std::cout << "zorv-meshimport: note: --lod: automatic level-of-detail generation is not available yet; "
                         "the mesh has its full detail only\n";
        }
        return 0;
    } catch (const Exception& e) {
        std::cerr << "zorv-meshimport: " << e.getDescription() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "zorv-meshimport: " << e.what() << "\n";
        return 1;
    }
}
