// Root with the null render system, a texture manager and the DejaVu fonts folder (Debian's
// fonts-dejavu-core) as a resource location, for the font and text area tests.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "../render/NullRenderSystemFixture.h"
#include "ZorvDataStream.h"
#include "ZorvFont.h"
#include "ZorvFontManager.h"
#include "ZorvResourceGroupManager.h"

namespace ZorvTest {

/// Where Debian installs DejaVu; scripts/bootstrap installs the package.
inline const char* dejaVuFolder() { return "/usr/share/fonts/truetype/dejavu"; }

/// A named in-memory stream holding `text`.
inline Zorv::DataStreamPtr textStream(const std::string& name, const std::string& text) {
    Zorv::MemoryDataStream* s = new Zorv::MemoryDataStream(name, text.size(), true, true);
    if (!text.empty()) std::memcpy(s->getPtr(), text.data(), text.size());
    return Zorv::DataStreamPtr(s);
}

class FontFixture : public NullRenderSystemTest {
protected:
    void SetUp() override {
        NullRenderSystemTest::SetUp();
        root->initialise(false);
        fonts = Zorv::FontManager::getSingletonPtr();
        ASSERT_NE(fonts, nullptr) << "Root made no font manager";
        Zorv::ResourceGroupManager::getSingleton().addResourceLocation(dejaVuFolder(), "FileSystem", group);
    }

    /// A TrueType font of DejaVu Sans, not loaded yet.
    Zorv::FontPtr trueTypeFont(const std::string& name, Zorv::Real size, Zorv::uint resolution) {
        Zorv::FontPtr f = fonts->create(name, group).staticCast<Zorv::Font>();
        f->setType(Zorv::FT_TRUETYPE);
        f->setSource("DejaVuSans.ttf");
        f->setTrueTypeSize(size);
        f->setTrueTypeResolution(resolution);
        return f;
    }

    Zorv::FontManager* fonts = nullptr;
    const std::string group = Zorv::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME;
};

} // namespace ZorvTest
