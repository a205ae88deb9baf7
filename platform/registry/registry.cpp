#include "platform/registry/registry.h"

#include "platform/registry/hive_file.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

// An open key: its full path and its values as they were when it was opened or last written
// through it. A root keeps no values of its own and reads the file at every call.
struct RegistryKey {
    std::string path;
    bool root = false;
    std::vector<hive::Value> values;
};

namespace {

RegistryKey localmachine{"HKEY_LOCAL_MACHINE", true, {}};
RegistryKey currentuser{"HKEY_CURRENT_USER", true, {}};

// Handles handed out and not yet closed, so that a stale or foreign handle is refused instead
// of being followed.
std::mutex handlelock;
std::unordered_set<RegistryKey*> openkeys;

constexpr std::size_t kMaxComponent = 255;   // characters of one key name
constexpr std::size_t kMaxValueName = 16383; // characters of a value name
constexpr DWORD kMaxData = 1u << 20;         // bytes of one value

bool IsOpen(HKEY key) {
    if (key == &localmachine || key == &currentuser) return true;
    std::lock_guard<std::mutex> guard(handlelock);
    return openkeys.count(key) != 0;
}

// The full path of `subkey` below `key`, or "" when the subkey is not a well-formed path.
std::string FullPath(HKEY key, const char* subkey) {
    if (subkey == nullptr || subkey[0] == '\0') return key->path;
    std::string path = key->path + '\\' + subkey;
    if (!hive::ValidKeyPath(path)) return {};
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\') continue;
        if (i - start > kMaxComponent) return {};
        start = i + 1;
    }
    return path;
}

LONG Hand(std::string path, std::vector<hive::Value> values, HKEY* result) {
    RegistryKey* key = new (std::nothrow) RegistryKey{std::move(path), false, std::move(values)};
    if (key == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    std::lock_guard<std::mutex> guard(handlelock);
    openkeys.insert(key);
    *result = key;
    return ERROR_SUCCESS;
}

} // namespace

const HKEY HKEY_LOCAL_MACHINE = &localmachine;
const HKEY HKEY_CURRENT_USER = &currentuser;

LONG RegOpenKeyA(HKEY key, const char* subkey, HKEY* result) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    if (!IsOpen(key)) return ERROR_INVALID_HANDLE;
    std::string path = FullPath(key, subkey);
    if (path.empty()) return ERROR_INVALID_PARAMETER;
    hive::Hive h;
    if (hive::LoadHive(h) == hive::LoadResult::Unreadable) return ERROR_ACCESS_DENIED;
    bool isroot = path == key->path && key->root;
    if (!isroot && !hive::KeyExists(h, path)) return ERROR_FILE_NOT_FOUND;
    return Hand(path, hive::KeyValues(h, path), result);
}

LONG RegCreateKeyA(HKEY key, const char* subkey, HKEY* result) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    if (!IsOpen(key)) return ERROR_INVALID_HANDLE;
    std::string path = FullPath(key, subkey);
    if (path.empty()) return ERROR_INVALID_PARAMETER;
    hive::Hive h;
    if (hive::LoadHive(h) == hive::LoadResult::Loaded &&
        (hive::KeyExists(h, path) || (key->root && path == key->path)))
        return Hand(path, hive::KeyValues(h, path), result);
    LONG rc = hive::UpdateHive(
        [&path](hive::Hive& now) { return !hive::KeyExists(now, path) && hive::AddKey(now, path); },
        &h);
    if (rc != ERROR_SUCCESS) return rc;
    return Hand(path, hive::KeyValues(h, path), result);
}

LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* namesize, DWORD* reserved, DWORD* type,
                   BYTE* data, DWORD* datasize) {
    if (name == nullptr || namesize == nullptr || reserved != nullptr ||
        (data != nullptr && datasize == nullptr))
        return ERROR_INVALID_PARAMETER;
    if (!IsOpen(key)) return ERROR_INVALID_HANDLE;
    std::vector<hive::Value> fresh;
    if (key->root) {
        hive::Hive h;
        hive::LoadHive(h);
        fresh = hive::KeyValues(h, key->path);
    }
    const std::vector<hive::Value>& values = key->root ? fresh : key->values;
    if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
    const hive::Value& v = values[index];
    bool more = false;
    if (v.name.size() + 1 > *namesize) {
        *namesize = static_cast<DWORD>(v.name.size() + 1);
        more = true;
    } else {
        std::memcpy(name, v.name.data(), v.name.size());
        name[v.name.size()] = '\0';
        *namesize = static_cast<DWORD>(v.name.size());
    }
    if (type != nullptr) *type = v.type;
    DWORD length = static_cast<DWORD>(v.data.size());
    if (data != nullptr) {
        DWORD fits = std::min(length, *datasize);
        if (fits > 0) std::memcpy(data, v.data.data(), fits);
        more = more || fits < length;
    }
    if (datasize != nullptr) *datasize = length;
    return more ? ERROR_MORE_DATA : ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD datasize) {
    if (!IsOpen(key)) return ERROR_INVALID_HANDLE;
    if (reserved != 0 || (data == nullptr && datasize > 0) || datasize > kMaxData)
        return ERROR_INVALID_PARAMETER;
    hive::Value value;
    value.name = name == nullptr ? "" : name;
    if (value.name.size() > kMaxValueName || !hive::StorableName(value.name))
        return ERROR_INVALID_PARAMETER;
    value.type = type;
    if (datasize > 0) value.data.assign(data, data + datasize);
    hive::Hive h;
    const std::string& path = key->path;
    // A value already stored so, in the file as it stands, needs neither the lock nor a
    // reread: saving unchanged settings costs no file access beyond a look at its identity.
    if (hive::LoadHive(h) == hive::LoadResult::Loaded && !hive::SetValue(h, path, value)) {
        if (!key->root) key->values = hive::KeyValues(h, path);
        return ERROR_SUCCESS;
    }
    LONG rc = hive::UpdateHive(
        // A value stored unchanged leaves the file alone: saving the same settings costs
        // no disk write.
        [&](hive::Hive& now) { return hive::SetValue(now, path, value); }, &h);
    if (rc == ERROR_SUCCESS && !key->root) key->values = hive::KeyValues(h, path);
    return rc;
}

LONG RegCloseKey(HKEY key) {
    if (key == &localmachine || key == &currentuser) return ERROR_SUCCESS;
    {
        std::lock_guard<std::mutex> guard(handlelock);
        if (openkeys.erase(key) == 0) return ERROR_INVALID_HANDLE;
    }
    delete key;
    return ERROR_SUCCESS;
}
