/*
 * Loads ARB assembler text into GL program objects, switches them on and off for their target and
 * sends their registers as program local parameters. Loading records the id together with the
 * generation of the context it was made in, and release uses that generation to decide whether the
 * id can still be deleted. Binding goes through the context's state tracker; the parameter calls
 * go straight to GL and reach whatever program is bound to the target, so bind has to come first.
 */
#include "ZorvGLGpuProgram.h"

#include <cstring>

#include "ZorvException.h"
#include "ZorvGLContext.h"
#include "ZorvGLStateTracker.h"
#include "ZorvStringConverter.h"

namespace Zorv {

GLArbGpuProgram::GLArbGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                                 const String& group, bool isManual, ManualResourceLoader* loader)
    : GpuProgram(creator, name, handle, group, isManual, loader) {
    if (createParamDictionary("GLArbGpuProgram")) setupBaseParamDictionary();
}

GLArbGpuProgram::~GLArbGpuProgram() { release(); }

void GLArbGpuProgram::release() {
    if (mProgramId) {
        // Deleted only while the context that made it lives; a dead context took it along.
        if (GLContext* c = GLContext::findLive(mGeneration)) {
            // The tracker drops the id first: GL may hand the same number out again, and a
            // remembered binding would then make the new program look already bound.
            c->getState().forgetProgramARB(mProgramId);
            glDeleteProgramsARB(1, &mProgramId);
        }
    }
    mProgramId = 0;
}

void GLArbGpuProgram::loadFromSource() {
    GLContext* context = GLContext::getActive();
    if (!context)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "GLArbGpuProgram::loadFromSource: no GL context",
                    "GLArbGpuProgram::loadFromSource");
    // Runs before mGeneration is overwritten, because the old id has to be judged by the context
    // that made it.
    release();
    mGeneration = context->getGeneration();
    glGenProgramsARB(1, &mProgramId);
    GLStateTracker& state = context->getState();
    state.bindProgramARB(getTarget(), mProgramId);
    // Empties the errors left by earlier calls, so that the check after the upload speaks only of
    // this program's text.
    while (glGetError() != GL_NO_ERROR) {
    }
    glProgramStringARB(getTarget(), GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(mSource.size()), mSource.data());
    GLint errorPos = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPos);
    if (errorPos != -1 || glGetError() != GL_NO_ERROR) {
        const GLubyte* message = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
        const String text = message ? reinterpret_cast<const char*>(message) : "";
        // The message is already copied, and the half-made object goes before the throw, leaving
        // the id at 0.
        release();
        ZORV_EXCEPT(Exception::ERR_RENDERING_API,
                    "Cannot load GL " + typeToString(mType) + " " + mName + " at character " +
                        StringConverter::toString(static_cast<int>(errorPos)) + ": " + text,
                    "GLArbGpuProgram::loadFromSource");
    }
}

void GLArbGpuProgram::unloadImpl() { release(); }

void GLArbGpuProgram::bind(GLStateTracker& state) {
    state.setProgramARBEnabled(getTarget(), true);
    state.bindProgramARB(getTarget(), mProgramId);
}

void GLArbGpuProgram::unbind(GLStateTracker& state) { state.setProgramARBEnabled(getTarget(), false); }

void GLArbGpuProgram::bindParameters(const GpuProgramParameters& params, uint16 mask) {
    const GpuLogicalBufferStructPtr& logical = params.getFloatLogicalBufferStruct();
    if (logical.isNull()) return;
    const FloatConstantList& values = params.getFloatConstantList();
    const GLenum target = getTarget();
    for (const auto& kv : logical->map) {
        const GpuLogicalIndexUse& use = kv.second;
        if (!(use.variability & mask)) continue;
        // Every register is its own record; values past this object's buffer are not sent.
        if (use.physicalIndex + 4 > values.size()) continue;
        // An entry needs four floats: with 16 values, offset 12 is sent and offset 13 is skipped.
        glProgramLocalParameter4fvARB(target, static_cast<GLuint>(kv.first), values.data() + use.physicalIndex);
    }
}

void GLArbGpuProgram::bindPassIterationParameter(const GpuProgramParameters& params) {
    if (!params.hasPassIterationNumber()) return;
    const size_t physical = params.getPassIterationNumberIndex();
    const GpuLogicalBufferStructPtr& logical = params.getFloatLogicalBufferStruct();
    if (logical.isNull() || physical + 4 > params.getFloatConstantList().size()) return;
    // The parameters know only the offset in the float buffer, so the map is searched backwards
    // for the register that uses it.
    for (const auto& kv : logical->map) {
        if (kv.second.physicalIndex == physical) {
            glProgramLocalParameter4fvARB(getTarget(), static_cast<GLuint>(kv.first),
                                          params.getFloatConstantList().data() + physical);
            return;
        }
    }
}

GLGpuProgramManager::~GLGpuProgramManager() = default;

Resource* GLGpuProgramManager::createImpl(const String& name, ResourceHandle handle, const String& group,
                                          bool isManual, ManualResourceLoader* loader, GpuProgramType gptype,
                                          const String& syntaxCode) {
    GLArbGpuProgram* p = new GLArbGpuProgram(this, name, handle, group, isManual, loader);
    p->setType(gptype);
    p->setSyntaxCode(syntaxCode);
    return p;
}

} // namespace Zorv
