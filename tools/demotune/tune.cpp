// "Lantern Road": A minor, 125 beats a minute, 24 bars. Channel A sings the melody, B plays
// the chord as a fast arpeggio and, between its notes, the drums (noise); C is an envelope
// bass (a sawtooth from the envelope generator, shape 8, retriggered on every eighth note,
// gated by a tone of the same pitch).
#include "tools/demotune/tune.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// 110837.5 / (440 * 2^((n - 69) / 12)), rounded, for MIDI notes 28 (E1) to 98 (D7). The top
// notes serve the envelope bass, whose period is that of its root four octaves up.
constexpr uint16_t kTonePeriods[] = {
    2690, 2539, 2397, 2262, 2135, 2015, 1902, 1795, 1695, 1599, 1510, 1425, // E1..D#2
    1345, 1270, 1198, 1131, 1068, 1008, 951,  898,  847,  800,  755,  712,  // E2..D#3
    673,  635,  599,  566,  534,  504,  476,  449,  424,  400,  377,  356,  // E3..D#4
    336,  317,  300,  283,  267,  252,  238,  224,  212,  200,  189,  178,  // E4..D#5
    168,  159,  150,  141,  133,  126,  119,  112,  106,  100,  94,   89,   // E5..D#6
    84,   79,   75,   71,   67,   63,   59,   56,   53,   50,   47,         // E6..D7
};
constexpr int kLowestNote = 28;

// A chord: the bass root (octave 1 to 2) and the three arpeggio notes (octave 3 to 4).
struct Chord {
    int bass;
    int arp[3];
};
constexpr Chord kAm{33, {57, 60, 64}}, kF{29, {53, 57, 60}}, kC{36, {60, 64, 67}},
    kG{31, {55, 59, 62}}, kEm{28, {52, 55, 59}}, kDm{38, {50, 53, 57}}, kE{28, {52, 56, 59}};

// Drum patterns, one letter per sixteenth: k kick, s snare, h hi-hat, '.' nothing.
constexpr std::string_view kIntroBeat = "k.h.h.h.k.h.h.h.";
constexpr std::string_view kMainBeat = "k.h.s.h.k.k.s.hh";
constexpr std::string_view kFillBeat = "k.h.s.h.s.sss.ss";
constexpr std::string_view kEndBeat = "k...............";

// One bar of the score. Melody: "NOTE:LEN" tokens (C5, F#4; '-' rests), lengths in sixteenths.
struct Bar {
    const Chord* chord;
    std::string_view beat;
    bool arp;
    std::string_view melody;
};

constexpr Bar kScore[] = {
    // Intro: bass and drums.
    {&kAm, kIntroBeat, false, "-:16"},
    {&kAm, kMainBeat, false, "-:16"},
    // A
    {&kAm, kMainBeat, true, "A4:4 C5:2 E5:4 D5:2 C5:2 B4:2"},
    {&kF, kMainBeat, true, "C5:4 A4:4 F5:6 E5:2"},
    {&kC, kMainBeat, true, "E5:4 G5:4 E5:2 D5:2 C5:4"},
    {&kG, kMainBeat, true, "D5:6 B4:2 G4:4 -:4"},
    {&kAm, kMainBeat, true, "A4:2 B4:2 C5:2 E5:4 A5:4 G5:2"},
    {&kF, kMainBeat, true, "F5:4 E5:2 C5:2 A4:4 C5:4"},
    {&kC, kMainBeat, true, "E5:2 G5:2 C6:4 B5:2 G5:2 E5:4"},
    {&kG, kFillBeat, true, "D5:6 C5:2 B4:4 G4:4"},
    // B
    {&kF, kMainBeat, true, "A5:4 G5:2 F5:2 C5:4 F5:4"},
    {&kG, kMainBeat, true, "G5:4 F5:2 D5:2 B4:4 D5:4"},
    {&kEm, kMainBeat, true, "E5:6 G5:2 B5:4 G5:4"},
    {&kAm, kMainBeat, true, "A5:8 E5:4 C5:4"},
    {&kDm, kMainBeat, true, "D5:4 F5:4 A5:4 F5:4"},
    {&kG, kMainBeat, true, "G5:4 B5:2 G5:2 D5:4 B4:4"},
    {&kC, kMainBeat, true, "C5:2 E5:2 G5:2 C6:2 B5:4 G5:4"},
    {&kE, kFillBeat, true, "G#5:6 B5:2 E5:4 G#4:4"},
    // A again, rising into the end
    {&kAm, kMainBeat, true, "A4:4 C5:2 E5:4 D5:2 C5:2 B4:2"},
    {&kF, kMainBeat, true, "C5:4 A4:4 F5:6 E5:2"},
    {&kC, kMainBeat, true, "E5:4 G5:4 E5:2 D5:2 C5:4"},
    {&kG, kFillBeat, true, "B4:4 D5:4 G5:4 B5:4"},
    // Outro: the tonic held, then one last hit fading out.
    {&kAm, kMainBeat, true, "A5:16"},
    {&kAm, kEndBeat, true, "A4:16"},
};
constexpr int kBars = sizeof(kScore) / sizeof(kScore[0]);
// Silent frames after the last bar, so the tune ends on rest rather than mid-note.
constexpr int kTailFrames = 10;

// Bass line per bar, one offset per eighth from the chord root: root, octave and fifth.
constexpr int kBassLine[8] = {0, 0, 12, 0, 7, 0, 12, 0};

// Melody level by frames since the note began: a quick attack, then a slow fall to 10.
constexpr uint8_t kMelodyLevel[] = {12, 14, 13, 13, 12, 12, 12, 11, 11, 11, 11, 11};
// Vibrato after 12 frames: period change in thousandths, one cycle every 8 frames (~6 Hz).
constexpr int kVibrato[8] = {0, 4, 6, 4, 0, -4, -6, -4};
// Arpeggio level within an eighth note (12 frames): a pulse on every eighth.
constexpr uint8_t kArpLevel[12] = {11, 11, 10, 10, 9, 9, 8, 8, 8, 7, 7, 7};

// A drum: per frame the noise period, the tone period (0: no tone) and the level.
struct DrumStep {
    uint8_t noise;
    uint16_t tone;
    uint8_t level;
};
struct Drum {
    char letter;
    int length;
    DrumStep steps[5];
};
constexpr Drum kDrums[] = {
    {'k', 4, {{2, 700, 15}, {0, 1100, 14}, {0, 1600, 12}, {0, 2200, 10}}},
    {'s', 5, {{6, 400, 15}, {6, 450, 13}, {7, 0, 11}, {8, 0, 8}, {9, 0, 5}}},
    {'h', 2, {{1, 0, 10}, {1, 0, 6}}},
};

const Drum* FindDrum(char letter) {
    for (const Drum& d : kDrums)
        if (d.letter == letter) return &d;
    return nullptr;
}

struct MelodyNote {
    int start;  // frame
    int length; // frames
    int pitch;  // MIDI note; -1 rest
};

// "A4" or "G#5" (or "-") to a MIDI note number; -2 when the text is no note.
int ParsePitch(std::string_view s) {
    if (s == "-") return -1;
    static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return -2;
    int n = kSemitone[s[0] - 'A'];
    size_t i = 1;
    if (s[i] == '#') {
        ++n;
        ++i;
    }
    if (i + 1 != s.size() || s[i] < '0' || s[i] > '8') return -2;
    return n + 12 * (s[i] - '0' + 1);
}

// The melody of every bar as notes on the frame axis. A score that does not parse or whose
// bar does not fill exactly 16 sixteenths stops the generator: it is ours to fix.
std::vector<MelodyNote> BuildMelody() {
    std::vector<MelodyNote> notes;
    for (int b = 0; b < kBars; ++b) {
        std::string_view text = kScore[b].melody;
        int steps = 0;
        while (!text.empty()) {
            size_t end = text.find(' ');
            std::string_view token = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
            size_t colon = token.find(':');
            int pitch = ParsePitch(token.substr(0, colon));
            int len = colon == std::string_view::npos ? 0 : std::atoi(token.data() + colon + 1);
            if (pitch == -2 || len <= 0) {
                std::fprintf(stderr, "demotune: bad note in bar %d\n", b + 1);
                std::exit(1);
            }
            notes.push_back(
                {b * kFramesPerBar + steps * kFramesPerStep, len * kFramesPerStep, pitch});
            steps += len;
        }
        if (steps != kStepsPerBar) {
            std::fprintf(stderr, "demotune: bar %d holds %d sixteenths\n", b + 1, steps);
            std::exit(1);
        }
    }
    return notes;
}

void SetTone(DemoFrame& f, int channel, uint16_t period) {
    f.regs[channel * 2] = static_cast<uint8_t>(period & 0xFF);
    f.regs[channel * 2 + 1] = static_cast<uint8_t>(period >> 8);
}

} // namespace

uint16_t TonePeriod(int note) {
    int i = note - kLowestNote;
    if (i < 0 || i >= static_cast<int>(sizeof(kTonePeriods) / sizeof(kTonePeriods[0]))) return 0;
    return kTonePeriods[i];
}

std::vector<DemoFrame> ComposeDemoTune() {
    const std::vector<MelodyNote> melody = BuildMelody();
    const int music = kBars * kFramesPerBar;
    std::vector<DemoFrame> frames(static_cast<size_t>(music + kTailFrames));
    size_t m = 0;          // current melody note
    int drumstart = -1000; // frame of the last drum hit
    const Drum* drum = nullptr;
    for (int t = 0; t < music; ++t) {
        DemoFrame& f = frames[static_cast<size_t>(t)];
        const Bar& bar = kScore[t / kFramesPerBar];
        const int inbar = t % kFramesPerBar;
        const bool lastbar = t / kFramesPerBar == kBars - 1;
        // Over the last bar every level falls to silence: level * left / bar.
        auto fade = [&](int level) {
            return lastbar ? level * (kFramesPerBar - inbar) / kFramesPerBar : level;
        };
        uint8_t mixer = 0x3F; // bits 0-2 tone off A B C, bits 3-5 noise off A B C
        // Periods stay where they were while a channel rests, so a PSG dump writes less.
        if (t > 0)
            for (int r = 0; r <= 6; ++r)
                f.regs[r] = frames[static_cast<size_t>(t - 1)].regs[r];
        else
            f.regs[6] = 1;

        // Channel A: melody.
        while (m + 1 < melody.size() && melody[m + 1].start <= t)
            ++m;
        const MelodyNote& note = melody[m];
        const int age = t - note.start;
        if (note.pitch >= 0) {
            int period = TonePeriod(note.pitch);
            if (age >= 12) period += period * kVibrato[(age - 12) % 8] / 1000;
            SetTone(f, 0, static_cast<uint16_t>(period));
            int level = age < 12 ? kMelodyLevel[age] : age < 24 ? 11 : 10;
            if (note.length - age == 1) level -= 5; // a breath before the next note
            f.regs[8] = static_cast<uint8_t>(fade(level));
            mixer &= ~0x01;
        }

        // Channel B: drums where a hit sounds, else the arpeggio.
        if (inbar % kFramesPerStep == 0) {
            const Drum* hit = FindDrum(bar.beat[static_cast<size_t>(inbar / kFramesPerStep)]);
            if (hit != nullptr) {
                drum = hit;
                drumstart = t;
            }
        }
        if (drum != nullptr && t - drumstart < drum->length) {
            const DrumStep& s = drum->steps[t - drumstart];
            if (s.noise != 0) {
                f.regs[6] = s.noise;
                mixer &= ~0x10;
            }
            if (s.tone != 0) {
                SetTone(f, 1, s.tone);
                mixer &= ~0x02;
            }
            f.regs[9] = static_cast<uint8_t>(fade(s.level));
        } else if (bar.arp) {
            SetTone(f, 1, TonePeriod(bar.chord->arp[(t / 2) % 3]));
            f.regs[9] = static_cast<uint8_t>(fade(kArpLevel[t % 12]));
            mixer &= ~0x02;
        }

        // Channel C: envelope bass, an eighth note each 12 frames with a 2-frame gap. In the
        // last bar one long note closes the tune.
        const int eighth = inbar / 12, ineighth = inbar % 12;
        const int root = bar.chord->bass + (lastbar ? 0 : kBassLine[eighth]);
        const uint16_t envperiod = TonePeriod(root + 48); // 16 envelope steps per cycle
        f.regs[11] = static_cast<uint8_t>(envperiod & 0xFF);
        f.regs[12] = static_cast<uint8_t>(envperiod >> 8);
        f.regs[13] = 8; // sawtooth, falling
        const bool sounding = lastbar ? inbar < 48 : ineighth < 10;
        f.regs[10] = sounding ? 0x10 : 0;
        // The tone at the sawtooth's own pitch gates it: a buzz with a slowly moving phase.
        SetTone(f, 2, static_cast<uint16_t>(envperiod * 16));
        if (sounding) mixer &= ~0x04;
        f.envrestart = lastbar ? inbar == 0 : ineighth == 0;

        f.regs[7] = mixer;
    }
    // The tail: every channel silent, periods kept.
    for (int t = music; t < music + kTailFrames; ++t) {
        DemoFrame& f = frames[static_cast<size_t>(t)];
        f = frames[static_cast<size_t>(t - 1)];
        f.regs[7] = 0x3F;
        f.regs[8] = f.regs[9] = f.regs[10] = 0;
        f.envrestart = false;
    }
    return frames;
}
