// The GL render system's texture manager: makes GL textures and says which device format a
// request gets (DXT stays compressed where the driver has S3TC).
#ifndef ZORV_GLTEXTUREMANAGER_H
#define ZORV_GLTEXTUREMANAGER_H

#include "ZorvGLPrerequisites.h"

#include "ZorvTextureManager.h"

namespace Zorv {

class GLTextureManager : public TextureManager {
public:
    explicit GLTextureManager(GLRenderSystem& rs);
    /// Frees every texture's GL objects (textures held elsewhere keep their settings).
    ~GLTextureManager() override;

    /**
     * The format itself when GL keeps it; DXT only with S3TC, and only for 2-D and cube maps;
     * never compressed for render targets; otherwise the nearest uncompressed format.
     */
    PixelFormat getNativeFormat(TextureType ttype, PixelFormat format, int usage) override;

protected:
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, const NameValuePairList* createParams) override;

private:
    GLRenderSystem& mRenderSystem;
    bool mDXT;
};

} // namespace Zorv

#endif
