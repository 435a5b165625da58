// Running the tools as programs and looking at what they wrote.
#pragma once

#include <string>
#include <vector>

#include "ZorvMesh.h"
#include "ZorvTestSupport.h"
#include "ZorvToolSupport.h"
#include "ZorvVertexDeclaration.h"

namespace ZorvTest {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

/// Runs a tool with arguments (each passed as one word) and collects its exit status and output.
ToolRun runTool(const std::string& tool, const std::vector<std::string>& args, const TempDir& dir);

/// The names in a folder, sorted.
std::vector<std::string> listFolder(const std::string& path);

/// The floats of one vertex element for every vertex of a vertex data.
std::vector<std::vector<float>> elementFloats(const Zorv::VertexData* vd, Zorv::VertexElementSemantic sem,
                                              unsigned short index = 0);

/// The indices of an index data, widened.
std::vector<Zorv::uint32> indexValues(const Zorv::IndexData* data);

} // namespace ZorvTest
