// The emulated AY-3-8910 as clocked in the ZX Spectrum 128 (1,773,400 Hz): three tone
// generators, noise, envelope and mixer, in 32-bit fixed point at the output sample rate.
// It knows only registers and time: RenderFrame feeds it the frame's FrameEventQueue.
#pragma once

#include "engine/chip_tables.h"

#include <cstddef>
#include <cstdint>

// channelmask bits: A, B, C on the left; A, B, C on the right. Both bits: centre.
inline constexpr uint32_t kMaskLeftA = 0x80, kMaskLeftB = 0x40, kMaskLeftC = 0x20;
inline constexpr uint32_t kMaskRightA = 0x08, kMaskRightB = 0x04, kMaskRightC = 0x02;
// The left bit of channel c (0 = A) is kMaskLeftA >> c, its right bit kMaskRightA >> c.
inline constexpr uint32_t ChannelLeftBit(int c) {
    return kMaskLeftA >> c;
}
inline constexpr uint32_t ChannelRightBit(int c) {
    return kMaskRightA >> c;
}

// A period that no counter ever passes: the state of every period until it is written.
inline constexpr uint32_t kPeriodUnset = 0xFFFFFFFF;

// The chip a song is played on. PSG, VTX and AZX keep the default (the Spectrum 128's AY);
// a player that wants another sets chipmodel before ResetChip (or calls ApplyChipModel after
// it), and the song dispatcher puts the default back before each song.
// The clock sets the tone rate (clock / 8), the noise rate and the envelope rate (clock / 16;
// the YM2149's envelope takes its 32 steps at clock / 8, so its periods last as long as the
// AY's). A Ym chip's fixed volumes use the 16 levels measured on the YM2149, its envelope the
// 32 levels of ymenvleveltable.
enum class ChipType : uint8_t { Ay, Ym };              // AY-3-8910; YM2149 (32-step envelope)
inline constexpr uint32_t kDefaultChipClock = 1773400; // Hz
// Clocks above this are taken as it: no chip of the family runs faster, and it keeps every
// 16.16 increment far inside 32 bits at 50 Hz.
inline constexpr uint32_t kMaxChipClock = 8000000; // Hz
struct ChipModel {
    ChipType type = ChipType::Ay;
    uint32_t clock = kDefaultChipClock; // Hz
    bool operator==(const ChipModel&) const = default;
};
extern ChipModel chipmodel;

// One tone channel with its mixer bits and its volume register.
struct AyTone {
    uint32_t tonereg = 0;               // 12-bit period as written to the two registers
    uint32_t toneperiod = kPeriodUnset; // tonereg << 16 (16.16)
    uint32_t tonecounter = 0;           // 16.16 phase
    uint32_t toneout = 0;               // square-wave level, 0 or 1
    uint32_t tonedisable = 1;           // register 7 tone bit: nonzero = tone off
    uint32_t noisedisable = 1;          // register 7 noise bit: nonzero = noise off
    uint32_t volume = 0;                // fixed volume 0..15
    uint32_t envmode = 0;               // nonzero: the level follows the envelope
    bool operator==(const AyTone&) const = default;
};

// The whole chip state; one instance, aychip, for the run.
struct AyChip {
    AyTone tone[3]; // A, B, C

    uint32_t noisereg = 0;               // 5-bit period, 0 stored as 1
    uint32_t noiseperiod = kPeriodUnset; // noisereg << 16 (16.16)
    uint32_t noisecounter = 0;
    uint32_t noisebit = 0;
    uint32_t noiseshift = 0; // 17-bit shift register

    uint32_t envreg = 0;               // 16-bit period, 0 stored as 1
    uint32_t envperiod = kPeriodUnset; // envreg << 8 (24.8)
    uint32_t envcounter = 0;
    uint32_t envshape = 0; // 0..15
    uint32_t envindex = 0; // 0..47 within the shape's steps (0..95 on a Ym chip)
    uint32_t envlevel = 0; // 0..15 (0..31 on a Ym chip)

    // The envelope's geometry, from the chip type: its steps per shape, the step the envelope
    // goes on at after the last one, and the shapes' levels (envsteps bytes per shape).
    uint32_t envsteps = kEnvSteps;
    uint32_t envloopstep = kEnvLoopStep;
    const uint8_t* envtable = envelopetable[0].data();

    // Added to the counters once per chip sample; set by ResetChip from the rate.
    uint32_t toneinc = 0;
    uint32_t noiseinc = 0;
    uint32_t envinc = 0;
    bool operator==(const AyChip&) const = default;
};

extern AyChip aychip;

// samplestamps[j]: the tick (0..71680) at which chip sample j of a frame ends; an event is
// applied before sample j when its stamp is below it. samplestampcount entries are valid.
inline constexpr uint32_t kMaxSampleStamps = 2000;
extern uint32_t samplestamps[kMaxSampleStamps];
extern uint32_t samplestampcount;

// The mixing level of each fixed volume step: leveltable / 4 (ymleveltable / 4 on a Ym
// chip), and of each envelope level (the same 16 on an AY, ymenvleveltable / 4 on a Ym),
// built by ScaleVolumeTable.
extern uint16_t volumetable[16];
extern uint16_t envvolumetable[32];
// Counts the builds of the two tables, so that a renderer may keep what it derives from them.
extern uint32_t volumegeneration;

// Puts the chip into its known start state for a song (reads SBRate, SBOversample, SBSamples
// and chipmodel; call after SetupSession), seeds the noise register and empties the queue.
void ResetChip();

// Takes chipmodel over into the chip as ResetChip does (increments, envelope geometry, level
// tables) and changes nothing else: no register, counter, seed or event. For a player that
// learns the song's chip after the song set-up's ResetChip; call it before the first frame.
void ApplyChipModel();

// Applies one register write now. r 0..13 act on the chip; 14 and above change nothing.
void WriteChipRegister(uint8_t r, uint8_t v);

// Renders one frame (SBSamples x SBOversample chip samples) into session.chipbuffer,
// applying the queued events at their stamps (the queue is read, not emptied). Mono: one word
// per chip sample; stereo: (left, right) word pairs. Never writes past chipbuffer's end.
void RenderChipStereo();
void RenderChipMono();

// Renders n chip samples into out (one word, or a left and right pair, each) from aychip as it
// stands, applying the queued events in queue order: event i before sample due(its stamp, n,
// context), never before the event ahead of it, not at all when that is n or more. For a
// renderer that steps the chip at its own rate (engine/render_hq); the increments are its own.
using DueSampleFn = size_t (*)(uint32_t stamp, size_t n, const void* context);
void RenderChipSamples(uint16_t* out, size_t n, bool stereo, DueSampleFn due, const void* context);

// The same, keeping only the changes of the output: edges[k] says that from chip sample
// `sample` on the words differ by (left, right) from before; at most n of them. output holds
// the words before the first sample and is left holding those after the last.
struct ChipEdge {
    uint32_t sample;
    int32_t left, right;
};
size_t RenderChipEdges(size_t n, bool stereo, DueSampleFn due, const void* context, ChipEdge* edges,
                       uint16_t output[2]);

// Advances aychip.noiseshift by one step and returns its new value (its bit 0 is the noise).
uint32_t ShiftNoise();

// Builds volumetable and envvolumetable from the level tables of chipmodel's type.
void ScaleVolumeTable();

// Returns the noise seed generator to its state at program start (the next seed is 16838):
// for tests, and for a run that should sound exactly like a fresh one.
void ResetNoiseSeed();
