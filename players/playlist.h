// The playlist reader: the text of a ".pl" or ".pls" file as the list of paths it names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The paths of a playlist text: one per line, lines end with LF (a CR before it is dropped);
// the text ends at its first NUL. A final LF adds no empty entry; an empty text is one empty
// line. Nothing else is interpreted: blank lines are empty paths.
std::vector<std::string> PlaylistLines(std::string_view text);
