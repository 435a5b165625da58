/*
 * Turns materials in memory into material script text. Queuing formats a material at once into the
 * main buffer, walking from material to techniques, passes and texture units, while the names of
 * the GPU programs met on the way are collected. Their definitions go into a second buffer at
 * export, when the files are written and the queue is emptied. Unless mDefaults is set, most
 * settings equal to the defaults coded here are left out, so those comparisons must agree with
 * what the script reader assumes. Listeners are told of each level and can veto it before its text
 * starts.
 */
#include "ZorvMaterialSerializer.h"

#include <fstream>

#include "ZorvException.h"
#include "ZorvGpuProgramManager.h"
#include "ZorvLogManager.h"
#include "ZorvMaterial.h"
#include "ZorvPass.h"
#include "ZorvRenderSystemCapabilities.h"
#include "ZorvStringConverter.h"
#include "ZorvTechnique.h"
#include "ZorvTextureUnitState.h"

namespace Zorv {

namespace {

String str(Real v) { return StringConverter::toString(v); }
// With overloads for Real and unsigned, an unsigned short argument would be ambiguous, so callers
// cast such values to unsigned first.
String str(unsigned v) { return StringConverter::toString(v); }
String onOff(bool v) { return v ? "on" : "off"; }

// Logging is optional: without a log manager the message is dropped and the export goes on.
void logWriter(const String& msg) {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(msg, MESSAGE_CRITICAL);
}

// The enum value is the index into the table, so the words must stay in the order of the
// enumerators. A new enumerator needs its word at the matching position, as there is no range
// check.
const char* compareWord(CompareFunction cf) {
    static const char* const words[] = {"always_fail", "always_pass", "less", "less_equal",
                                        "equal", "not_equal", "greater_equal", "greater"};
    return words[cf];
}

// Indexed by enum value like compareWord. Both the single-factor and the multi-factor writers take
// their words from here, so a change alters every blend line.
const char* factorWord(SceneBlendFactor f) {
    static const char* const words[] = {"one", "zero", "dest_colour", "src_colour", "one_minus_dest_colour",
                                        "one_minus_src_colour", "dest_alpha", "src_alpha", "one_minus_dest_alpha",
                                        "one_minus_src_alpha"};
    return words[f];
}

const char* blendOpWord(SceneBlendOperation op) {
    static const char* const words[] = {"add", "subtract", "reverse_subtract", "min", "max"};
    return words[op];
}

const char* addressWord(TextureAddressingMode m) {
    static const char* const words[] = {"wrap", "mirror", "clamp", "border"};
    return words[m];
}

// The reference colours have an alpha of 1, so a black with alpha 0 does not count as black and
// gets written out.
bool isWhite(const ColourValue& c) { return c == ColourValue(1, 1, 1, 1); }
bool isBlack(const ColourValue& c) { return c == ColourValue(0, 0, 0, 1); }

} // namespace

MaterialSerializer::Listener::~Listener() = default;
// The handlers have empty bodies, so a listener overrides just the levels it cares about. The bool
// reference is the veto flag, which the writers read after MSE_PRE_WRITE and at no other event.
void MaterialSerializer::Listener::materialEventRaised(MaterialSerializer*, SerializeEvent, bool&, const Material*) {}
void MaterialSerializer::Listener::techniqueEventRaised(MaterialSerializer*, SerializeEvent, bool&, const Technique*) {}
void MaterialSerializer::Listener::passEventRaised(MaterialSerializer*, SerializeEvent, bool&, const Pass*) {}
void MaterialSerializer::Listener::textureUnitStateEventRaised(MaterialSerializer*, SerializeEvent, bool&,
                                                               const TextureUnitState*) {}

MaterialSerializer::MaterialSerializer() = default;
MaterialSerializer::~MaterialSerializer() = default;

void MaterialSerializer::exportMaterial(const MaterialPtr& mat, const String& fileName, bool exportDefaults,
                                        const bool includeProgDef, const String& programFilename,
                                        const String& materialName) {
    // Whatever was queued before is dropped, so the file holds this material alone.
    clearQueue();
    mDefaults = exportDefaults;
    writeMaterial(mat, materialName);
    exportQueued(fileName, includeProgDef, programFilename);
}

void MaterialSerializer::queueForExport(const MaterialPtr& mat, bool clearQueued, bool exportDefaults,
                                        const String& materialName) {
    if (clearQueued) clearQueue();
    // The flag governs the text made by this call. Material text already in the buffer keeps the
    // form it was given, so one queue can mix full and short materials.
    mDefaults = exportDefaults;
    // The material is formatted now, not at export: changes made to it after queuing do not reach
    // the file.
    writeMaterial(mat, materialName);
}

void MaterialSerializer::exportQueued(const String& fileName, const bool includeProgDef,
                                      const String& programFilename) {
    // The program text is rebuilt on every export, so that a retry after a failure does not
    // repeat the definitions.
    mGpuProgramBuffer.clear();
    // Programs are looked up by name at this point, so their definitions show the state at export
    // time, unlike the material text, which dates from queuing.
    writeGpuPrograms();
    // The buffer is empty when nothing was queued, and also when a listener vetoed each queued
    // material. The test stands before the file is opened, so an empty queue does not truncate an
    // existing script.
    if (mBuffer.empty())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Queue is empty !", "MaterialSerializer::exportQueued");
    logWriter("MaterialSerializer : writing material(s) to material script : " + fileName);
    std::ofstream out(fileName.c_str(), std::ios::out | std::ios::trunc);
    if (!out) ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "Cannot create material file.", "MaterialSerializer::export");
    if (includeProgDef) {
        // Definitions go ahead of the materials, so that a program is defined before a pass refers
        // to it by name.
        out << mGpuProgramBuffer << mBuffer;
    } else {
        out << mBuffer;
        // With definitions kept out of the main file they go to a file of their own. If no name is
        // given for that, they are not written, and the references in the materials then rely on
        // definitions found elsewhere.
        if (!mGpuProgramBuffer.empty() && !programFilename.empty()) {
            std::ofstream prog(programFilename.c_str(), std::ios::out | std::ios::trunc);
            // When this fails the material file has already been replaced, but the queue is still
            // held, because it is cleared only at the very end. The caller can therefore export
            // again with another name.
            if (!prog)
                ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "Cannot create program material file.",
                            "MaterialSerializer::export");
            prog << mGpuProgramBuffer;
        }
    }
    out.close();
    logWriter("MaterialSerializer : done.");
    // Reached only when no exception was thrown. Clearing earlier would lose the queued text on a
    // failed export.
    clearQueue();
}

void MaterialSerializer::clearQueue() {
    mBuffer.clear();
    mGpuProgramBuffer.clear();
    // The collected names must go together with the text; otherwise the next export would also
    // define the programs of materials it does not contain.
    mGpuProgramDefinitionContainer.clear();
}

void MaterialSerializer::addListener(Listener* listener) { mListeners.push_back(listener); }

void MaterialSerializer::removeListener(Listener* listener) {
    // Only the first match is erased, so a listener added twice stays registered once. The return
    // is needed because erase may invalidate the iterator the loop would go on using.
    for (auto it = mListeners.begin(); it != mListeners.end(); ++it)
        if (*it == listener) {
            mListeners.erase(it);
            return;
        }
}

void MaterialSerializer::writeAttribute(unsigned short level, const String& att, bool useMainBuffer) {
    String& buf = useMainBuffer ? mBuffer : mGpuProgramBuffer;
    // The line break comes before the text, not after it, which leaves the line open for the
    // writeValue calls that follow. Level 2 with "pass" appends a newline, two tabs and the word.
    buf += "\n";
    buf.append(level, '\t');
    buf += att;
}

void MaterialSerializer::writeValue(const String& val, bool useMainBuffer) {
    (useMainBuffer ? mBuffer : mGpuProgramBuffer) += " " + val;
}

// Braces pass through writeAttribute, so each stands on its own line at the level of the keyword
// it belongs to.
void MaterialSerializer::beginSection(unsigned short level, bool useMainBuffer) { writeAttribute(level, "{", useMainBuffer); }
void MaterialSerializer::endSection(unsigned short level, bool useMainBuffer) { writeAttribute(level, "}", useMainBuffer); }

// ---- material and technique ----------------------------------------------------------------

void MaterialSerializer::writeMaterial(const MaterialPtr& mat, const String& materialName) {
    // A name given by the caller replaces the material's own in the script alone; the object keeps
    // its name.
    const String name = materialName.empty() ? mat->getName() : materialName;
    logWriter("MaterialSerializer : writing material " + name + " to queue.");
    bool skip = false;
    // The one point at which a listener can leave the material out. It comes before the header, so
    // a veto leaves no half-written section, and it also skips the remaining events,
    // MSE_POST_WRITE included. Later calls pass the same flag, but it is not read again.
    fire(MSE_PRE_WRITE, skip, mat.get(), &Listener::materialEventRaised);
    if (skip) return;
    writeAttribute(0, "material " + name);
    beginSection(0);
    // MSE_WRITE_BEGIN is raised just after the opening brace and MSE_WRITE_END just before the
    // closing one, so both fall inside the section. The technique, pass and texture unit writers
    // keep the same order.
    fire(MSE_WRITE_BEGIN, skip, mat.get(), &Listener::materialEventRaised);

    std::vector<Real> lods(mat->getUserLodValueIterator().begin(), mat->getUserLodValueIterator().end());
    // Entry 0 belongs to the full-detail level and is not written, so a list of one gives no line.
    // The values 0, 100, 300 become "lod_values 100 300".
    if (lods.size() > 1) {
        String values;
        for (size_t i = 1; i < lods.size(); ++i) values += (i > 1 ? " " : "") + str(lods[i]);
        writeAttribute(1, "lod_values");
        writeValue(values);
    }
    // Receiving shadows counts as the default here, while transparent casting counts as the
    // exception, hence the opposite tests.
    if (mDefaults || !mat->getReceiveShadows()) {
        writeAttribute(1, "receive_shadows");
        writeValue(onOff(mat->getReceiveShadows()));
    }
    if (mDefaults || mat->getTransparencyCastsShadows()) {
        writeAttribute(1, "transparency_casts_shadows");
        writeValue(onOff(mat->getTransparencyCastsShadows()));
    }
    for (unsigned short i = 0; i < mat->getNumTechniques(); ++i) {
        // The cast is there to call getTechnique on a material held as const. The result is passed
        // on as a pointer to const, so the writer does not alter the technique.
        writeTechnique(const_cast<Material*>(mat.get())->getTechnique(i));
        mBuffer += "\n";
    }
    fire(MSE_WRITE_END, skip, mat.get(), &Listener::materialEventRaised);
    endSection(0);
    mBuffer += "\n";
    fire(MSE_POST_WRITE, skip, mat.get(), &Listener::materialEventRaised);
}

void MaterialSerializer::writeTechnique(const Technique* tech) {
    bool skip = false;
    // A vetoed technique leaves no section, though the caller still adds its blank separator line.
    fire(MSE_PRE_WRITE, skip, tech, &Listener::techniqueEventRaised);
    if (skip) return;
    writeAttribute(1, "technique");
    // An unnamed technique is written as the bare keyword.
    if (!tech->getName().empty()) writeValue(tech->getName());
    beginSection(1);
    fire(MSE_WRITE_BEGIN, skip, tech, &Listener::techniqueEventRaised);
    if (mDefaults || tech->getLodIndex() != 0) {
        writeAttribute(2, "lod_index");
        writeValue(str(unsigned(tech->getLodIndex())));
    }
    if (mDefaults || tech->getSchemeName() != "Default") {
        writeAttribute(2, "scheme");
        writeValue(tech->getSchemeName());
    }
    // Only the name of the shadow material is written, here and for the receiver. That material is
    // not queued along with this one, so it has to be exported or available separately.
    if (MaterialPtr caster = tech->getShadowCasterMaterial()) {
        writeAttribute(2, "shadow_caster_material");
        writeValue(caster->getName());
    }
    if (MaterialPtr receiver = tech->getShadowReceiverMaterial()) {
        writeAttribute(2, "shadow_receiver_material");
        writeValue(receiver->getName());
    }
    // Vendor and device rules have no default to compare with, so each one is written whatever
    // mDefaults says, in the order the technique holds them.
    for (auto it = tech->getGPUVendorRuleIterator(); it.hasMoreElements();) {
        const Technique::GPUVendorRule& rule = it.getNext();
        writeAttribute(2, "gpu_vendor_rule");
        writeValue(rule.includeOrExclude == Technique::INCLUDE ? "include" : "exclude");
        writeValue(RenderSystemCapabilities::vendorToString(rule.vendor));
    }
    for (auto it = tech->getGPUDeviceNameRuleIterator(); it.hasMoreElements();) {
        const Technique::GPUDeviceNameRule& rule = it.getNext();
        writeAttribute(2, "gpu_device_rule");
        writeValue(rule.includeOrExclude == Technique::INCLUDE ? "include" : "exclude");
        writeValue(rule.devicePattern);
        writeValue(rule.caseSensitive ? "true" : "false");
    }
    for (Pass* pass : tech->getPasses()) {
        writePass(pass);
        mBuffer += "\n";
    }
    fire(MSE_WRITE_END, skip, tech, &Listener::techniqueEventRaised);
    endSection(1);
    fire(MSE_POST_WRITE, skip, tech, &Listener::techniqueEventRaised);
}

// ---- pass -----------------------------------------------------------------------------------

void MaterialSerializer::writePass(const Pass* pass) {
    bool skip = false;
    fire(MSE_PRE_WRITE, skip, pass, &Listener::passEventRaised);
    if (skip) return;
    writeAttribute(2, "pass");
    // A pass whose name is just its index counts as unnamed: the pass at index 0 called "0" gives
    // a bare "pass". A name such as "1" on that same pass is written, since it differs from the
    // index.
    if (pass->getName() != StringConverter::toString(unsigned(pass->getIndex()))) writeValue(pass->getName());
    beginSection(2);
    fire(MSE_WRITE_BEGIN, skip, pass, &Listener::passEventRaised);

    // Both values are read once because several blocks below depend on them: lit decides whether
    // colours appear at all, and tracking decides whether a colour or a keyword is written.
    const bool lit = pass->getLightingEnabled();
    const TrackVertexColourType tracking = pass->getVertexColourTracking();
    if (mDefaults || !lit) {
        writeAttribute(3, "lighting");
        writeValue(onOff(lit));
    }
    // Eight lights is the value taken as the default; 8 is left out and 4 gives "max_lights 4".
    if (mDefaults || pass->getMaxSimultaneousLights() != 8) {
        writeAttribute(3, "max_lights");
        writeValue(str(unsigned(pass->getMaxSimultaneousLights())));
    }
    if (mDefaults || pass->getStartLight() != 0) {
        writeAttribute(3, "start_light");
        writeValue(str(unsigned(pass->getStartLight())));
    }
    if (mDefaults || pass->getIteratePerLight() || pass->getPassIterationCount() > 1) {
        writeAttribute(3, "iteration");
        // Three forms are possible. One run with fewer than two lights per iteration gives "once"
        // or "once_per_light". Otherwise the run count comes first: two runs per light give "2
        // per_light", and one run per four lights gives "1 per_n_lights 4".
        if (pass->getPassIterationCount() < 2 && pass->getLightCountPerIteration() < 2) {
            writeValue(pass->getIteratePerLight() ? "once_per_light" : "once");
        } else {
            writeValue(str(unsigned(pass->getPassIterationCount())));
            if (pass->getIteratePerLight()) {
                if (pass->getLightCountPerIteration() < 2) {
                    writeValue("per_light");
                } else {
                    writeValue("per_n_lights");
                    writeValue(str(unsigned(pass->getLightCountPerIteration())));
                }
            }
        }
        // The light type is an extra word at the end of the line, as in "iteration once_per_light
        // spot". It has a meaning only when the pass runs per light, so it is left out in other
        // cases.
        if (pass->getIteratePerLight() && pass->getRunOnlyForOneLightType()) {
            switch (pass->getOnlyLightType()) {
            case Light::LT_DIRECTIONAL: writeValue("directional"); break;
            case Light::LT_SPOTLIGHT: writeValue("spot"); break;
            default: writeValue("point"); break;
            }
        }
    }
    // Surface colours are written only for a lit pass. For an unlit one they are left out even
    // when mDefaults is set, so its stored colours do not appear in the script.
    if (lit) {
        // A tracked colour comes from the vertices, so the keyword "vertexcolour" takes the place
        // of the numbers. Tracking alone is enough to force the line, even if the stored colour is
        // the default. The next three blocks follow the same pattern.
        if (mDefaults || !isWhite(pass->getAmbient()) || (tracking & TVC_AMBIENT)) {
            writeAttribute(3, "ambient");
            if (tracking & TVC_AMBIENT)
                writeValue("vertexcolour");
            else
                writeColourValue(pass->getAmbient(), true);
        }
        if (mDefaults || !isWhite(pass->getDiffuse()) || (tracking & TVC_DIFFUSE)) {
            writeAttribute(3, "diffuse");
            if (tracking & TVC_DIFFUSE)
                writeValue("vertexcolour");
            else
                writeColourValue(pass->getDiffuse(), true);
        }
        // Shininess shares this line, so a black specular with a non-zero shininess must be
        // written too.
        if (mDefaults || !isBlack(pass->getSpecular()) || pass->getShininess() != 0 || (tracking & TVC_SPECULAR)) {
            writeAttribute(3, "specular");
            if (tracking & TVC_SPECULAR)
                writeValue("vertexcolour");
            else
                writeColourValue(pass->getSpecular(), true);
            // Shininess comes last in both forms: "specular 0.5 0.5 0.5 1 32" or "specular
            // vertexcolour 32".
            writeValue(str(pass->getShininess()));
        }
        if (mDefaults || !isBlack(pass->getSelfIllumination()) || (tracking & TVC_EMISSIVE)) {
            writeAttribute(3, "emissive");
            if (tracking & TVC_EMISSIVE)
                writeValue("vertexcolour");
            else
                writeColourValue(pass->getSelfIllumination(), true);
        }
    }
    if (mDefaults || pass->getPointSize() != 1) {
        writeAttribute(3, "point_size");
        writeValue(str(pass->getPointSize()));
    }
    if (mDefaults || pass->getPointSpritesEnabled()) {
        writeAttribute(3, "point_sprites");
        writeValue(onOff(pass->getPointSpritesEnabled()));
    }
    if (mDefaults || pass->isPointAttenuationEnabled()) {
        writeAttribute(3, "point_size_attenuation");
        writeValue(onOff(pass->isPointAttenuationEnabled()));
        // The three coefficients follow "on" only when they differ from 0, 1, 0. If one differs,
        // all three are written, because they are told apart by position.
        if (pass->isPointAttenuationEnabled() &&
            (pass->getPointAttenuationConstant() != 0 || pass->getPointAttenuationLinear() != 1 ||
             pass->getPointAttenuationQuadratic() != 0)) {
            writeValue(str(pass->getPointAttenuationConstant()));
            writeValue(str(pass->getPointAttenuationLinear()));
            writeValue(str(pass->getPointAttenuationQuadratic()));
        }
    }
    if (mDefaults || pass->getPointMinSize() != 0) {
        writeAttribute(3, "point_size_min");
        writeValue(str(pass->getPointMinSize()));
    }
    if (mDefaults || pass->getPointMaxSize() != 0) {
        writeAttribute(3, "point_size_max");
        writeValue(str(pass->getPointMaxSize()));
    }
    // Colour and alpha either share one pair of factors or have a pair each. The shared form can
    // be shortened to a word such as "alpha_blend"; the separate form lists four factors. One over
    // zero, meaning plain replacement, is the default for both.
    if (!pass->hasSeparateSceneBlending()) {
        if (mDefaults || pass->getSourceBlendFactor() != SBF_ONE || pass->getDestBlendFactor() != SBF_ZERO) {
            writeAttribute(3, "scene_blend");
            writeSceneBlendFactor(pass->getSourceBlendFactor(), pass->getDestBlendFactor());
        }
    } else if (mDefaults || pass->getSourceBlendFactor() != SBF_ONE || pass->getDestBlendFactor() != SBF_ZERO ||
               pass->getSourceBlendFactorAlpha() != SBF_ONE || pass->getDestBlendFactorAlpha() != SBF_ZERO) {
        writeAttribute(3, "separate_scene_blend");
        writeSceneBlendFactor(pass->getSourceBlendFactor(), pass->getDestBlendFactor(),
                              pass->getSourceBlendFactorAlpha(), pass->getDestBlendFactorAlpha());
    }
    // Blend operations were not written by the first form of this writer; without them a reloaded
    // pass blends by addition.
    if (!pass->hasSeparateSceneBlendingOperations()) {
        if (mDefaults || pass->getSceneBlendingOperation() != SBO_ADD) {
            writeAttribute(3, "scene_blend_op");
            writeValue(blendOpWord(pass->getSceneBlendingOperation()));
        }
    } else {
        // Separate operations are written without a test against the default, even if both turn
        // out to be "add".
        writeAttribute(3, "separate_scene_blend_op");
        writeValue(blendOpWord(pass->getSceneBlendingOperation()));
        writeValue(blendOpWord(pass->getSceneBlendingOperationAlpha()));
    }
    if (mDefaults || !pass->getDepthCheckEnabled()) {
        writeAttribute(3, "depth_check");
        writeValue(onOff(pass->getDepthCheckEnabled()));
    }
    // The function and the value share a line, so a change in either one writes both, for example
    // "alpha_rejection greater 128".
    if (mDefaults || pass->getAlphaRejectFunction() != CMPF_ALWAYS_PASS || pass->getAlphaRejectValue() != 0) {
        writeAttribute(3, "alpha_rejection");
        writeCompareFunction(pass->getAlphaRejectFunction());
        writeValue(str(unsigned(pass->getAlphaRejectValue())));
    }
    if (mDefaults || pass->isAlphaToCoverageEnabled()) {
        writeAttribute(3, "alpha_to_coverage");
        writeValue(onOff(pass->isAlphaToCoverageEnabled()));
    }
    if (mDefaults || !pass->getTransparentSortingEnabled() || pass->getTransparentSortingForced()) {
        writeAttribute(3, "transparent_sorting");
        // "force" wins over on and off, so a forced pass does not show whether ordinary sorting
        // was enabled.
        writeValue(pass->getTransparentSortingForced() ? "force" : onOff(pass->getTransparentSortingEnabled()));
    }
    if (mDefaults || !pass->getDepthWriteEnabled()) {
        writeAttribute(3, "depth_write");
        writeValue(onOff(pass->getDepthWriteEnabled()));
    }
    if (mDefaults || pass->getDepthFunction() != CMPF_LESS_EQUAL) {
        writeAttribute(3, "depth_func");
        writeCompareFunction(pass->getDepthFunction());
    }
    // The constant bias comes first and the slope scale second. A bias in the slope alone still
    // writes the leading 0, or the slope would be read as the constant.
    if (mDefaults || pass->getDepthBiasConstant() != 0 || pass->getDepthBiasSlopeScale() != 0) {
        writeAttribute(3, "depth_bias");
        writeValue(str(pass->getDepthBiasConstant()));
        writeValue(str(pass->getDepthBiasSlopeScale()));
    }
    if (mDefaults || pass->getIterationDepthBias() != 0) {
        writeAttribute(3, "iteration_depth_bias");
        writeValue(str(pass->getIterationDepthBias()));
    }
    if (mDefaults || pass->getLightScissoringEnabled()) {
        writeAttribute(3, "light_scissor");
        writeValue(onOff(pass->getLightScissoringEnabled()));
    }
    if (mDefaults || pass->getLightClipPlanesEnabled()) {
        writeAttribute(3, "light_clip_planes");
        writeValue(onOff(pass->getLightClipPlanesEnabled()));
    }
    // An unknown stage has no word in this writer, so the line is left out even with mDefaults
    // set.
    if (pass->getIlluminationStage() != IS_UNKNOWN) {
        writeAttribute(3, "illumination_stage");
        writeValue(pass->getIlluminationStage() == IS_AMBIENT     ? "ambient"
                   : pass->getIlluminationStage() == IS_PER_LIGHT ? "per_light"
                                                                  : "decal");
    }
    // The last branch of the chain takes whatever is neither clockwise nor anticlockwise, so a new
    // culling mode would come out as "none". The software culling, shading and polygon mode lines
    // below also end in such a catch-all.
    if (mDefaults || pass->getCullingMode() != CULL_CLOCKWISE) {
        writeAttribute(3, "cull_hardware");
        writeValue(pass->getCullingMode() == CULL_CLOCKWISE       ? "clockwise"
                   : pass->getCullingMode() == CULL_ANTICLOCKWISE ? "anticlockwise"
                                                                  : "none");
    }
    if (mDefaults || pass->getManualCullingMode() != MANUAL_CULL_BACK) {
        writeAttribute(3, "cull_software");
        writeValue(pass->getManualCullingMode() == MANUAL_CULL_BACK    ? "back"
                   : pass->getManualCullingMode() == MANUAL_CULL_FRONT ? "front"
                                                                       : "none");
    }
    if (mDefaults || pass->getShadingMode() != SO_GOURAUD) {
        writeAttribute(3, "shading");
        writeValue(pass->getShadingMode() == SO_FLAT ? "flat" : pass->getShadingMode() == SO_PHONG ? "phong" : "gouraud");
    }
    if (mDefaults || pass->getPolygonMode() != PM_SOLID) {
        writeAttribute(3, "polygon_mode");
        writeValue(pass->getPolygonMode() == PM_POINTS      ? "points"
                   : pass->getPolygonMode() == PM_WIREFRAME ? "wireframe"
                                                            : "solid");
    }
    if (mDefaults || !pass->getPolygonModeOverrideable()) {
        writeAttribute(3, "polygon_mode_overrideable");
        writeValue(onOff(pass->getPolygonModeOverrideable()));
    }
    if (mDefaults || pass->getNormaliseNormals()) {
        writeAttribute(3, "normalise_normals");
        writeValue(onOff(pass->getNormaliseNormals()));
    }
    // Without this a depth-only pass would reload drawing colour.
    if (mDefaults || !pass->getColourWriteEnabled()) {
        writeAttribute(3, "colour_write");
        writeValue(onOff(pass->getColourWriteEnabled()));
    }
    if (mDefaults || pass->getFogOverride()) {
        writeAttribute(3, "fog_override");
        writeValue(pass->getFogOverride() ? "true" : "false");
        // Without an override the line is a bare "false", and it appears only because defaults
        // were asked for. The fog settings follow only a "true".
        if (pass->getFogOverride()) {
            static const char* const modes[] = {"none", "exp", "exp2", "linear"};
            writeValue(modes[pass->getFogMode()]);
            // With fog off the mode word ends the line. In the other modes colour, density, start
            // and end are all written, whether or not the mode uses them, because the values are
            // known by their position.
            if (pass->getFogMode() != FOG_NONE) {
                writeColourValue(pass->getFogColour());
                writeValue(str(pass->getFogDensity()));
                writeValue(str(pass->getFogStart()));
                writeValue(str(pass->getFogEnd()));
            }
        }
    }

    // Each program reference is a nested section with its own parameters, written only when the
    // pass has that program. The call also records the program's name for the definitions built at
    // export.
    if (pass->hasVertexProgram())
        writeGpuProgramRef("vertex_program_ref", pass->getVertexProgram(), pass->getVertexProgramParameters());
    // Geometry programs are written in the form the reader takes, so that they are not lost.
    if (pass->hasGeometryProgram())
        writeGpuProgramRef("geometry_program_ref", pass->getGeometryProgram(), pass->getGeometryProgramParameters());
    if (pass->hasFragmentProgram())
        writeGpuProgramRef("fragment_program_ref", pass->getFragmentProgram(), pass->getFragmentProgramParameters());
    if (pass->hasShadowCasterVertexProgram())
        writeGpuProgramRef("shadow_caster_vertex_program_ref", pass->getShadowCasterVertexProgram(),
                           pass->getShadowCasterVertexProgramParameters());
    if (pass->hasShadowReceiverVertexProgram())
        writeGpuProgramRef("shadow_receiver_vertex_program_ref", pass->getShadowReceiverVertexProgram(),
                           pass->getShadowReceiverVertexProgramParameters());
    if (pass->hasShadowReceiverFragmentProgram())
        writeGpuProgramRef("shadow_receiver_fragment_program_ref", pass->getShadowReceiverFragmentProgram(),
                           pass->getShadowReceiverFragmentProgramParameters());

    // Units are written in index order. The order matters, because unnamed units are known by
    // their position.
    for (unsigned short i = 0; i < pass->getNumTextureUnitStates(); ++i) writeTextureUnit(pass->getTextureUnitState(i));

    fire(MSE_WRITE_END, skip, pass, &Listener::passEventRaised);
    endSection(2);
    fire(MSE_POST_WRITE, skip, pass, &Listener::passEventRaised);
    logWriter("MaterialSerializer : done.");
}

// ---- texture unit ----------------------------------------------------------------------------

void MaterialSerializer::writeTextureUnit(const TextureUnitState* unit) {
    logWriter("MaterialSerializer : parsing texture layer.");
    bool skip = false;
    fire(MSE_PRE_WRITE, skip, unit, &Listener::textureUnitStateEventRaised);
    if (skip) return;
    mBuffer += "\n";
    writeAttribute(3, "texture_unit");
    // A unit without a parent pass is treated as index 0, so the name "0" is then left out.
    const unsigned short index = unit->getParent() ? unit->getParent()->getTextureUnitStateIndex(unit) : 0;
    if (unit->getName() != StringConverter::toString(unsigned(index))) writeValue(unit->getName());
    beginSection(3);
    fire(MSE_WRITE_BEGIN, skip, unit, &Listener::textureUnitStateEventRaised);

    // A layer's alias starts as its name; only an alias of its own is written.
    if (!unit->getTextureNameAlias().empty() && unit->getTextureNameAlias() != unit->getName()) {
        writeAttribute(4, "texture_alias");
        writeValue(unit->getTextureNameAlias());
    }
    // Textures take one of three forms: a single plain image, an animation of several frames, or a
    // cubic texture. The cubic test keeps the first two from also matching a cubic unit. A unit
    // with a blank texture name gets no texture line.
    if (unit->getNumFrames() == 1 && !unit->getTextureName().empty() && !unit->isCubic()) {
        writeAttribute(4, "texture");
        writeValue(unit->getTextureName());
        if (unit->getTextureType() == TEX_TYPE_1D) writeValue("1d");
        if (unit->getTextureType() == TEX_TYPE_3D) writeValue("3d");
        // The special count is tested first, so that it comes out as a word and not as a raw
        // number. The default count is left out, and any other is written as a number.
        if (unit->getNumMipmaps() == MIP_UNLIMITED)
            writeValue("unlimited");
        else if (unit->getNumMipmaps() != MIP_DEFAULT)
            writeValue(StringConverter::toString(unit->getNumMipmaps()));
        if (unit->getIsAlpha()) writeValue("alpha");
        if (unit->isHardwareGammaEnabled()) writeValue("gamma");
        if (unit->getDesiredFormat() != PF_UNKNOWN) writeValue(PixelUtil::getFormatName(unit->getDesiredFormat()));
    }
    if (unit->getNumFrames() > 1 && !unit->isCubic()) {
        writeAttribute(4, "anim_texture");
        // All frame names come first, in frame order, and the duration closes the line, so the
        // last value is always the time.
        for (unsigned i = 0; i < unit->getNumFrames(); ++i) writeValue(unit->getFrameTextureName(i));
        writeValue(str(unit->getAnimationDuration()));
    }
    if (unit->isCubic() && unit->getNumFrames() > 0) {
        writeAttribute(4, "cubic_texture");
        for (unsigned i = 0; i < unit->getNumFrames(); ++i) writeValue(unit->getFrameTextureName(i));
        // The last word tells how the cube is sampled: "combinedUVW" for one real cube map,
        // "separateUV" for any other texture type.
        writeValue(unit->getTextureType() == TEX_TYPE_CUBE_MAP ? "combinedUVW" : "separateUV");
    }
    if (mDefaults || unit->getTextureAnisotropy() != 1) {
        writeAttribute(4, "max_anisotropy");
        writeValue(str(unit->getTextureAnisotropy()));
    }
    if (mDefaults || unit->getTextureCoordSet() != 0) {
        writeAttribute(4, "tex_coord_set");
        writeValue(str(unit->getTextureCoordSet()));
    }
    const UVWAddressingMode& uvw = unit->getTextureAddressingMode();
    if (mDefaults || uvw.u != TAM_WRAP || uvw.v != TAM_WRAP || uvw.w != TAM_WRAP) {
        writeAttribute(4, "tex_address_mode");
        // Three equal modes shrink to one word. Otherwise u and v are always written and w may be
        // added: clamp, wrap, wrap gives three words, while wrap, clamp, wrap gives two, as w then
        // matches u.
        if (uvw.u == uvw.v && uvw.u == uvw.w) {
            writeValue(addressWord(uvw.u));
        } else {
            writeValue(addressWord(uvw.u));
            writeValue(addressWord(uvw.v));
            // Two words give w the u mode when read back, so w is written whenever it differs from u.
            if (uvw.w != TAM_WRAP || uvw.w != uvw.u) writeValue(addressWord(uvw.w));
        }
    }
    if (mDefaults || !isBlack(unit->getTextureBorderColour())) {
        writeAttribute(4, "tex_border_colour");
        writeColourValue(unit->getTextureBorderColour(), true);
    }
    // Linear, linear, point is the combination MaterialManager sets for TFO_BILINEAR. One filter
    // that differs writes all three, in the order min, mag, mip.
    if (mDefaults || unit->getTextureFiltering(FT_MIN) != FO_LINEAR || unit->getTextureFiltering(FT_MAG) != FO_LINEAR ||
        unit->getTextureFiltering(FT_MIP) != FO_POINT) {
        writeAttribute(4, "filtering");
        writeValue(convertFiltering(unit->getTextureFiltering(FT_MIN)));
        writeValue(convertFiltering(unit->getTextureFiltering(FT_MAG)));
        writeValue(convertFiltering(unit->getTextureFiltering(FT_MIP)));
    }
    if (mDefaults || unit->getTextureMipmapBias() != 0) {
        writeAttribute(4, "mipmap_bias");
        writeValue(str(unit->getTextureMipmapBias()));
    }
    const LayerBlendModeEx& c = unit->getColourBlendMode();
    // Modulating the texture with the current colour is taken as the default; any other operation
    // or source writes the whole line.
    if (mDefaults || c.operation != LBX_MODULATE || c.source1 != LBS_TEXTURE || c.source2 != LBS_CURRENT) {
        writeAttribute(4, "colour_op_ex");
        writeLayerBlendOperationEx(c.operation);
        writeLayerBlendSource(c.source1);
        writeLayerBlendSource(c.source2);
        // Extra values follow the sources in a fixed order: the blend factor, then the first
        // manual colour, then the second. Each appears only if the operation or source calls for
        // it, as in "colour_op_ex blend_manual src_texture src_current 0.5".
        if (c.operation == LBX_BLEND_MANUAL) writeValue(str(c.factor));
        if (c.source1 == LBS_MANUAL) writeColourValue(c.colourArg1);
        if (c.source2 == LBS_MANUAL) writeColourValue(c.colourArg2);
        // The fallback goes with every extended colour operation. Its two factors are written one
        // at a time, so they stay plain factor words: one and one gives "one one", not "add".
        writeAttribute(4, "colour_op_multipass_fallback");
        writeSceneBlendFactor(unit->getColourBlendFallbackSrc());
        writeSceneBlendFactor(unit->getColourBlendFallbackDest());
    }
    // Same layout as the colour operation, except that manual arguments are single numbers instead
    // of colours and no fallback line follows.
    const LayerBlendModeEx& a = unit->getAlphaBlendMode();
    if (mDefaults || a.operation != LBX_MODULATE || a.source1 != LBS_TEXTURE || a.source2 != LBS_CURRENT) {
        writeAttribute(4, "alpha_op_ex");
        writeLayerBlendOperationEx(a.operation);
        writeLayerBlendSource(a.source1);
        writeLayerBlendSource(a.source2);
        // Every manual value the reader takes, in its order.
        if (a.operation == LBX_BLEND_MANUAL) writeValue(str(a.factor));
        if (a.source1 == LBS_MANUAL) writeValue(str(a.alphaArg1));
        if (a.source2 == LBS_MANUAL) writeValue(str(a.alphaArg2));
    }
    // Records whether rotation, scroll or scale was written. It keeps the same mapping from being
    // described twice, once by its parts and once as a matrix.
    bool transformWritten = false;
    if (mDefaults || unit->getTextureRotate().valueRadians() != 0) {
        writeAttribute(4, "rotate");
        // The unit keeps radians, while the script is given degrees: 1.5708 times 57.295776 is
        // about 90.
        writeValue(str(unit->getTextureRotate().valueRadians() * 57.295776f));
        transformWritten = true;
    }
    if (mDefaults || unit->getTextureUScroll() != 0 || unit->getTextureVScroll() != 0) {
        writeAttribute(4, "scroll");
        writeValue(str(unit->getTextureUScroll()));
        writeValue(str(unit->getTextureVScroll()));
        transformWritten = true;
    }
    if (mDefaults || unit->getTextureUScale() != 1 || unit->getTextureVScale() != 1) {
        writeAttribute(4, "scale");
        writeValue(str(unit->getTextureUScale()));
        writeValue(str(unit->getTextureVScale()));
        transformWritten = true;
    }
    // The raw matrix is written only if none of the three parts above was, and only if it is not
    // the identity.
    if (!transformWritten && unit->getTextureTransform() != Matrix4::IDENTITY) {
        writeAttribute(4, "transform");
        const Matrix4& m = unit->getTextureTransform();
        // Sixteen values on one line, row by row: all of row 0 first, then row 1 and so on.
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) writeValue(str(m[r][k]));
    }
    // Scrolling can be stored as one effect for both axes or as one for each, while the script has
    // a single line for the pair. The speeds are therefore gathered during the loop and written
    // after it.
    Real uSpeed = 0, vSpeed = 0;
    for (const auto& entry : unit->getEffects()) {
        const TextureUnitState::TextureEffect& e = entry.second;
        switch (e.type) {
        case TextureUnitState::ET_ENVIRONMENT_MAP: {
            static const char* const words[] = {"planar", "spherical", "cubic_reflection", "cubic_normal"};
            writeAttribute(4, "env_map");
            // The mask keeps the index within the four words; the words must follow the numbering
            // of the subtype.
            writeValue(words[e.subtype & 3]);
            break;
        }
        // One speed serves both axes here. Separate u and v effects of 0.1 and 0.2 fill one
        // variable each and end up as "scroll_anim 0.1 0.2".
        case TextureUnitState::ET_UVSCROLL: uSpeed = vSpeed = e.arg1; break;
        case TextureUnitState::ET_USCROLL: uSpeed = e.arg1; break;
        case TextureUnitState::ET_VSCROLL: vSpeed = e.arg1; break;
        case TextureUnitState::ET_ROTATE:
            // A speed of 0 means no rotation, so no line is written for it.
            if (e.arg1 != 0) {
                writeAttribute(4, "rotate_anim");
                writeValue(str(e.arg1));
            }
            break;
        case TextureUnitState::ET_TRANSFORM: {
            static const char* const types[] = {"scroll_x", "scroll_y", "scale_x", "scale_y", "rotate"};
            static const char* const waves[] = {"sine", "triangle", "square", "sawtooth", "inverse_sawtooth", "pwm"};
            writeAttribute(4, "wave_xform");
            // The first word says which part of the mapping is animated, the second the shape of
            // the wave. The numbers that follow are known by position: base, frequency, phase,
            // amplitude. For values of zero or more, the remainders keep both indexes inside their
            // tables.
            writeValue(types[e.subtype % 5]);
            writeValue(waves[int(e.waveType) % 6]);
            writeValue(str(e.base));
            writeValue(str(e.frequency));
            writeValue(str(e.phase));
            writeValue(str(e.amplitude));
            break;
        }
        default: break;
        }
    }
    // One moving axis is enough for the line; the other is then written as 0.
    if (uSpeed != 0 || vSpeed != 0) {
        writeAttribute(4, "scroll_anim");
        writeValue(str(uSpeed));
        writeValue(str(vSpeed));
    }
    if (mDefaults || unit->getBindingType() == TextureUnitState::BT_VERTEX) {
        writeAttribute(4, "binding_type");
        writeValue(unit->getBindingType() == TextureUnitState::BT_VERTEX ? "vertex" : "fragment");
    }
    // Named content, meaning an ordinary texture, is the default.
    if (mDefaults || unit->getContentType() != TextureUnitState::CONTENT_NAMED) {
        writeAttribute(4, "content_type");
        switch (unit->getContentType()) {
        case TextureUnitState::CONTENT_SHADOW: writeValue("shadow"); break;
        case TextureUnitState::CONTENT_COMPOSITOR:
            writeValue("compositor");
            // A compositor texture needs three further values in this order: the compositor, the
            // texture inside it, and the index of the render target.
            writeValue(unit->getReferencedCompositorName());
            writeValue(unit->getReferencedTextureName());
            writeValue(StringConverter::toString(unsigned(unit->getReferencedMRTIndex())));
            break;
        default: writeValue("named"); break;
        }
    }
    fire(MSE_WRITE_END, skip, unit, &Listener::textureUnitStateEventRaised);
    endSection(3);
    fire(MSE_POST_WRITE, skip, unit, &Listener::textureUnitStateEventRaised);
}

// ---- programs -------------------------------------------------------------------------------

void MaterialSerializer::writeGpuProgramRef(const String& attrib, const GpuProgramPtr& program,
                                            const GpuProgramParametersSharedPtr& params) {
    mBuffer += "\n";
    writeAttribute(3, attrib);
    // The program must not be null. writePass ensures this by asking the pass whether it has the
    // program before each call.
    writeValue(program->getName());
    beginSection(3);
    // The program's own default parameters serve as the baseline, so the reference lists just the
    // values the pass changes. With a null baseline every value would be written.
    GpuProgramParameters* defaults = program->hasDefaultParameters() ? program->getDefaultParameters().get() : nullptr;
    writeGPUProgramParameters(params, defaults, 4, true);
    endSection(3);
    // Only the name is kept. writeGpuPrograms looks the program up again at export and writes its
    // definition.
    mGpuProgramDefinitionContainer.insert(program->getName());
}

void MaterialSerializer::writeGPUProgramParameters(const GpuProgramParametersSharedPtr& params,
                                                   GpuProgramParameters* defaultParams, unsigned short level,
                                                   bool useMainBuffer) {
    // A null parameter set leaves the section empty.
    if (!params) return;
    // Parameters are addressed either by name or by register index. The choice depends on the set
    // being written, not on the defaults it is compared with.
    if (params->hasNamedParameters())
        writeNamedGpuProgramParameters(params, defaultParams, level, useMainBuffer);
    else
        writeLowLevelGpuProgramParameters(params, defaultParams, level, useMainBuffer);
}

void MaterialSerializer::writeNamedGpuProgramParameters(const GpuProgramParametersSharedPtr& params,
                                                        GpuProgramParameters* defaultParams, unsigned short level,
                                                        bool useMainBuffer) {
    for (const auto& entry : params->getConstantDefinitions().map) {
        const GpuConstantDefinition& def = entry.second;
        const bool isFloat = def.isFloat();
        // Float and integer constants live in separate buffers with their own indexes, so the
        // search has to use the buffer that matches the type. A null result means that the value
        // was set by hand and is not filled in automatically.
        const GpuProgramParameters::AutoConstantEntry* autoEntry =
            isFloat ? params->_findRawAutoConstantEntryFloat(def.physicalIndex)
                    : params->_findRawAutoConstantEntryInt(def.physicalIndex);
        const GpuProgramParameters::AutoConstantEntry* defaultAuto = nullptr;
        // The defaults are looked up at the same physical index, so the comparison relies on both
        // sets having the same layout.
        if (defaultParams)
            defaultAuto = isFloat ? defaultParams->_findRawAutoConstantEntryFloat(def.physicalIndex)
                                  : defaultParams->_findRawAutoConstantEntryInt(def.physicalIndex);
        // The size passed on covers the whole array: an element size of 4 with 2 elements gives 8
        // values, written as "float8".
        writeGpuProgramParameter("param_named", entry.first, autoEntry, defaultAuto, isFloat, def.physicalIndex,
                                 def.elementSize * def.arraySize, params, defaultParams, level, useMainBuffer);
    }
}

void MaterialSerializer::writeLowLevelGpuProgramParameters(const GpuProgramParametersSharedPtr& params,
                                                           GpuProgramParameters* defaultParams, unsigned short level,
                                                           bool useMainBuffer) {
    // Two rounds over the same code: floats first, then integers. A set that has no buffer of one
    // kind skips that round.
    for (int pass = 0; pass < 2; ++pass) {
        const bool isFloat = pass == 0;
        const GpuLogicalBufferStructPtr& logical =
            isFloat ? params->getFloatLogicalBufferStruct() : params->getIntLogicalBufferStruct();
        if (!logical) continue;
        for (const auto& use : logical->map) {
            const GpuProgramParameters::AutoConstantEntry* autoEntry =
                isFloat ? params->_findRawAutoConstantEntryFloat(use.second.physicalIndex)
                        : params->_findRawAutoConstantEntryInt(use.second.physicalIndex);
            const GpuProgramParameters::AutoConstantEntry* defaultAuto = nullptr;
            if (defaultParams)
                defaultAuto = isFloat ? defaultParams->_findRawAutoConstantEntryFloat(use.second.physicalIndex)
                                      : defaultParams->_findRawAutoConstantEntryInt(use.second.physicalIndex);
            // The script identifies the constant by its logical index, while the values are read
            // from the buffer at the physical index, so both are passed.
            writeGpuProgramParameter("param_indexed", StringConverter::toString(unsigned(use.first)), autoEntry,
                                     defaultAuto, isFloat, use.second.physicalIndex, use.second.currentSize, params,
                                     defaultParams, level, useMainBuffer);
        }
    }
}

void MaterialSerializer::writeGpuProgramParameter(const String& commandName, const String& identifier,
                                                  const GpuProgramParameters::AutoConstantEntry* autoEntry,
                                                  const GpuProgramParameters::AutoConstantEntry* defaultAutoEntry,
                                                  bool isFloat, size_t physicalIndex, size_t physicalSize,
                                                  const GpuProgramParametersSharedPtr& params,
                                                  GpuProgramParameters* defaultParams, unsigned short level,
                                                  bool useMainBuffer) {
    // Names with a bracket, such as "lights[0]", address a part of an array. The entry under the
    // plain name already carries the element size times the array size, so writing the parts as
    // well would repeat values.
    if (identifier.find('[') != String::npos) return;
    // The condition holds when both entries are automatic or neither is. If only one is, the
    // parameter differs from its default by nature and goes straight to being written.
    if (defaultParams && !(bool(autoEntry) != bool(defaultAutoEntry))) {
        if (autoEntry && defaultAutoEntry) {
            if (autoEntry->paramType == defaultAutoEntry->paramType && autoEntry->data == defaultAutoEntry->data)
                return;
        } else {
            // A range the defaults do not hold counts as different.
            bool same = true;
            if (isFloat) {
                const auto& a = params->getFloatConstantList();
                const auto& b = defaultParams->getFloatConstantList();
                // The range test must come before std::equal, which would otherwise read past the
                // end of a list. For index 8 and size 4, both lists need at least 12 values.
                same = physicalIndex + physicalSize <= a.size() && physicalIndex + physicalSize <= b.size() &&
                       std::equal(a.begin() + long(physicalIndex), a.begin() + long(physicalIndex + physicalSize),
                                  b.begin() + long(physicalIndex));
            } else {
                const auto& a = params->getIntConstantList();
                const auto& b = defaultParams->getIntConstantList();
                same = physicalIndex + physicalSize <= a.size() && physicalIndex + physicalSize <= b.size() &&
                       std::equal(a.begin() + long(physicalIndex), a.begin() + long(physicalIndex + physicalSize),
                                  b.begin() + long(physicalIndex));
            }
            // A value equal to the program's default is left out; the program's own default_params
            // section supplies it.
            if (same) return;
        }
    }
    // The suffix turns "param_named" into "param_named_auto" and "param_indexed" into
    // "param_indexed_auto", telling the reader to expect the name of an automatic value instead of
    // a type and numbers.
    writeAttribute(level, commandName + (autoEntry ? "_auto" : ""), useMainBuffer);
    writeValue(identifier, useMainBuffer);
    if (autoEntry) {
        const GpuProgramParameters::AutoConstantDefinition* def =
            GpuProgramParameters::getAutoConstantDefinition(size_t(autoEntry->paramType));
        if (!def) return;
        writeValue(def->name, useMainBuffer);
        // The definition decides which field of the entry is the extra argument: an integer, a
        // real number, or none, in which case the line ends with the name.
        if (def->dataType == GpuProgramParameters::ACDT_INT)
            writeValue(StringConverter::toString(unsigned(autoEntry->data)), useMainBuffer);
        else if (def->dataType == GpuProgramParameters::ACDT_REAL)
            writeValue(str(autoEntry->fData), useMainBuffer);
        return;
    }
    // The type word carries the number of values: size 1 gives "float", size 4 gives "float4", and
    // 16 gives "float16".
    writeValue(String(isFloat ? "float" : "int") + (physicalSize > 1 ? StringConverter::toString(unsigned(physicalSize)) : String()),
               useMainBuffer);
    if (isFloat) {
        const auto& list = params->getFloatConstantList();
        // The second condition stops at the end of the list, so a size larger than the buffer
        // cannot cause a read beyond it.
        for (size_t i = 0; i < physicalSize && physicalIndex + i < list.size(); ++i)
            writeValue(str(list[physicalIndex + i]), useMainBuffer);
    } else {
        const auto& list = params->getIntConstantList();
        for (size_t i = 0; i < physicalSize && physicalIndex + i < list.size(); ++i)
            writeValue(StringConverter::toString(list[physicalIndex + i]), useMainBuffer);
    }
}

void MaterialSerializer::writeGpuPrograms() {
    GpuProgramManager* gpm = GpuProgramManager::getSingletonPtr();
    // Without a program manager no definitions are built, and the materials are exported with
    // references alone.
    if (!gpm) return;
    for (const String& name : mGpuProgramDefinitionContainer) {
        GpuProgramPtr program = gpm->getByName(name, true).staticCast<GpuProgram>();
        // A program that is no longer registered under its name is passed over; the references to
        // it in the material text remain.
        if (!program) continue;
        const String language = program->getLanguage();
        mGpuProgramBuffer += "\n";
        // The header line is made of the program's type, name and language. The type is therefore
        // left out of the parameter loop below.
        writeAttribute(0, program->getParameter("type") + " " + program->getName() + " " + language, false);
        writeAttribute(0, "{", false);
        writeAttribute(1, "source " + program->getSourceFile(), false);
        if (const ParamDictionary* dict = program->getParamDictionary()) {
            for (const ParameterDef& p : dict->getParameters()) {
                // These are either in the header already or hold program code, which is
                // represented by the source file named above.
                if (p.name == "type" || p.name == "assemble_code" || p.name == "micro_code" ||
                    p.name == "external_micro_code")
                    continue;
                const String value = program->getParameter(p.name);
                // A parameter with no value gives no line, since the script would have a keyword
                // with nothing after it.
                if (value.empty()) continue;
                // These flags are off unless stated, so "false" is left out; the pose count is
                // treated the same way for "0" in the next test.
                if ((p.name == "includes_skeletal_animation" || p.name == "includes_morph_animation" ||
                     p.name == "uses_vertex_texture_fetch") && value == "false")
                    continue;
                if (p.name == "includes_pose_animation" && value == "0") continue;
                // The syntax code is written for assembler programs only.
                if (p.name == "syntax" && language != "asm") continue;
                writeAttribute(1, p.name + " " + value, false);
            }
        }
        if (program->hasDefaultParameters()) {
            mGpuProgramBuffer += "\n";
            writeAttribute(1, "default_params", false);
            beginSection(1, false);
            // No baseline is passed, because these values are themselves the defaults that
            // references are compared with. Leaving equal values out here would lose them. The
            // false flag sends the text to the program buffer.
            writeGPUProgramParameters(program->getDefaultParameters(), nullptr, 2, false);
            endSection(1, false);
        }
        writeAttribute(0, "}", false);
    }
    mGpuProgramBuffer += "\n";
}

// ---- words ----------------------------------------------------------------------------------

void MaterialSerializer::writeSceneBlendFactor(SceneBlendFactor sbf) { writeValue(factorWord(sbf)); }

void MaterialSerializer::writeSceneBlendFactor(SceneBlendFactor src, SceneBlendFactor dest) {
    // Four common pairs have a short word, such as source alpha with one minus source alpha for
    // "alpha_blend". Any other pair is written as two factors, so one with zero gives "one zero".
    if (src == SBF_ONE && dest == SBF_ONE)
        writeValue("add");
    else if (src == SBF_DEST_COLOUR && dest == SBF_ZERO)
        writeValue("modulate");
    else if (src == SBF_SOURCE_COLOUR && dest == SBF_ONE_MINUS_SOURCE_COLOUR)
        writeValue("colour_blend");
    else if (src == SBF_SOURCE_ALPHA && dest == SBF_ONE_MINUS_SOURCE_ALPHA)
        writeValue("alpha_blend");
    else {
        writeValue(factorWord(src));
        writeValue(factorWord(dest));
    }
}

void MaterialSerializer::writeSceneBlendFactor(SceneBlendFactor c_src, SceneBlendFactor c_dest,
                                               SceneBlendFactor a_src, SceneBlendFactor a_dest) {
    // The reader takes two blend types or four factors, never a type and two factors.
    writeValue(factorWord(c_src));
    writeValue(factorWord(c_dest));
    writeValue(factorWord(a_src));
    writeValue(factorWord(a_dest));
}

void MaterialSerializer::writeCompareFunction(CompareFunction cf) { writeValue(compareWord(cf)); }

void MaterialSerializer::writeColourValue(const ColourValue& colour, bool writeAlpha) {
    writeValue(str(colour.r));
    writeValue(str(colour.g));
    writeValue(str(colour.b));
    // Alpha is optional because not every script line has room for it. The lighting and border
    // colours ask for it; the fog colour and the manual blend colours do not.
    if (writeAlpha) writeValue(str(colour.a));
}

void MaterialSerializer::writeLayerBlendOperationEx(LayerBlendOperationEx op) {
    static const char* const words[] = {"source1",   "source2",    "modulate",    "modulate_x2",
                                        "modulate_x4", "add",      "add_signed",  "add_smooth",
                                        "subtract",  "blend_diffuse_alpha", "blend_texture_alpha",
                                        "blend_current_alpha", "blend_manual", "dotproduct", "blend_diffuse_colour"};
    // The index is the enum value, so the order of the words must match the enumerators, here and
    // in the two tables below.
    writeValue(words[op]);
}

void MaterialSerializer::writeLayerBlendSource(LayerBlendSource lbs) {
    static const char* const words[] = {"src_current", "src_texture", "src_diffuse", "src_specular", "src_manual"};
    writeValue(words[lbs]);
}

// The word for one filter; the texture unit writer calls it three times to build its "filtering"
// line.
String MaterialSerializer::convertFiltering(FilterOptions fo) {
    static const char* const words[] = {"none", "point", "linear", "anisotropic"};
    return words[fo];
}

} // namespace Zorv
