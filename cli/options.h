// ovix-play's command line: the options, their checks and defaults, and the usage text.
#pragma once

#include "cli/mappings.h"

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
    bool quiet = false;
    int32_t quality = 0; // session.quality: 0 default, 1 hq (engine/render_hq.h)
};

enum class ParseStatus { Run, Help, Version, UsageError };

struct ParseResult {
    ParseStatus status = ParseStatus::Run;
    std::string error; // for UsageError: one line saying what is wrong
    PlayOptions options;
};

// Parses the arguments after the program name. Values follow their option as the next
// argument or after '=' (--rate=22050); "--" ends the options. Repeated options: the last one
// counts, except --mute, whose channels add up.
ParseResult ParseOptions(const std::vector<std::string>& args);
