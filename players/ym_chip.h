// The chip a song plays on: the per-song ChipModel (engine/chip.h) from the file and the
// user's choice, set before every song's chip reset.
#pragma once

#include "engine/chip.h"
#include "players/song.h"

#include <atomic>
#include <cstdint>

// ovix-play's --chip. Default: AY-3-8910 for PSG, VTX and AZX, the file's chip for YM.
// Auto: the chip a file names (a VTX with the signature "ym", every YM file). Ay / Ym: that
// chip for every song. The clock is the file's in every case (1,773,400 Hz for PSG, VTX, AZX).
enum class ChipChoice : uint8_t { Default, Auto, Ay, Ym };
extern std::atomic<ChipChoice> chipchoice;

enum class SongFormat : uint8_t { Psg, Vtx, Azx, Ym };

// The chip model of a song of format whose file is the size bytes at data. For YM, the
// clock is read from the header (an LHA member's first bytes are unpacked for it); a file
// that cannot be read gets 2,000,000 Hz (its player refuses it anyway).
ChipModel SongChipModel(SongFormat format, const uint8_t* data, uint32_t size);

// Notes on how the current song is played, for ovix-play's --info (e.g. the chip, effects
// not rendered); empty for PSG, VTX and AZX. Emptied before every song.
extern SharedText songnotes;

// The loop frame a YM song's header gives (the frame its repeats start at), for --info --json;
// -1 for every other song. Set to -1 before every song.
extern std::atomic<int64_t> songloopframe;

// Before every song: chipmodel for the song (the default when read is false: nothing to
// play), songnotes emptied and songloopframe -1.
void PrepareSongChip(SongFormat format, bool read, const uint8_t* data, uint32_t size);
