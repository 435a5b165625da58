/*
 * Allocates a GL buffer store and lets callers map, read and write it for as long as its context
 * lives. The constructor records the generation of the active context. Later operations with work
 * to do look that context up again, which also makes it current, and then bind the buffer. A
 * non-empty map sets a flag that unmap clears and the destructor consults, so a mapped store is
 * unmapped before its name is deleted.
 */
#include "ZorvGLBufferObject.h"

#include "ZorvException.h"
#include "ZorvGLContext.h"
#include "ZorvGLMappings.h"
#include "ZorvGLStateTracker.h"
#include "ZorvStringConverter.h"

namespace Zorv {

GLBufferObject::GLBufferObject(size_t size, HardwareBuffer::Usage usage)
    : mSize(size), mGLUsage(GLMappings::bufferUsage(usage)) {
    GLContext* active = GLContext::getActive();
    if (!active)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "GLBufferObject::GLBufferObject: no GL context is alive",
                    "GLBufferObject::GLBufferObject");
    // Must be set before the first bind, which finds the context by this number.
    mGeneration = active->getGeneration();
    glGenBuffers(1, &mId);
    bind("GLBufferObject::GLBufferObject");
    // Empties errors left by earlier calls, so that the check after the allocation sees only its
    // own error.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(size), nullptr, mGLUsage);
    if (glGetError() == GL_OUT_OF_MEMORY) {
        // The destructor does not run when a constructor throws, so the name is freed here.
        glDeleteBuffers(1, &mId);
        ZORV_EXCEPT(Exception::ERR_RENDERING_API,
                    "GLBufferObject::GLBufferObject: out of memory for a buffer of " + StringConverter::toString(size) +
                        " bytes",
                    "GLBufferObject::GLBufferObject");
    }
}

GLBufferObject::~GLBufferObject() {
    // A dead context took its buffers with it: the name is not ours any more.
    GLContext* context = GLContext::findLive(mGeneration);
    if (!context) return;
    // Calls GL directly because unmap() can throw, which a destructor must not do.
    if (mMapped) {
        context->getState().bindBuffer(GL_COPY_WRITE_BUFFER, mId);
        glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    }
    // GL may hand the same name to a later buffer, so the tracker is told before the name is
    // freed.
    context->getState().forgetBuffer(mId);
    glDeleteBuffers(1, &mId);
}

GLContext& GLBufferObject::context(const char* source) const {
    GLContext* c = GLContext::findLive(mGeneration);
    if (!c)
        ZORV_EXCEPT(Exception::ERR_RENDERING_API,
                    String(source) + ": the GL context of buffer " + StringConverter::toString(mId) +
                        " is gone (the render system was shut down)",
                    source);
    return *c;
}

void GLBufferObject::bind(const char* source) { context(source).getState().bindBuffer(GL_COPY_WRITE_BUFFER, mId); }

void* GLBufferObject::map(size_t offset, size_t length, HardwareBuffer::LockOptions options) {
    // Leaves mMapped false, so the matching unmap does nothing.
    if (length == 0) return mEmptyLock;
    GLbitfield access = 0;
    switch (options) {
    case HardwareBuffer::LOCK_NORMAL: access = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT; break;
    case HardwareBuffer::LOCK_DISCARD:
        // With a size of 1024, locking 0 to 1024 discards the whole store, while locking 0 to 512
        // keeps the other half intact.
        access = GL_MAP_WRITE_BIT |
                 ((offset == 0 && length == mSize) ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_INVALIDATE_RANGE_BIT);
        break;
    case HardwareBuffer::LOCK_READ_ONLY: access = GL_MAP_READ_BIT; break;
    case HardwareBuffer::LOCK_NO_OVERWRITE: access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT; break;
    }
    // Each known option sets at least one bit, so zero means no case matched.
    if (access == 0)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "GLBufferObject::map: lock option " + StringConverter::toString(static_cast<int>(options)) +
                        " is not a known value",
                    "GLBufferObject::map");
    bind("GLBufferObject::map");
    void* p = glMapBufferRange(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length),
                               access);
    if (!p)
        ZORV_EXCEPT(Exception::ERR_RENDERING_API,
                    "GLBufferObject::map: cannot map " + StringConverter::toString(length) + " bytes at offset " +
                        StringConverter::toString(offset) + " (GL error " +
                        StringConverter::toString(static_cast<unsigned int>(glGetError())) + ")",
                    "GLBufferObject::map");
    mMapped = true;
    return p;
}

void GLBufferObject::unmap() {
    if (!mMapped) return;
    bind("GLBufferObject::unmap");
    // Cleared before the call, so a throw for lost contents does not leave the buffer marked as
    // mapped.
    mMapped = false;
    // GL_FALSE means the store was lost (a mode switch, for example): the contents are undefined.
    if (glUnmapBuffer(GL_COPY_WRITE_BUFFER) == GL_FALSE)
        ZORV_EXCEPT(Exception::ERR_RENDERING_API, "GLBufferObject::unmap: the buffer contents were lost",
                    "GLBufferObject::unmap");
}

void GLBufferObject::read(size_t offset, size_t length, void* dest) {
    if (length == 0) return;
    bind("GLBufferObject::read");
    glGetBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length), dest);
}

void GLBufferObject::write(size_t offset, size_t length, const void* source, bool discardWholeBuffer) {
    bind("GLBufferObject::write");
    // Allocates a new store of the same size and usage. Bytes outside the range written below
    // become undefined, and this happens even when length is 0.
    if (discardWholeBuffer) glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(mSize), nullptr, mGLUsage);
    if (length == 0) return;
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length), source);
}

} // namespace Zorv
