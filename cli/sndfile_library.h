// libsndfile, loaded at the first FLAC, Ogg or Opus output instead of at every start: with the
// codec libraries it links it is half of the shared libraries ovix-play would map, about 2 ms
// of each run, and a WAV render or live play never calls it.
#pragma once

#include <sndfile.h>

#include <string>

struct SndfileApi {
    decltype(&sf_format_check) format_check;
    decltype(&sf_open_fd) open_fd;
    decltype(&sf_command) command;
    decltype(&sf_set_string) set_string;
    decltype(&sf_writef_short) writef_short;
    decltype(&sf_write_sync) write_sync;
    decltype(&sf_error) error;
    decltype(&sf_error_number) error_number;
    decltype(&sf_strerror) strerror;
    decltype(&sf_close) close;
};

// The library's functions, loaded once for the process (any thread), or nullptr with the
// reason in *why when it or one of them cannot be had.
const SndfileApi* LoadSndfile(std::string* why);
