/**
 * @file ZorvGpuProgramUsage.h
 * @brief One program slot of a pass: the program and the parameters it runs with.
 */
#ifndef ZORV_GPUPROGRAMUSAGE_H
#define ZORV_GPUPROGRAMUSAGE_H

#include "ZorvGpuProgram.h"
#include "ZorvPrerequisites.h"

namespace Zorv {

class Pass;

/**
 * @brief Binds a program to a vertex, fragment or geometry slot of a pass.
 *
 * Listens to its program: when the program reloads, the parameters are made again from it and
 * values set by name carry over, so that values a script set survive a reload.
 */
class ZORV_EXPORT GpuProgramUsage : public Resource::Listener {
public:
    GpuProgramUsage(GpuProgramType gptype, Pass* parent);
    /// A copy for another pass; the parameters are copied, not shared.
    GpuProgramUsage(const GpuProgramUsage& rhs, Pass* newparent);
    ~GpuProgramUsage() override;
    GpuProgramUsage(const GpuProgramUsage&) = delete;
    GpuProgramUsage& operator=(const GpuProgramUsage&) = delete;

    GpuProgramType getType() const { return mType; }
    /**
     * @brief Uses the program of that name (high-level programs first).
     * @throws ItemIdentityException when there is none
     */
    void setProgramName(const String& name, bool resetParams = true);
    void setProgram(GpuProgramPtr& prog);
    const GpuProgramPtr& getProgram() const { return mProgram; }
    const String& getProgramName() const;
    /// Replaces the parameters (shared, not copied).
    void setParameters(GpuProgramParametersSharedPtr params);
    /// @throws InvalidParametersException when there are no parameters (no program yet)
    GpuProgramParametersSharedPtr getParameters();
    Pass* getParent() const { return mParent; }

    /**
     * @brief Loads the program.
     * @throws InvalidParametersException when the program's type differs from the slot's
     */
    void _load();
    void _unload();

    void unloadingComplete(Resource* prog) override;
    void loadingComplete(Resource* prog) override;

protected:
    void recreateParameters();
    static String slotName(GpuProgramType t);

    GpuProgramType mType;
    Pass* mParent;
    GpuProgramPtr mProgram;
    GpuProgramParametersSharedPtr mParameters;
    bool mRecreateParams = false;
};

} // namespace Zorv

#endif
