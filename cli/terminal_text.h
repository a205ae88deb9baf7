// Text from files (titles, playlist lines, file names) made safe for a terminal: a control
// character could otherwise move the cursor, retitle the window or clear the screen.
#pragma once

#include <string>
#include <string_view>

// text with every control character written as \xNN (lower-case hex): C0 (0x00-0x1F), DEL,
// the C1 controls U+0080-U+009F in UTF-8, and single bytes 0x80-0x9F that are not part of a
// UTF-8 character (8-bit terminals take them as C1). A backslash stays as it is. With
// keepnewlines, '\n' passes (for the program's own texts of several lines).
std::string TerminalText(std::string_view text, bool keepnewlines = false);
