// tarnok: compresses a file into the LZH file layout, or expands one (tarnok in out [E]).
#include "tarnok/tarnok.h"

#include <cstdio>

int main(int argc, char** argv) {
    return tarnok_main(argc, argv, stdout);
}
