/**
 * @file ZorvMaterialSerializer.h
 * @brief Writes materials and the GPU programs they use back as material script text.
 */
#ifndef ZORV_MATERIALSERIALIZER_H
#define ZORV_MATERIALSERIALIZER_H

#include "ZorvCommon.h"
#include "ZorvGpuProgram.h"
#include "ZorvGpuProgramParams.h"
#include "ZorvPrerequisites.h"

#include <set>
#include <vector>

namespace Zorv {

// Builds script text in memory, with GPU program definitions held in a second buffer, so either
// text can be read as a string without a file. There is a writer and a matching listener hook for
// each level of a material: material, technique, pass and texture unit. The buffers, the set of
// program definitions and the defaults flag are members, so they carry over between calls, and
// text must be queued before exportQueued is called. Listeners are reached through fire, which
// hands a skip decision back to its caller by reference.
class Material;
class Technique;
class Pass;
class TextureUnitState;
class ColourValue;

/**
 * @brief Turns materials into script text the compiler reads back, leaving out defaults unless asked.
 *
 * Text is queued, then written to a file; listeners see every material, technique, pass and
 * texture unit before and after it is written and may skip it.
 */
class ZORV_EXPORT MaterialSerializer {
public:
    enum SerializeEvent { MSE_PRE_WRITE = 0, MSE_WRITE_BEGIN = 1, MSE_WRITE_END = 2, MSE_POST_WRITE = 3 };

    /// Every hook does nothing by default.
    class ZORV_EXPORT Listener {
    public:
        virtual ~Listener();
        // The hook gets a non-const serializer, so it can call the public writers, but it must not
        // add or remove listeners: fire is iterating over that vector at the time.
        virtual void materialEventRaised(MaterialSerializer* ser, SerializeEvent event, bool& skip, const Material* mat);
        virtual void techniqueEventRaised(MaterialSerializer* ser, SerializeEvent event, bool& skip,
                                          const Technique* tech);
        virtual void passEventRaised(MaterialSerializer* ser, SerializeEvent event, bool& skip, const Pass* pass);
        virtual void textureUnitStateEventRaised(MaterialSerializer* ser, SerializeEvent event, bool& skip,
                                                 const TextureUnitState* unit);
    };

    MaterialSerializer();
    virtual ~MaterialSerializer();

    void exportMaterial(const MaterialPtr& mat, const String& fileName, bool exportDefaults = false,
                        const bool includeProgDef = false, const String& programFilename = "",
                        const String& materialName = "");
    void queueForExport(const MaterialPtr& mat, bool clearQueued = false, bool exportDefaults = false,
                        const String& materialName = "");
    /**
     * @throws InvalidParametersException "Queue is empty !"
     * @throws IOException when a file cannot be created (the queue is then kept)
     */
    void exportQueued(const String& filename, const bool includeProgDef = false, const String& programFilename = "");
    void clearQueue();
    // Returns a reference to the live buffer, not a snapshot, so copy the string if it must
    // survive later queueing or clearing.
    const String& getQueuedAsString() const { return mBuffer; }
    /// The program definitions written by the last `writeGpuPrograms`.
    const String& getProgramsAsString() const { return mGpuProgramBuffer; }

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    void writeMaterial(const MaterialPtr& mat, const String& materialName = "");
    void writeTechnique(const Technique* tech);
    void writePass(const Pass* pass);
    void writeTextureUnit(const TextureUnitState* unit);
    void writeGpuPrograms();

protected:
    void writeAttribute(unsigned short level, const String& att, bool useMainBuffer = true);
    void writeValue(const String& val, bool useMainBuffer = true);
    void beginSection(unsigned short level, bool useMainBuffer = true);
    void endSection(unsigned short level, bool useMainBuffer = true);
    void writeGpuProgramRef(const String& attrib, const GpuProgramPtr& program,
                            const GpuProgramParametersSharedPtr& params);
    // The parameters arrive as a shared pointer but the defaults as a raw one, so the caller must
    // keep the defaults alive for the whole call. The buffer flag has no default here, unlike in
    // writeAttribute, so it has to be passed on explicitly.
    void writeGPUProgramParameters(const GpuProgramParametersSharedPtr& params,
                                   GpuProgramParameters* defaultParams, unsigned short level, bool useMainBuffer);
    void writeNamedGpuProgramParameters(const GpuProgramParametersSharedPtr& params,
                                        GpuProgramParameters* defaultParams, unsigned short level,
                                        bool useMainBuffer);
    void writeLowLevelGpuProgramParameters(const GpuProgramParametersSharedPtr& params,
                                           GpuProgramParameters* defaultParams, unsigned short level,
                                           bool useMainBuffer);
    void writeGpuProgramParameter(const String& commandName, const String& identifier,
                                  const GpuProgramParameters::AutoConstantEntry* autoEntry,
                                  const GpuProgramParameters::AutoConstantEntry* defaultAutoEntry, bool isFloat,
                                  size_t physicalIndex, size_t physicalSize,
                                  const GpuProgramParametersSharedPtr& params, GpuProgramParameters* defaultParams,
                                  unsigned short level, bool useMainBuffer);
    void writeSceneBlendFactor(SceneBlendFactor sbf);
    void writeSceneBlendFactor(SceneBlendFactor src, SceneBlendFactor dest);
    // The colour pair comes first, then the alpha pair. All four arguments have the same type, so
    // a swapped order still compiles.
    void writeSceneBlendFactor(SceneBlendFactor c_src, SceneBlendFactor c_dest, SceneBlendFactor a_src,
                               SceneBlendFactor a_dest);
    void writeCompareFunction(CompareFunction cf);
    void writeColourValue(const ColourValue& colour, bool writeAlpha = false);
    void writeLayerBlendOperationEx(LayerBlendOperationEx op);
    void writeLayerBlendSource(LayerBlendSource lbs);
    String convertFiltering(FilterOptions fo);

    // Calls the given hook on the listeners in list order and stops at the first one that leaves
    // skip true. With listeners A, B and C, if B sets it, C is not told of this event and the
    // caller sees true. Callers should pass skip in as false: a true value does not prevent the
    // first call, but ends the loop after it unless that hook clears it.
    template <typename E, typename T> void fire(SerializeEvent event, bool& skip, const T* element, E method) {
        for (Listener* l : mListeners) {
            (l->*method)(this, event, skip, element);
            if (skip) break;
        }
    }

    String mBuffer;
    String mGpuProgramBuffer;
    // Being a set, it keeps one entry however often the same string is inserted, and iterates in
    // sorted order rather than order of use.
    std::set<String> mGpuProgramDefinitionContainer;
    bool mDefaults = false;
    // Raw pointers that fire dereferences without a null check, so a listener must stay alive
    // while it is registered.
    std::vector<Listener*> mListeners;
};

} // namespace Zorv

#endif
