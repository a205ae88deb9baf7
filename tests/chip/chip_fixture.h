// A fresh song's chip at a chosen rate, with helpers to queue writes and render one frame.
#pragma once

#include "engine/chip.h"
#include "engine/session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

inline constexpr uint16_t kFull = 16383;    // volumetable[15] = 65535 / 4
inline constexpr uint16_t kCentred = 10976; // 67 * 16383 / 100 = 1097661 / 100, the 61 dropped

// Periods a counter has passed after n chip samples from 0, at inc per sample: the residue
// after k subtractions lies in (0, period], so k = (n * inc - 1) / period.
inline uint64_t PassedPeriods(uint64_t n, uint64_t inc, uint64_t period) {
    const uint64_t total = n * inc;
    return total == 0 ? 0 : (total - 1) / period;
}

class ChipTest : public ::testing::Test {
  protected:
    void SetUp() override { StartSong(44100, 1); }
    void TearDown() override {
        FreeSession();
        ClearEvents();
        session.SBRate = 45454;
        session.SBStereo = 1;
        session.SBOversample = 1;
        session.channelmask = 0xC6;
    }

    // What the song loader does: SetupSession, then ResetChip, from a fresh seed generator.
    void StartSong(int32_t rate, int32_t stereo, uint32_t oversample = 1) {
        session.SBRate = rate;
        session.SBStereo = stereo;
        session.SBOversample = oversample;
        SetupSession();
        ResetNoiseSeed();
        ResetChip();
    }

    static void Write(uint8_t reg, uint8_t value, uint32_t stamp = 0) {
        ASSERT_TRUE(AppendEvent(reg, value, stamp));
    }

    // One frame through the renderer that matches SBStereo; the queue is then emptied, as
    // RenderFrame does.
    static std::vector<uint16_t> Frame() {
        if (session.SBStereo == 1)
            RenderChipStereo();
        else
            RenderChipMono();
        ClearEvents();
        return session.chipbuffer;
    }

    // Index of the first chip sample before which an event with this stamp is applied.
    static uint32_t FirstSampleAfter(uint32_t stamp) {
        uint32_t j = 0;
        while (j < samplestampcount && samplestamps[j] <= stamp)
            ++j;
        return j;
    }
};
