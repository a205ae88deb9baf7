// JSON text for --info --json.
#pragma once

#include <string>
#include <string_view>

// text as a JSON string, quotes included. Well-formed UTF-8 passes; control characters,
// quotes and backslashes are escaped; a byte that is not part of a UTF-8 character (an 8-bit
// text such as CP1251) becomes the Latin-1 character of its value (\u00XX), so the output is
// always valid JSON and no byte is lost.
std::string JsonString(std::string_view text);
