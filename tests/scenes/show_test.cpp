/*
 * Tests of the show's timing, wording and look, each built on its own ShowRecord: a
 * default-constructed record is the built-in show of twenty 7-second entries, and unevenShow gives
 * slots of different lengths with one key in two runs. The checks compare each Show function
 * against values worked out by hand, from where each entry begins (entryBegins, entryAt, length)
 * through the help texts to an entry's opacity and placement at a moment. No state is shared
 * between tests, so they may run in any order.
 */
#include "scenes/show.h"

#include "app/app.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Three entries of uneven length, a repeated key in two runs
ShowRecord unevenShow()
{
    // Slots of 1.5, 60 and 0.25 s begin at 0, 1.5 and 61.5 and end at 61.75; "a" comes back after
    // "b", so its two runs are not joined.
    ShowRecord show;
    show.entries = {{"a", 1.5f}, {"b", 60.f}, {"a", 0.25f}};
    show.songKey = "tune";
    show.fadeSeconds = 4.f;
    return show;
}

// The key order is checked as stored, with ov12 and ov13 ahead of ov11, and 20 entries of 7 s make
// the 140 s length used below.
TEST(Show, BuiltInShowIsTheDefault)
{
    const ShowRecord show;
    const std::vector<std::string> keys = {"title", "title", "ov1", "ov2", "ov3", "ov4", "ov5", "ov6", "ov7", "ov8",
                                           "ov9",   "ov10",  "ov12", "ov13", "ov11", "end", "end", "end", "end", "end"};
    ASSERT_EQ(show.entries.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(show.entries[i].spriteKey, keys[i]) << "entry " << i;
        EXPECT_EQ(show.entries[i].seconds, 7.f) << "entry " << i;
    }
    EXPECT_EQ(show.songKey, "song");
    EXPECT_EQ(show.fadeSeconds, 2.f);
    // The fade's step, bit for bit what the frames have always used
    EXPECT_EQ(Show::fadeSpeed(show), 0.5f);
    EXPECT_EQ(Show::fadeSpeed(unevenShow()), 0.25f);
}

// A moment on a boundary belongs to the entry that begins there. In the built-in show, 104.5 s is
// 14.93 slots in, so entry 14, and 105 s is entry 15. From the end onward entryAt gives the entry
// count, 20 or 3, and an empty show gives 0 at once.
TEST(Show, EntryTimesLengthAndTheEntryAtAMoment)
{
    const ShowRecord builtIn;
    const ShowRecord uneven = unevenShow();
    struct Case {
        const ShowRecord* show;
        double moment;
        std::size_t entry; // fading in at the moment; the count once over
    };
    const Case cases[] = {
        {&builtIn, 0, 0},         {&builtIn, 6.999, 0},  {&builtIn, 7, 1},           {&builtIn, 104.5, 14},
        {&builtIn, 105, 15},      {&builtIn, 139.9, 19}, {&builtIn, 140, 20},        {&builtIn, 1e300, 20},
        {&uneven, 0, 0},          {&uneven, 1.49, 0},    {&uneven, 1.5, 1},          {&uneven, 61.4, 1},
        {&uneven, 61.5, 2},       {&uneven, 61.7, 2},    {&uneven, 61.75, 3},        {&uneven, 1e9, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show::entryAt(*c.show, c.moment), c.entry) << "at " << c.moment << " s";

    // entryBegins of index 20, one past the last entry, is the end of the show, equal to its
    // length.
    const double builtInBegins[] = {0, 7, 14, 21, 28, 35, 42, 49, 56, 63, 70, 77, 84, 91, 98, 105, 112, 119, 126, 133, 140};
    for (std::size_t i = 0; i < std::size(builtInBegins); ++i)
        EXPECT_EQ(Show::entryBegins(builtIn, i), builtInBegins[i]) << "entry " << i;
    EXPECT_EQ(Show::length(builtIn), 140);

    const double unevenBegins[] = {0, 1.5, 61.5, 61.75};
    for (std::size_t i = 0; i < std::size(unevenBegins); ++i)
        EXPECT_EQ(Show::entryBegins(uneven, i), unevenBegins[i]) << "entry " << i;
    EXPECT_EQ(Show::length(uneven), 61.75);

    // With no entries the length is 0, and the entry at moment 0 is the count, 0.
    ShowRecord empty;
    empty.entries.clear();
    EXPECT_EQ(Show::length(empty), 0);
    EXPECT_EQ(Show::entryAt(empty, 0), 0u);
}

TEST(Show, SpriteUsesNameEachKeyOnceWithItsRun)
{
    // The 20 built-in entries name 15 keys: title once for its two entries, ov1 to ov13, and end
    // once for its five.
    const std::vector<ShowSpriteUse> uses = Show::spriteUses(ShowRecord());
    ASSERT_EQ(uses.size(), 15u);
    // Entry numbers in the texts count from 1 and times are cut to whole seconds, so ov13, entry
    // 14 of 7 s, runs from 91 s to 98 s, shown as 1:31 to 1:38.
    const ShowSpriteUse expected[] = {
        {"title", "for entries 1 and 2 (0:00 to 0:14)"},
        {"ov1", "for entry 3 (0:14 to 0:21)"},
        {"ov13", "for entry 14 (1:31 to 1:38)"},
        {"ov11", "for entry 15 (1:38 to 1:45)"},
        {"end", "for entries 16 to 20 (1:45 to 2:20)"},
    };
    for (const ShowSpriteUse& want : expected) {
        bool found = false;
        for (const ShowSpriteUse& use : uses)
            if (use.key == want.key) {
                found = true;
                EXPECT_EQ(use.use, want.use) << want.key;
            }
        EXPECT_TRUE(found) << want.key;
    }
    EXPECT_EQ(uses.front().key, "title");
    EXPECT_EQ(uses.back().key, "end");

    // A key that comes back later is named once, for its first run
    const std::vector<ShowSpriteUse> uneven = Show::spriteUses(unevenShow());
    ASSERT_EQ(uneven.size(), 2u);
    EXPECT_EQ(uneven[0].key, "a");
    // The slot from 0 to 1.5 s reads 0:00 to 0:01, and b's slot from 1.5 to 61.5 s reads 0:01 to
    // 1:01.
    EXPECT_EQ(uneven[0].use, "for entry 1 (0:00 to 0:01)");
    EXPECT_EQ(uneven[1].key, "b");
    EXPECT_EQ(uneven[1].use, "for entry 2 (0:01 to 1:01)");

    EXPECT_TRUE(Show::usesSprite(unevenShow(), "a"));
    EXPECT_TRUE(Show::usesSprite(ShowRecord(), "ov11"));
    EXPECT_FALSE(Show::usesSprite(ShowRecord(), "black"));
    EXPECT_FALSE(Show::usesSprite(ShowRecord(), "ov14"));
}

TEST(Show, TextsForHelp)
{
    // Five entries to a line. Each key is padded to five characters before the next time, with no
    // padding after a line's last entry, and a last line gives the time at which the show ends.
    EXPECT_EQ(Show::orderText(ShowRecord()), "  0:00 title  0:07 title  0:14 ov1    0:21 ov2    0:28 ov3\n"
                                             "  0:35 ov4    0:42 ov5    0:49 ov6    0:56 ov7    1:03 ov8\n"
                                             "  1:10 ov9    1:17 ov10   1:24 ov12   1:31 ov13   1:38 ov11\n"
                                             "  1:45 end    1:52 end    1:59 end    2:06 end    2:13 end\n"
                                             "  2:20 the show ends\n");
    EXPECT_EQ(Show::orderText(unevenShow()), "  0:00 a      0:01 b      1:01 a\n"
                                             "  1:01 the show ends\n");
    // A key with a line break in it stays on its line
    ShowRecord broken = unevenShow();
    broken.entries[1].spriteKey = "b\nc";
    // The break is written as a backslash and n, and the padding counts those four characters:
    // "b\nc" takes one space, then the two before the next time.
    EXPECT_EQ(Show::orderText(broken), "  0:00 a      0:01 b\\nc   1:01 a\n"
                                       "  1:01 the show ends\n");
    EXPECT_EQ(Show::pacingText(ShowRecord()), "one sprite key every 7 seconds");
    EXPECT_EQ(Show::pacingText(unevenShow()), "one sprite key after another, each for its own seconds");

    const std::pair<float, const char*> seconds[] = {{7.f, "7"}, {2.f, "2"}, {0.5f, "0.5"}, {12.25f, "12.25"}};
    for (const auto& [value, text] : seconds)
        EXPECT_EQ(Show::secondsText(value), text);

    // clockTime cuts to whole seconds (59.99 gives 0:59) and never turns minutes into hours (3600
    // gives 60:00), even when the minutes exceed any integer type.
    const std::pair<double, const char*> clocks[] = {{0, "0:00"},    {0.999, "0:00"}, {9.5, "0:09"},  {59.99, "0:59"},
                                                     {60, "1:00"},   {105, "1:45"},   {140, "2:20"},  {3600, "60:00"},
                                                     // Two entries of the most seconds a show file takes: more
                                                     // minutes than any integer holds
                                                     {2 * 3.4028234663852886e+38, "11342744887950961993723472782817230848:00"}};
    for (const auto& [value, text] : clocks)
        EXPECT_EQ(Show::clockTime(value), text) << value;
    // momentText keeps a fraction of a second only when there is one. For 1e300 s only the leading
    // digits of the minutes are compared.
    const std::pair<double, const char*> moments[] = {{0, "0:00"}, {3.5, "0:03.5"}, {140.25, "2:20.25"}, {105, "1:45"},
                                                      {1e300, "16666666666666667*"}};
    for (const auto& [value, text] : moments) {
        const std::string want = text;
        if (want.back() == '*')
            EXPECT_EQ(Show::momentText(value).rfind(want.substr(0, want.size() - 1), 0), 0u) << Show::momentText(value);
        else
            EXPECT_EQ(Show::momentText(value), want) << value;
    }
}

// One entry over its slot, as every way of showing the show draws it: its
// opacity and placement at chosen moments, for each way of leaving and each
// easing. The slot runs from 10 s to 14 s; `shown` is how far the entry has
// come in, as the scene's steps have added it up
TEST(Show, AnEntryLooksAsItsFadesLeavingAndMotionSay)
{
    // Entries are built with a slot of 4 s, and the test places that slot at 10 s by passing 10.0
    // to lookAt.
    auto entry = [](Leave leave, float fadeOut = 1.f) {
        ShowEntry e{"a", 4.f};
        e.leave = leave;
        e.fadeOut = fadeOut;
        return e;
    };
    ShowEntry zoom{"a", 4.f};
    zoom.motion = Motion{{1.f, 0.f, 0.f}, {2.f, 100.f, -40.f}, Easing::Linear};
    ShowEntry eased = zoom;
    eased.motion->easing = Easing::EaseInOut;
    ShowEntry nextInTwo{"b", 5.f};
    nextInTwo.fadeIn = 2.f;
    ShowEntry nextAtOnce{"b", 5.f};
    nextAtOnce.fadeIn = 0.f;

    struct Case {
        const char* name;
        ShowEntry entry;
        const ShowEntry* next;
        double clock;
        float shown;
        float opacity;
        Placement placement;
    };
    // The fade of 6 s in longFade is longer than its 4 s slot, so its fade is stretched over the
    // whole slot: at 12 s, 2 of the 4 s are left, giving 0.5.
    const ShowEntry stay = entry(Leave::Stay), cut = entry(Leave::Cut), fade = entry(Leave::Fade),
                    longFade = entry(Leave::Fade, 6.f), cross = entry(Leave::Crossfade);
    // A fade-out scales what the entry came to: half way out of a picture shown at 0.5 gives 0.25.
    // The ease-in-out case follows 3t² − 2t³: a quarter of the way gives 0.15625, so scale 1.15625
    // and x 15.625, and half way matches linear.
    const Case cases[] = {
        {"before its slot", stay, &nextInTwo, 9.9, 0.f, 0.f, {}},
        {"coming in", stay, &nextInTwo, 12, 0.5f, 0.5f, {}},
        {"stays after its slot", stay, &nextInTwo, 30, 1.f, 1.f, {}},
        {"stays as far as it came", stay, &nextInTwo, 30, 0.99999994f, 0.99999994f, {}},
        {"cut: whole to the end of its slot", cut, &nextInTwo, 13.999, 1.f, 1.f, {}},
        {"cut: gone at the end of its slot", cut, &nextInTwo, 14, 1.f, 0.f, {}},
        {"fade: whole before its last second", fade, &nextInTwo, 12.9, 1.f, 1.f, {}},
        {"fade: half way out", fade, &nextInTwo, 13.5, 1.f, 0.5f, {}},
        {"fade: of what it came to", fade, &nextInTwo, 13.5, 0.5f, 0.25f, {}},
        {"fade: gone at the end of its slot", fade, &nextInTwo, 14, 1.f, 0.f, {}},
        {"fade longer than the slot: over the slot", longFade, &nextInTwo, 12, 1.f, 0.5f, {}},
        {"cross-fade: whole under the next coming in", cross, &nextInTwo, 15.999, 1.f, 1.f, {}},
        {"cross-fade: gone once the next is in", cross, &nextInTwo, 16, 1.f, 0.f, {}},
        {"cross-fade into one shown at once", cross, &nextAtOnce, 14, 1.f, 0.f, {}},
        {"cross-fade with no next stays", cross, nullptr, 100, 1.f, 1.f, {}},
        {"motion before its slot: where it starts", zoom, &nextInTwo, 9, 0.f, 0.f, {1.f, 0.f, 0.f}},
        {"motion: linear, half way", zoom, &nextInTwo, 12, 1.f, 1.f, {1.5f, 50.f, -20.f}},
        {"motion: ends with its slot", zoom, &nextInTwo, 14, 1.f, 1.f, {2.f, 100.f, -40.f}},
        {"motion: stays where it ended", zoom, &nextInTwo, 50, 1.f, 1.f, {2.f, 100.f, -40.f}},
        {"motion: ease-in-out, a quarter of the way", eased, &nextInTwo, 11, 1.f, 1.f, {1.15625f, 15.625f, -6.25f}},
        {"motion: ease-in-out, half way", eased, &nextInTwo, 12, 1.f, 1.f, {1.5f, 50.f, -20.f}},
    };
    for (const Case& c : cases) {
        const EntryLook look = Show::lookAt(c.entry, c.next, 10.0, c.clock, c.shown);
        EXPECT_FLOAT_EQ(look.opacity, c.opacity) << c.name;
        EXPECT_FLOAT_EQ(look.placement.scale, c.placement.scale) << c.name;
        EXPECT_FLOAT_EQ(look.placement.x, c.placement.x) << c.name;
        EXPECT_FLOAT_EQ(look.placement.y, c.placement.y) << c.name;
        // An entry is settled from the end of its slot on, except that a cross-fade with a next
        // entry waits until it has gone. With nextInTwo fading in over 2 s, that is at 16 s, and
        // with nextAtOnce it is at 14 s.
        const bool gone = c.opacity == 0.f && c.clock >= 14;
        const bool still = c.clock >= 14 && (c.entry.leave != Leave::Crossfade || !c.next || gone);
        EXPECT_EQ(Show::settledAt(c.entry, c.next, 10.0, c.clock), still) << c.name;
    }
}

// The song's fades and the fade to black, over a show of 20 seconds
TEST(Show, SongFadesAndTheFadeToBlackFollowTheShowsTime)
{
    // The show lasts 20 s. The song rises over its first 2 s and falls over its last 4, so it is
    // at 0.5 at 1 s and again at 18 s. Black grows over the last 5 s from 15 s, reaching 0.2 at 16
    // s and 0.6 at 18 s.
    ShowRecord show;
    show.entries = {{"a", 8.f}, {"b", 12.f}};
    show.songFadeIn = 2.f;
    show.songFadeOut = 4.f;
    show.fadeToBlackSeconds = 5.f;
    const std::tuple<double, float, float> moments[] = {
        {0, 0.f, 0.f}, {1, 0.5f, 0.f}, {2, 1.f, 0.f}, {15, 1.f, 0.f}, {16, 1.f, 0.2f}, {18, 0.5f, 0.6f}, {20, 0.f, 1.f},
    };
    for (const auto& [clock, song, black] : moments) {
        EXPECT_FLOAT_EQ(Show::songLevel(show, clock), song) << clock;
        EXPECT_FLOAT_EQ(Show::blackAtTheEnd(show, clock), black) << clock;
    }
    // Without them, the song is whole and the picture clear throughout
    EXPECT_EQ(Show::songLevel(ShowRecord(), 0), 1.f);
    EXPECT_EQ(Show::blackAtTheEnd(ShowRecord(), 140), 0.f);
}

// Skipping works except while an entry that cannot be skipped runs
TEST(Show, SkippingIsHeldOnlyInTheSlotOfAnUnskippableEntry)
{
    // The unskippable studio slot runs from 3 to 5 s, so skipping is held at 3 and comes back at
    // exactly 5.
    ShowRecord show;
    show.entries = {{"logo", 3.f}, {"studio", 2.f}, {"title", 4.f}};
    show.entries[1].skippable = false;
    const std::pair<double, bool> moments[] = {{0, true}, {2.99, true}, {3, false}, {4.99, false}, {5, true}, {100, true}};
    for (const auto& [clock, skippable] : moments)
        EXPECT_EQ(Show::skippableAt(show, clock), skippable) << clock;
}

// The help's table of a show with more than fade-ins: each entry's course
TEST(Show, HelpGivesEachEntrysCourseWhenThereIsMoreThanAFadeIn)
{
    // With more than fade-ins set, each entry gets a wider key column and a phrase for its course.
    // An entry with an empty key and a text is shown by its text in quotes.
    ShowRecord show;
    show.entries = {{"logo", 4.f}, {"photo", 5.f}, {"", 3.f}};
    show.entries[0].fadeIn = 1.f;
    show.entries[0].leave = Leave::Fade;
    show.entries[0].skippable = false;
    show.entries[0].soundKey = "sting";
    show.entries[1].leave = Leave::Crossfade;
    show.entries[1].motion = Motion{};
    show.entries[2].text = ShowText{{{"en", "The End"}}};
    show.entries[2].fadeIn = 0.f;
    EXPECT_EQ(Show::orderText(show),
              "  0:00 logo               in 1 s, held, fades out over 1 s, sound sting, cannot be skipped\n"
              "  0:04 photo              in 5 s, cross-fades into the next, moves\n"
              "  0:09 \"The End\"          shown at once, held, stays\n"
              "  0:12 the show ends\n");
}

// Seeking: the nearest whole frame of the single-precision 1/60 s step, the
// first frame at the least, and a cap far past the end of any show
TEST(Show, FramesToReachAMoment)
{
    // The single-precision step is a little over 1/60 s. That makes 1e9 s about 3129 frames short
    // of 6e10, and 0.025 s just under 1.5 frames, so it rounds to 1. A result of 0 frames is
    // raised to 1. The cap of 1e12 frames is reached between 1.6e10 and 1.7e10 s, and it holds up
    // to the largest double.
    const std::pair<double, std::int64_t> cases[] = {
        {0, 1},
        {1e-300, 1},
        {1.0 / 120, 1},     // 0.49999997 frames
        {0.025, 1},         // 1.4999999 frames: the step is a little over 1/60
        {0.0251, 2},
        {1, 60},
        {7, 420},
        {140, 8400},
        {140.5, 8430},
        {1e9, 59999996871},
        {1.6e10, 959999949932},
        {1.7e10, 1000000000000},
        {1e300, 1000000000000},
        {std::numeric_limits<double>::max(), 1000000000000},
    };
    for (const auto& [moment, frames] : cases)
        EXPECT_EQ(Show::framesToReach(moment, fixedFrameSeconds), frames) << moment << " s";
}

} // namespace
