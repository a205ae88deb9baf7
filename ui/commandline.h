// The file named on the command line.
#pragma once

#include <string>
#include <vector>

// The file to play at once: the first program argument, taken whole, or "" for none. The
// arguments arrive already split, so a path with blanks needs no quoting rules of our own and
// never keeps quotes around it. It is not cut: the later checks see the name as typed.
std::string CommandLineFile(const std::vector<std::string>& arguments);
