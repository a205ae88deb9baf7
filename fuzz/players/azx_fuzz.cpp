// Fuzz target: the AZX player on any bytes; also checks the tag texts keep their bound.
#include "fuzz_driver.h"
#include "players/azx.h"
#include "players/song.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzPlay(PlayAzx, data, size);
    if (songinfo.title.Get().size() > 255 || songinfo.comments.Get().size() > 255) std::abort();
    return 0;
}
