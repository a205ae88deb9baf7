/*
 * Turns a program name into a path that can be run. A name with a slash is only checked, while a
 * bare one is tried beside the running executable and then along PATH; each candidate passes the
 * same file test.
 */
#include "platform/process/findprogram.h"

#include <climits>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsExecutableFile(const std::string& path) {
    // stat follows symbolic links, so a link to a program counts. Folders can pass X_OK too, hence
    // the regular file test.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts a long path silently, so a full buffer counts as failure.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return {};
    std::string path(buffer, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    path.resize(slash == 0 ? 1 : slash);
    return path;
}

std::string FindProgram(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string{};
    const std::string beside = ExecutableFolder();
    if (!beside.empty()) {
        const std::string candidate = (beside == "/" ? "" : beside) + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
    }
    const char* env = std::getenv("PATH");
    std::string_view rest = env != nullptr ? env : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // Without the npos case, npos + 1 would wrap to 0 and the last folder would repeat
        // forever.
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (folder.empty() || folder[0] != '/') continue;
        const std::string candidate = std::string(folder) + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return {};
}
