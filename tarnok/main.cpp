// tarnok: compresses a file into the LZH file layout, or expands one (tarnok in out [E]).
#include "platform/process/stdfds.h"
#include "tarnok/tarnok.h"

#include <cstdio>

int main(int argc, char** argv) {
    EnsureStandardDescriptors(); // before any file opens: none may become stdout or stderr
    return tarnok_main(argc, argv, stdout);
}
