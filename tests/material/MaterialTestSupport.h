// A Root on the null render system with capabilities chosen by the test: how many texture
// units, which vendor and device, whether cube maps work. Initialised with a window, so that the
// material manager has made its built-in materials.
#pragma once

#include "NullRenderSystemFixture.h"

#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvPass.h"
#include "ZorvRenderSystemCapabilities.h"
#include "ZorvTechnique.h"

namespace ZorvTest {

class MaterialFixture : public NullRenderSystemTest {
protected:
    void SetUp() override {
        NullRenderSystemTest::SetUp();
        if (HasFatalFailure()) return;
        logs->getDefaultLog()->setLogDetail(Zorv::LL_BOREME); // unsupported techniques log trivially
        caps.setRenderSystemName("Null Render System");
        caps.setDeviceName("Zorv Test GPU 7");
        caps.setVendor(Zorv::GPU_NVIDIA);
        caps.setCapability(Zorv::RSC_FIXED_FUNCTION);
        caps.setCapability(Zorv::RSC_TEXTURE_3D);
        caps.setCapability(Zorv::RSC_DOT3);
        caps.setCapability(Zorv::RSC_VERTEX_PROGRAM);
        caps.setCapability(Zorv::RSC_FRAGMENT_PROGRAM);
        caps.setCapability(Zorv::RSC_GEOMETRY_PROGRAM);
        caps.addShaderProfile("glsl");
        caps.setNumTextureUnits(textureUnits());
        rs->useCustomRenderSystemCapabilities(&caps);
        root->initialise(true, "materials");
        ASSERT_NE(Zorv::MaterialManager::getSingletonPtr(), nullptr);
    }
    void TearDown() override {
        Zorv::Pass::processPendingPassUpdates();
        NullRenderSystemTest::TearDown();
    }
    virtual unsigned short textureUnits() const { return 4; }

    Zorv::MaterialPtr makeMaterial(const std::string& name) {
        return Zorv::MaterialManager::getSingleton().create(name, "General").staticCast<Zorv::Material>();
    }

    Zorv::RenderSystemCapabilities caps;
};

} // namespace ZorvTest
