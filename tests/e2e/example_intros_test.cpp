// The intros of examples/intros/, each as an author would try it from its
// folder: the check finds nothing even under --strict, it plays, and its
// end exports with picture and sound.

#include "media_tools.h"
#include "run_fixture.h"

#include <SFML/Graphics/Image.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> exampleIntros()
{
    std::vector<std::string> names;
    std::error_code error;
    if (!fs::is_directory(ORVALEN_EXAMPLE_INTROS_DIR, error))
        return names; // built without the demo's media
    for (const fs::directory_entry& entry : fs::directory_iterator(ORVALEN_EXAMPLE_INTROS_DIR))
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The show's length: its entries' slots
double showLength(const std::string& folder)
{
    nlohmann::json show;
    std::ifstream(fs::path(folder) / "assets/show.json") >> show;
    double seconds = 0;
    for (const nlohmann::json& entry : show.at("entries"))
        seconds += entry.value("seconds", show.value("secondsPerEntry", 7.0));
    return seconds;
}

class ExampleIntro : public ProgramRun, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        fs::copy(fs::path(ORVALEN_EXAMPLE_INTROS_DIR) / GetParam(), work.root(), fs::copy_options::recursive);
    }
};

TEST_P(ExampleIntro, PassesTheStrictCheckPlaysAndExports)
{
    start(withoutAudioDevice(), {"--check", "--strict"});
    const ExitStatus checked = program->waitForExit(60);
    EXPECT_TRUE(checked.exited && checked.code == 0) << describe(checked) << "\n" << joined(program->errorLines());
    ASSERT_FALSE(program->errorLines().empty());
    EXPECT_EQ(program->errorLines().back(), "Check: 0 problems, 0 notes.") << joined(program->errorLines());

    // Two seconds in, its first entry is on screen: a picture, not a plain colour
    start(withoutAudioDevice(), {"--frame", "2", "--output", "still.png"});
    const ExitStatus framed = program->waitForExit(60);
    ASSERT_TRUE(framed.exited && framed.code == 0) << describe(framed) << "\n" << joined(program->errorLines());
    EXPECT_TRUE(program->ownLines().empty()) << joined(program->ownLines());
    sf::Image still;
    ASSERT_TRUE(still.loadFromFile(work.path("still.png")));
    std::set<std::uint32_t> colours;
    for (unsigned y = 0; y < 1080; y += 20)
        for (unsigned x = 0; x < 1920; x += 20)
            colours.insert(still.getPixel(x, y).toInteger());
    EXPECT_GT(colours.size(), 20u) << "the first entry's picture is not on screen";

    // Its last two seconds as a video, with its sound
    const double length = showLength(work.root());
    start(withoutAudioDevice(), {"--export", "end.mp4", "--from", std::to_string(length - 2), "--size", "640x360"});
    const ExitStatus exported = program->waitForExit(120);
    ASSERT_TRUE(exported.exited && exported.code == 0) << describe(exported) << "\n" << joined(program->errorLines());
    EXPECT_EQ(probe(work.path("end.mp4"), "v:0", "stream=codec_name,width,height"), "h264,640,360");
    EXPECT_EQ(probe(work.path("end.mp4"), "a:0", "stream=codec_name"), "aac");
    EXPECT_NEAR(probedDuration(work.path("end.mp4")), 2.0, 0.15);
}

// A build without the demo's media generator (the sanitizer build) lays out
// no example intros: there is nothing to check there
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ExampleIntro);
INSTANTIATE_TEST_SUITE_P(Examples, ExampleIntro, ::testing::ValuesIn(exampleIntros()),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
