/**
 * @file ZorvCommon.h
 * @brief Render state enumerations shared by materials, the scene manager and render systems.
 *
 * The values are fixed: scripts and saved files depend on them.
 */
#ifndef ZORV_COMMON_H
#define ZORV_COMMON_H

#include "ZorvColourValue.h"
#include "ZorvPrerequisites.h"

namespace Zorv {

/// Depth, stencil and alpha comparison functions.
enum CompareFunction {
    CMPF_ALWAYS_FAIL = 0,
    CMPF_ALWAYS_PASS = 1,
    CMPF_LESS = 2,
    CMPF_LESS_EQUAL = 3,
    CMPF_EQUAL = 4,
    CMPF_NOT_EQUAL = 5,
    CMPF_GREATER_EQUAL = 6,
    CMPF_GREATER = 7
};

/// Hardware culling by vertex winding, as seen from the camera.
enum CullingMode { CULL_NONE = 1, CULL_CLOCKWISE = 2, CULL_ANTICLOCKWISE = 3 };

/// Software culling of whole faces against the camera.
enum ManualCullingMode { MANUAL_CULL_NONE = 1, MANUAL_CULL_BACK = 2, MANUAL_CULL_FRONT = 3 };

enum ShadeOptions { SO_FLAT = 0, SO_GOURAUD = 1, SO_PHONG = 2 };

enum FogMode { FOG_NONE = 0, FOG_EXP = 1, FOG_EXP2 = 2, FOG_LINEAR = 3 };

/// Which texture filter a `FilterOptions` value applies to.
enum FilterType { FT_MIN = 0, FT_MAG = 1, FT_MIP = 2 };
enum FilterOptions { FO_NONE = 0, FO_POINT = 1, FO_LINEAR = 2, FO_ANISOTROPIC = 3 };
/// The combined filtering forms (minification, magnification and mip filters at once).
enum TextureFilterOptions { TFO_NONE = 0, TFO_BILINEAR = 1, TFO_TRILINEAR = 2, TFO_ANISOTROPIC = 3 };

/// Which surface colours follow the vertex colour; a bit mask.
enum TrackVertexColourEnum {
    TVC_NONE = 0x0,
    TVC_AMBIENT = 0x1,
    TVC_DIFFUSE = 0x2,
    TVC_SPECULAR = 0x4,
    TVC_EMISSIVE = 0x8
};
typedef int TrackVertexColourType;

/// Frame buffer parts that `clearFrameBuffer` may clear; a bit mask.
enum FrameBufferType { FBT_COLOUR = 0x1, FBT_DEPTH = 0x2, FBT_STENCIL = 0x4 };

enum StencilOperation {
    SOP_KEEP = 0,
    SOP_ZERO = 1,
    SOP_REPLACE = 2,
    SOP_INCREMENT = 3,
    SOP_DECREMENT = 4,
    SOP_INCREMENT_WRAP = 5,
    SOP_DECREMENT_WRAP = 6,
    SOP_INVERT = 7
};

/// How texture coordinates are generated for a texture unit.
enum TexCoordCalcMethod {
    TEXCALC_NONE = 0,
    TEXCALC_ENVIRONMENT_MAP = 1,            ///< curved (spherical) environment map
    TEXCALC_ENVIRONMENT_MAP_PLANAR = 2,
    TEXCALC_ENVIRONMENT_MAP_REFLECTION = 3,
    TEXCALC_ENVIRONMENT_MAP_NORMAL = 4,
    TEXCALC_PROJECTIVE_TEXTURE = 5
};

enum GpuProgramType { GPT_VERTEX_PROGRAM = 0, GPT_FRAGMENT_PROGRAM = 1, GPT_GEOMETRY_PROGRAM = 2 };

/// How a texture coordinate outside [0, 1] is treated.
enum TextureAddressingMode { TAM_WRAP = 0, TAM_MIRROR = 1, TAM_CLAMP = 2, TAM_BORDER = 3 };

/// One addressing mode for each of u, v and w.
struct UVWAddressingMode {
    TextureAddressingMode u = TAM_WRAP;
    TextureAddressingMode v = TAM_WRAP;
    TextureAddressingMode w = TAM_WRAP;
};

/// Shorthands for common pairs of scene blend factors.
enum SceneBlendType {
    SBT_TRANSPARENT_ALPHA = 0, ///< source alpha, one minus source alpha
    SBT_TRANSPARENT_COLOUR = 1, ///< source colour, one minus source colour
    SBT_ADD = 2,                ///< one, one
    SBT_MODULATE = 3,           ///< destination colour, zero
    SBT_REPLACE = 4             ///< one, zero
};

enum SceneBlendFactor {
    SBF_ONE = 0,
    SBF_ZERO = 1,
    SBF_DEST_COLOUR = 2,
    SBF_SOURCE_COLOUR = 3,
    SBF_ONE_MINUS_DEST_COLOUR = 4,
    SBF_ONE_MINUS_SOURCE_COLOUR = 5,
    SBF_DEST_ALPHA = 6,
    SBF_SOURCE_ALPHA = 7,
    SBF_ONE_MINUS_DEST_ALPHA = 8,
    SBF_ONE_MINUS_SOURCE_ALPHA = 9
};

enum SceneBlendOperation {
    SBO_ADD = 0,
    SBO_SUBTRACT = 1,
    SBO_REVERSE_SUBTRACT = 2,
    SBO_MIN = 3,
    SBO_MAX = 4
};

/// The simple ways of blending a texture layer with the layers below it.
enum LayerBlendOperation { LBO_REPLACE = 0, LBO_ADD = 1, LBO_MODULATE = 2, LBO_ALPHA_BLEND = 3 };

/// Whether a layer blend record is for colour or alpha.
enum LayerBlendType { LBT_COLOUR = 0, LBT_ALPHA = 1 };

enum LayerBlendOperationEx {
    LBX_SOURCE1 = 0,
    LBX_SOURCE2 = 1,
    LBX_MODULATE = 2,
    LBX_MODULATE_X2 = 3,
    LBX_MODULATE_X4 = 4,
    LBX_ADD = 5,
    LBX_ADD_SIGNED = 6,
    LBX_ADD_SMOOTH = 7,
    LBX_SUBTRACT = 8,
    LBX_BLEND_DIFFUSE_ALPHA = 9,
    LBX_BLEND_TEXTURE_ALPHA = 10,
    LBX_BLEND_CURRENT_ALPHA = 11,
    LBX_BLEND_MANUAL = 12,
    LBX_DOTPRODUCT = 13,
    LBX_BLEND_DIFFUSE_COLOUR = 14
};

enum LayerBlendSource {
    LBS_CURRENT = 0,
    LBS_TEXTURE = 1,
    LBS_DIFFUSE = 2,
    LBS_SPECULAR = 3,
    LBS_MANUAL = 4
};

/// How one texture layer combines with what is below it, for colour or for alpha.
struct LayerBlendModeEx {
    LayerBlendType blendType = LBT_COLOUR;
    LayerBlendOperationEx operation = LBX_MODULATE;
    LayerBlendSource source1 = LBS_TEXTURE;
    LayerBlendSource source2 = LBS_CURRENT;
    ColourValue colourArg1 = ColourValue::White;
    ColourValue colourArg2 = ColourValue::White;
    Real alphaArg1 = 1;
    Real alphaArg2 = 1;
    Real factor = 0;
};

/// How the scene's polygons are rasterised; the values are part of the interface.
enum PolygonMode { PM_POINTS = 1, PM_WIREFRAME = 2, PM_SOLID = 3 };

/// Screen orientations; declared for the interface, but only the default is supported.
enum OrientationMode {
    ORIENTATION_DEGREE_0 = 0,
    ORIENTATION_DEGREE_90 = 1,
    ORIENTATION_DEGREE_180 = 2,
    ORIENTATION_DEGREE_270 = 3
};

/// A rectangle given by its edges; `top` < `bottom` in texture and screen space.
template <typename T> struct TRect {
    T left = 0, top = 0, right = 0, bottom = 0;
    TRect() = default;
    TRect(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}
    T width() const { return right - left; }
    T height() const { return bottom - top; }
    bool operator==(const TRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const TRect& o) const { return !(*this == o); }
};
typedef TRect<Real> FloatRect;

} // namespace Zorv

#endif
