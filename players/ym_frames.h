// The YM song frames and their special effects as timed writes of the frame event queue.
// Song frame k sounds at k / rate seconds: in engine frame floor(50 k / rate), at the tick
// stamp of that instant. Effects (SID voice, digidrum, Sync-Buzzer) run from the timer the
// file programs (2,457,600 Hz over a predivisor and a count) and become volume or register-13
// writes at the timer's firings, one per chip sample at the most: the chip reads its registers
// once a sample, so only the last write before each sample can be heard.
#pragma once

#include "players/ym_format.h"

#include <cstdint>
#include <vector>

// An effect slot's running state (YM4/YM5: slot 0 the SID voice, slot 1 the digidrum; YM6:
// the two effect slots of the file).
struct YmEffect {
    enum class Type : uint8_t { None, Sid, Drum, Buzzer };
    Type type = Type::None;
    uint8_t voice = 0;   // 0..2 = A..C
    uint8_t param = 0;   // SID: the level when on; Buzzer: the envelope shape
    bool high = false;   // SID: the voice is at param now
    uint64_t period = 0; // timer period, in units of 1/24 tick
    uint64_t next = 0;   // the next firing, units from the current engine frame's start
    const YmDrum* drum = nullptr;
    uint32_t position = 0; // the drum's next sample
};

struct YmTimeline {
    const YmSong* song = nullptr;
    uint32_t repeats = 1; // the song's frames from its loop frame on play this many times in all
    YmEffect slots[2];
    struct Write {
        uint32_t stamp;
        uint8_t reg, value;
    };
    std::vector<Write> writes;  // the engine frame's writes before they are ordered by stamp
    std::vector<Write> scratch; // the other half of their merge
};

// Song frames k with floor(50 k / rate) < engineframe: the song's length in engine frames
// is YmFirstFrame(song, E) >= frames for E = YmEngineFrames(song).
uint64_t YmFirstFrame(const YmSong& song, uint64_t engineframe);
// Engine frames the song lasts: ceil(50 x frames / rate).
uint64_t YmEngineFrames(const YmSong& song);

// Starts the timeline of song: no effect running. With repeats above 1 the frames from the
// song's loop frame on follow the song's end again (repeats - 1 times), on one clock.
void ResetYmTimeline(YmTimeline& timeline, const YmSong& song, uint32_t repeats = 1);

// Song frames of the timeline, repeats included.
uint64_t YmTimelineFrames(const YmTimeline& timeline);
// Engine frames the timeline lasts: ceil(50 x YmTimelineFrames / rate).
uint64_t YmTimelineEngineFrames(const YmTimeline& timeline);

// Puts the writes in order of stamp, those of a stamp in the order they were added (as a stable
// sort would); scratch is working room, left with other contents.
void OrderYmWrites(std::vector<YmTimeline::Write>& writes, std::vector<YmTimeline::Write>& scratch);

// Appends to the event queue the writes of engine frame engineframe: its song frames' chip
// registers (spare bits masked, register 13 only when it is not 255) and the effects' writes
// up to the frame's end, in stamp order. Song frames at or past YmTimelineFrames are not
// written.
void QueueYmEngineFrame(YmTimeline& timeline, uint64_t engineframe);

// Stops every effect (the song is over).
void StopYmEffects(YmTimeline& timeline);

// What a song's frames use: bit 0 SID voice, 1 digidrum, 2 Sync-Buzzer, 3 Sinus-SID (not
// rendered), counted only where the timer runs.
uint32_t YmEffectsUsed(const YmSong& song);
inline constexpr uint32_t kYmUsesSid = 1, kYmUsesDrum = 2, kYmUsesBuzzer = 4, kYmUsesSinusSid = 8;
