// Text on the null render system: a text area of 2,000 characters whose caption changes every
// frame (caption set and geometry rebuilt), per character, against a memcpy of the vertex bytes it
// writes; and rasterising the Latin-1 range of DejaVu Sans at 32 pixels into a glyph texture,
// against FreeType rendering the same glyphs and nothing else.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ZorvFont.h"
#include "ZorvFontManager.h"
#include "ZorvLogManager.h"
#include "ZorvOverlayManager.h"
#include "ZorvRenderSystem.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvRoot.h"
#include "ZorvTextAreaOverlayElement.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;

namespace {

const char* const kFontFolder = "/usr/share/fonts/truetype/dejavu";
constexpr size_t kChars = 2000;
// Six vertices of a position and a texture coordinate (five floats) per character.
constexpr size_t kVertexBytes = kChars * 6 * 5 * sizeof(float);

// Root started on the null render system, loaded through a plug-in list, with the DejaVu folder.
class NullText {
public:
    NullText() {
        mLogs.createLog("bench-text.log", true, false, true)->setLogDetail(LL_LOW);
        const String list = "bench-text-plugins.cfg";
        {
            std::FILE* f = std::fopen(list.c_str(), "w");
            std::fprintf(f, "PluginFolder=%s\nPlugin=RenderSystem_Null\n", ZORV_BENCH_PLUGIN_DIR);
            std::fclose(f);
        }
        mRoot = std::make_unique<Root>(list, "", "");
        RenderSystem* rs = mRoot->getRenderSystemByName("Null Render System");
        if (!rs) throw std::runtime_error("the null render system plug-in was not found in " ZORV_BENCH_PLUGIN_DIR);
        mRoot->setRenderSystem(rs);
        mRoot->initialise(false);
        ResourceGroupManager::getSingleton().addResourceLocation(kFontFolder, "FileSystem", group());
    }
    ~NullText() { mRoot->shutdown(); }

    static String group() { return ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME; }

    FontPtr font(const String& name, Real size, Font::CodePoint first, Font::CodePoint last) {
        FontPtr f = FontManager::getSingleton().create(name, group()).staticCast<Font>();
        f->setSource("DejaVuSans.ttf");
        f->setTrueTypeSize(size);
        f->setTrueTypeResolution(72);
        f->addCodePointRange({first, last});
        return f;
    }

private:
    LogManager mLogs;
    std::unique_ptr<Root> mRoot;
};

// Printable text in lines of 80 characters, with spaces; `shift` changes every character.
UTFString caption(unsigned shift) {
    std::vector<UTFString::code_point> text;
    for (size_t i = 0; i < kChars; ++i) {
        if (i % 80 == 79)
            text.push_back('\n');
        else if (i % 7 == 6)
            text.push_back(' ');
        else
            text.push_back(UTFString::code_point(33 + (i * 13 + shift) % 94));
    }
    return UTFString(text.data(), text.size());
}

// The target: under 50 ns per character.
void BM_TextArea_CaptionChangeEveryFrame_2000(benchmark::State& state) {
    NullText text;
    text.font("BenchSans", 16, 32, 126)->load();
    TextAreaOverlayElement* area = static_cast<TextAreaOverlayElement*>(
        OverlayManager::getSingleton().createOverlayElement("TextArea", "bench"));
    area->setFontName("BenchSans");
    area->setCharHeight(0.02f);
    area->initialise();
    const UTFString captions[2] = {caption(0), caption(1)};
    unsigned frame = 0;
    for (auto _ : state) {
        area->setCaption(captions[frame++ & 1]);
        area->_update();
    }
    RenderOperation op;
    area->getRenderOperation(op);
    if (op.vertexData->vertexCount == 0) state.SkipWithError("the text area drew nothing");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kChars));
    state.counters["ns_per_char"] = benchmark::Counter(double(kChars) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                       benchmark::Counter::kIs1000);
}
BENCHMARK(BM_TextArea_CaptionChangeEveryFrame_2000)->Unit(benchmark::kMicrosecond);

// The baseline: copying the bytes the text area writes per frame.
void BM_Memcpy_TextAreaVertexBytes_2000(benchmark::State& state) {
    std::vector<uchar> from(kVertexBytes, 1), to(kVertexBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kVertexBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kChars));
    state.counters["ns_per_char"] = benchmark::Counter(double(kChars) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                       benchmark::Counter::kIs1000);
}
BENCHMARK(BM_Memcpy_TextAreaVertexBytes_2000)->Unit(benchmark::kMicrosecond);

// Rasterising Latin-1 (32-255; the face has no glyphs for the control codes) at 32 pixels into
// the font's texture, loading and unloading the font each time. Reported, no target.
void BM_Font_Latin1GlyphTexture_32px(benchmark::State& state) {
    NullText text;
    FontPtr font = text.font("BenchLatin1", 32, 32, 255);
    for (auto _ : state) {
        font->load();
        benchmark::DoNotOptimize(font->getTexture().get());
        font->unload();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(font->getGlyphs().size()));
}
BENCHMARK(BM_Font_Latin1GlyphTexture_32px)->Unit(benchmark::kMillisecond);

// The baseline: reading the file and FreeType rendering the same glyphs, and nothing else.
void BM_FreeType_Latin1Render_32px(benchmark::State& state) {
    size_t glyphs = 0;
    for (auto _ : state) {
        // Read each time, as a font does when it loads.
        std::ifstream in(String(kFontFolder) + "/DejaVuSans.ttf", std::ios::binary | std::ios::ate);
        std::vector<uchar> file(size_t(in.tellg()));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(file.data()), std::streamsize(file.size()));
        FT_Library lib;
        FT_Face face;
        if (FT_Init_FreeType(&lib) || FT_New_Memory_Face(lib, file.data(), FT_Long(file.size()), 0, &face)) {
            state.SkipWithError("FreeType could not open DejaVuSans.ttf");
            return;
        }
        FT_Set_Char_Size(face, 32 * 64, 0, 72, 72);
        glyphs = 0;
        for (FT_ULong cp = 32; cp <= 255; ++cp) {
            if (FT_Get_Char_Index(face, cp) == 0 || FT_Load_Char(face, cp, FT_LOAD_RENDER)) continue;
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
            ++glyphs;
        }
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(glyphs));
}
BENCHMARK(BM_FreeType_Latin1Render_32px)->Unit(benchmark::kMillisecond);

} // namespace
