/*
 * Draws a particle system's particles by feeding them to a private billboard set, and exposes that
 * renderer's settings as named text parameters. Small command objects translate between text and
 * the renderer's getters and setters, and the constructor registers them in the parameter
 * dictionary. For each queueing the whole particle list is injected into the set again, and the
 * set then queues itself. A factory creates and destroys the renderers under the same type name
 * they report.
 */
#include "ZorvBillboardParticleRenderer.h"

#include "ZorvException.h"
#include "ZorvMaterial.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {

// Returned by both the renderer and its factory, so the two can't disagree about the name.
const String RENDERER_TYPE = "billboard";

// A keyword's position is its enum value: doSet casts the index to BillboardType and doGet indexes
// with the enum. The order therefore has to follow the enum, as it does for the two tables below
// with theirs.
const char* const TYPE_KEYWORDS[] = {"point", "oriented_common", "oriented_self", "perpendicular_common",
                                     "perpendicular_self"};
const char* const ORIGIN_KEYWORDS[] = {"top_left",    "top_center", "top_right",     "center_left",  "center",
                                       "center_right", "bottom_left", "bottom_center", "bottom_right"};
const char* const ROTATION_KEYWORDS[] = {"vertex", "texcoord"};

/// The index of `val` among `keywords`, or -1.
template <size_t N> int findKeyword(const char* const (&keywords)[N], const String& val) {
    // The comparison is exact, including case, so "Point" does not match "point" and gives -1.
    for (size_t i = 0; i < N; ++i)
        if (val == keywords[i]) return static_cast<int>(i);
    return -1;
}

// The cast is unchecked. A command must only be given the address of a BillboardParticleRenderer,
// because any other object would be misread without an error.
BillboardParticleRenderer* renderer(void* target) { return static_cast<BillboardParticleRenderer*>(target); }
const BillboardParticleRenderer* renderer(const void* target) {
    return static_cast<const BillboardParticleRenderer*>(target);
}

// Maps between keyword and enum through the table. For example, "oriented_self" is found at index
// 2, cast to the type and handed to the renderer, and reading it back uses 2 to fetch the same
// word.
class CmdBillboardType : public ParamCommand {
public:
    String doGet(const void* target) const override { return TYPE_KEYWORDS[renderer(target)->getBillboardType()]; }
    void doSet(void* target, const String& val) override {
        const int i = findKeyword(TYPE_KEYWORDS, val);
        // Checked before the cast, so a misspelt keyword raises an exception that quotes it and
        // the renderer keeps its former setting.
        if (i < 0)
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Invalid billboard_type '" + val + "'",
                        "ParticleSystem::CmdBillboardType::doSet");
        renderer(target)->setBillboardType(static_cast<BillboardType>(i));
    }
};

class CmdBillboardOrigin : public ParamCommand {
public:
    String doGet(const void* target) const override {
        return ORIGIN_KEYWORDS[renderer(target)->getBillboardOrigin()];
    }
    // "center" is found at index 4, the middle of the nine origins, which run row by row from top
    // left to bottom right.
    void doSet(void* target, const String& val) override {
        const int i = findKeyword(ORIGIN_KEYWORDS, val);
        if (i < 0)
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Invalid billboard_origin '" + val + "'",
                        "ParticleSystem::CmdBillboardOrigin::doSet");
        renderer(target)->setBillboardOrigin(static_cast<BillboardOrigin>(i));
    }
};

class CmdBillboardRotationType : public ParamCommand {
public:
    String doGet(const void* target) const override {
        return ROTATION_KEYWORDS[renderer(target)->getBillboardRotationType()];
    }
    void doSet(void* target, const String& val) override {
        const int i = findKeyword(ROTATION_KEYWORDS, val);
        if (i < 0)
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Invalid billboard_rotation_type '" + val + "'",
                        "ParticleSystem::CmdBillboardRotationType::doSet");
        renderer(target)->setBillboardRotationType(static_cast<BillboardRotationType>(i));
    }
};

// Goes through StringConverter both ways and makes no check of its own, so the text is passed on
// as parsed, with no normalising of the vector here.
class CmdCommonDirection : public ParamCommand {
public:
    String doGet(const void* target) const override {
        return StringConverter::toString(renderer(target)->getCommonDirection());
    }
    void doSet(void* target, const String& val) override {
        renderer(target)->setCommonDirection(StringConverter::parseVector3(val));
    }
};

class CmdCommonUpVector : public ParamCommand {
public:
    String doGet(const void* target) const override {
        return StringConverter::toString(renderer(target)->getCommonUpVector());
    }
    void doSet(void* target, const String& val) override {
        renderer(target)->setCommonUpVector(StringConverter::parseVector3(val));
    }
};

class CmdPointRendering : public ParamCommand {
public:
    String doGet(const void* target) const override {
        return StringConverter::toString(renderer(target)->isPointRenderingEnabled());
    }
    void doSet(void* target, const String& val) override {
        renderer(target)->setPointRenderingEnabled(StringConverter::parseBool(val));
    }
};

class CmdAccurateFacing : public ParamCommand {
public:
    String doGet(const void* target) const override {
        return StringConverter::toString(renderer(target)->getUseAccurateFacing());
    }
    void doSet(void* target, const String& val) override {
        renderer(target)->setUseAccurateFacing(StringConverter::parseBool(val));
    }
};

// One instance of each command serves all renderers. They hold no state, as the target comes in
// with every call, and they have static lifetime because the dictionary is given their addresses.
CmdBillboardType gBillboardTypeCmd;
CmdBillboardOrigin gBillboardOriginCmd;
CmdBillboardRotationType gBillboardRotationTypeCmd;
CmdCommonDirection gCommonDirectionCmd;
CmdCommonUpVector gCommonUpVectorCmd;
CmdPointRendering gPointRenderingCmd;
CmdAccurateFacing gAccurateFacingCmd;

} // namespace

// Creates the set this renderer owns for its whole life and registers the text parameters.
BillboardParticleRenderer::BillboardParticleRenderer()
    : mBillboardSet(std::make_unique<BillboardSet>("", 0, true)) {
    // Parameters are added only when createParamDictionary returns true; otherwise this
    // constructor leaves the dictionary alone.
    if (createParamDictionary("BillboardParticleRenderer")) {
        ParamDictionary* dict = getParamDictionary();
        dict->addParameter(ParameterDef("billboard_type",
                                        "The type of billboard to use: 'point' faces the camera, 'oriented_common' "
                                        "and 'oriented_self' turn about a common or their own direction, "
                                        "'perpendicular_common' and 'perpendicular_self' lie across it.",
                                        PARAM_TYPE_STRING),
                           &gBillboardTypeCmd);
        dict->addParameter(ParameterDef("billboard_origin",
                                        "Where the particle's position lies on its quad: top_left, top_center, "
                                        "top_right, center_left, center, center_right, bottom_left, "
                                        "bottom_center or bottom_right.",
                                        PARAM_TYPE_STRING),
                           &gBillboardOriginCmd);
        dict->addParameter(ParameterDef("billboard_rotation_type",
                                        "What a particle's rotation turns: 'vertex' the quad, 'texcoord' its "
                                        "texture coordinates.",
                                        PARAM_TYPE_STRING),
                           &gBillboardRotationTypeCmd);
        dict->addParameter(ParameterDef("common_direction",
                                        "The direction the oriented_common and perpendicular_common types use.",
                                        PARAM_TYPE_VECTOR3),
                           &gCommonDirectionCmd);
        dict->addParameter(ParameterDef("common_up_vector",
                                        "The up vector the perpendicular types take their X axis from.",
                                        PARAM_TYPE_VECTOR3),
                           &gCommonUpVectorCmd);
        dict->addParameter(ParameterDef("point_rendering",
                                        "Draw particles as point sprites where the render system has them.",
                                        PARAM_TYPE_BOOL),
                           &gPointRenderingCmd);
        dict->addParameter(ParameterDef("accurate_facing",
                                        "Face every particle toward the camera position rather than along the "
                                        "view direction.",
                                        PARAM_TYPE_BOOL),
                           &gAccurateFacingCmd);
    }
    // Set once for the lifetime of the set: injected particle positions are to be taken as world
    // coordinates.
    mBillboardSet->setBillboardsInWorldSpace(true);
}

BillboardParticleRenderer::~BillboardParticleRenderer() = default;

const String& BillboardParticleRenderer::getType() const { return RENDERER_TYPE; }

// Rebuilds the set from the current particles on each call, so nothing is carried over from the
// last one. The culling choice is made before the particles go in, injection has to stay between
// begin and end, and the set is queued only once the batch is closed.
void BillboardParticleRenderer::_updateRenderQueue(RenderQueue* queue, ParticleList& currentParticles,
                                                   bool cullIndividually) {
    BillboardSet& set = *mBillboardSet;
    set.setCullIndividually(cullIndividually);
    set.beginBillboards(currentParticles.size());
    set._injectParticles(currentParticles);
    set.endBillboards();
    set._updateRenderQueue(queue);
}

// A material that exists is passed on by name and group rather than by pointer, so the set does
// its own lookup. The group goes along so that the lookup is made in the material's own resource
// group.
void BillboardParticleRenderer::_setMaterial(MaterialPtr& mat) {
    if (!mat) {
        mBillboardSet->setMaterial(mat); // falls back to the default material, and says so
        return;
    }
    mBillboardSet->setMaterialName(mat->getName(), mat->getGroup());
}

// ---- factory --------------------------------------------------------------------------------

const String& BillboardParticleRendererFactory::getType() const { return RENDERER_TYPE; }

// The name is ignored, as the renderer keeps none. The caller holds a raw pointer and should
// return it through destroyInstance.
ParticleSystemRenderer* BillboardParticleRendererFactory::createInstance(const String& /*name*/) {
    return new BillboardParticleRenderer();
}

// The parameter hides the helper function of the same name. A null pointer is accepted, since
// deleting it does nothing.
void BillboardParticleRendererFactory::destroyInstance(ParticleSystemRenderer* renderer) { delete renderer; }

} // namespace Zorv
