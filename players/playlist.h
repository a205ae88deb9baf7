// The playlist reader: the text of a ".pl" or ".pls" file as the list of paths it names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The paths of a playlist text: one per line, lines end with LF (a CR before it is dropped);
// the text ends at its first NUL. A final LF adds no empty entry; an empty text is one empty
// line. Nothing else is interpreted: blank lines are empty paths.
std::vector<std::string> PlaylistLines(std::string_view text);

// The same paths one at a time, without a list of them: a list of millions of empty lines
// takes no memory beyond its text.
class PlaylistReader {
  public:
    explicit PlaylistReader(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}
    // The next path into line; false once every path has been given.
    bool Next(std::string& line);
    // True once the path given last was the last one.
    bool AtEnd() const { return done_; }

  private:
    std::string_view text_;
    size_t start_ = 0;
    bool done_ = false;
};

// The path a playlist line names: the line as written when that names an existing file (or is
// absolute, or empty); otherwise, for a relative line, the line taken from the playlist's own
// folder, when a file is there. Falls back on the line as written, so what cannot be found is
// reported by the name the list gives.
std::string ListedSongPath(const std::string& playlist, const std::string& line);
