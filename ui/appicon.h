// Icon 128: assets/ovix-icon.png (64 x 64), built into the program.
#pragma once

#include <span>

std::span<const unsigned char> AppIconPng();
