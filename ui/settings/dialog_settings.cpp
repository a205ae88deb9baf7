/*
 * Converts between the stored setting texts and the typed values of DialogSettings. Restoring
 * passes each text through RestoreSetting, then parses it and brings it into range or compares it
 * with a fixed word; saving turns the values back into texts for WriteSetting. No values are kept
 * here between calls.
 */
#include "ui/settings/dialog_settings.h"

#include "ui/settings/settings_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

int Restored(Setting s) {
    // Text without leading digits counts as 0, so a volume of "abc" restores as 0, not as the
    // default.
    return DecimalValue(RestoreSetting(s).c_str());
}

// A combo given an index outside its items has no selection.
int ComboIndex(Setting s, int items) {
    int index = Restored(s);
    // With 4 items, "3" is kept while "4" becomes -1; a saved -1 also comes back as -1.
    return index >= 0 && index < items ? index : -1;
}

bool Ticked(Setting s) {
    return RestoreSetting(s) == kChannelOnText;
}

void WriteNumber(Setting s, int value) {
    // Far more than the 12 bytes the longest 32-bit number, "-2147483648", needs with its zero.
    char text[kSettingTextSize];
    std::snprintf(text, sizeof text, "%d", value);
    WriteSetting(Definition(s).name, text);
}

} // namespace

DialogSettings RestoreDialogSettings() {
    // In table order: each missing value is written back as its default as it comes.
    DialogSettings v;
    v.filename = RestoreSetting(Setting::FileName);
    v.volume = std::clamp(Restored(Setting::Volume), kVolumeMin, kVolumeMax);
    v.speed = std::clamp(Restored(Setting::Speed), kSpeedMin, kSpeedMax);
    v.channelA = Ticked(Setting::ChannelA);
    v.channelB = Ticked(Setting::ChannelB);
    v.channelC = Ticked(Setting::ChannelC);
    // Unlike the other combos this one never restores as unselected: a "-1" saved with nothing
    // chosen comes back as 1.
    v.frequency = RestoreSetting(Setting::Frequency) == "0" ? 0 : 1;
    v.output = ComboIndex(Setting::Output, kOutputItems);
    v.balanceA = ComboIndex(Setting::BalanceA, kBalanceItems);
    v.balanceB = ComboIndex(Setting::BalanceB, kBalanceItems);
    v.balanceC = ComboIndex(Setting::BalanceC, kBalanceItems);
    v.maxpacket = std::clamp(Restored(Setting::MaxPacket), kMaxPacketMin, kMaxPacketMax);
    v.hq = RestoreSetting(Setting::Quality) == kQualityHqText;
    return v;
}

void SaveSettings(const DialogSettings& v) {
    WriteSetting(Definition(Setting::FileName).name, v.filename.c_str());
    WriteNumber(Setting::Volume, v.volume);
    WriteNumber(Setting::Speed, v.speed);
    WriteSetting(Definition(Setting::ChannelA).name, v.channelA ? kChannelOnText : kChannelOffText);
    WriteSetting(Definition(Setting::ChannelB).name, v.channelB ? kChannelOnText : kChannelOffText);
    WriteSetting(Definition(Setting::ChannelC).name, v.channelC ? kChannelOnText : kChannelOffText);
    WriteNumber(Setting::Frequency, v.frequency);
    WriteNumber(Setting::Output, v.output);
    WriteNumber(Setting::BalanceA, v.balanceA);
    WriteNumber(Setting::BalanceB, v.balanceB);
    WriteNumber(Setting::BalanceC, v.balanceC);
}
