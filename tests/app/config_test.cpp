/*
 * Checks loadConfig against a table of config.json texts, each row run in a fresh temporary
 * working directory. For each row the program state is reset, the file is written if the row has
 * one, error lines are captured, and the resulting Config values are compared with the row. Rows
 * cover missing, empty and malformed files, wrong member types and non-object top levels. A
 * separate test makes config.json a directory.
 */
#include "app/config.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct ConfigCase {
    const char* name;
    std::optional<std::string> file; // config.json's text; nullopt: no file
    // Expected captured error lines in order, compared by expectLines.
    std::vector<std::string> lines;
    bool fullscreen;
    bool vsync;
    std::string language = "";                 // none: the system's
    std::string title = "Orvalen 2017 - 2024";
};

// Rows read by name in the test list
void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }

// Most rows rely on the field defaults for language and title. For example, "only vsync off"
// expects fullscreen false from the default and vsync false from the file.
const ConfigCase configCases[] = {
    {"no file", std::nullopt, {"Config.json missing."}, false, true},
    {"empty file", "", {"config.json: Error while parsing JSON.", "[json.exception.parse_error.101]*"}, false, true},
    {"syntax error keeps every default", "{\"fullscreen\": true, \"vsync\": fals",
     {"config.json: Error while parsing JSON.", "[json.exception.parse_error*"}, false, true},
    {"all defaults spelled out", R"({"fullscreen": false, "vsync": true, "show_fps": false})", {}, false, true},
    {"only vsync off", R"({"vsync": false})", {}, false, false},
    {"only fullscreen on", R"({"fullscreen": true})", {}, true, true},
    {"name in other case is ignored", R"({"FullScreen": true, "VSync": false})", {}, false, true},
    {"array top level", "[true]", {}, false, true},
    {"string top level", "\"fullscreen\"", {}, false, true},
    {"stray text after the object", "{\"fullscreen\": true}\nthis is not json", {}, true, true},
    {"last of a repeated member counts", R"({"vsync": false, "vsync": true})", {}, false, true},
    {"number is not a boolean, the rest still read", R"({"fullscreen": 1, "vsync": false})",
     {"config.json: Invalid fullscreen property*"}, false, false},
    {"every member of the wrong type", R"({"fullscreen": "yes", "vsync": null, "show_fps": [true]})",
     {"config.json: Invalid fullscreen property*", "config.json: Invalid vsync property*",
      "config.json: Invalid show_fps property*"},
     false, true},
    {"bad vsync after good fullscreen", R"({"fullscreen": true, "vsync": {"on": false}})",
     {"config.json: Invalid vsync property*"}, true, true},
    {"language and title", R"({"language": "de-AT", "title": "Mein Intro – Ω"})", {}, false, true, "de-AT",
     "Mein Intro – Ω"},
    {"language and title not strings keep their defaults", R"({"title": 5, "language": ["de"], "vsync": false})",
     {"config.json: Invalid language property: must be a string, not array.",
      "config.json: Invalid title property: must be a string, not number."},
     false, false},
};

class ConfigFile : public ::testing::TestWithParam<ConfigCase> {
protected:
    // Resetting before each row keeps Config values read by an earlier row from leaking into this
    // one.
    void SetUp() override { resetProgramState(); }
};

TEST_P(ConfigFile, GivesSettingsAndLines)
{
    const ConfigCase& c = GetParam();
    TempDir dir;
    // For a nullopt row nothing is written, so the "no file" row sees config.json absent.
    if (c.file)
        dir.write("config.json", *c.file);
    // The file is written relative to dir, so loadConfig only finds it once the working directory
    // is dir's root.
    ScopedWorkingDir inside(dir.root());
    CaptureErrors errors;
    loadConfig();
    expectLines(errors.lines(), c.lines);
    EXPECT_EQ(Config::fullscreen, c.fullscreen);
    EXPECT_EQ(Config::vsync, c.vsync);
    EXPECT_EQ(Config::language, c.language);
    EXPECT_EQ(Config::title, c.title);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFile, ::testing::ValuesIn(configCases),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so "no
                             // file" becomes "no_file". The unsigned char cast keeps isalnum from
                             // getting a negative value.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(ConfigFileSystem, AFolderNamedConfigJsonCountsAsMissing)
{
    resetProgramState();
    TempDir dir;
    // Writing a file inside makes config.json a directory, which loadConfig reports as missing.
    dir.write("config.json/inside", "{}");
    ScopedWorkingDir inside(dir.root());
    CaptureErrors errors;
    loadConfig();
    expectLines(errors.lines(), {"Config.json missing."});
    EXPECT_TRUE(Config::vsync);
}

} // namespace
