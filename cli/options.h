// ovix-play's command line: the options, their checks and defaults, and the usage text.
#pragma once

#include "cli/mappings.h"
#include "cli/position.h"
#include "players/ym_chip.h"

#include <cstdint>
#include <string>
#include <vector>

// The usage text printed by --help (and named after a usage error).
extern const char kUsageText[];

// What the command line asks for, in the dialog's terms where it has them.
struct PlayOptions {
    std::vector<std::string> files; // empty: the bundled demo tune
    std::string wavpath;            // capture mode when not empty
    int format = 0;                 // index into kOutputFormats
    int32_t rate = 44100;           // Hz, 8000 to 96000
    int32_t m_speed = -10;          // speed slider: -round(10 * X), -20 to 0
    Pan pan[3] = {Pan::Left, Pan::Right, Pan::Centre};
    bool channelon[3] = {true, true, true};
    int32_t m_volume = -255; // volume slider: -N, -255 to 0
    std::string device;      // empty: the environment's choice
    bool info = false;
    bool json = false; // --info --json: one JSON object per song
    bool quiet = false;
    ChipChoice chip = ChipChoice::Default; // --chip: AY for PSG/VTX/AZX, the file's for YM
    // The render plan of every song, in frames of 1/50 s of output (0: not given).
    uint64_t startframe = 0;   // --start: frames rendered silently first
    uint64_t lengthframes = 0; // --length
    uint64_t endframe = 0;     // --end: first frame not written
    uint64_t fadeframes = 0;   // --fade: the last this many frames fade out
    // Batch rendering (the output names a folder): each song into its own file.
    std::string outputformat; // --output-format: wav, flac, ogg or opus (empty: wav)
    bool force = false;       // --force: replace files that exist
    int32_t jobs = 0;         // -j: songs at once (0: one per core)
    std::string stemsdir;     // --stems: each song's mix and channels alone into this folder
    // True when a plan option was given: the run then expands playlists itself.
    bool Planned() const {
        return startframe != 0 || lengthframes != 0 || endframe != 0 || fadeframes != 0;
    }
    int32_t quality = 0; // session.quality: 0 default, 1 hq (engine/render_hq.h)
    int32_t loop = 1;    // --loop: each song played this many times in a row (songrepeat)
};

enum class ParseStatus { Run, Help, Version, UsageError };

struct ParseResult {
    ParseStatus status = ParseStatus::Run;
    std::string error; // for UsageError: one line saying what is wrong
    PlayOptions options;
};

// Parses the arguments after the program name with getopt_long, as GNU tools do: short
// options bundle (-qo out.wav), long ones take any unambiguous prefix, values follow as the
// next argument or after '=' (--rate=22050), options and names mix, "--" ends the options.
// Repeated options: the last one counts, except --mute, whose channels add up. Not reentrant
// (getopt's state is global): the main thread parses once.
ParseResult ParseOptions(const std::vector<std::string>& args);

// The long names of every option ParseOptions takes (without "--"), for the check that the
// usage text names them all.
std::vector<std::string> LongOptionNames();
