// Occlusion queries through GL query objects counting the samples that pass.
#ifndef ZORV_GLHARDWAREOCCLUSIONQUERY_H
#define ZORV_GLHARDWAREOCCLUSIONQUERY_H

#include "ZorvGLPrerequisites.h"

#include "ZorvHardwareOcclusionQuery.h"

namespace Zorv {

class GLHardwareOcclusionQuery : public HardwareOcclusionQuery {
public:
    GLHardwareOcclusionQuery();
    ~GLHardwareOcclusionQuery() override;

    void beginOcclusionQuery() override;
    void endOcclusionQuery() override;
    /// Waits for the result; false when no query was ever ended.
    bool pullOcclusionQuery(unsigned int* numOfFragments) override;
    bool isStillOutstanding() override;

private:
    GLuint mQuery = 0;
    /// Of the context that made the query: it is deleted only while that context lives.
    uint64 mGeneration = 0;
    bool mEnded = false;
};

} // namespace Zorv

#endif
