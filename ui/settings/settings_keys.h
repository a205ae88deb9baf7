// The player's settings: the key they live under and every value's name and default text, in
// the order the dialog restores them. The one place these names and defaults are spelt.
#pragma once

#include <array>
#include <cstddef>

// Under HKEY_LOCAL_MACHINE.
inline constexpr const char* kSettingsKeyPath = "SOFTWARE\\Brindlemark\\Ovix";

// Value names of at most this many bytes, zero included, are looked up; texts may be longer
// (the store's buffer grows to fit them).
inline constexpr std::size_t kSettingTextSize = 256;

enum class Setting {
    FileName,
    Volume,
    Speed,
    ChannelA,
    ChannelB,
    ChannelC,
    Frequency,
    Output,
    BalanceA,
    BalanceB,
    BalanceC,
    MaxPacket,
    Quality,
};

struct SettingDefinition {
    Setting id;
    const char* name;
    const char* defaulttext;
    // false: a value only the user adds by hand. A missing one is not written back (its
    // default is only taken), and no save writes it, so one the user added stays as it is.
    bool writtenback = true;
};

inline constexpr std::array<SettingDefinition, 13> kSettings{{
    {Setting::FileName, "filename", ""},
    {Setting::Volume, "volume", "-255"}, // slider position, -255 loudest .. 0 quietest
    {Setting::Speed, "speed", "-10"},    // slider position, -20 (double) .. 0; -10 is normal
    {Setting::ChannelA, "channelA", "on"},
    {Setting::ChannelB, "channelB", "on"},
    {Setting::ChannelC, "channelC", "on"},
    {Setting::Frequency, "frequency", "0"}, // combo index: 0 "44khz", 1 "22khz", -1 none
    {Setting::Output, "output", "0"},       // combo index 0..3, -1 none
    {Setting::BalanceA, "balanceA", "0"},   // combo index: 0 left, 1 centre, 2 right, -1 none
    {Setting::BalanceB, "balanceB", "2"},
    {Setting::BalanceC, "balanceC", "1"},
    {Setting::MaxPacket, "maxpacket", "32"},  // frames per wave buffer; never saved by the program
    {Setting::Quality, "quality", "", false}, // "hq": the band-limited render mode
}};

inline constexpr const SettingDefinition& Definition(Setting s) {
    return kSettings[static_cast<std::size_t>(s)];
}

// The text a check box is ticked for; any other text leaves it clear.
inline constexpr const char* kChannelOnText = "on";
inline constexpr const char* kChannelOffText = "off";
// The quality text that selects the hq render mode, exactly as ovix-play's --quality spells
// it; any other text (letter case too, as for the On boxes) leaves the default mode.
inline constexpr const char* kQualityHqText = "hq";

// Ranges the restored values are brought into, as the dialog's controls would.
inline constexpr int kVolumeMin = -255, kVolumeMax = 0;
inline constexpr int kSpeedMin = -20, kSpeedMax = 0;
inline constexpr int kOutputItems = 4, kFrequencyItems = 2, kBalanceItems = 3;
// maxpacket is only set by hand: kept within 1 (a packet needs a frame) and 3000 frames (one
// minute per buffer, far below the sizes where the buffer arithmetic would overflow).
inline constexpr int kMaxPacketMin = 1, kMaxPacketMax = 3000;
