// How a texture layer reaches a texture unit of the device.
#include "ZorvRenderSystem.h"

#include "ZorvTextureUnitState.h"

namespace Zorv {

void RenderSystem::_setTextureUnitSettings(size_t texUnit, TextureUnitState& tl) {
    const TexturePtr& tex = tl._getTexturePtr();
    const RenderSystemCapabilities* caps = getCapabilities();
    // Separate vertex samplers: the layer goes to the stage it is bound to, the other gets nothing.
    if (caps && caps->hasCapability(RSC_VERTEX_TEXTURE_FETCH) && !caps->getVertexTextureUnitsShared()) {
        if (tl.getBindingType() == TextureUnitState::BT_VERTEX) {
            _setVertexTexture(texUnit, tex);
            _setTexture(texUnit, true, TexturePtr());
        } else {
            _setVertexTexture(texUnit, TexturePtr());
            _setTexture(texUnit, true, tex);
        }
    } else {
        _setTexture(texUnit, true, tex);
    }

    _setTextureCoordSet(texUnit, tl.getTextureCoordSet());
    _setTextureUnitFiltering(texUnit, tl.getTextureFiltering(FT_MIN), tl.getTextureFiltering(FT_MAG),
                             tl.getTextureFiltering(FT_MIP));
    _setTextureLayerAnisotropy(texUnit, tl.getTextureAnisotropy());
    _setTextureMipmapBias(texUnit, tl.getTextureMipmapBias());
    _setTextureBlendMode(texUnit, tl.getColourBlendMode());
    _setTextureBlendMode(texUnit, tl.getAlphaBlendMode());

    const UVWAddressingMode& uvw = tl.getTextureAddressingMode();
    _setTextureAddressingMode(texUnit, uvw);
    if (uvw.u == TAM_BORDER || uvw.v == TAM_BORDER || uvw.w == TAM_BORDER)
        _setTextureBorderColour(texUnit, tl.getTextureBorderColour());

    bool anyCalcs = false;
    for (const auto& entry : tl.getEffects()) {
        const TextureUnitState::TextureEffect& effect = entry.second;
        if (effect.type == TextureUnitState::ET_ENVIRONMENT_MAP) {
            TexCoordCalcMethod calc = TEXCALC_ENVIRONMENT_MAP;
            switch (static_cast<TextureUnitState::EnvMapType>(effect.subtype)) {
            case TextureUnitState::ENV_CURVED:
                calc = TEXCALC_ENVIRONMENT_MAP;
                break;
            case TextureUnitState::ENV_PLANAR:
                calc = TEXCALC_ENVIRONMENT_MAP_PLANAR;
                break;
            case TextureUnitState::ENV_REFLECTION:
                calc = TEXCALC_ENVIRONMENT_MAP_REFLECTION;
                break;
            case TextureUnitState::ENV_NORMAL:
                calc = TEXCALC_ENVIRONMENT_MAP_NORMAL;
                break;
            }
            _setTextureCoordCalculation(texUnit, calc);
            anyCalcs = true;
        } else if (effect.type == TextureUnitState::ET_PROJECTIVE_TEXTURE) {
            _setTextureCoordCalculation(texUnit, TEXCALC_PROJECTIVE_TEXTURE, effect.frustum);
            anyCalcs = true;
        }
    }
    if (!anyCalcs) _setTextureCoordCalculation(texUnit, TEXCALC_NONE);

    _setTextureMatrix(texUnit, tl.getTextureTransform());
}

} // namespace Zorv
