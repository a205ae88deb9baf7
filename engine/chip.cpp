// Chip state, reset, register writes and the noise shift register.
#include "engine/chip.h"

#include "engine/render_hq.h"
#include "engine/session.h"

#include <algorithm>

AyChip aychip;
ChipModel chipmodel;
uint32_t samplestamps[kMaxSampleStamps];
uint32_t samplestampcount = 0;
uint16_t volumetable[16];
uint16_t envvolumetable[32];
uint32_t volumegeneration = 0;

namespace {

// The C standard's reference linear congruential generator, kept here so that every platform
// draws the same seeds: the first song of a run gets 16838, the next 5758, then 10113.
uint32_t seednext = 1;

uint32_t NextSeed() {
    seednext = seednext * 1103515245u + 12345u;
    return (seednext / 65536u) % 32768u;
}

void FillSampleStamps(uint32_t chipsamples) {
    samplestampcount = chipsamples < kMaxSampleStamps ? chipsamples : kMaxSampleStamps;
    if (chipsamples == 0) return;
    // One stamp per chip sample, so an oversampled frame spreads its events the same way.
    const float f = static_cast<float>(kFrameTicks) / static_cast<float>(chipsamples);
    for (uint32_t j = 0; j < samplestampcount; ++j)
        samplestamps[j] = static_cast<uint32_t>(static_cast<double>(f) * (j + 1.0));
    // The product lands on 71680 at 44100, 22050 and 45454 Hz but one tick short at some other
    // rates (48000 Hz: 71679); the frame's end is pinned so every stamp below 71680 is applied.
    if (chipsamples <= kMaxSampleStamps) samplestamps[chipsamples - 1] = kFrameTicks;
}

} // namespace

void ResetNoiseSeed() {
    seednext = 1;
}

uint32_t ShiftNoise() {
    const uint32_t s = aychip.noiseshift;
    aychip.noiseshift = (s >> 1) | ((((s >> 16) ^ (s >> 2)) & 1u) << 16);
    return aychip.noiseshift;
}

void ScaleVolumeTable() {
    const bool ym = chipmodel.type == ChipType::Ym;
    for (int i = 0; i < 16; ++i)
        volumetable[i] = static_cast<uint16_t>((ym ? ymleveltable[i] : leveltable[i]) / 4);
    for (int i = 0; i < 32; ++i)
        envvolumetable[i] = ym ? static_cast<uint16_t>(ymenvleveltable[i] / 4)
                               : (i < 16 ? volumetable[i] : uint16_t{0});
    ++volumegeneration;
}

namespace {

void SetIncrements() {
    if (HqActive()) { // one chip sample per tone tick: the chip's own increments
        aychip.toneinc = 65536;
        aychip.noiseinc = 32768;
        aychip.envinc = chipmodel.type == ChipType::Ym ? 256 : 128;
        return;
    }
    uint32_t oversample = session.SBOversample.load();
    if (oversample == 0) oversample = 1;
    int32_t rate = session.SBRate.load();
    if (rate < 50) rate = 50; // as SetupSession: a rate below one sample per frame means nothing
    // The tone rate is clock / 8, noise and envelope step at clock / 16: 221675 and 110837.5 Hz
    // at the default clock, exactly as doubles, so its increments are as they always were.
    const double clock = std::min(chipmodel.clock, kMaxChipClock);
    const double tonerate = clock / 8.0, noiserate = clock / 16.0;
    const double envrate = chipmodel.type == ChipType::Ym ? tonerate : noiserate;
    aychip.toneinc = static_cast<uint32_t>(tonerate / rate * 65536.0 / oversample);
    aychip.noiseinc = static_cast<uint32_t>(noiserate / rate * 65536.0 / oversample);
    aychip.envinc = static_cast<uint32_t>(envrate / rate * 256.0 / oversample);
}

void SetEnvelopeGeometry() {
    const bool ym = chipmodel.type == ChipType::Ym;
    aychip.envsteps = ym ? kYmEnvSteps : kEnvSteps;
    aychip.envloopstep = ym ? kYmEnvLoopStep : kEnvLoopStep;
    aychip.envtable = ym ? ymenvelopetable[0].data() : envelopetable[0].data();
    aychip.envlevel = aychip.envtable[aychip.envshape * aychip.envsteps + aychip.envindex];
}

} // namespace

void ApplyChipModel() {
    ResetHq();
    SetIncrements();
    SetEnvelopeGeometry();
    ScaleVolumeTable();
}

void ResetChip() {
    uint32_t oversample = session.SBOversample.load();
    if (oversample == 0) oversample = 1;
    const uint32_t samples = session.SBSamples > 0 ? static_cast<uint32_t>(session.SBSamples) : 0;
    FillSampleStamps(samples * oversample);

    aychip = AyChip{}; // every period unset, all six disable bits set, the rest 0
    ResetHq();
    SetIncrements();
    SetEnvelopeGeometry();

    // The generator's value as it is, on purpose: a seed of 0 to 3 (the 7498th, 8002nd, 9625th
    // song of a run) dies out to 0 within two shifts and keeps noise-gated channels silent for
    // that song. Do not "fix" it: every song of a run must render bit for bit the same.
    aychip.noiseshift = NextSeed();

    ScaleVolumeTable();
    ClearEvents();
}

void WriteChipRegister(uint8_t r, uint8_t v) {
    AyChip& c = aychip;
    switch (r) {
    case 0:
    case 2:
    case 4: {
        AyTone& t = c.tone[r / 2];
        t.tonereg = (t.tonereg & 0xFF00u) | v;
        t.toneperiod = t.tonereg << 16;
        break;
    }
    case 1:
    case 3:
    case 5: {
        // A tone period of 0 stays 0: the renderer freezes such a square wave.
        AyTone& t = c.tone[r / 2];
        t.tonereg = ((v & 0x0Fu) << 8) | (t.tonereg & 0xFFu);
        t.toneperiod = t.tonereg << 16;
        break;
    }
    case 6:
        c.noisereg = v & 0x1Fu;
        if (c.noisereg == 0) c.noisereg = 1; // period 0 behaves as 1
        c.noiseperiod = c.noisereg << 16;
        break;
    case 7:
        for (int i = 0; i < 3; ++i) {
            c.tone[i].tonedisable = (v >> i) & 1u;
            c.tone[i].noisedisable = (v >> (i + 3)) & 1u;
        }
        break;
    case 8:
    case 9:
    case 10: {
        AyTone& t = c.tone[r - 8];
        t.volume = v & 0x0Fu;
        t.envmode = v & 0x10u;
        break;
    }
    case 11:
    case 12:
        // The stored halves combine, and 0 is stored as 1: 11 = 0, 12 = 0, 12 = 5 gives 0x0501.
        if (r == 11)
            c.envreg = (c.envreg & 0xFF00u) | v;
        else
            c.envreg = (static_cast<uint32_t>(v) << 8) | (c.envreg & 0xFFu);
        if (c.envreg == 0) c.envreg = 1;
        c.envperiod = c.envreg << 8;
        break;
    case 13:
        if (v == 255) break; // 255 lets the envelope run on
        c.envshape = v & 0x0Fu;
        c.envindex = 0; // any other value restarts it, also the current shape
        c.envcounter = 0;
        break;
    default:
        break; // 14 and above: no such register on the chip
    }
}
