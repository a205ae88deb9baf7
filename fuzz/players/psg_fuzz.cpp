// Fuzz target: the PSG player on any bytes.
#include "fuzz_driver.h"
#include "players/psg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzPlay(PlayPsg, data, size);
    return 0;
}
