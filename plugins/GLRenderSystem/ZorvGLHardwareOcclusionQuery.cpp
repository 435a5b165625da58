/*
 * Counts the samples that pass between begin and end with one GL query object, which is made in
 * the constructor and reused for each run; a result can be read only after an end.
 */
#include "ZorvGLHardwareOcclusionQuery.h"

#include "ZorvGLContext.h"

namespace Zorv {

GLHardwareOcclusionQuery::GLHardwareOcclusionQuery() {
    if (GLContext* c = GLContext::getActive()) mGeneration = c->getGeneration();
    glGenQueries(1, &mQuery);
}

GLHardwareOcclusionQuery::~GLHardwareOcclusionQuery() {
    if (GLContext::findLive(mGeneration)) glDeleteQueries(1, &mQuery);
}

void GLHardwareOcclusionQuery::beginOcclusionQuery() {
    glBeginQuery(GL_SAMPLES_PASSED, mQuery);
    mIsQueryResultStillOutstanding = true;
}

void GLHardwareOcclusionQuery::endOcclusionQuery() {
    glEndQuery(GL_SAMPLES_PASSED);
    mEnded = true;
}

bool GLHardwareOcclusionQuery::pullOcclusionQuery(unsigned int* numOfFragments) {
    if (!mEnded) return false;
    GLuint samples = 0;
    // Blocks until the GPU has finished the query; polling isStillOutstanding first avoids the
    // stall.
    glGetQueryObjectuiv(mQuery, GL_QUERY_RESULT, &samples);
    mPixelCount = samples;
    mIsQueryResultStillOutstanding = false;
    if (numOfFragments) *numOfFragments = samples;
    return true;
}

bool GLHardwareOcclusionQuery::isStillOutstanding() {
    if (!mIsQueryResultStillOutstanding || !mEnded) return false;
    GLuint available = GL_FALSE;
    glGetQueryObjectuiv(mQuery, GL_QUERY_RESULT_AVAILABLE, &available);
    // Once the result is there the flag drops, and later calls answer without asking GL.
    mIsQueryResultStillOutstanding = available == GL_FALSE;
    return mIsQueryResultStillOutstanding;
}

} // namespace Zorv
