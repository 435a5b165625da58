// UTF-8 text of about 1 MB, mixing ASCII with two-, three- and four-byte characters, decoded into a
// UTFString and encoded back. Baselines in the same run: memcpy of the bytes, and a bare hand-written
// UTF-8 <-> UTF-16 loop with no verification and no error handling.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZorvUTFString.h"

using namespace Zorv;

namespace {

// Times UTF-8 decoding, encoding and verification over one shared text, next to two simpler
// baselines. The text is built on first use and then handed out by reference, so building it stays
// out of the timed loops as long as each benchmark fetches it beforehand. The encode benchmarks
// first decode that text during setup, then compare their result with it after timing. Throughput
// is counted in UTF-8 bytes throughout, which makes the figures comparable in both directions.
const std::string& mixedText() {
    static const std::string text = [] {
        // A word of Latin, Greek, CJK and an emoji per round: 1, 2, 3 and 4 byte sequences.
        const std::string piece = "Zorv caf\xC3\xA9 \xCE\xB1\xCE\xB2\xCE\xB3 \xE6\x97\xA5\xE6\x9C\xAC "
                                  "\xF0\x9F\x98\x80 text\n";
        std::string t;
        // The loop appends whole 35-byte pieces until 1048576 bytes are reached, ending at 29960
        // pieces or 1048600 bytes. The overshoot stays below one piece, so this reserve suffices
        // and no character is cut at the end.
        t.reserve((1 << 20) + piece.size());
        while (t.size() < (1u << 20)) t += piece;
        return t;
    }();
    return text;
}

void BM_MemcpyBaseline(benchmark::State& state) {
    const std::string& text = mixedText();
    std::vector<char> out(text.size());
    for (auto _ : state) {
        std::memcpy(out.data(), text.data(), text.size());
        benchmark::DoNotOptimize(out.data());
        // Makes the copied bytes count as observed; otherwise the compiler could drop the repeated
        // copies.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MemcpyBaseline);

// Trusts its input: the fastest a decoder can be that still produces UTF-16.
void handDecode(const std::string& in, std::u16string& out) {
    out.clear();
    // No sequence yields more UTF-16 units than it has bytes, so the output never outgrows this.
    out.reserve(in.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
    const unsigned char* end = p + in.size();
    while (p < end) {
        unsigned c = *p;
        if (c < 0x80) {
            out.push_back(char16_t(c));
            ++p;
        } else if (c < 0xE0) {
            // Continuation bytes are read without comparing against end, so the input must finish
            // on a complete sequence. C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            out.push_back(char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F)));
            p += 2;
        } else if (c < 0xF0) {
            out.push_back(char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)));
            p += 3;
        } else {
            unsigned cp = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            // Surrogates carry the 20 bits left after this subtraction. F0 9F 98 80 is 0x1F600,
            // leaving 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 | (cp >> 10)));
            out.push_back(char16_t(0xDC00 | (cp & 0x3FF)));
            p += 4;
        }
    }
}

void handEncode(const std::u16string& in, std::string& out) {
    out.clear();
    // An estimate, not a bound: a unit can need three bytes, and push_back then grows the string.
    out.reserve(in.size() * 2);
    for (size_t i = 0; i < in.size(); ++i) {
        unsigned c = in[i];
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size()) {
            // The increment consumes the low surrogate too, so the pair becomes one four-byte
            // sequence: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A high surrogate in
            // last place takes the three-byte branch instead.
            unsigned cp = 0x10000 + ((c - 0xD800) << 10) + (unsigned(in[++i]) - 0xDC00);
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

void BM_HandLoopDecodeBaseline(benchmark::State& state) {
    const std::string& text = mixedText();
    std::u16string out;
    for (auto _ : state) {
        handDecode(text, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HandLoopDecodeBaseline);

void BM_UTFStringDecode(benchmark::State& state) {
    const std::string& text = mixedText();
    UTFString s;
    for (auto _ : state) {
        s.assign(text);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UTFStringDecode);

void BM_HandLoopEncodeBaseline(benchmark::State& state) {
    const std::string& text = mixedText();
    std::u16string units;
    handDecode(text, units);
    std::string out;
    for (auto _ : state) {
        handEncode(units, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Checked once after the loop, so the comparison costs no measured time; a mismatch reports
    // the run as an error.
    if (out != text) state.SkipWithError("hand encoder does not round-trip");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HandLoopEncodeBaseline);

void BM_UTFStringEncode(benchmark::State& state) {
    const std::string& text = mixedText();
    // Built before the loop, which keeps decoding out of the encode figure.
    const UTFString s(text);
    for (auto _ : state) benchmark::DoNotOptimize(s.asUTF8().data());
    if (s.asUTF8() != text) state.SkipWithError("UTFString does not round-trip");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UTFStringEncode);

void BM_UTFStringVerifyOnly(benchmark::State& state) {
    const std::string& text = mixedText();
    for (auto _ : state) benchmark::DoNotOptimize(UTFString::_verifyUTF8(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UTFStringVerifyOnly);

} // namespace
