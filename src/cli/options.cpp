/*
 * Reads the command line into Options with the CLI11 library and writes the program's help.
 * parseOptions declares every option against a Given record, which keeps the texts of times and
 * sizes and a pointer to each option, while fps, strict, language and the folder go straight into
 * Options. relate then sets which options exclude or need each other, and the library parses and
 * runs each option's check on its text. readMode turns the accepted texts into numbers, relying on
 * those checks having passed. checkTimesAgainst compares the times with the show's length, which
 * is known only later.
 */
#include "cli/options.h"

#include "author/check.h"
#include "author/video_file.h"
#include "app/canvas.h"
#include "app/version.h"
#include "base/files.h"
#include "base/problems.h"
#include "scenes/show_file.h"
#include "scenes/screen_fade.h"
#include "scenes/show.h"
#include "pictures/limits.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace {

// Starts every error line, names the program in the help's usage line and leads the --version
// text.
const char* const programName = "orvalen-intro";

// Seconds shorter than this between two pictures would make a sheet too
// large to open: half a second already gives 281 pictures, 14,000 pixels tall
const double shortestEvery = 0.5;

// A moment or a length of the show, as every option that takes one writes it
std::string checkTime(const std::string& text)
{
    // The first call rejects text that does not parse, so the second call can dereference without
    // a test. An empty answer is how a CLI11 validator accepts its text; any other text is the
    // error shown.
    if (!parseTime(text))
        return "must be a number of seconds or minutes:seconds (75.5, 1:15.5), not " + text;
    if (*parseTime(text) < 0)
        return "must not be negative, not " + text;
    return "";
}

// Runs the time check first, so a malformed or negative text gets the same message as any other
// time option. Example: "0.25" parses to 0.25, under 0.5, and is refused; "0:01" gives 1 and
// passes.
std::string checkEvery(const std::string& text)
{
    const std::string why = checkTime(text);
    if (!why.empty())
        return why;
    if (*parseTime(text) < shortestEvery)
        return "must be at least " + CLI::detail::to_string(shortestEvery) + " seconds, not " + text;
    return "";
}

// A language code as BCP 47 writes it: letters and digits in parts of one
// to eight, joined by hyphens (an underscore counts as one)
std::string checkLanguage(const std::string& text)
{
    // part counts the letters and digits of the current part. A separator is fine only after a
    // non-empty part, which refuses "-en" and "en--us". A ninth character in one part fails, and
    // part == 0 after the loop refuses a trailing separator. Example: "pt-BR" counts 2, resets at
    // '-', counts 2 again, and passes. An empty text starts out not fine.
    std::size_t part = 0;
    bool fine = !text.empty();
    for (const char c : text) {
        if (c == '-' || c == '_') {
            fine = fine && part > 0;
            part = 0;
        } else if (std::isalnum(static_cast<unsigned char>(c))) {
            fine = fine && ++part <= 8;
        } else {
            fine = false;
        }
    }
    if (!fine || part == 0)
        return "must be a language code such as en, de or pt-BR, not " + text;
    return "";
}

std::string checkPng(const std::string& text)
{
    // Compares a lowercased copy, so "Intro.PNG" passes, while the message quotes the text as
    // given. A size of four or fewer refuses ".png" with no name before it.
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.size() <= 4 || lower.compare(lower.size() - 4, 4, ".png") != 0)
        return "must be a file name ending in .png, not " + text;
    return "";
}

std::string checkVideo(const std::string& text)
{
    // Only whether videoKindOf recognises the name matters here; the kind it finds is dropped.
    VideoKind kind;
    if (!videoKindOf(text, kind))
        return "must be a file name ending in .mp4 or .webm, not " + text;
    return "";
}

// "1280x720": a 16:9 size no larger than the canvas, even both ways, as the
// video's colour planes are half the size of its picture
bool parseSize(const std::string& text, unsigned int& width, unsigned int& height)
{
    // Only the shape is checked here; ratio and limits are checkSize's. The first 'x' splits the
    // text, so "12x3x4" leaves "3x4" as the height and fails the digit test. "x720" and "1280x"
    // fail because a side is empty. At most 11 characters keeps the number of digits small.
    const std::size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size() || text.size() > 11)
        return false;
    const std::string w = text.substr(0, x), h = text.substr(x + 1);
    if (!std::all_of(w.begin(), w.end(), ::isdigit) || !std::all_of(h.begin(), h.end(), ::isdigit))
        return false;
    width = static_cast<unsigned int>(std::stoul(w));
    height = static_cast<unsigned int>(std::stoul(h));
    return true;
}

// With the 16:9 rule this height gives the width 256, as checkSize's message says.
const unsigned int smallestVideoHeight = 144;

// Checks in order: the shape, the ratio, the canvas's bounds, then the smallest height and
// evenness. The ratio is compared by cross-multiplying in unsigned long, so no rounding enters.
// Example: 1280 * 9 = 11520 = 720 * 16. A 16:9 size is 16k by 9k, so its width is always even;
// only the height's parity needs testing, and 272x153 (k = 17) is refused for its odd height.
std::string checkSize(const std::string& text)
{
    unsigned int width = 0, height = 0;
    if (!parseSize(text, width, height))
        return "must be WIDTHxHEIGHT (1280x720), not " + text;
    if (static_cast<unsigned long>(width) * 9 != static_cast<unsigned long>(height) * 16)
        return "must be 16:9 like the canvas, not " + text;
    if (width > Canvas::width || height > Canvas::height)
        return "must be at most the canvas's " + std::to_string(Canvas::width) + "x" + std::to_string(Canvas::height) +
               ", not " + text;
    if (height < smallestVideoHeight || height % 2 != 0)
        return "must be at least 256x144 and even both ways, not " + text;
    return "";
}

// Takes its numbers from videoQuality, so the help shows the settings the export uses rather than
// numbers copied into the text.
std::string exportHelp()
{
    const VideoQuality& q = videoQuality;
    return "Writes the show, with its song, as a video file:\n"
           "FILE.mp4 holds H.264 video (CRF " + std::to_string(q.h264Crf) + ", preset\n" +
           q.h264Preset + ", High profile) with AAC sound at " + std::to_string(q.aacBitRate / 1000) + "\n"
           "kbit/s; FILE.webm VP9 video (CRF " + std::to_string(q.vp9Crf) + ") with Opus\n"
           "sound at " + std::to_string(q.opusBitRate / 1000) + " kbit/s; stereo at " + std::to_string(q.soundRate) +
           " Hz; a key\n"
           "frame every " + std::to_string(q.keyFrameSeconds) + " s. The pictures are those --frame\n"
           "gives, the song loops as it does live. Shows its\n"
           "progress; the file appears only once complete\n"
           "(Ctrl+C leaves none). Needs a display.\n"
           "Example: orvalen-intro --export intro.mp4";
}

// A parse error in one line: the library's text may span several
std::string oneLine(std::string text)
{
    // Newlines become spaces and trailing spaces are trimmed, so the " (see ... --help)" that
    // follows sits directly after the text.
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string checkHelp()
{
    // The two sizes come from pictureLimits, so the help states the same numbers the check uses.
    return "Loads config.json, the three catalogues and\n"
           "the show file of the intro's folder as a start\n"
           "does, with the same lines in the same order,\n"
           "reads every picture in full and opens every\n"
           "song; then writes each problem and each note in\n"
           "a line of its own, and a summary line. Exit\n"
           "status 0: no problem; 1: at least one. Opens no\n"
           "window and plays nothing: needs no display, no\n"
           "sound card.\n"
           "With no graphics card to ask, it takes " + std::to_string(pictureLimits.assumedMaximumSize) + "\n"
           "pixels a side as the largest picture a card\n"
           "accepts, as today's do, and notes pictures over\n"
           + std::to_string(pictureLimits.checkNotedSize) + ", which smaller cards refuse.\n"
           "Example: orvalen-intro --check";
}

std::string footer()
{
    // Reads Show::current, so the show file must be loaded first, as the help footer's callback
    // does. onlyFadesIn picks a short pacing summary over the full per-entry list.
    const ShowRecord& show = Show::current;
    const bool plain = Show::onlyFadesIn(show);
    const std::string song = show.songKey.empty() ? "the show has no song"
                                                  : "the song " + printable(show.songKey) + " plays, looping, from the start";
    return (plain ? "The show, " + Show::pacingText(show) + ", each fading in over the ones\n"
                    "before it:\n"
                  : std::string("The show, each entry with how it comes in, stays and goes:\n")) +
           Show::orderText(show) +
           "The sprite " + ScreenFade::overlayKey + " is the fade overlay over every frame (it clears in\n"
           "the first " + Show::secondsText(show.fadeSeconds) + " seconds), and " + song + ".\n"
           "\n"
           "Every file is read from the intro's folder, FOLDER or the folder the\n"
           "program runs in. config.json holds the window settings,\n"
           "assets/textures.json the pictures, assets/sprites.json what is drawn\n"
           "and where, assets/music.json the songs, and assets/show.json, when\n"
           "there is one, the show: its entries with their seconds, how each\n"
           "comes, stays, goes and moves, its song and its fades.\n"
           "\n"
           "Exit status: 0 when done; 1 when --check finds a problem, no display\n"
           "can be opened, a picture or a video cannot be written or an export\n"
           "is stopped; 2 for a command line that is not understood.\n";
}

} // namespace

// Accepts a plain number, or minutes and seconds. NaN and infinity are refused. A minus sign is
// refused only in the minutes:seconds form, so "-5" passes here and checkTime refuses it.
// Examples: "75.5" gives 75.5; "1:15.5" gives 60 + 15.5 = 75.5; "1:5" fails for lack of two
// digits; "1:60" fails because the seconds reach 60.
std::optional<double> parseTime(const std::string& text)
{
    auto number = [](const std::string& part) -> std::optional<double> {
        double value = 0;
        if (part.empty() || !CLI::detail::lexical_cast(part, value) || !std::isfinite(value))
            return std::nullopt;
        return value;
    };
    // Only the first colon splits, so "1:02:03" leaves "02:03" as the seconds, whose third
    // character is not '.', and is refused.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return number(text);
    // Whole minutes, then seconds under 60 written with two digits before any point
    const std::string minutes = text.substr(0, colon), seconds = text.substr(colon + 1);
    const bool digits = !minutes.empty() && std::all_of(minutes.begin(), minutes.end(), ::isdigit);
    const bool twoDigits = seconds.size() >= 2 && ::isdigit(seconds[0]) && ::isdigit(seconds[1]) &&
                           (seconds.size() == 2 || seconds[2] == '.') &&
                           std::all_of(seconds.begin() + 2, seconds.end(), [](char c) { return c == '.' || ::isdigit(c); });
    // A part whose shape is wrong is not parsed at all and counts as missing.
    const std::optional<double> m = digits ? number(minutes) : std::nullopt;
    const std::optional<double> s = twoDigits ? number(seconds) : std::nullopt;
    if (!m || !s || *s >= 60)
        return std::nullopt;
    return *m * 60 + *s;
}

// Returns status 2 after printing why when a moment lies past the show's end, and nothing when
// every time fits. For Frame and From the moment may equal the end but not pass it. Example: a 90
// s show accepts --frame 90 and refuses --frame 90.5.
std::optional<int> checkTimesAgainst(const Options& options, double showLength)
{
    const char* option = options.mode == Mode::Frame ? "--frame" : options.mode == Mode::From ? "--from" : nullptr;
    double moment = options.seconds;
    // An export starting at the end would leave nothing to record, so the start must lie before
    // it, except that a zero start is allowed even for an empty show. --to may equal the end.
    if (options.mode == Mode::Export) {
        // A video needs a moment of the show to begin with
        if (options.seconds >= showLength && options.seconds > 0)
            option = "--from";
        else if (options.to > showLength)
            option = "--to", moment = options.to;
    } else if (options.seconds <= showLength)
        option = nullptr;
    if (!option)
        return std::nullopt;
    std::cerr << programName << ": " << option << " " << Show::momentText(moment)
              << " is past the show's end at " << Show::momentText(showLength) << " (see " << programName << " --help)"
              << std::endl;
    return 2;
}

namespace {

// Every option as the command line gives it, before it is read into
// Options: the texts of times and sizes, and whether each was given
struct Given {
    // The defaults of format and every, and the text size gets, are parsed by readMode when the
    // option is not given. The option pointers are filled by declareModes and declareModeOptions
    // and must be set before relate and readMode use them.
    bool check = false;
    std::string frame, from, to, every, output, sheet, video, size, format = "text", song;
    // --init requires at least one value, so front() always names a folder.
    std::vector<std::string> init; // the intro's folder, then its pictures
    CLI::Option *initOption, *songOption, *folderOption;
    CLI::Option *checkOption, *frameOption, *outputOption, *sheetOption, *everyOption, *fromOption, *exportOption,
        *toOption, *fpsOption, *sizeOption, *strictOption, *formatOption, *watchOption;
};

std::string sizeText(unsigned int width, unsigned int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// The modes, each an option of its own, with its help
void declareModes(CLI::App& app, Given& given)
{
    // A fresh Options supplies the default values that the help texts show.
    const Options defaults;
    // NOTE: each option's own text replaces the library's list of what it
    // needs and excludes, which would push its help onto the next line
    given.checkOption = app.add_flag("--check", given.check, checkHelp())->option_text(" ");
    // This option's validator is what lets readMode dereference parseTime without a test.
    given.frameOption =
        app.add_option("--frame", given.frame,
                       "Writes the 1920x1080 picture that the show\n"
                       "presents TIME after its first frame to the PNG\n"
                       "that --output names, without waiting and\n"
                       "without sound. Needs a display, as the show does.\n"
                       "TIME is seconds (75.5) or minutes:seconds (1:15.5).\n"
                       "Example: orvalen-intro --frame 21.5 --output ov2.png")
            ->type_name("TIME")->option_text("TIME")
            ->check(CLI::Validator(checkTime, ""));
    given.outputOption =
        app.add_option("--output", given.output,
                       "With --frame: the picture to write.\n"
                       "Example: orvalen-intro --frame 90 --output 1m30.png")
            ->type_name("FILE.png")->option_text("FILE.png")
            ->check(CLI::Validator(checkPng, ""));
    given.sheetOption =
        app.add_option("--contact-sheet", given.sheet,
                       "Writes one PNG with a small picture of the show\n"
                       "every --every seconds, in a grid, each labelled\n"
                       "with its time. Needs a display.\n"
                       "Example: orvalen-intro --contact-sheet sheet.png")
            ->type_name("FILE.png")->option_text("FILE.png")
            ->check(CLI::Validator(checkPng, ""));
    // Seeded with the default's text, so the help can show it and readMode still has a text to
    // parse when --every is absent.
    given.every = CLI::detail::to_string(defaults.every);
    given.everyOption =
        app.add_option("--every", given.every,
                       "With --contact-sheet: the time from one small\n"
                       "picture to the next, at least " + CLI::detail::to_string(shortestEvery) + " s (default " +
                           given.every + ").\n"
                       "Example: orvalen-intro --contact-sheet a.png --every 7")
            ->type_name("TIME")->option_text("TIME")
            ->check(CLI::Validator(checkEvery, ""));
    given.fromOption =
        app.add_option("--from", given.from,
                       "Plays the show live from TIME on: the\n"
                       "pictures, the fade and the song (looping as it\n"
                       "would have) are where they would be by then.\n"
                       "With --export: where the video begins.\n"
                       "Example: orvalen-intro --from 1:24")
            ->type_name("TIME")->option_text("TIME")
            ->check(CLI::Validator(checkTime, ""));
    given.exportOption = app.add_option("--export", given.video, exportHelp())
                             ->type_name("FILE")->option_text("FILE")
                             ->check(CLI::Validator(checkVideo, ""));
    given.watchOption =
        app.add_flag("--watch",
                     "Plays the show, alone or --from a moment, and\n"
                     "within a second of a change to any of its files\n"
                     "(settings, catalogues, show, pictures, songs)\n"
                     "reads them anew and goes on from the moment on\n"
                     "screen. A save that leaves a file broken keeps\n"
                     "what plays until the next save. The last picture\n"
                     "stays once the show is over, and follows edits;\n"
                     "Escape or closing quits.\n"
                     "Example: orvalen-intro --watch my-intro")
            ->option_text(" ");
    // expected(1, -1) takes one value or more: the folder, then any number of pictures.
    given.initOption =
        app.add_option("--init", given.init,
                       "Lays out an intro in FOLDER (made if need be)\n"
                       "from pictures and folders of pictures: its\n"
                       "settings, catalogues, fade overlay and a show of\n"
                       "each picture for 5 s in name order, cross-\n"
                       "fading, copied into FOLDER/assets/. With none, a\n"
                       "card that says how to go on. Never writes over a\n"
                       "file: it keeps it and says so.\n"
                       "Example: orvalen-intro --init my-intro photos/")
            ->type_name("FOLDER")->option_text("FOLDER [PICTURE...]")
            ->expected(1, -1);
}

// What the modes take besides their own option
void declareModeOptions(CLI::App& app, Given& given, Options& options)
{
    // Like declareModes, uses a fresh Options for the defaults the help shows.
    const Options defaults;
    given.toOption =
        app.add_option("--to", given.to,
                       "With --export: where the video ends (default:\n"
                       "the show's end); --from sets where it begins.\n"
                       "Example: orvalen-intro --export a.mp4 --from 7 --to 21")
            ->type_name("TIME")->option_text("TIME")
            ->check(CLI::Validator(checkTime, ""));
    // --fps and --strict are written directly into options; IsMember refuses any value but 30 or
    // 60 during parsing.
    given.fpsOption =
        app.add_option("--fps", options.fps,
                       "With --export: 30 (the default) or 60 frames a\n"
                       "second.\n"
                       "Example: orvalen-intro --export intro.mp4 --fps 60")
            ->type_name("N")->option_text("30|60")
            ->check(CLI::IsMember({30, 60}));
    // Seeded with the canvas's default size text, so readMode's parseSize always has a well-formed
    // text, given or not.
    given.size = sizeText(defaults.width, defaults.height);
    given.sizeOption =
        app.add_option("--size", given.size,
                       "With --export: the video's size, the canvas's\n"
                       + given.size + " (the default) or a smaller 16:9 size.\n"
                       "Example: orvalen-intro --export intro.webm --size 1280x720")
            ->type_name("WxH")->option_text("WxH")
            ->check(CLI::Validator(checkSize, ""));
    given.strictOption =
        app.add_flag("--strict", options.strict,
                     "With --check: every note counts as a problem,\n"
                     "so exit status 1 for anything the check finds.\n"
                     "Example: orvalen-intro --check --strict")
            ->option_text(" ");
    given.formatOption =
        app.add_option("--format", given.format,
                       "With --check: text (the default), lines on\n"
                       "standard error; or json, one JSON document of\n"
                       "the findings on standard output (its schema is\n"
                       "schemas/check-output.schema.json).\n"
                       "Example: orvalen-intro --check --format json")
            ->type_name("FORMAT")->option_text("text|json")
            ->check(CLI::IsMember({"text", "json"}));
    // Written directly into options with no relation to any mode, so it combines with every one of
    // them.
    app.add_option("--lang", options.language,
                   "The language the intro's texts are shown in, with\n"
                   "every mode. Without it: config.json's language,\n"
                   "else the system's, else en, else a text's first.\n"
                   "Example: orvalen-intro --lang de --frame 3 --output de.png")
        ->type_name("CODE")->option_text("CODE")
        ->check(CLI::Validator(checkLanguage, ""));
    given.songOption =
        app.add_option("--song", given.song,
                       "With --init: the song the intro plays, looping,\n"
                       "copied into FOLDER/assets/.\n"
                       "Example: orvalen-intro --init my-intro photos/ --song a.ogg")
            ->type_name("FILE")->option_text("FILE");
    // The positional folder is written directly into options and must already exist as a
    // directory.
    given.folderOption = app.add_option("FOLDER", options.folder,
                   "The intro's folder, the one that holds config.json\n"
                   "and assets/ (default: the folder the program runs\n"
                   "in). Every mode takes it; paths in the intro's\n"
                   "files are relative to it, and FILE.png to the\n"
                   "folder the program runs in.\n"
                   "Example: orvalen-intro --check my-intro")
        ->type_name("FOLDER")->option_text(" ")
        ->check(CLI::ExistingDirectory);
}

// Which options go together and which exclude each other
void relate(const Given& given)
{
    // The pair loop visits both orders, so each mode excludes every other from both sides.
    const std::vector<CLI::Option*> modes = {given.checkOption, given.frameOption, given.sheetOption, given.exportOption,
                                             given.initOption};
    // One mode at a time
    for (CLI::Option* mode : modes)
        for (CLI::Option* other : modes)
            if (mode != other)
                mode->excludes(other);
    // --watch excludes every mode but is left free of --from, so the two combine.
    for (CLI::Option* mode : modes)
        given.watchOption->excludes(mode);
    // --from is a mode of its own, or where an export begins
    for (CLI::Option* mode : {given.checkOption, given.frameOption, given.sheetOption, given.initOption})
        given.fromOption->excludes(mode);
    // --init names its folder itself
    given.initOption->excludes(given.folderOption);
    given.songOption->needs(given.initOption);
    for (CLI::Option* part : {given.toOption, given.fpsOption, given.sizeOption})
        part->needs(given.exportOption);
    // --frame and --output need each other, so neither works alone.
    given.outputOption->needs(given.frameOption);
    given.frameOption->needs(given.outputOption);
    given.strictOption->needs(given.checkOption);
    given.formatOption->needs(given.checkOption);
    given.everyOption->needs(given.sheetOption);
}

// The mode asked for and its values; a status when the command line, though
// well formed, asks for what cannot be
std::optional<int> readMode(const Given& given, Options& options)
{
    // readMode runs only after relate, so at most one mode option is present. The branch order
    // matters for --from: --export is tested first, which makes --from its start rather than a
    // mode of its own. With no mode option, options.mode keeps the value it already had.
    options.watch = given.watchOption->count() > 0;
    // An option tests true when the command line gave it at least once.
    if (*given.initOption) {
        options.mode = Mode::Init;
        options.folder = given.init.front();
        options.pictures.assign(given.init.begin() + 1, given.init.end());
        options.song = given.song;
    } else if (given.check) {
        options.mode = Mode::Check;
        // The format is either "text" or "json": its default is "text" and IsMember allows only
        // these two.
        options.json = given.format == "json";
    } else if (*given.frameOption) {
        options.mode = Mode::Frame;
        options.seconds = *parseTime(given.frame);
        options.output = given.output;
    } else if (*given.sheetOption) {
        options.mode = Mode::ContactSheet;
        // Parses the default text when --every was not given.
        options.every = *parseTime(given.every);
        options.output = given.sheet;
    } else if (*given.exportOption) {
        options.mode = Mode::Export;
        options.output = given.video;
        // An export with no --from starts at the show's first moment, 0.
        options.seconds = *given.fromOption ? *parseTime(given.from) : 0;
        // The result is not tested: the text is either the default or one that checkSize accepted.
        parseSize(given.size, options.width, options.height);
        if (*given.toOption) {
            options.to = *parseTime(given.to);
            // The end must lie strictly after the start: --from 7 --to 7 is refused. Without
            // --from, --to is compared with 0, so any positive --to passes.
            if (options.to <= options.seconds) {
                std::cerr << programName << ": --to " << given.to << " must be after --from "
                          << (*given.fromOption ? given.from : "0") << " (see " << programName << " --help)" << std::endl;
                return 2;
            }
        }
    } else if (*given.fromOption) {
        options.mode = Mode::From;
        options.seconds = *parseTime(given.from);
    }
    return std::nullopt;
}

} // namespace

// Returns the exit status when the program should stop: 0 after --help or --version, 2 for a
// command line that is refused. Returns nothing when options are filled and the program goes on.
// The declarations must come before relate, which uses the option pointers they set.
std::optional<int> parseOptions(int argc, const char* const* argv, Options& options)
{
    CLI::App app("Orvalen Intro: plays the intro that config.json and assets/ in the\n"
                 "intro's folder describe. With no option it opens its 1920x1080 window\n"
                 "and plays; each option below is another mode, one at a time.",
                 programName);
    // The show of the folder named, when there is one: the footer is made
    // once every argument has been read
    app.footer([&options]() {
        // Runs when the help is written, after parsing has stored the folder, so the footer
        // describes the named folder's show. Reporting is held with a handler that does nothing
        // while the show file loads, so the help prints no problems.
        introFolder = options.folder;
        const Problems::Reporting quiet([](const Problem&) {});
        loadShowFile();
        return footer();
    });
    app.get_formatter()->column_width(27);
    app.set_help_flag("-h,--help", "Prints this help and exits.\nExample: orvalen-intro --help");
    app.set_version_flag("--version", std::string(programName) + " " + ORVALEN_VERSION,
                         "Prints the program's version and exits.\nExample: orvalen-intro --version");
    Given given;
    declareModes(app, given);
    declareModeOptions(app, given, options);
    relate(given);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 raises --help and --version as a parse error whose exit code is Success; app.exit
        // prints the text to standard output and returns that code, 0.
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
            return app.exit(error); // --help or --version, on standard output
        // Every other parse error is printed as one line on standard error, and the status is 2,
        // as the footer's help promises.
        std::cerr << programName << ": " << oneLine(error.what()) << " (see " << programName << " --help)"
                  << std::endl;
        return 2;
    }
    // Parsing succeeded, so readMode can still refuse a --to that does not come after --from.
    return readMode(given, options);
}
