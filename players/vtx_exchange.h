// The exchange with tarnok: the packed register data goes into a private temporary folder as
// ovix.lha (tarnok's compressed-file layout), tarnok is started on it with "ovix.lha ovix.bin
// E", and ovix.bin is polled for until it has the expected length: a second apart, and at once
// when tarnok ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Settings of the exchange that tests change (playback thread; set them before it starts).
struct VtxExchangeHooks {
    uint32_t pollms = 1000;         // the step before each of the 10 polls (ms)
    std::string program = "tarnok"; // a name is looked up beside the player, then on PATH
    bool skip = false;              // no exchange at all: straight to the in-process decoder
    // Called after each poll's sleep, before ovix.bin is looked at: poll 1..10, the folder.
    std::function<void(int poll, const std::string& folder)> onpoll;
    // Filled by each exchange: the folder it used (gone afterwards) and the polls it made.
    std::string lastfolder;
    int lastpolls = 0;
};

extern VtxExchangeHooks vtxexchangehooks;

inline constexpr int kTarnokPolls = 10;
// Start results: above this means started, as the desktop shell's result did; a failed start
// gives the errno of the failure, capped at this value (the few errno values above 32, such
// as ELOOP or ENAMETOOLONG, show as 32).
inline constexpr int kTarnokStartLimit = 32;

enum class TarnokOutcome {
    Unpacked,   // output holds tarnok's unpacked data
    NoExchange, // no temporary folder or input file could be made (or hooks.skip): no message
    NotStarted, // "couldn't start tarnok.exe, ..." was shown
    NoOutput,   // 10 polls without a complete ovix.bin: "Couldn't open the uncompressed file"
    Cancelled,  // CancelTarnokExchange came first: no message, the song is not to play
};

// Ends a running exchange at once and keeps any later one from starting: tarnok is ended, the
// folder removed, and UnpackWithTarnok gives Cancelled without a message. For a program that
// is ending (the terminal player's Ctrl-C, the desktop player's Exit); async-signal-safe.
void CancelTarnokExchange();

// Runs the exchange: sizefield is the header's 4 stored bytes of the unpacked length, packed
// the packedlength bytes of the LZH stream; output receives exactly unpackedlength bytes.
// Shows the messages of a failed start and of a missing output itself (none once cancelled). The
// folder, its files and the tarnok process are gone when it returns, whatever the outcome.
TarnokOutcome UnpackWithTarnok(const uint8_t* sizefield, const uint8_t* packed,
                               uint32_t packedlength, uint8_t* output, uint32_t unpackedlength);
