#include "ZorvGLTextureManager.h"

#include "ZorvDDSCodec.h"
#include "ZorvGLPixelFormats.h"
#include "ZorvGLRenderSystem.h"
#include "ZorvGLTexture.h"
#include "ZorvRenderSystemCapabilities.h"

namespace Zorv {

GLTextureManager::GLTextureManager(GLRenderSystem& rs) : mRenderSystem(rs) {
    const RenderSystemCapabilities* caps = rs.getCapabilities();
    mDXT = caps && caps->hasCapability(RSC_TEXTURE_COMPRESSION_DXT);
    // DDS files keep their blocks when the device takes them, and are decompressed otherwise.
    DDSCodec::setKeepCompressedDXT(mDXT);
}

// Textures still held outside lose their GL objects now, while the context and the render
// system (which destroys their render targets) are alive, and forget this manager.
GLTextureManager::~GLTextureManager() { releaseTextures(); }

PixelFormat GLTextureManager::getNativeFormat(TextureType ttype, PixelFormat format, int usage) {
    // GL compresses 2-D surfaces only (cube faces are 2-D).
    const bool dxt = mDXT && (ttype == TEX_TYPE_2D || ttype == TEX_TYPE_CUBE_MAP);
    return GLPixelFormats::nativeFormat(format, dxt, (usage & TU_RENDERTARGET) != 0);
}

Resource* GLTextureManager::createImpl(const String& name, ResourceHandle handle, const String& group,
                                       bool isManual, ManualResourceLoader* loader, const NameValuePairList*) {
    return new GLTexture(mRenderSystem, this, name, handle, group, isManual, loader);
}

} // namespace Zorv
