// tarnok's run: the command line, the compressed-file layout (4-byte little-endian size, then
// the LZH stream) and the exit codes.
#pragma once

#include "tarnok/encoder.h"
#include "tarnok/tarnok_file.h"

#include <cstdint>
#include <cstdio>

inline constexpr int TARNOK_EXIT_OK = 0;
// A bad table while expanding; an input too large, not a regular file (compress) or the same
// file as the output; an output that refused a write.
inline constexpr int TARNOK_EXIT_FAILED = 1;
inline constexpr int TARNOK_EXIT_NO_MEMORY = 203; // "Runtime error 203 at ..." on the console

// The largest input whose size the signed 32-bit size field can carry.
inline constexpr int64_t TARNOK_MAX_INPUT = INT32_MAX;

enum class TarnokMode { compress, expand };

// Runs tarnok on its arguments (argv[0] is the program): two arguments compress, three expand,
// any other count writes the usage text to console. Returns the exit code.
int tarnok_main(int argc, const char* const* argv, std::FILE* console);

// Compresses or expands input into output (already opened; see TarnokFile for failures).
// Messages go to console; allocator nullptr means the C heap. Returns the exit code.
int tarnok_run(TarnokMode mode, TarnokFile& input, TarnokFile& output, std::FILE* console,
               const LzhAllocator* allocator = nullptr);
