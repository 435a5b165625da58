// A GL buffer object with the lock, read and write operations the vertex and index buffers
// share. Every operation binds the object (through the context's state tracker) to
// GL_COPY_WRITE_BUFFER, a target the drawing code never uses, so that neither the array
// binding nor the element binding of the bound vertex array changes.
#ifndef ZORV_GLBUFFEROBJECT_H
#define ZORV_GLBUFFEROBJECT_H

#include "ZorvGLPrerequisites.h"

#include "ZorvHardwareBuffer.h"

namespace Zorv {

class GLBufferObject {
public:
    /// Allocates `size` bytes of undefined contents; throws RenderingAPIException on failure.
    GLBufferObject(size_t size, HardwareBuffer::Usage usage);
    /**
     * Deletes the object only while the context that made it is alive: buffers may outlive
     * the render system, and a newer context may have given the same name to its own buffer.
     */
    ~GLBufferObject();
    GLBufferObject(const GLBufferObject&) = delete;
    GLBufferObject& operator=(const GLBufferObject&) = delete;

    GLuint getId() const { return mId; }
    GLenum getGLUsage() const { return mGLUsage; }

    /**
     * Maps a range: LOCK_DISCARD invalidates (the whole buffer when the range is all of it),
     * LOCK_NO_OVERWRITE maps unsynchronised, LOCK_READ_ONLY maps for reading only.
     */
    void* map(size_t offset, size_t length, HardwareBuffer::LockOptions options);
    void unmap();
    void read(size_t offset, size_t length, void* dest);
    /// `discardWholeBuffer` orphans the old storage first, so that the GPU need not be waited for.
    void write(size_t offset, size_t length, const void* source, bool discardWholeBuffer);

private:
    /// The live context of the buffer, or a RenderingAPIException naming `source`.
    GLContext& context(const char* source) const;
    void bind(const char* source);

    GLuint mId = 0;
    uint64 mGeneration = 0;
    size_t mSize;
    GLenum mGLUsage;
    bool mMapped = false;
    /// What a lock of no bytes hands out (GL refuses to map an empty range).
    unsigned char mEmptyLock[4] = {};
};

} // namespace Zorv

#endif
