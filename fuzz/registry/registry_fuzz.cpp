// The hive reader on arbitrary bytes: it must not crash, and what it writes must read back as
// the same hive and write out the same text again.
#include "platform/registry/hive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    hive::Hive first = hive::ParseHive(text);
    std::string written = hive::SerialiseHive(first);
    hive::Hive second = hive::ParseHive(written);
    if (!(second == first)) std::abort();
    if (hive::SerialiseHive(second) != written) std::abort();
    // Setting a value keeps the hive writable and readable the same way.
    hive::SetValue(second, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemark\\Ovix",
                   hive::Value{"volume", REG_SZ, {data, data + (size < 64 ? size : 64)}});
    hive::Hive third = hive::ParseHive(hive::SerialiseHive(second));
    if (!(third == second)) std::abort();
    return 0;
}
