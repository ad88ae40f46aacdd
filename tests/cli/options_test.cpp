/*
 * Checks that parseOptions turns each accepted command line into the expected Options, and that
 * parseTime reads a time as plain seconds or as minutes and seconds while refusing every other
 * form. The helpers options, exportOf and inLanguage each start from a default Options and
 * overwrite only the fields a case names, so a case states only what differs. Each accepted line
 * is parsed with its errors captured, and it must neither stop with a status nor write any line.
 */
#include "cli/options.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One accepted command line: a name for the trace, the arguments after the program's name, and the
// Options the parse must give.
struct Accepted {
    const char* name;
    std::vector<const char*> arguments; // after the program's name
    Options expected;
};

// every defaults to 3.5, the contact sheet's step when --every is not given, so cases that never
// name it still compare that field.
Options options(Mode mode, double seconds = 0, std::string output = "", double every = 3.5)
{
    Options result;
    result.mode = mode;
    result.seconds = seconds;
    result.output = std::move(output);
    result.every = every;
    return result;
}

// Builds on options(): seconds carries --from, so a start of 7 lands in seconds; a to of -1 is the
// end of the show, as the case "from a moment to the end" expects, and 30 fps at 1920 by 1080 are
// what an export gets unasked.
Options exportOf(std::string output, double from = 0, double to = -1, int fps = 30, unsigned width = 1920,
                 unsigned height = 1080)
{
    Options result = options(Mode::Export, from, std::move(output));
    result.to = to;
    result.fps = fps;
    result.width = width;
    result.height = height;
    return result;
}

// Takes its Options by value and returns the changed copy, so it can wrap any of the builders
// above.
Options inLanguage(Options options, std::string language)
{
    options.language = std::move(language);
    return options;
}

// What each accepted command line asks for; usage errors are run against
// the program as built (tests/e2e/command_line_test.cpp)
TEST(Options, EachAcceptedCommandLineGivesItsModeAndValues)
{
    const Accepted cases[] = {
        {"no argument plays the show", {}, options(Mode::Show)},
        {"check", {"--check"}, options(Mode::Check)},
        {"frame", {"--frame", "21.5", "--output", "ov2.png"}, options(Mode::Frame, 21.5, "ov2.png")},
        {"frame at the start, output first", {"--output", "first.png", "--frame", "0"}, options(Mode::Frame, 0, "first.png")},
        {"frame with equals signs", {"--frame=90", "--output=shots/1m30.PNG"}, options(Mode::Frame, 90, "shots/1m30.PNG")},
        {"frame in exponent form", {"--frame", "1.4e2", "--output", "end.png"}, options(Mode::Frame, 140, "end.png")},
        {"contact sheet every 3.5 s", {"--contact-sheet", "sheet.png"}, options(Mode::ContactSheet, 0, "sheet.png")},
        {"contact sheet every 7 s", {"--contact-sheet", "sheet.png", "--every", "7"}, options(Mode::ContactSheet, 0, "sheet.png", 7)},
        {"contact sheet at the shortest step", {"--every", "0.5", "--contact-sheet", "s.png"}, options(Mode::ContactSheet, 0, "s.png", 0.5)},
        {"from", {"--from", "84"}, options(Mode::From, 84)},
        {"from a fraction", {"--from", "0.25"}, options(Mode::From, 0.25)},
        {"from in minutes and seconds", {"--from", "1:24"}, options(Mode::From, 84)},
        {"frame in minutes and seconds", {"--frame", "2:05.5", "--output", "a.png"}, options(Mode::Frame, 125.5, "a.png")},
        {"contact sheet every minute", {"--contact-sheet", "s.png", "--every", "1:00"}, options(Mode::ContactSheet, 0, "s.png", 60)},
        {"export of the whole show", {"--export", "intro.mp4"}, exportOf("intro.mp4")},
        {"export of a span at 720p60, the extension in capitals",
         {"--export", "out/A.WEBM", "--size", "1280x720", "--fps", "60", "--from", "0:14", "--to", "35.5"},
         exportOf("out/A.WEBM", 14, 35.5, 60, 1280, 720)},
        {"export from a moment to the end at the smallest size", {"--from", "7", "--export", "a.mp4", "--size", "256x144"},
         exportOf("a.mp4", 7, -1, 30, 256, 144)},
        {"a language for the show", {"--lang", "de"}, inLanguage(options(Mode::Show), "de")},
        {"a language with a region, for a frame", {"--frame", "3", "--lang", "pt_BR", "--output", "a.png"},
         inLanguage(options(Mode::Frame, 3, "a.png"), "pt_BR")},
        {"a language for the check", {"--check", "--lang=zh-Hant-TW"}, inLanguage(options(Mode::Check), "zh-Hant-TW")},
        {"a language for an export", {"--lang", "ja", "--export", "a.mp4"}, inLanguage(exportOf("a.mp4"), "ja")},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> argv = {"orvalen-intro"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // parseOptions fills parsed and returns a status only when it stops the program; an empty
        // optional means the run goes on.
        Options parsed;
        // Collects whatever is written as errors while it lives, so a parse that warns fails the
        // expectLines below even when it returns no status.
        CaptureErrors errors;
        const std::optional<int> status = parseOptions(static_cast<int>(argv.size()), argv.data(), parsed);
        EXPECT_FALSE(status.has_value()) << "stopped with " << *status << ": " << errors.text();
        expectLines(errors.lines(), {});
        EXPECT_EQ(parsed.mode, c.expected.mode);
        // Doubles go through EXPECT_DOUBLE_EQ, so 1.4e2 and 140 compare equal however the text was
        // read.
        EXPECT_DOUBLE_EQ(parsed.seconds, c.expected.seconds);
        EXPECT_EQ(parsed.output, c.expected.output);
        EXPECT_DOUBLE_EQ(parsed.every, c.expected.every);
        EXPECT_DOUBLE_EQ(parsed.to, c.expected.to);
        EXPECT_EQ(parsed.fps, c.expected.fps);
        EXPECT_EQ(parsed.width, c.expected.width);
        EXPECT_EQ(parsed.height, c.expected.height);
        EXPECT_EQ(parsed.language, c.expected.language);
    }
}

// Every way a time may be written, and a table of what is not a time
TEST(Options, TimesAreSecondsOrMinutesAndSeconds)
{
    const std::pair<const char*, double> times[] = {
        {"75", 75},     {"75.5", 75.5}, {"0", 0},         {"1.4e2", 140},      {"1:15", 75},
        {"1:15.5", 75.5}, {"0:00", 0},  {"12:00.25", 720.25}, {"00:59.999", 59.999}, {"-3", -3},
    };
    // ASSERT_TRUE ends the whole test on the first refused time, so the dereference on the next
    // line never meets an empty result.
    for (const auto& [text, seconds] : times) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(parseTime(text).has_value());
        EXPECT_DOUBLE_EQ(*parseTime(text), seconds);
    }
    // Refused: seconds after a colon must be two digits below 60 (1:5 and 1:60 fail), minutes must
    // be whole and unsigned, and units, hours, repeated colons or points, inf and nan are never
    // times; a plain negative such as -3 is still read above.
    for (const char* text : {"", "abc", "12s", "inf", "nan", "1:60", "1:5", "1:", ":15", "-1:15", "1:15:00", "1:1a",
                             "1::15", "1:15.5.5", "1.5:15", "1:+5", "1:-5"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseTime(text).has_value());
    }
}

} // namespace
