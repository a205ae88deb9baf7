#include "cli/options.h"

#include <cstring>

const char kUsageText[] =
    "ovix-play [options] [FILE...]     .psg .vtx .azx songs or .pl/.pls playlists, played one "
    "after another;\n"
    "                                  no FILE: the bundled demo tune\n"
    "  -o, --wav FILE   render to a WAV file as fast as possible (capture mode) instead of "
    "playing; all songs into one file\n"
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
    "  --info           print each file's song-information text (the Info box text) and exit\n"
    "  --quality Q      default, or hq: band-limited (no aliasing) and no DC\n"
    "  -q, --quiet      no progress line;   -h, --help;   --version\n";

namespace {

constexpr int32_t kMinRate = 8000, kMaxRate = 96000;

// A whole number of at most 9 digits (no sign); false for anything else.
bool ParseWhole(const std::string& text, int32_t& value) {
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
    const size_t dot = text.find('.');
    int32_t whole = 0;
    if (!ParseWhole(text.substr(0, dot), whole) || whole > 1000) return false;
    int32_t tenth = 0;
    if (dot != std::string::npos) {
        const std::string frac = text.substr(dot + 1);
        if (frac.empty() || frac.find_first_not_of("0123456789") != std::string::npos) return false;
        tenth = frac[0] - '0';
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
    Quality
};

struct OptEntry {
    const char* longname;
    char shortname; // 0: none
    bool value;
    Opt opt;
};
constexpr OptEntry kOpts[] = {
    {"wav", 'o', true, Opt::Wav},       {"format", 0, true, Opt::Format},
    {"rate", 0, true, Opt::Rate},       {"speed", 0, true, Opt::Speed},
    {"pan", 0, true, Opt::Pan},         {"mute", 0, true, Opt::Mute},
    {"volume", 0, true, Opt::Volume},   {"device", 0, true, Opt::Device},
    {"info", 0, false, Opt::Info},      {"quiet", 'q', false, Opt::Quiet},
    {"help", 'h', false, Opt::Help},    {"version", 0, false, Opt::Version},
    {"quality", 0, true, Opt::Quality},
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
        o.m_speed = -n;
        return {};
    case Opt::Pan:
        if (v.size() != 3) return bad;
        for (int c = 0; c < 3; ++c)
            if (!ParsePanLetter(v[static_cast<size_t>(c)], o.pan[c])) return bad;
        return {};
    case Opt::Mute:
        if (v.empty()) return bad;
        for (char ch : v) {
            const int c = (ch >= 'a' ? ch - 'a' : ch - 'A');
            if (c < 0 || c > 2) return bad;
            o.channelon[c] = false;
        }
        return {};
    case Opt::Volume:
        if (!ParseWhole(v, n) || n > 255) return bad;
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
    case Opt::Help:
        st = ParseStatus::Help;
        return {};
    case Opt::Version:
        if (st != ParseStatus::Help) st = ParseStatus::Version;
        return {};
    }
    return {};
}

const OptEntry* FindLong(const std::string& name) {
    for (const OptEntry& s : kOpts)
        if (name == s.longname) return &s;
    return nullptr;
}

const OptEntry* FindShort(char ch) {
    for (const OptEntry& s : kOpts)
        if (s.shortname != 0 && ch == s.shortname) return &s;
    return nullptr;
}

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
    bool filesonly = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (filesonly || arg.size() < 2 || arg[0] != '-') {
            o.files.push_back(arg); // "-" alone is a name too
            continue;
        }
        if (arg == "--") {
            filesonly = true;
            continue;
        }
        const OptEntry* entry = nullptr;
        std::string value;
        bool inlinevalue = false;
        if (arg[1] == '-') {
            const size_t eq = arg.find('=');
            entry = FindLong(arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2));
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                inlinevalue = true;
            }
        } else if (arg.size() == 2) {
            entry = FindShort(arg[1]);
        }
        if (entry == nullptr) return UsageError("unknown option '" + arg + "'");
        if (entry->value && !inlinevalue) {
            if (i + 1 >= args.size()) return UsageError("option '" + arg + "' needs a value");
            value = args[++i];
        } else if (!entry->value && inlinevalue) {
            return UsageError("option --" + std::string(entry->longname) + " takes no value");
        }
        std::string error = Apply(*entry, value, o, result.status);
        if (!error.empty()) return UsageError(error);
    }
    // Speed 0 holds the first frame for ever: a capture would never end.
    if (result.status == ParseStatus::Run && !o.wavpath.empty() && o.m_speed == 0 && !o.info)
        return UsageError("--speed 0 never ends a song: refused with --wav");
    return result;
}
