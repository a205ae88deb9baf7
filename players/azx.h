// The AZX player: "ZXAudio!", an optional block of tagged texts, then register writes stamped
// within their frame, frame ends and pauses.
#pragma once

#include <cstdint>
#include <string_view>

// Plays songdata/songsize as an AZX file, the output already open; fills songinfo and
// nowplaying from the tags. Returns at the end of the data, on a Stop, or after rejecting it.
void PlayAzx();

// The number at the start of a year text: leading blanks and a sign allowed, then decimal
// digits; 0 when there are none; held to the 32-bit range.
int32_t ParseYear(std::string_view text);
