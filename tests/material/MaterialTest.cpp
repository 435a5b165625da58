// Materials: compiling against the device's capabilities, choosing techniques per scheme and LOD,
// splitting passes, illumination stages, pass hashes and the graveyard, copies.
#include "MaterialTestSupport.h"

#include <functional>

#include "ZorvException.h"
#include "ZorvHighLevelGpuProgramManager.h"
#include "ZorvLodStrategy.h"
#include "ZorvLodStrategyManager.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvTextureUnitState.h"

using namespace Zorv;

namespace ZorvTest {
namespace {

class MaterialTest : public MaterialFixture {};

// Appends its pass to those already there. Materials from makeMaterial start with one pass, so
// unless a test removes it first, the new pass has index 1, and that number appears in the
// expected messages. The layer names carry their index, which lets the split test see where each
// layer ended up.
Pass* texturedPass(Technique* t, int layers) {
    Pass* p = t->createPass();
    for (int i = 0; i < layers; ++i) p->createTextureUnitState("layer" + std::to_string(i) + ".png");
    return p;
}

TEST_F(MaterialTest, CompileKeepsSupportedTechniquesAndGivesEachFailureItsReason) {
    MaterialPtr mat = makeMaterial("Rules");
    // The technique that comes with a new material is dropped, so the indices in the log lines
    // below start at the first one created here.
    mat->removeAllTechniques();

    Technique* excludedVendor = mat->createTechnique();
    excludedVendor->setName("novendor");
    excludedVendor->createPass();
    excludedVendor->addGPUVendorRule(GPU_NVIDIA, Technique::EXCLUDE);

    Technique* unmatchedVendor = mat->createTechnique();
    unmatchedVendor->createPass();
    // Two include rules that both miss give one reason naming both vendors, not one reason for
    // each rule.
    unmatchedVendor->addGPUVendorRule(GPU_ATI, Technique::INCLUDE);
    unmatchedVendor->addGPUVendorRule(GPU_INTEL, Technique::INCLUDE);

    Technique* excludedDevice = mat->createTechnique();
    excludedDevice->createPass();
    // The last argument selects case sensitivity. Without it the lower-case pattern matches the
    // device name and the exclusion applies; the next technique uses the same pattern with case
    // respected, so its inclusion fails.
    excludedDevice->addGPUDeviceNameRule("zorv test*", Technique::EXCLUDE, false);

    Technique* unmatchedDevice = mat->createTechnique();
    unmatchedDevice->createPass();
    unmatchedDevice->addGPUDeviceNameRule("zorv test*", Technique::INCLUDE, true);

    // This one has no rules to break and fails on a capability instead, which is why its reason
    // names the pass and the texture unit.
    Technique* cube = mat->createTechnique();
    cube->createPass();
    cube->getPass(0)->createTextureUnitState()->setCubicTextureName("sky.png", true);

    Technique* good = mat->createTechnique();
    good->createPass();
    good->addGPUVendorRule(GPU_NVIDIA, Technique::INCLUDE);
    // Both kinds of rule have to be met. The upper-case part matches with case respected, unlike
    // the pattern above.
    good->addGPUDeviceNameRule("*GPU*", Technique::INCLUDE, true);

    mat->compile();
    // The reasons follow the order in which the techniques were created, one line for each
    // failure. The include reasons have a space before the line break, which the comparison needs.
    EXPECT_EQ(mat->getUnsupportedTechniquesExplanation(),
              "Excluded GPU vendor: nvidia\n"
              "Failed to match GPU vendor: ati intel \n"
              "Excluded GPU device: zorv test*\n"
              "Failed to match GPU device: zorv test* \n"
              "Pass 0 Tex 0: Cube maps not supported by current environment.\n");
    ASSERT_EQ(mat->getNumSupportedTechniques(), 1);
    EXPECT_EQ(mat->getSupportedTechnique(0), good);
    EXPECT_EQ(mat->getBestTechnique(), good);
    EXPECT_FALSE(mat->isCompilationRequired());
    // The log adds the technique's name in brackets when it has one, so technique 0 shows a name
    // and technique 1 does not.
    EXPECT_TRUE(log.contains("Material Rules Technique 0(novendor) is not supported. Excluded GPU vendor: nvidia\n"));
    EXPECT_TRUE(log.contains("Material Rules Technique 1 is not supported. Failed to match GPU vendor: ati intel \n"));

    // Nothing supported: a warning with every reason, and no technique to draw with.
    mat->removeTechnique(5);
    mat->compile();
    EXPECT_EQ(mat->getBestTechnique(), nullptr);
    EXPECT_TRUE(log.contains("WARNING: material Rules has no supportable Techniques and will be blank. Explanation: \n"
                             "Excluded GPU vendor: nvidia\n"));
}

TEST_F(MaterialTest, BestTechniqueFollowsTheActiveSchemeLodIndexAndListeners) {
    MaterialManager& mm = MaterialManager::getSingleton();
    MaterialPtr mat = makeMaterial("Schemes");
    mat->removeAllTechniques();
    Technique* lod0 = mat->createTechnique();
    lod0->createPass();
    Technique* lod0again = mat->createTechnique();
    lod0again->createPass();
    Technique* lod2 = mat->createTechnique();
    lod2->createPass();
    lod2->setLodIndex(2);
    Technique* high = mat->createTechnique();
    high->createPass();
    high->setSchemeName("HighEnd");
    mat->compile();

    EXPECT_EQ(mat->getNumSupportedTechniques(), 4);
    EXPECT_EQ(mat->getBestTechnique(0), lod0) << "the first of two techniques for one scheme and LOD wins";
    // A LOD index without a technique of its own falls back to the nearest lower one: 1 gives the
    // technique for 0, and 5 gives the one for 2.
    EXPECT_EQ(mat->getBestTechnique(1), lod0);
    EXPECT_EQ(mat->getBestTechnique(2), lod2);
    EXPECT_EQ(mat->getBestTechnique(5), lod2);
    // Three techniques belong to the default scheme, but two of them share LOD 0, so there are two
    // levels.
    EXPECT_EQ(mat->getNumLodLevels(MaterialManager::DEFAULT_SCHEME_NAME), 2);
    EXPECT_EQ(mat->getNumLodLevels("HighEnd"), 1);

    mm.setActiveScheme("HighEnd");
    EXPECT_EQ(mm.getActiveScheme(), "HighEnd");
    // The scheme is chosen before the LOD, so the single technique for LOD 0 answers for 3 as
    // well.
    EXPECT_EQ(mat->getBestTechnique(3), high);

    // A scheme the material does not have: listeners first, then the lowest scheme present.
    mm.setActiveScheme("Foo");
    EXPECT_EQ(mat->getBestTechnique(0), lod0);
    // Returns a preset answer and remembers which schemes it was asked about. A null answer passes
    // the question on to the next listener.
    struct Offer : MaterialManager::Listener {
        Technique* answer = nullptr;
        std::vector<String> asked;
        Technique* handleMissingScheme(unsigned short, const String& scheme, Material*, unsigned short,
                                       const Renderable*) override {
            asked.push_back(scheme);
            return answer;
        }
    } silent, helpful;
    helpful.answer = high;
    // One listener is registered for a single scheme and the other for any scheme. The silent one
    // is asked first and gives null, then the helpful one supplies a technique that beats the
    // fallback.
    mm.addListener(&silent, "Foo");
    mm.addListener(&helpful);
    EXPECT_EQ(mat->getBestTechnique(0), high);
    EXPECT_EQ(silent.asked, std::vector<String>{"Foo"});
    mm.removeListener(&helpful);
    EXPECT_EQ(mat->getBestTechnique(0), lod0);
    mm.removeListener(&silent, "Foo");
    // The later questions about this material expect the default scheme to be active again.
    mm.setActiveScheme(MaterialManager::DEFAULT_SCHEME_NAME);

    // A material whose only technique is in another scheme uses it.
    MaterialPtr only = makeMaterial("OnlyFoo");
    only->getTechnique(0)->setSchemeName("Foo");
    only->compile();
    EXPECT_EQ(only->getBestTechnique(), only->getTechnique(0));
    EXPECT_EQ(mm._getSchemeName(mm._getSchemeIndex("Foo")), "Foo");
    // An index that no scheme has gives the default name instead of an error.
    EXPECT_EQ(mm._getSchemeName(999), "Default");

    // The answer follows the techniques when they change between two questions.
    EXPECT_EQ(mat->getBestTechnique(0), lod0);
    mat->removeTechnique(0);
    mat->compile();
    EXPECT_EQ(mat->getBestTechnique(0), lod0again);
}

TEST_F(MaterialTest, TooManyLayersSplitIntoFollowingPassesWithTheLayersFallbackBlending) {
    MaterialPtr mat = makeMaterial("Split");
    Technique* t = mat->getTechnique(0);
    t->removeAllPasses();
    // The device has four units, so ten layers need passes of 4, 4 and 2. The pass created next
    // starts at index 1 and has to move to 3.
    Pass* first = texturedPass(t, 10);
    Pass* after = t->createPass();
    after->setName("after");
    // Layers 4 and 8 become the first layers of the second and third pass. Their operations decide
    // how those passes blend with what is already drawn, so the two differ here.
    first->getTextureUnitState(4)->setColourOperation(LBO_ADD);
    first->getTextureUnitState(8)->setColourOperation(LBO_ALPHA_BLEND);

    mat->compile();
    ASSERT_EQ(mat->getNumSupportedTechniques(), 1);
    ASSERT_EQ(t->getNumPasses(), 4);
    EXPECT_EQ(t->getPass(0), first);
    EXPECT_EQ(t->getPass(3), after);
    EXPECT_EQ(after->getIndex(), 3);
    std::vector<int> layerCounts;
    for (unsigned short i = 0; i < 4; ++i) layerCounts.push_back(t->getPass(i)->getNumTextureUnitStates());
    EXPECT_EQ(layerCounts, (std::vector<int>{4, 4, 2, 0}));

    Pass* second = t->getPass(1);
    EXPECT_EQ(second->getTextureUnitState(0)->getTextureName(), "layer4.png");
    // Adding a layer becomes adding a whole pass: source and destination both count in full.
    EXPECT_EQ(second->getSourceBlendFactor(), SBF_ONE);
    EXPECT_EQ(second->getDestBlendFactor(), SBF_ONE);
    // The frame buffer blend now does the combining, so the layer itself just passes its texture
    // through. Keeping the old operation would apply it twice.
    EXPECT_EQ(second->getTextureUnitState(0)->getColourBlendMode().operation, LBX_SOURCE1);
    EXPECT_EQ(second->getTextureUnitState(0)->getColourBlendMode().source1, LBS_TEXTURE);
    EXPECT_EQ(second->getTextureUnitState(0)->getAlphaBlendMode().operation, LBX_SOURCE1);
    EXPECT_EQ(second->getTextureUnitState(0)->getParent(), second);
    Pass* third = t->getPass(2);
    // The third pass holds layers 8 and 9, so its second layer is the last of the ten.
    EXPECT_EQ(third->getTextureUnitState(1)->getTextureName(), "layer9.png");
    EXPECT_EQ(third->getSourceBlendFactor(), SBF_SOURCE_ALPHA);
    EXPECT_EQ(third->getDestBlendFactor(), SBF_ONE_MINUS_SOURCE_ALPHA);
}

TEST_F(MaterialTest, WithoutSplittingTooManyLayersMakeTheTechniqueUnsupported) {
    MaterialPtr mat = makeMaterial("NoSplit");
    Technique* t = mat->getTechnique(0);
    t->removeAllPasses();
    texturedPass(t, 6);
    // The argument forbids splitting, so six layers on four units make the technique unsupported
    // and leave its pass as it was.
    mat->compile(false);
    EXPECT_EQ(mat->getNumSupportedTechniques(), 0);
    EXPECT_EQ(mat->getUnsupportedTechniquesExplanation(),
              "Pass 0: Too many texture units for the current hardware and no splitting allowed.\n");
    EXPECT_EQ(t->getNumPasses(), 1);
    EXPECT_EQ(t->getPass(0)->_split(0), nullptr) << "no number of passes fits layers into no units";
    // All six layers fit into six units, so there is nothing to split off and the result is null
    // as well.
    EXPECT_EQ(t->getPass(0)->_split(6), nullptr);
}

TEST_F(MaterialTest, ProgrammablePassesAreNeverSplit) {
    HighLevelGpuProgramManager& hm = HighLevelGpuProgramManager::getSingleton();
    // The passes below refer to these programs by name, so the returned pointers need not be kept.
    hm.createProgram("fp", "General", "glsl", GPT_FRAGMENT_PROGRAM)->setSource("uniform vec4 c;");
    hm.createProgram("gp", "General", "glsl", GPT_GEOMETRY_PROGRAM)->setSource("uniform vec4 g;");

    // A fragment program samples as many layers as it likes.
    MaterialPtr frag = makeMaterial("FragmentMany");
    Technique* t = frag->getTechnique(0);
    texturedPass(t, 6)->setFragmentProgram("fp");
    frag->compile();
    EXPECT_EQ(frag->getNumSupportedTechniques(), 1) << frag->getUnsupportedTechniquesExplanation();
    // The count is the pass that came with the material plus the one added here. A split would
    // have made it three.
    EXPECT_EQ(t->getNumPasses(), 2) << "not split";
    EXPECT_EQ(t->getPass(1)->getNumTextureUnitStates(), 6);

    // A geometry program cannot be split either: the technique is unsupported, compile does not throw.
    MaterialPtr geom = makeMaterial("GeometryMany");
    texturedPass(geom->getTechnique(0), 6)->setGeometryProgram("gp");
    EXPECT_NO_THROW(geom->compile());
    EXPECT_EQ(geom->getNumSupportedTechniques(), 0);
    EXPECT_EQ(geom->getUnsupportedTechniquesExplanation(),
              "Pass 1: Too many texture units for the current hardware and cannot split programmable passes.\n");
    // Called directly, the split throws for a programmable pass, whereas compile reports the same
    // case as an unsupported technique.
    EXPECT_THROW(geom->getTechnique(0)->getPass(1)->_split(4), InvalidParametersException);
}

TEST_F(MaterialTest, ContentTypeLookupFindsTheNthLayerOfAType) {
    Pass* p = makeMaterial("Content")->getTechnique(0)->getPass(0);
    p->createTextureUnitState("a.png");
    p->createTextureUnitState()->setContentType(TextureUnitState::CONTENT_SHADOW);
    p->createTextureUnitState("b.png");
    p->createTextureUnitState()->setContentType(TextureUnitState::CONTENT_SHADOW);
    // The layers are named, shadow, named, shadow, so the shadow layers sit at 1 and 3. The second
    // argument counts within one content type, and the result is an index into the whole pass.
    EXPECT_EQ(p->_getTextureUnitWithContentTypeIndex(TextureUnitState::CONTENT_SHADOW, 0), 1);
    EXPECT_EQ(p->_getTextureUnitWithContentTypeIndex(TextureUnitState::CONTENT_SHADOW, 1), 3);
    // Four layers give 5 as the answer for not found, so callers must compare with the layer count
    // before using the result as an index.
    EXPECT_EQ(p->_getTextureUnitWithContentTypeIndex(TextureUnitState::CONTENT_SHADOW, 2), 5) << "none: count + 1";
    EXPECT_EQ(p->_getTextureUnitWithContentTypeIndex(TextureUnitState::CONTENT_NAMED, 1), 2);
    EXPECT_EQ(p->_getTextureUnitWithContentTypeIndex(TextureUnitState::CONTENT_COMPOSITOR, 0), 5);
    // The second named layer moves from 2 to 1 and the remaining shadow layer from 3 to 2, so an
    // index remembered from before would be wrong.
    p->removeTextureUnitState(1);
    EXPECT_EQ(p->_getTextureUnitWithContentTypeIndex(TextureUnitState::CONTENT_SHADOW, 0), 2) << "rebuilt after a change";
}

// Makes the fixture's device report zero texture units, the case in which dividing layers among
// passes can never come to an end.
class NoTextureUnitsTest : public MaterialFixture {
    unsigned short textureUnits() const override { return 0; }
};

TEST_F(NoTextureUnitsTest, LayersOnDeviceWithoutUnitsAreUnsupportedInsteadOfSplitForever) {
    MaterialPtr mat = makeMaterial("NoUnits");
    Technique* t = mat->getTechnique(0);
    texturedPass(t, 1);
    // Splitting is allowed, but no pass could hold even one layer. Compile must therefore give up,
    // with the same reason as when splitting is forbidden.
    mat->compile(true);
    EXPECT_EQ(mat->getNumSupportedTechniques(), 0);
    EXPECT_EQ(mat->getUnsupportedTechniquesExplanation(),
              "Pass 1: Too many texture units for the current hardware and no splitting allowed.\n");
}

TEST_F(MaterialTest, IlluminationStagesOfATwoPassTechnique) {
    MaterialPtr mat = makeMaterial("Stages");
    Technique* t = mat->getTechnique(0);
    Pass* base = t->getPass(0);
    // Without diffuse and specular the first pass adds nothing for a light, so it can serve as an
    // ambient stage unchanged.
    base->setDiffuse(ColourValue::Black);
    base->setSpecular(ColourValue::Black);
    // This pass has ambient, light-dependent and texture parts, so it is taken apart into three
    // derived passes. With the first pass used as it is, that makes four stages.
    Pass* lit = texturedPass(t, 2);
    lit->setAmbient(0.25f, 0.25f, 0.25f);
    lit->setDiffuse(0.5f, 0.5f, 0.5f, 0.75f);
    lit->setSelfIllumination(0.1f, 0.1f, 0.1f);
    mat->compile();

    Technique::IlluminationPassIterator it = t->getIlluminationPassIterator();
    std::vector<IlluminationPass*> stages;
    while (it.hasMoreElements()) stages.push_back(it.getNext());
    ASSERT_EQ(stages.size(), 4u);

    EXPECT_EQ(stages[0]->stage, IS_AMBIENT);
    EXPECT_EQ(stages[0]->pass, base);
    EXPECT_FALSE(stages[0]->destroyOnShutdown);

    const Pass* ambient = stages[1]->pass;
    EXPECT_EQ(stages[1]->stage, IS_AMBIENT);
    // The flag marks passes made for the stages, which must be disposed of later. The material's
    // own passes have it off.
    EXPECT_TRUE(stages[1]->destroyOnShutdown);
    EXPECT_EQ(stages[1]->originalPass, lit);
    EXPECT_EQ(ambient->getNumTextureUnitStates(), 0);
    // Only the colour is blacked out; the alpha of 0.75 comes over from the original pass.
    EXPECT_EQ(ambient->getDiffuse(), ColourValue(0, 0, 0, 0.75f));
    EXPECT_EQ(ambient->getSpecular(), ColourValue::Black);
    EXPECT_EQ(ambient->getAmbient(), ColourValue(0.25f, 0.25f, 0.25f));

    const Pass* perLight = stages[2]->pass;
    EXPECT_EQ(stages[2]->stage, IS_PER_LIGHT);
    EXPECT_EQ(perLight->getNumTextureUnitStates(), 0);
    // This stage is added on top of the earlier ones, so ambient and self-illumination must be
    // black or they would be counted again.
    EXPECT_EQ(perLight->getAmbient(), ColourValue::Black);
    EXPECT_EQ(perLight->getSelfIllumination(), ColourValue::Black);
    EXPECT_EQ(perLight->getDiffuse(), lit->getDiffuse());
    EXPECT_EQ(perLight->getSourceBlendFactor(), SBF_ONE);
    EXPECT_EQ(perLight->getDestBlendFactor(), SBF_ONE);

    const Pass* decal = stages[3]->pass;
    EXPECT_EQ(stages[3]->stage, IS_DECAL);
    EXPECT_EQ(decal->getNumTextureUnitStates(), 2);
    EXPECT_FALSE(decal->getLightingEnabled());
    // Destination colour with zero multiplies the texture into the lighting already drawn: a
    // texture value of 0.5 over a lit value of 0.5 gives 0.25.
    EXPECT_EQ(decal->getSourceBlendFactor(), SBF_DEST_COLOUR);
    EXPECT_EQ(decal->getDestBlendFactor(), SBF_ZERO);
    EXPECT_EQ(decal->getDiffuse(), ColourValue(0, 0, 0, 0.75f));

    // Built once per compile: the next compile drops the derived passes into the graveyard.
    EXPECT_TRUE(t->getIlluminationPassIterator().hasMoreElements());
    mat->compile();
    // After this compile the derived passes are on their way out, so the pointer serves as a key
    // and is not read through. The cast is needed because the set holds non-const pointers.
    EXPECT_EQ(Pass::getPassGraveyard().count(const_cast<Pass*>(decal)), 1u);
    EXPECT_FALSE(mat->isCompilationRequired()) << "building stages must not ask for another compile";

    // Passes that all name their stage are used as they are.
    base->setIlluminationStage(IS_AMBIENT);
    lit->setIlluminationStage(IS_DECAL);
    // The iterator has to be fetched again, because the earlier one ran over the derived stages.
    it = t->getIlluminationPassIterator();
    std::vector<std::pair<IlluminationStage, Pass*>> manual;
    while (it.hasMoreElements()) {
        IlluminationPass* ip = it.getNext();
        manual.emplace_back(ip->stage, ip->pass);
        EXPECT_FALSE(ip->destroyOnShutdown);
    }
    EXPECT_EQ(manual, (std::vector<std::pair<IlluminationStage, Pass*>>{{IS_AMBIENT, base}, {IS_DECAL, lit}}));
}

TEST_F(MaterialTest, PassHashPutsTheIndexOverTheFirstTwoTextureNames) {
    MaterialPtr mat = makeMaterial("Hash");
    Technique* t = mat->getTechnique(0);
    Pass* p = t->getPass(0);
    // Keeps the low 14 bits of a name's hash. Two such fields and 4 bits of index fill the 32
    // bits.
    auto field = [](const String& s) { return static_cast<uint32>(std::hash<String>()(s)) & 0x3FFFu; };

    EXPECT_EQ(Pass::getHashFunction(), Pass::getBuiltinHashFunction(Pass::MIN_TEXTURE_CHANGE));
    EXPECT_EQ(p->getHash(), 0u) << "pass 0 without layers";
    p->createTextureUnitState("wall.png");
    p->createTextureUnitState("dirt.png");
    p->createTextureUnitState("ignored.png");
    // Only the low 4 bits of the index fit above the two texture fields, so 17 becomes 1. The
    // third layer takes no part in the hash.
    p->_notifyIndex(17);
    p->_recalculateHash();
    EXPECT_EQ(p->getHash(), (1u << 28) | (field("wall.png") << 14) | field("dirt.png"));

    Pass::setHashFunction(Pass::MIN_GPU_PROGRAM_CHANGE);
    p->_recalculateHash();
    EXPECT_EQ(p->getHash(), 1u << 28) << "no programs: only the index";
    // The hash function is static and shared by passes of other materials, so it is put back for
    // whatever runs next.
    Pass::setHashFunction(Pass::MIN_TEXTURE_CHANGE);
}

TEST_F(MaterialTest, ChangedPassesOfLoadedMaterialsAreRehashedByPendingUpdates) {
    MaterialPtr mat = makeMaterial("Rehash");
    Pass* p = mat->getTechnique(0)->getPass(0);
    p->createTextureUnitState("one.png");
    // Clears whatever creating the material and its layer left behind, so the check below starts
    // from a known state.
    Pass::processPendingPassUpdates();
    EXPECT_TRUE(Pass::getDirtyHashList().empty()) << "an unloaded material's passes do not wait in the list";

    mat->load();
    ASSERT_TRUE(mat->isLoaded());
    EXPECT_EQ(Pass::getDirtyHashList().count(p), 1u) << "the change made while unloaded is queued on load";
    Pass::processPendingPassUpdates();
    uint32 before = p->getHash();

    // Changing a layer only queues its pass. The old hash stays in place until the pending updates
    // run, so code that sorts by it sees no change in between.
    p->getTextureUnitState(0)->setTextureName("two.png");
    EXPECT_EQ(Pass::getDirtyHashList().count(p), 1u);
    EXPECT_EQ(p->getHash(), before) << "recomputed only by the pending updates";
    Pass::processPendingPassUpdates();
    EXPECT_NE(p->getHash(), before);
    EXPECT_TRUE(Pass::getDirtyHashList().empty());

    // Removed passes wait in the graveyard until the pending updates delete them.
    Pass* extra = mat->getTechnique(0)->createPass();
    // Index 1 is the pass just created. It leaves the technique at once but is not yet deleted;
    // after the pending updates the pointer must not be used.
    mat->getTechnique(0)->removePass(1);
    EXPECT_EQ(Pass::getPassGraveyard().count(extra), 1u);
    Pass::processPendingPassUpdates();
    EXPECT_TRUE(Pass::getPassGraveyard().empty());
}

TEST_F(MaterialTest, CloneAndCopyCarryEverythingButTheIdentity) {
    MaterialPtr src = makeMaterial("Original");
    src->setReceiveShadows(false);
    Technique* t = src->getTechnique(0);
    t->setName("main");
    t->setSchemeName("HighEnd");
    t->addGPUVendorRule(GPU_NVIDIA, Technique::INCLUDE);
    Pass* p = t->getPass(0);
    p->setDiffuse(0.1f, 0.2f, 0.3f, 1.0f);
    p->setSceneBlending(SBT_ADD);
    p->createTextureUnitState("brick.png")->setTextureUScale(2);
    // A second technique with a different setting shows that the copy goes beyond the first one.
    src->createTechnique()->createPass()->setLightingEnabled(false);

    MaterialPtr copy = src->clone("Copy");
    ASSERT_FALSE(copy.isNull());
    EXPECT_EQ(copy->getName(), "Copy");
    EXPECT_EQ(copy->getGroup(), "General");
    EXPECT_NE(copy->getHandle(), src->getHandle());
    EXPECT_FALSE(copy->getReceiveShadows());
    ASSERT_EQ(copy->getNumTechniques(), 2);
    Technique* ct = copy->getTechnique(0);
    // The copy is deep: techniques, passes and layers are new objects, and each points to its
    // parent inside the copy, not back into the source.
    EXPECT_NE(ct, t);
    EXPECT_EQ(ct->getParent(), copy.get());
    EXPECT_EQ(ct->getName(), "main");
    EXPECT_EQ(ct->getSchemeName(), "HighEnd");
    EXPECT_EQ(ct->getGPUVendorRuleIterator().peekNext().vendor, GPU_NVIDIA);
    Pass* cp = ct->getPass(0);
    EXPECT_NE(cp, p);
    EXPECT_EQ(cp->getParent(), ct);
    EXPECT_EQ(cp->getDiffuse(), ColourValue(0.1f, 0.2f, 0.3f, 1.0f));
    // The blend type set on the source arrives as separate factors, and adding means a destination
    // factor of one.
    EXPECT_EQ(cp->getDestBlendFactor(), SBF_ONE);
    ASSERT_EQ(cp->getNumTextureUnitStates(), 1);
    EXPECT_NE(cp->getTextureUnitState(0), p->getTextureUnitState(0));
    EXPECT_EQ(cp->getTextureUnitState(0)->getParent(), cp);
    EXPECT_EQ(cp->getTextureUnitState(0)->getTextureName(), "brick.png");
    EXPECT_FLOAT_EQ(cp->getTextureUnitState(0)->getTextureUScale(), 2.0f);
    EXPECT_FALSE(copy->getTechnique(1)->getPass(0)->getLightingEnabled());

    // Changing the copy leaves the original alone.
    cp->getTextureUnitState(0)->setTextureName("stone.png");
    EXPECT_EQ(p->getTextureUnitState(0)->getTextureName(), "brick.png");

    MaterialPtr target = makeMaterial("Target");
    ResourceHandle handle = target->getHandle();
    // Copying into an existing material replaces its contents, here one technique by two, while
    // its name and handle stay. Anything that refers to it by either still finds it.
    src->copyDetailsTo(target);
    EXPECT_EQ(target->getName(), "Target");
    EXPECT_EQ(target->getHandle(), handle);
    EXPECT_EQ(target->getNumTechniques(), 2);

    // The second argument switches the group change on. Without it, as in the first clone, the
    // copy has the group of its source.
    MaterialPtr other = src->clone("Elsewhere", true, "Internal");
    EXPECT_EQ(other->getGroup(), "Internal");
}

TEST_F(MaterialTest, NewMaterialsCopyTheDefaultSettings) {
    MaterialManager& mm = MaterialManager::getSingleton();
    // The manager returns a general resource pointer, so it has to be cast before material
    // functions can be called.
    MaterialPtr white = mm.getByName("BaseWhite").staticCast<Material>();
    ASSERT_FALSE(white.isNull());
    EXPECT_TRUE(white->getTechnique(0)->getPass(0)->getLightingEnabled());
    MaterialPtr unlit = mm.getByName("BaseWhiteNoLighting").staticCast<Material>();
    ASSERT_FALSE(unlit.isNull());
    EXPECT_FALSE(unlit->getTechnique(0)->getPass(0)->getLightingEnabled());

    Pass* defaults = mm.getDefaultSettings()->getTechnique(0)->getPass(0);
    EXPECT_EQ(defaults->getAmbient(), ColourValue::White);
    EXPECT_EQ(defaults->getSpecular(), ColourValue::Black);
    EXPECT_EQ(defaults->getCullingMode(), CULL_CLOCKWISE);
    EXPECT_EQ(defaults->getDepthFunction(), CMPF_LESS_EQUAL);
    EXPECT_EQ(defaults->getMaxSimultaneousLights(), 8);
    EXPECT_FLOAT_EQ(defaults->getFogDensity(), 0.001f);
    EXPECT_EQ(defaults->getName(), "0");

    // The settings are copied when a material is created. One made afterwards gets 42, while the
    // older white material keeps 0.
    defaults->setShininess(42);
    MaterialPtr later = makeMaterial("Later");
    EXPECT_FLOAT_EQ(later->getTechnique(0)->getPass(0)->getShininess(), 42.0f);
    EXPECT_FLOAT_EQ(white->getTechnique(0)->getPass(0)->getShininess(), 0.0f);
    defaults->setShininess(0);
}

TEST_F(MaterialTest, IndicesOutOfRangeThrowOnReadAndAreIgnoredOnRemoval) {
    MaterialPtr mat = makeMaterial("Indices");
    // Reading by index throws when there is nothing at that index, so callers get no null pointer
    // to check. Lookup by name, further down, returns null instead.
    EXPECT_THROW(mat->getTechnique(1), InvalidParametersException);
    EXPECT_THROW(mat->getSupportedTechnique(0), InvalidParametersException);
    EXPECT_THROW(mat->getTechnique(0)->getPass(3), InvalidParametersException);
    EXPECT_THROW(mat->getTechnique(0)->getPass(0)->getTextureUnitState(0), InvalidParametersException);
    // Removing something that is not there changes nothing, which the count after these three
    // calls confirms for the techniques.
    mat->removeTechnique(7);
    mat->getTechnique(0)->removePass(7);
    mat->getTechnique(0)->getPass(0)->removeTextureUnitState(7);
    EXPECT_EQ(mat->getNumTechniques(), 1);
    // The only pass has no position 1 to move to, so the call reports false and does not throw.
    EXPECT_FALSE(mat->getTechnique(0)->movePass(0, 1));
    EXPECT_EQ(mat->getTechnique("missing"), nullptr);

    Pass* a = mat->getTechnique(0)->getPass(0);
    MaterialPtr other = makeMaterial("Other");
    // This layer already belongs to a pass of another material. Attaching it here as well would
    // give it two parents.
    TextureUnitState* foreign = other->getTechnique(0)->getPass(0)->createTextureUnitState("x.png");
    try {
        a->addTextureUnitState(foreign);
        FAIL() << "a layer of another pass was taken";
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "TextureUnitState already attached to another pass");
        EXPECT_EQ(e.getSource(), "Pass:addTextureUnitState");
    }
    try {
        a->getTextureUnitStateIndex(foreign);
        FAIL() << "a foreign layer had an index";
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "TextureUnitState is not attached to this pass");
    }
}

TEST_F(MaterialTest, LodValuesAreTransformedByTheMaterialsStrategy) {
    MaterialPtr mat = makeMaterial("Lods");
    ASSERT_NE(mat->getLodStrategy(), nullptr);
    EXPECT_EQ(mat->getLodStrategy()->getName(), "Distance");
    // Takes the iterator by value, so reading it to the end does not use up one held by the
    // caller.
    auto values = [](Material::LodValueIterator it) {
        std::vector<Real> out;
        while (it.hasMoreElements()) out.push_back(it.getNext());
        return out;
    };
    // The second call replaces these levels; if they were added up, 5 and 6 would show in the
    // lists below.
    mat->setLodLevels({5, 6});
    mat->setLodLevels({10, 20});
    // The strategy's base value comes first, so two levels give three entries and index 0 covers
    // everything before the first level.
    EXPECT_EQ(values(mat->getUserLodValueIterator()), (std::vector<Real>{0, 10, 20}));
    EXPECT_EQ(values(mat->getLodValueIterator()), (std::vector<Real>{0, 100, 400})) << "distances are squared";
    // The lookup takes values that are already transformed: 99 lies below 100 and gives 0, 150
    // lies between 100 and 400 and gives 1.
    EXPECT_EQ(mat->getLodIndex(99), 0);
    EXPECT_EQ(mat->getLodIndex(150), 1);
    EXPECT_EQ(mat->getLodIndex(1e6f), 2);

    LodStrategy* pixels = LodStrategyManager::getSingleton().getStrategy("PixelCount");
    ASSERT_NE(pixels, nullptr);
    mat->setLodStrategy(pixels);
    // Changing the strategy transforms the user's values anew. This one leaves 10 and 20 as they
    // are and brings its own base value.
    EXPECT_EQ(values(mat->getLodValueIterator()), (std::vector<Real>{pixels->getBaseValue(), 10, 20}));
}

TEST_F(MaterialTest, ShadowMaterialsAreFoundByNameNowOrWhenLoading) {
    MaterialPtr caster = makeMaterial("Caster");
    MaterialPtr mat = makeMaterial("Shadowed");
    Technique* t = mat->getTechnique(0);
    t->setShadowCasterMaterial("Caster");
    EXPECT_EQ(t->getShadowCasterMaterial(), caster);
    // No material has this name yet. The setter does not throw but keeps the name, so the material
    // can be created later.
    t->setShadowReceiverMaterial("NotYet");
    EXPECT_TRUE(t->getShadowReceiverMaterial().isNull());
    MaterialPtr receiver = makeMaterial("NotYet");
    mat->load();
    EXPECT_EQ(t->getShadowReceiverMaterial(), receiver) << "looked up again when the technique loads";
    // Loading the material also loads the caster and receiver its technique refers to, though
    // neither was loaded directly.
    EXPECT_TRUE(receiver->isLoaded());
    EXPECT_TRUE(caster->isLoaded());
}

TEST_F(MaterialTest, TheManagerServesTheMaterialResourceTypeAndRefusesManualMaterials) {
    EXPECT_EQ(ResourceGroupManager::getSingleton()._getResourceManager("Material"),
              MaterialManager::getSingletonPtr());
    EXPECT_FLOAT_EQ(MaterialManager::getSingleton().getLoadingOrder(), 100.0f);
    // The last argument asks for a manually loaded material. It is still created, but as an
    // ordinary one, with a line in the log.
    MaterialPtr manual =
        MaterialManager::getSingleton().create("Handmade", "General", true).staticCast<Material>();
    EXPECT_FALSE(manual->isManuallyLoaded());
    EXPECT_TRUE(log.contains("Material Handmade was requested with isManual=true, but this is not applicable for "
                             "materials; the flag has been reset to false"));
}

TEST_F(MaterialTest, MovingAndRemovingPassesRenumbersThem) {
    Technique* t = makeMaterial("Order")->getTechnique(0);
    Pass* a = t->getPass(0);
    Pass* b = t->createPass();
    Pass* c = t->createPass();
    // Moves the last pass to the front: a, b, c becomes c, a, b, and the stored indices follow the
    // new order.
    EXPECT_TRUE(t->movePass(2, 0));
    EXPECT_EQ((std::vector<Pass*>{t->getPass(0), t->getPass(1), t->getPass(2)}), (std::vector<Pass*>{c, a, b}));
    EXPECT_EQ((std::vector<int>{c->getIndex(), a->getIndex(), b->getIndex()}), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(a->getName(), "0") << "names stay as they were given";
    t->removePass(0);
    EXPECT_EQ(a->getIndex(), 0);
    EXPECT_EQ(b->getIndex(), 1);
    EXPECT_EQ(Pass::getPassGraveyard().count(c), 1u);
    // Names are compared as text and do not follow the index. This finds the pass that was called
    // "0" when it was created.
    EXPECT_EQ(t->getPass("0"), a);
}

TEST_F(MaterialTest, ChangingTechniquesMarksTheMaterialForCompilationAndUnloadsIt) {
    MaterialPtr mat = makeMaterial("Dirty");
    mat->load();
    ASSERT_TRUE(mat->isLoaded());
    EXPECT_FALSE(mat->isCompilationRequired());
    mat->getTechnique(0)->setLodIndex(1);
    EXPECT_TRUE(mat->isCompilationRequired());
    EXPECT_FALSE(mat->isLoaded());
    // Touching compiles the material again if needed, which clears the flag set by the change
    // above.
    mat->touch();
    EXPECT_FALSE(mat->isCompilationRequired());
    // The only technique now has LOD 1 and nothing lower exists for 0, so the lookup gives that
    // technique instead of null.
    EXPECT_EQ(mat->getBestTechnique(0), mat->getTechnique(0));
}

} // namespace
} // namespace ZorvTest
