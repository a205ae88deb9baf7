// The chip's constant tables: the 16 envelope shapes and the output level of each volume step,
// for the AY-3-8910 (16-step envelope) and the YM2149 (32-step envelope).
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kEnvSteps = 48;    // steps of one shape
inline constexpr int kEnvLoopStep = 16; // after step 47 the envelope goes on here
inline constexpr int kEnvSegmentSteps = 16;
// The YM2149: the same three pieces, each of 32 steps.
inline constexpr int kYmEnvSteps = 96;
inline constexpr int kYmEnvLoopStep = 32;
inline constexpr int kYmEnvSegmentSteps = 32;

// One 16-step piece of an envelope shape.
enum class EnvSegment : uint8_t { Falling, Rising, Low, High }; // 15..0, 0..15, all 0, all 15

// Each shape as its three 16-step pieces (steps 0-15, 16-31, 32-47).
inline constexpr EnvSegment kEnvShapes[16][3] = {
    {EnvSegment::Falling, EnvSegment::Low, EnvSegment::Low},         // 0
    {EnvSegment::Falling, EnvSegment::Low, EnvSegment::Low},         // 1
    {EnvSegment::Falling, EnvSegment::Low, EnvSegment::Low},         // 2
    {EnvSegment::Falling, EnvSegment::Low, EnvSegment::Low},         // 3
    {EnvSegment::Rising, EnvSegment::Low, EnvSegment::Low},          // 4
    {EnvSegment::Rising, EnvSegment::Low, EnvSegment::Low},          // 5
    {EnvSegment::Rising, EnvSegment::Low, EnvSegment::Low},          // 6
    {EnvSegment::Rising, EnvSegment::Low, EnvSegment::Low},          // 7
    {EnvSegment::Falling, EnvSegment::Falling, EnvSegment::Falling}, // 8
    {EnvSegment::Falling, EnvSegment::Low, EnvSegment::Low},         // 9
    {EnvSegment::Falling, EnvSegment::Rising, EnvSegment::Falling},  // 10
    {EnvSegment::Falling, EnvSegment::High, EnvSegment::High},       // 11
    {EnvSegment::Rising, EnvSegment::Rising, EnvSegment::Rising},    // 12
    {EnvSegment::Rising, EnvSegment::High, EnvSegment::High},        // 13
    {EnvSegment::Rising, EnvSegment::Falling, EnvSegment::Rising},   // 14
    {EnvSegment::Rising, EnvSegment::Low, EnvSegment::Low},          // 15
};

template <int SegmentSteps>
using EnvelopeTableOf = std::array<std::array<uint8_t, 3 * SegmentSteps>, 16>;
using EnvelopeTable = EnvelopeTableOf<kEnvSegmentSteps>;
using YmEnvelopeTable = EnvelopeTableOf<kYmEnvSegmentSteps>;

template <int SegmentSteps> constexpr EnvelopeTableOf<SegmentSteps> BuildEnvelopeTable() {
    EnvelopeTableOf<SegmentSteps> t{};
    constexpr int top = SegmentSteps - 1;
    for (int shape = 0; shape < 16; ++shape) {
        for (int step = 0; step < 3 * SegmentSteps; ++step) {
            const int k = step % SegmentSteps;
            int level = 0;
            switch (kEnvShapes[shape][step / SegmentSteps]) {
            case EnvSegment::Falling:
                level = top - k;
                break;
            case EnvSegment::Rising:
                level = k;
                break;
            case EnvSegment::Low:
                level = 0;
                break;
            case EnvSegment::High:
                level = top;
                break;
            }
            t[shape][step] = static_cast<uint8_t>(level);
        }
    }
    return t;
}

// envelopetable[shape][step]: the envelope level 0..15 of each step of each shape.
inline constexpr EnvelopeTable envelopetable = BuildEnvelopeTable<kEnvSegmentSteps>();
// ymenvelopetable[shape][step]: the YM2149's level 0..31 of each of its 96 steps.
inline constexpr YmEnvelopeTable ymenvelopetable = BuildEnvelopeTable<kYmEnvSegmentSteps>();

// The output level of each volume step 0..15.
inline constexpr uint16_t leveltable[16] = {0,    512,  700,   1024,  1400,  2048,  3000,  4095,
                                            6000, 8192, 12288, 16384, 20315, 32767, 47054, 65535};

// The YM2149's 16 fixed levels, measured on a real machine (normalised to level 15 = 1: .000,
// .005, .008, .012, .018, .024, .036, .048, .069, .095, .139, .191, .287, .407, .648, 1.00),
// times 65535, rounded.
inline constexpr uint16_t ymleveltable[16] = {0,    328,  524,  786,   1180,  1573,  2359,  3146,
                                              4522, 6226, 9109, 12517, 18809, 26673, 42467, 65535};

// Its 32 envelope levels. No public measurement gives them, so they are built from the fixed
// ones: fixed level k is envelope step 2k + 1, each even step 2k is the geometric mean of its
// neighbours (round(65535 * sqrt(m[k-1] * m[k])) of the measured values), and step 0 is silent.
inline constexpr uint16_t ymenvleveltable[32] = {
    0,     0,     0,     328,   414,   524,   642,   786,   963,   1180, 1362,
    1573,  1926,  2359,  2724,  3146,  3772,  4522,  5306,  6226,  7531, 9109,
    10678, 12517, 15344, 18809, 22398, 26673, 33656, 42467, 52755, 65535};
