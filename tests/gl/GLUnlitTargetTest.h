// A scene manager drawing into a small render texture through GL, with one unlit material: what
// reaches a pixel is the vertex colour. Shared by the billboard and particle pixel tests.
#ifndef ZORV_GLUNLITTARGETTEST_H
#define ZORV_GLUNLITTARGETTEST_H

#include "GLTestEnvironment.h"

#include "ZorvRenderTexture.h"

namespace ZorvGLTest {

class UnlitTargetGLTest : public GLTest {
protected:
    static const unsigned int kSize = 32;

    /// Scene, camera and target are named after `prefix`; the material is `material`.
    UnlitTargetGLTest(const Zorv::String& prefix, const Zorv::String& material)
        : mPrefix(prefix), mMaterial(material) {}

    void SetUp() override {
        using namespace Zorv;
        GLTest::SetUp();
        rs = gl().rs;
        rs->_endFrame();
        sm = gl().root->createSceneManager("DefaultSceneManager", mPrefix);
        camera = sm->createCamera(mPrefix + "_camera");
        camera->setPosition(0, 0, 10);
        camera->lookAt(Vector3::ZERO);
        camera->setNearClipDistance(1);
        camera->setFarClipDistance(100);
        camera->setAspectRatio(1);
        target = TextureManager::getSingleton().createManual(mPrefix + "_target", "General", TEX_TYPE_2D, kSize,
                                                            kSize, 1, 0, PF_A8R8G8B8, TU_RENDERTARGET);
        rtt = target->getBuffer()->getRenderTarget();
        Viewport* vp = rtt->addViewport(camera);
        vp->setBackgroundColour(ColourValue(0, 0, 1));
        vp->setOverlaysEnabled(false);
        MaterialPtr m = MaterialManager::getSingleton().create(mMaterial, "General").staticCast<Material>();
        m->getTechnique(0)->getPass(0)->setLightingEnabled(false);
        m->load();
    }
    void TearDown() override {
        using namespace Zorv;
        gl().root->destroySceneManager(sm);
        rtt = nullptr;
        TextureManager::getSingleton().remove(mPrefix + "_target");
        target.setNull();
        MaterialManager::getSingleton().remove(mMaterial);
        rs->_setViewport(gl().viewport);
        rs->_beginFrame();
        GLTest::TearDown();
    }

    /// Renders the target; its pixels, top row first.
    std::vector<Pixel> render() {
        using namespace Zorv;
        rtt->update();
        std::vector<uint32> px(kSize * kSize);
        rtt->copyContentsToMemory(PixelBox(kSize, kSize, 1, PF_A8R8G8B8, px.data()));
        std::vector<Pixel> out;
        for (uint32 c : px) out.push_back(Pixel{int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), 255});
        return out;
    }
    static const Pixel& at(const std::vector<Pixel>& px, unsigned int x, unsigned int y) { return px[y * kSize + x]; }

    Zorv::RenderSystem* rs = nullptr;
    Zorv::SceneManager* sm = nullptr;
    Zorv::Camera* camera = nullptr;
    Zorv::TexturePtr target;
    Zorv::RenderTexture* rtt = nullptr;

private:
    Zorv::String mPrefix, mMaterial;
};

} // namespace ZorvGLTest

#endif
