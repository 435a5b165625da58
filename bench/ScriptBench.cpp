// Compiling large material scripts from text to materials (lexer, parser, abstract tree,
// inheritance, variables, translators, material creation) beside the least any script reader must
// do: read the same bytes and split them into lines.
#include <benchmark/benchmark.h>

#include "ZorvDataStream.h"
#include "ZorvLogManager.h"
#include "ZorvMaterialManager.h"
#include "ZorvRoot.h"
#include "ZorvScriptCompiler.h"

using namespace Zorv;

namespace {

/// About 2 MB: abstract bases, derived materials overriding techniques by name, variables in scopes.
const String& scriptText() {
    // Built on the first call and kept until the program ends, so callers can hold the reference.
    // They fetch it before their loops, which keeps generation out of the timing.
    static const String text = [] {
        String s = "set $ambient \"0.2 0.2 0.2\"\n";
        for (int b = 0; b < 20; ++b) {
            s += "abstract material base" + std::to_string(b) + "\n{\n";
            s += "    set $tex \"base" + std::to_string(b) + ".png\"\n";
            s += "    technique hi\n    {\n        pass\n        {\n            ambient $ambient\n"
                 "            diffuse 1 1 1 1\n            depth_write on\n"
                 "            texture_unit\n            {\n                texture $tex\n"
                 "                tex_address_mode clamp\n                filtering trilinear\n            }\n"
                 "        }\n    }\n    technique lo\n    {\n        pass { lighting off }\n    }\n}\n\n";
        }
        // Material m derives from base m % 20, so Mat45 builds on base5. It sets $tex anew and
        // names technique hi again, giving the compiler both a variable and a technique to
        // override.
        for (int m = 0; m < 6000; ++m) {
            s += "// material number " + std::to_string(m) + "\n";
            s += "material Mat" + std::to_string(m) + " : base" + std::to_string(m % 20) + "\n{\n";
            s += "    set $tex \"mat" + std::to_string(m) + ".png\"\n";
            s += "    technique hi\n    {\n        pass\n        {\n            specular 0.5 0.5 0.5 "
                 "12\n            scene_blend alpha_blend\n        }\n    }\n";
            s += "    receive_shadows on\n}\n\n";
        }
        return s;
    }();
    return text;
}

/// An engine whose script compiler has the built-in translators; materials go to its material manager.
struct BenchEngine {
    BenchEngine() { logs.createLog("bench_scripts.log", true, false, true)->setLogDetail(LL_LOW); }
    // Declared ahead of root so that it is constructed first and destroyed last.
    LogManager logs;
    Root root{"", "", "bench_scripts.log"};
};

/// Keeps the first error so that a benchmark that stops can say why.
struct FirstError : ScriptCompilerListener {
    void handleError(ScriptCompiler*, uint32 code, const String& file, int line, const String& msg) override {
        // Once text is set, later errors are dropped. The result holds the code, then the file and
        // line as in bench.material:12, then the message.
        if (text.empty()) text = ScriptCompiler::formatErrorCode(code) + " in " + file + ":" + std::to_string(line) + " " + msg;
    }
    String text;
};

/// Lexer to materials with inheritance and variables; the materials are removed between runs.
void BM_CompileScript(benchmark::State& state) {
    const String& text = scriptText();
    BenchEngine engine;
    FirstError errors;
    ScriptCompiler* compiler = ScriptCompilerManager::getSingleton().getCompiler();
    compiler->setListener(&errors);
    for (auto _ : state) {
        if (!compiler->compile(text, "bench.material", "General")) {
            state.SkipWithError(("the generated script did not compile cleanly: " + errors.text).c_str());
            break;
        }
        // Checking and emptying are kept off the clock. The manager must be empty before the next
        // run, or the same 6,000 names would be defined again.
        state.PauseTiming();
        // Mat5999 is the last material in the text, so finding it shows that the compiler got to
        // the end. The lookup has to come before removeAll.
        const bool made = !MaterialManager::getSingleton().getByName("Mat5999", "General").isNull();
        MaterialManager::getSingleton().removeAll();
        state.ResumeTiming();
        if (!made) {
            state.SkipWithError("the generated script did not make its materials");
            break;
        }
    }
    // The listener is a local that is destroyed before engine, so the compiler must not keep
    // pointing at it. The failure paths above break instead of returning in order to reach this
    // line.
    compiler->setListener(nullptr);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CompileScript)->Unit(benchmark::kMillisecond);

// The stages on their own, to see where compile time goes.
void BM_TokenizeScript(benchmark::State& state) {
    const String& text = scriptText();
    ScriptLexer lexer;
    // Each token list is built and thrown away inside the timed loop, so the figure includes
    // freeing it.
    for (auto _ : state) benchmark::DoNotOptimize(lexer.tokenize(text, "bench.material"));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TokenizeScript)->Unit(benchmark::kMillisecond);

// Runs the lexer as well, since the parser needs its tokens; subtract BM_TokenizeScript to get the
// parser's share.
void BM_TokenizeAndParseScript(benchmark::State& state) {
    const String& text = scriptText();
    ScriptLexer lexer;
    ScriptParser parser;
    for (auto _ : state) benchmark::DoNotOptimize(parser.parse(lexer.tokenize(text, "bench.material")));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TokenizeAndParseScript)->Unit(benchmark::kMillisecond);

// Takes the text as far as the abstract tree with a compiler of its own, so no BenchEngine is
// started. Set against BM_CompileScript, it shows what the steps after the tree cost.
void BM_AbstractTreeOnly(benchmark::State& state) {
    const String& text = scriptText();
    ScriptCompiler compiler;
    for (auto _ : state) benchmark::DoNotOptimize(compiler._generateAST(text, "bench.material"));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_AbstractTreeOnly)->Unit(benchmark::kMillisecond);

/// About 1 MB of plain materials (no inheritance or variables): what translation costs on top.
const String& materialText() {
    static const String text = [] {
        String s;
        // Adds whole materials until the text reaches 1 MiB (1,048,576 bytes), so it ends less
        // than one material over, and the number of materials follows from the size.
        for (int m = 0; s.size() < (1u << 20); ++m) {
            const String n = std::to_string(m);
            s += "material Zorv/Bench/M" + n + "\n{\n    receive_shadows off\n    technique\n    {\n"
                 "        pass\n        {\n            ambient 0.2 0.2 0.2\n            diffuse 0.8 0.7 0.6 1\n"
                 "            specular 1 1 1 32\n            scene_blend alpha_blend\n            depth_write off\n"
                 "            cull_hardware none\n            texture_unit\n            {\n"
                 "                texture m" + n + ".png\n                tex_address_mode clamp\n"
                 "                filtering trilinear\n                scroll_anim 0.1 0\n            }\n        }\n"
                 "    }\n}\n\n";
        }
        return s;
    }();
    return text;
}

/// Lexer to materials: the translators fill the material manager, which is emptied between runs.
void BM_CompileMaterials(benchmark::State& state) {
    const String& text = materialText();
    BenchEngine engine;
    ScriptCompiler* compiler = ScriptCompilerManager::getSingleton().getCompiler();
    for (auto _ : state) {
        if (!compiler->compile(text, "bench.material", "General")) {
            state.SkipWithError("the generated materials did not compile cleanly");
            break;
        }
        state.PauseTiming();
        MaterialManager::getSingleton().removeAll();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CompileMaterials)->Unit(benchmark::kMillisecond);

// The floor for BM_CompileMaterials: the same text split into lines, with no meaning taken from
// them.
void BM_Baseline_ReadMaterialLines(benchmark::State& state) {
    const String& text = materialText();
    for (auto _ : state) {
        // The text is shared by other benchmarks, so the stream must neither free nor alter it,
        // which the last two arguments ask for. A new stream for each run starts again at the
        // first byte.
        MemoryDataStream stream("bench.material", const_cast<char*>(text.data()), text.size(), false, true);
        size_t lines = 0, bytes = 0;
        while (!stream.eof()) {
            String line = stream.getLine();
            bytes += line.size();
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Baseline_ReadMaterialLines)->Unit(benchmark::kMillisecond);

// The same line splitting over the script with inheritance and variables, to be set beside
// BM_CompileScript.
void BM_Baseline_ReadLines(benchmark::State& state) {
    const String& text = scriptText();
    for (auto _ : state) {
        MemoryDataStream stream("bench.material", const_cast<char*>(text.data()), text.size(), false, true);
        size_t lines = 0, bytes = 0;
        while (!stream.eof()) {
            String line = stream.getLine();
            bytes += line.size();
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Baseline_ReadLines)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main for the program. Benchmarks register during static initialisation, so those from
// other sources linked in run as well, and a second main would clash.
BENCHMARK_MAIN();
