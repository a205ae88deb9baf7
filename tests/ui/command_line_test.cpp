#include <gtest/gtest.h>

#include "ui/commandline.h"

namespace {
TEST(CommandLineFile, IsTheFirstArgumentTakenWhole) {
    struct Case {
        std::vector<std::string> arguments;
        std::string file;
    };
    const Case cases[] = {
        {{}, ""},
        {{""}, ""},
        {{"tune.psg"}, "tune.psg"},
        {{"/home/me/my tunes/a b.vtx"}, "/home/me/my tunes/a b.vtx"},
        {{" tune.psg"}, " tune.psg"},           // as the shell passed it
        {{"\"quoted.psg\""}, "\"quoted.psg\""}, // quotes the shell kept are part of the name
        {{"first.psg", "second.psg"}, "first.psg"},
        {{std::string(300, 'a') + ".psg"}, std::string(300, 'a') + ".psg"}, // never cut
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLineFile(c.arguments), c.file);
}
} // namespace
