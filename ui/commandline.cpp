/*
 * Arguments after the first are ignored; the emptiness test keeps front() defined.
 */
#include "ui/commandline.h"

std::string CommandLineFile(const std::vector<std::string>& arguments) {
    return arguments.empty() ? std::string() : arguments.front();
}
