// A GL texture object (1-D, 2-D, 3-D or cube map) with one pixel buffer per face and level,
// loaded by name through the resource groups. Render-target textures get a render texture per
// slice of level 0. The texture keeps the generation of the context that made its object and
// deletes it only while that context lives.
#ifndef ZORV_GLTEXTURE_H
#define ZORV_GLTEXTURE_H

#include "ZorvGLPrerequisites.h"

#include <vector>

#include "ZorvImage.h"
#include "ZorvTexture.h"

namespace Zorv {

class GLTexture : public Texture {
public:
    GLTexture(GLRenderSystem& rs, ResourceManager* creator, const String& name, ResourceHandle handle,
              const String& group, bool isManual, ManualResourceLoader* loader);
    ~GLTexture() override;

    /// @throws InvalidParametersException for a face or level the texture does not have.
    HardwarePixelBufferSharedPtr getBuffer(size_t face = 0, size_t mipmap = 0) override;
    /// "GLID": the texture object (GLuint).
    void getCustomAttribute(const String& name, void* pData) override;

    /// The texture object, 0 while the internal resources do not exist.
    GLuint getGLID() const { return mTextureId; }
    /// GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D or GL_TEXTURE_CUBE_MAP.
    GLenum getGLTarget() const;

protected:
    void prepareImpl() override;
    void unprepareImpl() override;
    void loadImpl() override;
    void createInternalResourcesImpl() override;
    void freeInternalResourcesImpl() override;

private:
    GLRenderSystem& mRenderSystem;
    GLuint mTextureId = 0;
    uint64 mGeneration = 0;
    /// Face-major: the buffer of (face, level) is at face x (mipmaps + 1) + level.
    std::vector<HardwarePixelBufferSharedPtr> mSurfaces;
    std::vector<Image> mSourceImages;
};

} // namespace Zorv

#endif
