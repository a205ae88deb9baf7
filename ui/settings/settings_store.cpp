#include "ui/settings/settings_store.h"

#include "platform/registry/registry.h"

#include <climits>
#include <cstring>
#include <vector>

namespace {

// The one result buffer of ReadSetting (only the user-interface thread reads settings). It
// grows to the longest text read: texts (paths above all) are kept whole, never cut.
std::vector<char> result(kSettingTextSize);

class OpenKey {
  public:
    HKEY key = nullptr;
    OpenKey() = default;
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    ~OpenKey() {
        if (key != nullptr) RegCloseKey(key);
    }
};

bool SameName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
        char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

} // namespace

const char* ReadSetting(const char* name) {
    OpenKey k;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, kSettingsKeyPath, &k.key) != ERROR_SUCCESS) {
        k.key = nullptr;
        return nullptr;
    }
    for (DWORD index = 0;; ++index) {
        char valuename[kSettingTextSize];
        DWORD namesize = sizeof valuename;
        DWORD datasize = static_cast<DWORD>(result.size());
        LONG rc = RegEnumValueA(k.key, index, valuename, &namesize, nullptr, nullptr,
                                reinterpret_cast<BYTE*>(result.data()), &datasize);
        if (rc == ERROR_NO_MORE_ITEMS) return nullptr;
        // Any other failure would repeat at every index: give up rather than loop for ever.
        if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return nullptr;
        // A name too long for the buffer was not delivered, and cannot be a name we ask for.
        if (namesize >= sizeof valuename || !SameName(valuename, name)) continue;
        // Data longer than the buffer: grow it and ask again for the whole text. The key
        // holds the values as they were when opened, so the length cannot change meanwhile.
        if (datasize >= result.size()) {
            result.resize(static_cast<std::size_t>(datasize) + 1);
            namesize = sizeof valuename;
            DWORD again = static_cast<DWORD>(result.size());
            if (RegEnumValueA(k.key, index, valuename, &namesize, nullptr, nullptr,
                              reinterpret_cast<BYTE*>(result.data()), &again) != ERROR_SUCCESS)
                return nullptr;
            datasize = again;
        }
        // The text ends at the first zero or the end of the data.
        result[datasize] = '\0';
        return result.data();
    }
}

void WriteSetting(const char* name, const char* text) {
    OpenKey k;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, kSettingsKeyPath, &k.key) != ERROR_SUCCESS &&
        RegCreateKeyA(HKEY_LOCAL_MACHINE, kSettingsKeyPath, &k.key) != ERROR_SUCCESS) {
        k.key = nullptr;
        return;
    }
    std::size_t length = std::strlen(text);
    // Written without a terminating zero; a failure is not reported.
    RegSetValueExA(k.key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>(length));
}

std::string RestoreSetting(Setting setting) {
    const SettingDefinition& def = Definition(setting);
    if (const char* stored = ReadSetting(def.name)) return stored;
    if (def.writtenback) WriteSetting(def.name, def.defaulttext);
    return def.defaulttext;
}

int DecimalValue(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}
