// The settings store: one text value per name under HKEY_LOCAL_MACHINE\SOFTWARE\Brindlemark\Ovix.
// The key is opened afresh for every call. Called from the user-interface thread only.
#pragma once

#include "ui/settings/settings_keys.h"

#include <string>

// The stored text of value `name` (letter case ignored, first match wins, type not examined),
// or nullptr when the key or the value is missing. A value of zero bytes gives "" (found). The
// text ends at its first zero byte or the end of the data, whatever its length. It lives in
// one buffer of the store, valid until the next ReadSetting: copy it at once.
const char* ReadSetting(const char* name);

// Stores `text` whole (without its terminating zero) as REG_SZ value `name`, creating the key
// when missing. Reports nothing; a failure leaves the store as it was.
void WriteSetting(const char* name, const char* text);

// The restore rule: the stored text of the setting, or else its default, which is then
// written back at once (quietly dropped when the store is not writable) unless the setting is
// one only the user adds (SettingDefinition::writtenback).
std::string RestoreSetting(Setting setting);

// The decimal value of a text: leading white space skipped, an optional sign, digits up to the
// first other character; no digits give 0. Values beyond the int range are held at its ends.
int DecimalValue(const char* text);
