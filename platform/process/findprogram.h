// Finding a companion program: beside the running program's executable first, then on PATH.
#pragma once

#include <string>

// The folder of the running program's executable (from /proc/self/exe), without a trailing
// slash; empty when it cannot be read.
std::string ExecutableFolder();

// The path of the executable regular file name: a name holding a '/' is taken as it is;
// otherwise it is looked up in ExecutableFolder(), then in each absolute folder of PATH (empty
// and relative entries are passed over: the result must not depend on the current folder).
// Empty when nothing is found.
std::string FindProgram(const std::string& name);
