// Two writers at once, as two running players would be: every value of both survives.
#include "platform/registry/registry.h"

#include "tests/registry/temp_config.h"

#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Lets two writers add values to the same registry key at the same time, first as threads and then
// as processes, and checks that no value is lost. Each writer has its own prefix letter, so the
// names never collide and the full set is known beforehand. The names are read back after both
// writers have ended.
constexpr const char* kPath = "SOFTWARE\\Brindlemark\\Ovix";
constexpr int kValuesEach = 40;

// Writes kValuesEach values named <prefix><n>, each through a freshly opened key.
bool WriteMany(char prefix) {
    bool ok = true;
    // Opening and closing the key for every value mixes the writers' whole open, write and close
    // cycles, where a stale copy of the key could overwrite the other's values.
    for (int n = 0; n < kValuesEach; ++n) {
        HKEY key = nullptr;
        if (RegCreateKeyA(HKEY_LOCAL_MACHINE, kPath, &key) != ERROR_SUCCESS) return false;
        std::string name = prefix + std::to_string(n);
        ok = ok && RegSetValueExA(key, name.c_str(), 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(name.data()),
                                  static_cast<DWORD>(name.size())) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    return ok;
}

std::set<std::string> StoredNames() {
    std::set<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, kPath, &key) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        // Reset in each round, because the call replaces the buffer size with the length of the
        // name.
        DWORD size = sizeof name;
        if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.insert(name);
    }
    RegCloseKey(key);
    return names;
}

void ExpectAllOf(const std::set<std::string>& names, const char* prefixes) {
    // The total also catches names that should not be there: two prefixes make 2 * 40 = 80.
    EXPECT_EQ(names.size(), std::string(prefixes).size() * kValuesEach);
    for (const char* p = prefixes; *p != '\0'; ++p)
        for (int n = 0; n < kValuesEach; ++n)
            EXPECT_EQ(names.count(*p + std::to_string(n)), 1u) << *p << n;
}

using TwoWriters = TempConfig;

TEST_F(TwoWriters, ThreadsLoseNothing) {
    bool a = false, b = false;
    std::thread first([&a] { a = WriteMany('a'); });
    std::thread second([&b] { b = WriteMany('b'); });
    first.join();
    second.join();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    ExpectAllOf(StoredNames(), "ab");
}

TEST_F(TwoWriters, ProcessesLoseNothing) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit keeps the child from going on into the checks and the fixture's teardown, which belong
    // to the parent.
    if (child == 0) _exit(WriteMany('c') ? 0 : 1);
    bool mine = WriteMany('d');
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(mine);
    ExpectAllOf(StoredNames(), "cd");
}

} // namespace
