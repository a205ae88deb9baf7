// Where ovix-play finds the bundled demo tune when no file is named.
#pragma once

#include <string>

// The demo tune's path: demo.vtx (else demo.psg) in ../share/ovix beside the executable (an
// installed program), then in the source tree's assets/ folder, whose path is compiled in,
// then in ../../assets beside the executable (build/bin/ovix-play in a moved or copied tree).
// Empty when none holds it.
std::string BundledDemoTune();
