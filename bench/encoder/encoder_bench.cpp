// Encode throughput on 1 MiB of register-major music data and of text; the compressed sizes
// are reported as counters.
#include "tarnok/encoder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds two 1 MiB inputs from fixed formulas and times lzh_encode_buffer on each. A generator
// fills a static vector, so the data is made once however often the library calls the benchmark,
// and encode runs the shared timing loop over it. The generators use no clock or random state, so
// packed_bytes can be compared between runs.
constexpr size_t kSize = 1 << 20;

// Fourteen register planes of a synthetic tune (bass line, arpeggio, melody, noise hits,
// volume envelopes), laid out register after register as in a VTX file.
std::vector<uint8_t> music_data() {
    // One frame more than the whole quotient: 1048576 / 14 gives 74898, so 74899 frames make
    // 1048586 bytes, and the final resize cuts ten bytes off the end of the last plane.
    const size_t frames = kSize / 14 + 1;
    static const uint16_t notes[12] = {0xEF8, 0xE21, 0xD59, 0xC99, 0xBE6, 0xB38,
                                       0xA92, 0x9F4, 0x95F, 0x8D1, 0x84B, 0x7CD};
    static const int melody[16] = {0, 4, 7, 12, 7, 4, 2, 5, 9, 5, 2, 0, 11, 7, 4, 2};
    std::vector<uint8_t> out(14 * frames);
    for (size_t f = 0; f < frames; ++f) {
        const size_t beat = f / 6;
        const size_t bar = beat / 16;
        // Beat 3 of bar 0 takes melody value 12, which the modulo folds back to note 0: 0xEF8 >> 1
        // is 0x77C, split below into 0x7C and 0x07.
        const uint16_t a = notes[(melody[beat % 16] + bar % 3) % 12] >> 1;
        const uint16_t b = notes[(beat % 3 * 4 + bar) % 12] >> 2;
        const uint16_t c = notes[(bar * 5) % 12];
        const uint8_t regs[14] = {static_cast<uint8_t>(a),
                                  static_cast<uint8_t>(a >> 8),
                                  static_cast<uint8_t>(b),
                                  static_cast<uint8_t>(b >> 8),
                                  static_cast<uint8_t>(c),
                                  static_cast<uint8_t>(c >> 8),
                                  static_cast<uint8_t>(beat % 4 == 2 ? 6 : 1 + f % 3),
                                  static_cast<uint8_t>(beat % 4 == 2 ? 0x30 : 0x38),
                                  static_cast<uint8_t>(15 - (f % 6) * 2),
                                  static_cast<uint8_t>(12 - f % 6),
                                  static_cast<uint8_t>(beat % 2 ? 16 : 14 - f % 6),
                                  static_cast<uint8_t>(0x80 + bar % 4),
                                  0,
                                  static_cast<uint8_t>(beat % 2 == 0 && f % 6 == 0 ? 10 : 255)};
        for (size_t r = 0; r < 14; ++r)
            out[r * frames + f] = regs[r];
    }
    out.resize(kSize);
    return out;
}

std::vector<uint8_t> text_data() {
    static const char* words[] = {
        "the ",      "chip ",   "plays ",    "tone ",      "noise ",  "and ",    "an ",
        "envelope ", "over ",   "three ",    "channels, ", "while ",  "frames ", "of ",
        "music ",    "pass.\n", "register ", "writes ",    "arrive ", "in ",     "time; "};
    std::vector<uint8_t> out;
    uint32_t x = 2024;
    while (out.size() < kSize) {
        // Unsigned arithmetic wraps modulo 2^32, and the index comes from the upper half because
        // the low bits of such a generator repeat after short cycles. The first pass gives
        // 131874305, whose upper half 2012 leaves 17 modulo 21, the word "writes ".
        x = x * 1103515245u + 12345u;
        const std::string w = words[(x >> 16) % 21];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(kSize);
    return out;
}

void encode(benchmark::State& state, const std::vector<uint8_t>& data) {
    size_t packed = 0;
    for (auto _ : state) {
        // The vector is created and freed inside the loop, so its allocation is part of the
        // measured time.
        const std::vector<uint8_t> stream = lzh_encode_buffer(data.data(), data.size());
        packed = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.counters["input_bytes"] = static_cast<double>(data.size());
    state.counters["packed_bytes"] = static_cast<double>(packed);
}

void BM_EncodeMusic(benchmark::State& state) {
    static const std::vector<uint8_t> data = music_data();
    encode(state, data);
}
BENCHMARK(BM_EncodeMusic)->Unit(benchmark::kMillisecond);

void BM_EncodeText(benchmark::State& state) {
    static const std::vector<uint8_t> data = text_data();
    encode(state, data);
}
BENCHMARK(BM_EncodeText)->Unit(benchmark::kMillisecond);

} // namespace
