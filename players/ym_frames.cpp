#include "players/ym_frames.h"

#include "engine/chip.h"
#include "engine/session.h"

#include <algorithm>

namespace {

// Time inside an engine frame in units of 1/24 tick: one tick (3,584,000 a second) is 24
// units and one timer-clock period (2,457,600 Hz) 35 units, so both are whole numbers.
constexpr uint64_t kUnitsPerSecond = 86016000;
constexpr uint64_t kUnitsPerTick = 24;
constexpr uint64_t kTimerUnits = 35;
constexpr uint64_t kFrameUnits = uint64_t{kFrameTicks} * kUnitsPerTick;
constexpr uint64_t kEngineRate = 50;

// The timer's predivisors; 0 stops it.
constexpr uint32_t kPredivisors[8] = {0, 4, 10, 16, 50, 64, 100, 200};

// The bits each chip register uses; the others are effect codes or unused.
constexpr uint8_t kRegisterMask[14] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F,
                                       0xFF, 0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F};

struct EffectStart {
    YmEffect::Type type = YmEffect::Type::None;
    bool sinus = false;   // Sinus-SID: not rendered (the voice keeps its register volume)
    bool restart = false; // YM4/YM5 SID: r1 bit 6 restarts the timer
    uint8_t voice = 0;
    uint64_t period = 0;
    uint8_t volume = 0; // the voice's volume register
};

// The effect slot s of song frame f asks for, if its timer runs (predivisor and count both
// non-zero: many files set effect bits with a stopped timer).
EffectStart DecodeEffect(const YmSong& song, uint32_t f, int s) {
    EffectStart e;
    const bool ym6 = song.kind == YmKind::Ym6;
    if (song.registers < 16) return e;
    const uint8_t code = YmRegister(song, f, s == 0 ? 1 : 3) >> 4;
    const uint32_t voicebits = code & 3u;
    const uint32_t predivisor = kPredivisors[YmRegister(song, f, s == 0 ? 6 : 8) >> 5];
    const uint32_t count = YmRegister(song, f, s == 0 ? 14 : 15);
    if (voicebits == 0 || predivisor == 0 || count == 0) return e;
    e.voice = static_cast<uint8_t>(voicebits - 1);
    // The effect's parameter is in the voice's volume register (SID: the level when on). YM5
    // also names a SID level in r5 bits 7-4, but real files mostly leave it 0 while the voice's
    // volume holds the level, so the volume register serves in every format.
    e.volume = YmRegister(song, f, 8 + e.voice);
    e.period = uint64_t{predivisor} * count * kTimerUnits;
    if (!ym6) {
        e.type = s == 0 ? YmEffect::Type::Sid : YmEffect::Type::Drum;
        e.restart = s == 0 && (code & 4u) != 0;
        return e;
    }
    switch (code >> 2) {
    case 0:
        e.type = YmEffect::Type::Sid;
        break;
    case 1:
        e.type = YmEffect::Type::Drum;
        break;
    case 2:
        e.sinus = true; // no public definition: the voice plays at its register volume
        break;
    default:
        e.type = YmEffect::Type::Buzzer;
        break;
    }
    return e;
}

uint8_t DrumLevel(const YmSong& song, uint8_t sample) {
    if (song.fourbitdrums) return sample & 0x0Fu;
    // Signed samples (no file we have) are taken around 0, the others around 0x80.
    if (song.signeddrums) sample = static_cast<uint8_t>(sample ^ 0x80u);
    return static_cast<uint8_t>(sample >> 4);
}

void Add(YmTimeline& t, uint64_t units, uint8_t reg, uint8_t value) {
    t.writes.push_back({static_cast<uint32_t>(units / kUnitsPerTick), reg, value});
}

// The tick at which the chip sample that a write at tick reaches ends (the write is heard from
// that sample on); writes up to there sound as one.
uint32_t SampleEnd(uint32_t tick) {
    // The stamps are close to evenly spaced: from the even guess, a step or two.
    const size_t count = samplestampcount;
    size_t j = std::min<size_t>(count, uint64_t{tick} * count / kFrameTicks);
    while (j > 0 && samplestamps[j - 1] > tick)
        --j;
    while (j < count && samplestamps[j] <= tick)
        ++j;
    return j == count ? kFrameTicks : samplestamps[j];
}

// Runs slot e's firings in [.., limit) units: per chip sample, the effect's last state.
void RunEffect(YmTimeline& t, YmEffect& e, uint64_t limit) {
    const YmSong& song = *t.song;
    while (e.type != YmEffect::Type::None && e.next < limit) {
        const uint64_t sampleend =
            uint64_t{SampleEnd(static_cast<uint32_t>(e.next / kUnitsPerTick))} * kUnitsPerTick;
        const uint64_t until = std::min(limit, std::max(sampleend, e.next + 1));
        // One firing a sample unless the timer outruns the sample rate: no division for it.
        const uint64_t span = until - e.next;
        const uint64_t fires = span <= e.period ? 1 : (span + e.period - 1) / e.period;
        const uint64_t last = e.next + (fires - 1) * e.period;
        const uint8_t volreg = static_cast<uint8_t>(8 + e.voice);
        switch (e.type) {
        case YmEffect::Type::Sid:
            if ((fires & 1u) != 0) {
                e.high = !e.high;
                Add(t, last, volreg, e.high ? e.param : 0);
            }
            break;
        case YmEffect::Type::Buzzer:
            Add(t, last, 13, e.param);
            break;
        case YmEffect::Type::Drum: {
            // Firing i plays sample i; the firing after the last sample ends the drum, which
            // leaves the voice at that sample's level until the song writes it again.
            const uint64_t after = e.position + fires;
            const uint32_t size = e.drum->size;
            if (after > size) {
                if (e.position < size)
                    Add(t, e.next + (size - 1 - e.position) * e.period, volreg,
                        DrumLevel(song, e.drum->data[size - 1]));
                e.type = YmEffect::Type::None;
                break;
            }
            Add(t, last, volreg, DrumLevel(song, e.drum->data[after - 1]));
            e.position = static_cast<uint32_t>(after);
            break;
        }
        case YmEffect::Type::None:
            break;
        }
        e.next += fires * e.period;
    }
}

void RunEffects(YmTimeline& t, uint64_t limit) {
    for (YmEffect& e : t.slots)
        RunEffect(t, e, limit);
}

// Song frame f's registers at units, then its effects: a new start, a SID or buzzer that goes
// on or ends, a drum that plays on over its voice's new volume.
void WriteSongFrame(YmTimeline& t, uint32_t f, uint64_t units) {
    const YmSong& song = *t.song;
    for (uint32_t r = 0; r < 14; ++r) {
        const uint8_t value = YmRegister(song, f, r);
        if (r == 13 && value == 255) continue; // 255: the envelope runs on
        Add(t, units, static_cast<uint8_t>(r), value & kRegisterMask[r]);
    }
    for (int s = 0; s < 2; ++s) {
        YmEffect& e = t.slots[s];
        EffectStart start = DecodeEffect(song, f, s);
        // A drum the file does not hold starts nothing (a running one plays on).
        if (start.type == YmEffect::Type::Drum && ((start.volume & 0x1Fu) >= song.drums.size() ||
                                                   song.drums[start.volume & 0x1Fu].size == 0))
            start.type = YmEffect::Type::None;
        const bool same = start.type == e.type && start.voice == e.voice && !start.restart;
        const uint8_t volreg = static_cast<uint8_t>(8 + start.voice);
        switch (start.type) {
        case YmEffect::Type::None:
            if (e.type == YmEffect::Type::Drum) {
                Add(t, units, static_cast<uint8_t>(8 + e.voice),
                    DrumLevel(song, e.drum->data[e.position - 1]));
            } else {
                e.type = YmEffect::Type::None;
            }
            break;
        case YmEffect::Type::Drum: {
            const uint32_t number = start.volume & 0x1Fu;
            e = YmEffect{};
            e.type = YmEffect::Type::Drum;
            e.voice = start.voice;
            e.drum = &song.drums[number];
            e.period = start.period;
            e.next = units + start.period;
            e.position = 1;
            Add(t, units, volreg, DrumLevel(song, e.drum->data[0]));
            break;
        }
        case YmEffect::Type::Sid:
        case YmEffect::Type::Buzzer:
            // Going on: the phase is kept and the new period counts from the next firing.
            if (!same) {
                e = YmEffect{};
                e.type = start.type;
                e.voice = start.voice;
                e.next = units + start.period;
                e.high = true;
            }
            e.period = start.period;
            e.param = start.volume & 0x0Fu;
            if (start.type == YmEffect::Type::Sid)
                Add(t, units, volreg, e.high ? e.param : 0);
            else if (!same)
                Add(t, units, 13, e.param);
            break;
        }
    }
}

} // namespace

uint64_t YmFirstFrame(const YmSong& song, uint64_t engineframe) {
    return (engineframe * song.rate + kEngineRate - 1) / kEngineRate;
}

uint64_t YmEngineFrames(const YmSong& song) {
    return (uint64_t{song.frames} * kEngineRate + song.rate - 1) / song.rate;
}

void ResetYmTimeline(YmTimeline& timeline, const YmSong& song, uint32_t repeats) {
    timeline.song = &song;
    timeline.repeats = repeats == 0 ? 1 : repeats;
    StopYmEffects(timeline);
    timeline.writes.clear();
    timeline.writes.reserve(2 * kMaxSampleStamps + 512);
    timeline.scratch.reserve(2 * kMaxSampleStamps + 512);
}

uint64_t YmTimelineFrames(const YmTimeline& timeline) {
    const YmSong& song = *timeline.song;
    if (song.frames == 0) return 0;
    return song.frames + uint64_t{timeline.repeats - 1} * (song.frames - song.loopframe);
}

uint64_t YmTimelineEngineFrames(const YmTimeline& timeline) {
    return (YmTimelineFrames(timeline) * kEngineRate + timeline.song->rate - 1) /
           timeline.song->rate;
}

void StopYmEffects(YmTimeline& timeline) {
    for (YmEffect& e : timeline.slots)
        e = YmEffect{};
}

// Effects and song frames are added in time order per source, so the writes come as a few runs
// already in order: adjacent runs are merged (the earlier run first at a stamp) until one is
// left, O(n log runs), with nothing allocated once scratch has grown.
void OrderYmWrites(std::vector<YmTimeline::Write>& w, std::vector<YmTimeline::Write>& scratch) {
    auto before = [](const YmTimeline::Write& a, const YmTimeline::Write& b) {
        return a.stamp < b.stamp;
    };
    const size_t n = w.size();
    scratch.resize(n);
    for (;;) {
        size_t runs = 0;
        for (size_t i = 0; i < n; ++runs) {
            auto runend = [&](size_t k) {
                while (++k < n && !before(w[k], w[k - 1])) {
                }
                return k;
            };
            const size_t mid = runend(i);
            const size_t end = mid < n ? runend(mid) : n;
            std::merge(w.begin() + i, w.begin() + mid, w.begin() + mid, w.begin() + end,
                       scratch.begin() + i, before);
            i = end;
        }
        w.swap(scratch);
        if (runs <= 1) return;
    }
}

void QueueYmEngineFrame(YmTimeline& t, uint64_t engineframe) {
    const YmSong& song = *t.song;
    t.writes.clear();
    const uint64_t first = YmFirstFrame(song, engineframe);
    const uint64_t end =
        std::min<uint64_t>(YmFirstFrame(song, engineframe + 1), YmTimelineFrames(t));
    const uint64_t base = engineframe * kFrameUnits;
    const uint64_t looped = song.frames - song.loopframe; // loopframe < frames when frames > 0
    for (uint64_t k = first; k < end; ++k) {
        const uint64_t units = k * kUnitsPerSecond / song.rate - base;
        // Past the song's end, a repeat: the frames from the loop frame on again.
        const uint64_t f = k < song.frames ? k : song.loopframe + (k - song.frames) % looped;
        RunEffects(t, units);
        WriteSongFrame(t, static_cast<uint32_t>(f), units);
    }
    RunEffects(t, kFrameUnits);
    for (YmEffect& e : t.slots)
        if (e.type != YmEffect::Type::None) e.next -= kFrameUnits;
    OrderYmWrites(t.writes, t.scratch);
    for (const YmTimeline::Write& w : t.writes)
        AppendEvent(w.reg, w.value, w.stamp);
}

uint32_t YmEffectsUsed(const YmSong& song) {
    uint32_t used = 0;
    for (uint32_t f = 0; f < song.frames; ++f)
        for (int s = 0; s < 2; ++s) {
            const EffectStart e = DecodeEffect(song, f, s);
            if (e.sinus) used |= kYmUsesSinusSid;
            if (e.type == YmEffect::Type::Sid) used |= kYmUsesSid;
            if (e.type == YmEffect::Type::Drum) used |= kYmUsesDrum;
            if (e.type == YmEffect::Type::Buzzer) used |= kYmUsesBuzzer;
        }
    return used;
}
