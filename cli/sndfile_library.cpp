/*
 * Opens libsndfile at run time and fills one table with pointers to its functions, each looked up
 * by name. LoadSndfile keeps the outcome of the first attempt in a static, so a failure is
 * remembered too: later calls give the same reason and do not try again.
 */
#include "cli/sndfile_library.h"

#include <dlfcn.h>

namespace {

// The library's soname, as the -dev package's link would record it.
constexpr const char* kSndfileLibrary = "libsndfile.so.1";

struct Loaded {
    SndfileApi api{};
    bool ok = false;
    std::string why;
};

template <typename F> bool Bind(void* library, const char* name, F& to, std::string& why) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) {
        why = std::string(kSndfileLibrary) + " has no " + name;
        return false;
    }
    to = reinterpret_cast<F>(symbol);
    return true;
}

Loaded Load() {
    Loaded l;
    void* library = dlopen(kSndfileLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* e = dlerror();
        l.why = e != nullptr ? e : kSndfileLibrary;
        return l;
    }
    SndfileApi& a = l.api;
    // The chain stops at the first name not found, so why holds that one and ok stays false; a
    // partly filled table is never handed out.
    l.ok = Bind(library, "sf_format_check", a.format_check, l.why) &&
           Bind(library, "sf_open_fd", a.open_fd, l.why) &&
           Bind(library, "sf_command", a.command, l.why) &&
           Bind(library, "sf_set_string", a.set_string, l.why) &&
           Bind(library, "sf_writef_short", a.writef_short, l.why) &&
           Bind(library, "sf_write_sync", a.write_sync, l.why) &&
           Bind(library, "sf_error", a.error, l.why) &&
           Bind(library, "sf_error_number", a.error_number, l.why) &&
           Bind(library, "sf_strerror", a.strerror, l.why) &&
           Bind(library, "sf_close", a.close, l.why);
    return l; // the library stays loaded for the process
}

} // namespace

const SndfileApi* LoadSndfile(std::string* why) {
    static const Loaded loaded = Load(); // once, thread-safe
    if (!loaded.ok && why != nullptr) *why = loaded.why;
    return loaded.ok ? &loaded.api : nullptr;
}
