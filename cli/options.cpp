/*
 * Turns the command line into a ParseResult: the options, the file names and a status that tells
 * the caller to run, show help or version, or report an error. One table, kOpts, drives it:
 * ParseOptions builds getopt_long's tables from it and finds the entry of each option read, and
 * Apply checks the value and stores it. The first refused option or value ends the parse. Rules
 * between options are checked after the whole line is read, so they hold in whatever order the
 * options come.
 */
#include "cli/options.h"

#include <cstring>
#include <getopt.h>
#include <iterator>

// The ranges and defaults here are plain text, not built from the constants or from kOpts, so a
// changed limit or a new option must be entered here too.
const char kUsageText[] =
    "ovix-play [options] [FILE...]     .psg .vtx .azx .ym songs or .pl/.pls playlists, played one "
    "after another;\n"
    "                                  no FILE: the bundled demo tune\n"
    "  -o, --wav FILE   render to a WAV file as fast as possible (capture mode) instead of "
    "playing; all songs into one file\n"
    "                   by its extension: .flac (lossless, level 8), .ogg (Vorbis), .opus (at\n"
    "                   8000, 12000, 16000, 24000 or 48000 Hz), anything else WAV; tagged from\n"
    "                   the first song; '-' writes WAV to standard output\n"
    "  --format F       16bit/stereo (default), 16bit/mono, 8bit/stereo, 8bit/mono\n"
    "  --rate HZ        44100 (default); any whole rate from 8000 to 96000 (22050 and 48000 "
    "included)\n"
    "  --speed X        0.0 to 2.0 in steps of 0.1 (default 1.0); 0 is refused with --wav\n"
    "  --pan XYZ        pan of channels A, B, C, three letters of l, c, r (default lrc: A left, "
    "B right, C centre)\n"
    "  --mute CH        switch channels off, e.g. B or AC\n"
    "  --volume N       0 to 255 (default 255, loudest), as the dialog's volume slider at -N\n"
    "  --device NAME    ALSA device (default: $OVIX_AUDIO_DEVICE, else \"default\"); \"null\" "
    "for a silent device\n"
    "  --chip C         ay, ym or auto (the chip the file names); default: ay for PSG, VTX, "
    "AZX, auto for YM\n"
    "  --loop N         each song N times in a row, seamless (1 to 100, default 1): a VTX or YM\n"
    "                   song repeats from its loop frame, PSG and AZX from the start\n"
    "  --info           print each file's song-information text (the Info box text) and exit\n"
    "  --json           with --info: one JSON object per song, one a line (path, format, title,\n"
    "                   author, from, tracker, comment, year, frames, duration in seconds,\n"
    "                   loop_frame and chip of a VTX or YM file; null where the file says "
    "nothing)\n"
    "  -o DIR/          batch: when the output is a folder (a trailing '/' makes it), each song\n"
    "                   (playlists expanded) goes to DIR/NAME.EXT, several at once; a song\n"
    "                   whose file exists is kept unless --force; the exit status is the worst\n"
    "  --output-format K  batch: wav (default), flac, ogg or opus\n"
    "  -j, --jobs N     batch: songs rendered at once (default: one per core)\n"
    "  --force          batch: replace files that exist\n"
    "  --stems DIR      render each song to DIR/NAME.mix.wav and each channel alone to\n"
    "                   DIR/NAME.A.wav, .B.wav, .C.wav (as --mute of the other two), in one pass\n"
    "  --start POS      each song from POS on (rendered silently up to it, so the output is\n"
    "                   exactly that part of the full render; in live play, playback starts "
    "there)\n"
    "  --length DUR     at most DUR of each song;  --end POS: up to POS\n"
    "  --fade S         with --wav: the last S (up to 60 s) of each song's output fade to silence\n"
    "                   POS, DUR and S: m:ss, m:ss.fff, seconds (12.5) or frames of 1/50 s "
    "(750f);\n"
    "                   a time falls in its frame; with --speed, times are of the output\n"
    "  --quality Q      default, or hq: band-limited (no aliasing) and no DC\n"
    "  -q, --quiet      no progress line;   -h, --help;   -V, --version\n"
    "Short options bundle (-qo out.wav); a long option may be cut to any unambiguous prefix\n"
    "(--vol 0) and take its value after '=' (--rate=22050); '--' ends the options.\n";

namespace {

constexpr int32_t kMinRate = 8000, kMaxRate = 96000;
// --loop's bound: a day-long song a hundred times still counts in the players' positions.
constexpr int32_t kMaxLoops = 100;

// A whole number of at most 9 digits (no sign); false for anything else.
bool ParseWhole(const std::string& text, int32_t& value) {
    // Nine digits give at most 999999999, so v cannot overflow an int32_t. Leading zeros count
    // towards the nine. On failure value keeps what it had.
    if (text.empty() || text.size() > 9) return false;
    int32_t v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + (ch - '0');
    }
    value = v;
    return true;
}

// "X" or "X.Y..." as a whole number of tenths: digits after the first decimal must be 0, so
// only steps of 0.1 pass (1.25 does not).
bool ParseTenths(const std::string& text, int32_t& tenths) {
    // "1.50" gives whole 1 and fraction "50", so 15 tenths. Without a dot, find returns npos and
    // substr takes the whole text: "2" gives 20. ".5" and "1." are refused, as both sides of a dot
    // need a digit.
    const size_t dot = text.find('.');
    int32_t whole = 0;
    // The limit of 1000 keeps the result at 10009 or less; the caller sets the real range.
    if (!ParseWhole(text.substr(0, dot), whole) || whole > 1000) return false;
    int32_t tenth = 0;
    if (dot != std::string::npos) {
        const std::string frac = text.substr(dot + 1);
        if (frac.empty() || frac.find_first_not_of("0123456789") != std::string::npos) return false;
        tenth = frac[0] - '0';
        // The search starts at the second digit; for a one-digit fraction that is the end of the
        // text, which gives npos and passes.
        if (frac.find_first_not_of('0', 1) != std::string::npos) return false;
    }
    tenths = whole * 10 + tenth;
    return true;
}

// Pan letters, either case: l(eft), c(entre), r(ight).
bool ParsePanLetter(char ch, Pan& pan) {
    static constexpr struct {
        char letter;
        Pan pan;
    } kLetters[] = {{'l', Pan::Left}, {'c', Pan::Centre}, {'r', Pan::Right}};
    for (const auto& l : kLetters)
        if (ch == l.letter || ch == l.letter - 'a' + 'A') {
            pan = l.pan;
            return true;
        }
    return false;
}

// A new option needs a value here, an entry in kOpts and a case in Apply; without the case it
// would be accepted and do nothing.
enum class Opt {
    Wav,
    Format,
    Rate,
    Speed,
    Pan,
    Mute,
    Volume,
    Device,
    Info,
    Quiet,
    Help,
    Version,
    Chip,
    Start,
    Length,
    End,
    Fade,
    Json,
    OutputFormat,
    Force,
    Jobs,
    Quality,
    Loop,
    Stems,
};

struct OptEntry {
    const char* longname;
    char shortname; // 0: none
    // Decides both required_argument for the long name and the ':' after the short letter.
    bool value;
    Opt opt;
};
// getopt_long reports a long option by its position in this table. The order is free, because the
// positions are worked out again at each parse.
constexpr OptEntry kOpts[] = {
    {"wav", 'o', true, Opt::Wav},     {"format", 0, true, Opt::Format},
    {"rate", 0, true, Opt::Rate},     {"speed", 0, true, Opt::Speed},
    {"pan", 0, true, Opt::Pan},       {"mute", 0, true, Opt::Mute},
    {"volume", 0, true, Opt::Volume}, {"device", 0, true, Opt::Device},
    {"info", 0, false, Opt::Info},    {"quiet", 'q', false, Opt::Quiet},
    {"help", 'h', false, Opt::Help},  {"version", 'V', false, Opt::Version},
    {"start", 0, true, Opt::Start},   {"length", 0, true, Opt::Length},
    {"end", 0, true, Opt::End},       {"fade", 0, true, Opt::Fade},
    {"json", 0, false, Opt::Json},    {"output-format", 0, true, Opt::OutputFormat},
    {"force", 0, false, Opt::Force},  {"jobs", 'j', true, Opt::Jobs},
    {"chip", 0, true, Opt::Chip},     {"quality", 0, true, Opt::Quality},
    {"loop", 0, true, Opt::Loop},     {"stems", 0, true, Opt::Stems},
};

// Applies one option's value; an error text when the value is refused.
std::string Apply(const OptEntry& entry, const std::string& v, PlayOptions& o, ParseStatus& st) {
    const std::string bad = "bad value for --" + std::string(entry.longname) + ": '" + v + "'";
    int32_t n = 0;
    switch (entry.opt) {
    case Opt::Wav:
        if (v.empty()) return bad;
        o.wavpath = v;
        return {};
    case Opt::Format:
        // The name must match exactly, case included. Its index is stored, and ConfigureSession
        // looks the format up by it.
        for (int i = 0; i < kOutputFormatCount; ++i)
            if (v == kOutputFormats[i].name) {
                o.format = i;
                return {};
            }
        return bad;
    case Opt::Rate:
        if (!ParseWhole(v, n) || n < kMinRate || n > kMaxRate) return bad;
        o.rate = n;
        return {};
    case Opt::Speed:
        if (!ParseTenths(v, n) || n > 20) return bad;
        // Stored as negated tenths, the form SpeedFactor takes: --speed 1.5 gives n = 15 and
        // m_speed = -15.
        o.m_speed = -n;
        return {};
    case Opt::Pan:
        if (v.size() != 3) return bad;
        // A bad third letter leaves the first two already stored. That does no harm, since the
        // error makes ParseOptions return a new result without these options.
        for (int c = 0; c < 3; ++c)
            if (!ParsePanLetter(v[static_cast<size_t>(c)], o.pan[c])) return bad;
        return {};
    case Opt::Mute:
        if (v.empty()) return bad;
        for (char ch : v) {
            // A, B and C in either case give 0, 1 and 2. Characters below 'a' are measured from
            // 'A', so '1' gives -16 and is refused.
            const int c = (ch >= 'a' ? ch - 'a' : ch - 'A');
            if (c < 0 || c > 2) return bad;
            // Channels are only ever switched off here, so repeated options add up: --mute A
            // --mute C silences both.
            o.channelon[c] = false;
        }
        return {};
    case Opt::Volume:
        if (!ParseWhole(v, n) || n > 255) return bad;
        // Negated like the speed: --volume 200 is stored as -200.
        o.m_volume = -n;
        return {};
    case Opt::Device:
        if (v.empty()) return bad;
        o.device = v;
        return {};
    case Opt::Info:
        o.info = true;
        return {};
    case Opt::Quiet:
        o.quiet = true;
        return {};
    case Opt::Quality:
        if (v != "default" && v != "hq") return bad;
        o.quality = v == "hq" ? 1 : 0;
        return {};
    case Opt::Loop:
        if (!ParseWhole(v, n) || n < 1 || n > kMaxLoops) return bad;
        o.loop = n;
        return {};
    case Opt::Help:
        // Parsing goes on after --help, so a bad option later in the line still ends in a usage
        // error.
        st = ParseStatus::Help;
        return {};
    case Opt::Version:
        // Help wins over version in either order: --help overwrites the status, and this test
        // keeps it from being replaced.
        if (st != ParseStatus::Help) st = ParseStatus::Version;
        return {};
    case Opt::Chip:
        if (v == "ay")
            o.chip = ChipChoice::Ay;
        else if (v == "ym")
            o.chip = ChipChoice::Ym;
        else if (v == "auto")
            o.chip = ChipChoice::Auto;
        else
            return bad;
        return {};
    case Opt::OutputFormat:
        for (const char* kind : {"wav", "flac", "ogg", "opus"})
            if (v == kind) {
                o.outputformat = v;
                return {};
            }
        return bad;
    case Opt::Force:
        o.force = true;
        return {};
    case Opt::Jobs:
        // 0 is refused because main.cpp takes a nonzero jobs as a sign that -j was given.
        if (!ParseWhole(v, n) || n < 1 || n > 1024) return bad;
        o.jobs = n;
        return {};
    case Opt::Json:
        o.json = true;
        return {};
    case Opt::Stems:
        if (v.empty()) return bad;
        o.stemsdir = v;
        return {};
    case Opt::Start:
        return ParsePosition(v, o.startframe) ? std::string() : bad;
    case Opt::Length:
        // 0 is refused because the checks in ParseOptions read a zero length or end as not given.
        return ParsePosition(v, o.lengthframes) && o.lengthframes != 0 ? std::string() : bad;
    case Opt::End:
        return ParsePosition(v, o.endframe) && o.endframe != 0 ? std::string() : bad;
    case Opt::Fade:
        // A fade of 0 passes and then counts as no fade.
        return ParsePosition(v, o.fadeframes) && o.fadeframes <= kMaxFadeFrames ? std::string()
                                                                                : bad;
    }
    // Each value of Opt has a case that returns, so no entry of kOpts gets this far.
    return {};
}

// The result holds just the status and the message; options read before the error are dropped.
ParseResult UsageError(std::string text) {
    ParseResult r;
    r.status = ParseStatus::UsageError;
    r.error = std::move(text);
    return r;
}

} // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult result;
    PlayOptions& o = result.options;
    // getopt_long's tables, made from kOpts: short letters (':' after one that takes a
    // value), and the long options, whose val is the entry's index past the char range.
    constexpr int kLongBase = 256;
    std::string shorts = ":"; // a leading ':' reports a missing value as ':', not '?'
    std::vector<option> longs;
    for (size_t i = 0; i < std::size(kOpts); ++i) {
        const OptEntry& e = kOpts[i];
        if (e.shortname != 0) {
            shorts += e.shortname;
            if (e.value) shorts += ':';
        }
        // With a null flag pointer getopt_long returns val itself: "format", at index 1, comes
        // back as 257.
        longs.push_back({e.longname, e.value ? required_argument : no_argument, nullptr,
                         kLongBase + static_cast<int>(i)});
    }
    // getopt_long knows the end of the table by this zero entry.
    longs.push_back({nullptr, 0, nullptr, 0});
    // getopt_long takes char pointers that are not const, so it gets copies. argv and optarg point
    // into these strings, which must stay unchanged until the file names have been read.
    std::vector<std::string> copies = args;
    std::vector<char*> argv{const_cast<char*>("ovix-play")};
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The closing null is not counted: two arguments make four slots and argc 3.
    const int argc = static_cast<int>(argv.size()) - 1;
    optind = 0; // 0: GNU getopt starts afresh (each parse is a new command line)
    opterr = 0; // the messages are ours
    for (;;) {
        const int c = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), nullptr);
        if (c == -1) break;
        if (c == '?' || c == ':') {
            // optopt: the short letter, the long option's val, or 0 for an unknown long one.
            std::string name;
            if (optopt >= kLongBase)
                name = std::string("--") + kOpts[optopt - kLongBase].longname;
            else if (optopt != 0)
                name = std::string("-") + static_cast<char>(optopt);
            if (c == ':') return UsageError("option '" + name + "' needs a value");
            // A '?' with a known long option means a value was attached to one that takes none, as
            // in --quiet=1.
            if (optopt >= kLongBase) return UsageError("option '" + name + "' takes no value");
            if (optopt != 0) return UsageError("unknown option '" + name + "'");
            // getopt_long has already stepped past the refused word, so it stands at optind - 1.
            // The message leaves out the value: --foo=3 is reported as --foo.
            const std::string arg = argv[static_cast<size_t>(optind - 1)];
            return UsageError("unknown or ambiguous option '" + arg.substr(0, arg.find('=')) + "'");
        }
        const OptEntry* entry = nullptr;
        if (c >= kLongBase) {
            entry = &kOpts[c - kLongBase];
        } else {
            // A short option comes back as its letter. Entries without one hold 0, which
            // getopt_long does not return here, as the flag pointers are null.
            for (const OptEntry& e : kOpts)
                if (e.shortname == c) entry = &e;
        }
        if (entry == nullptr) return UsageError("unknown option");
        // optarg is null for an option without a value; Apply then gets an empty text, which the
        // cases of those options ignore.
        std::string error = Apply(*entry, optarg != nullptr ? optarg : "", o, result.status);
        if (!error.empty()) return UsageError(error);
    }
    // GNU getopt_long moves the names behind the options, unless POSIXLY_CORRECT is set, so names
    // and options may be mixed and the names keep their order.
    for (int i = optind; i < argc; ++i)
        o.files.emplace_back(argv[static_cast<size_t>(i)]); // "-" alone is a name too
    // Help and version skip this and the checks below, so they work beside options that would
    // clash in a run.
    if (result.status == ParseStatus::Run && o.json && !o.info)
        return UsageError("--json goes with --info");
    // main.cpp handles --info before it looks at the output choices, so these clashes do not
    // matter there.
    if (result.status == ParseStatus::Run && !o.info) {
        if (o.lengthframes != 0 && o.endframe != 0)
            return UsageError("--length and --end both give the end: use one");
        // Equal positions are refused too: --start 750f --end 750f would leave nothing to play.
        if (o.endframe != 0 && o.endframe <= o.startframe)
            return UsageError("--end " + FormatPosition(o.endframe) + " is not after --start " +
                              FormatPosition(o.startframe));
        if (!o.stemsdir.empty() && !o.wavpath.empty())
            return UsageError("--stems writes its own files: drop --wav");
        // A fade holds the song's last frames back until its end, which the device cannot wait
        // for; a start, a length or an end also work in live play.
        if (o.fadeframes != 0 && o.wavpath.empty() && o.stemsdir.empty())
            return UsageError("--fade renders to a file: add --wav");
    }
    // Speed 0 holds the first frame for ever: a capture would never end.
    if (result.status == ParseStatus::Run && (!o.wavpath.empty() || !o.stemsdir.empty()) &&
        o.m_speed == 0 && !o.info)
        return UsageError("--speed 0 never ends a song: refused with --wav");
    // The status may still be Help or Version, so the caller must look at it before it uses the
    // options.
    return result;
}

// The names come without their dashes, in the order of kOpts.
std::vector<std::string> LongOptionNames() {
    std::vector<std::string> names;
    for (const OptEntry& e : kOpts)
        names.emplace_back(e.longname);
    return names;
}
