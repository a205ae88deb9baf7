#include "cli/bundled.h"

#include <climits>
#include <unistd.h>

namespace {

// The folder of the running executable ("" when /proc/self/exe cannot be read).
std::string ExecutableFolder() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return {};
    const std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

} // namespace

std::string BundledDemoTune() {
    // An installed program's own copy first (cmake/Install.cmake puts it in share/ovix/): the
    // source tree it was built from may have moved on, or be gone.
    const std::string exe = ExecutableFolder();
    std::string folders[] = {exe.empty() ? std::string() : exe + "/../share/ovix", OVIX_ASSETS_DIR,
                             exe.empty() ? std::string() : exe + "/../../assets"};
    for (const std::string& folder : folders) {
        if (folder.empty() || folder[0] != '/') continue;
        for (const char* name : {"/demo.vtx", "/demo.psg"}) {
            const std::string path = folder + name;
            if (access(path.c_str(), R_OK) == 0) return path;
        }
    }
    return {};
}
