// Number parsing as scripts and configuration files use it, against the C library converters on the
// same texts. A stream per call is measured too, to show what the parsers avoid.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <locale>
#include <sstream>

#include "ZorvStringConverter.h"

using namespace Zorv;

namespace {

const StringVector& realTexts() {
    // Mixes signs, plain integers, fractions and exponents written as e, E and with a plus sign,
    // so that no single form decides the result. Being static, the list is built once, outside the
    // timing.
    static const StringVector texts = {"3.14159", "-0.5",  "1e-3",    "12345.678", "0.000123", "-42.25e2",
                                       "7",       "100.5", "0.70711", "-1",        "2.5E+2",   "0.0625"};
    return texts;
}

const StringVector& intTexts() {
    // The values run from one to eight digits and fit in a 32-bit int.
    static const StringVector texts = {"0",   "1",     "-1",  "42",       "1024", "-65536",
                                       "255", "99999", "-17", "12345678", "7",    "300"};
    return texts;
}

void BM_StrtofBaseline(benchmark::State& state) {
    const StringVector& texts = realTexts();
    for (auto _ : state)
        for (const String& s : texts) {
            char* end;
            // The end pointer is not examined, since the texts are all valid numbers. Passing the
            // result to DoNotOptimize keeps the call from being removed.
            benchmark::DoNotOptimize(std::strtof(s.c_str(), &end));
        }
    // One iteration goes through the whole list of 12 texts, so items are counted per text to give
    // the rate for a single conversion.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_StrtofBaseline);

void BM_ParseReal(benchmark::State& state) {
    const StringVector& texts = realTexts();
    for (auto _ : state)
        for (const String& s : texts) benchmark::DoNotOptimize(StringConverter::parseReal(s));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_ParseReal);

void BM_IstringstreamReal(benchmark::State& state) {
    const StringVector& texts = realTexts();
    for (auto _ : state)
        for (const String& s : texts) {
            // A new stream for each text, so its construction and destruction are part of the
            // measured cost.
            std::istringstream in(s);
            // Fixes the decimal point as '.', whatever the global locale is.
            in.imbue(std::locale::classic());
            Real value = 0;
            in >> value;
            benchmark::DoNotOptimize(value);
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_IstringstreamReal);

void BM_StrtolBaseline(benchmark::State& state) {
    const StringVector& texts = intTexts();
    for (auto _ : state)
        for (const String& s : texts) {
            char* end;
            // Base 10 is given explicitly, so strtol doesn't look for octal or hexadecimal
            // prefixes.
            benchmark::DoNotOptimize(std::strtol(s.c_str(), &end, 10));
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_StrtolBaseline);

// Uses the same texts and item count as the strtol baseline, so the two rates can be compared
// directly.
void BM_ParseInt(benchmark::State& state) {
    const StringVector& texts = intTexts();
    for (auto _ : state)
        for (const String& s : texts) benchmark::DoNotOptimize(StringConverter::parseInt(s));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_ParseInt);

} // namespace
