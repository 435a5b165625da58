// The part of a material script the viewer draws with: the first pass of each material.
#pragma once

#include <map>

#include "ZorvColourValue.h"
#include "ZorvCommon.h"
#include "ZorvPrerequisites.h"

namespace Zorv {
namespace Tools {

struct ViewPass {
    ColourValue ambient = ColourValue(0.6f, 0.6f, 0.6f);
    ColourValue diffuse = ColourValue(0.7f, 0.7f, 0.7f);
    ColourValue specular = ColourValue(0, 0, 0, 0);
    ColourValue emissive = ColourValue(0, 0, 0, 0);
    Real shininess = 0;
    TrackVertexColourType tracking = TVC_NONE;
    bool lighting = true;
    bool blended = false;
    SceneBlendFactor source = SBF_ONE;
    SceneBlendFactor dest = SBF_ZERO;
    bool depthWrite = true;
    CullingMode culling = CULL_CLOCKWISE;
    StringVector textures;
};

/**
 * @brief Reads the colours, blending, depth writing, culling and texture names of the first pass
 * of every material in a script (what the viewer draws until the engine's materials land).
 * @throws InvalidStateException from the script parser for text it cannot parse.
 */
std::map<String, ViewPass> readViewMaterials(const String& script, const String& fileName);

} // namespace Tools
} // namespace Zorv
