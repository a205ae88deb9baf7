// The chip's constant tables: the 16 envelope shapes and the output level of each volume step.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kEnvSteps = 48;    // steps of one shape
inline constexpr int kEnvLoopStep = 16; // after step 47 the envelope goes on here
inline constexpr int kEnvSegmentSteps = 16;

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

using EnvelopeTable = std::array<std::array<uint8_t, kEnvSteps>, 16>;

constexpr EnvelopeTable BuildEnvelopeTable() {
    EnvelopeTable t{};
    for (int shape = 0; shape < 16; ++shape) {
        for (int step = 0; step < kEnvSteps; ++step) {
            const int k = step % kEnvSegmentSteps;
            int level = 0;
            switch (kEnvShapes[shape][step / kEnvSegmentSteps]) {
            case EnvSegment::Falling:
                level = 15 - k;
                break;
            case EnvSegment::Rising:
                level = k;
                break;
            case EnvSegment::Low:
                level = 0;
                break;
            case EnvSegment::High:
                level = 15;
                break;
            }
            t[shape][step] = static_cast<uint8_t>(level);
        }
    }
    return t;
}

// envelopetable[shape][step]: the envelope level 0..15 of each step of each shape.
inline constexpr EnvelopeTable envelopetable = BuildEnvelopeTable();

// The output level of each volume step 0..15.
inline constexpr uint16_t leveltable[16] = {0,    512,  700,   1024,  1400,  2048,  3000,  4095,
                                            6000, 8192, 12288, 16384, 20315, 32767, 47054, 65535};
