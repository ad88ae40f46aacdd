/*
 * Answers every question about a show from its ShowRecord alone, by walking its entries in order
 * and adding up their seconds; only Show::current holds state, and reset puts the built-in show
 * back in it. Timing answers (entryBegins, entryAt, length) feed the look answers: lookAt and
 * settledAt take an entry's begin time and the following entry, and songLevel and blackAtTheEnd
 * take the show's length. The text answers for --help and the check (spriteUses, pacingText,
 * orderText, entryName) are built from the same timings and from clockTime and secondsText.
 */
#include "scenes/show.h"

#include "base/files.h"
#include "base/language.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

std::vector<ShowEntry> builtInEntries()
{
    std::vector<ShowEntry> entries;
    // Every entry keeps the default slot of 7 seconds, so the two "title" entries make a 14-second
    // card and the five "end" entries a 35-second one, 140 seconds in all.
    for (const char* key : {"title", "title", "ov1", "ov2", "ov3", "ov4", "ov5", "ov6", "ov7", "ov8", "ov9", "ov10",
                            "ov12", "ov13", "ov11", "end", "end", "end", "end", "end"}) {
        entries.emplace_back();
        entries.back().spriteKey = key;
    }
    return entries;
}

namespace Show {

ShowRecord current;

void reset()
{
    // A fresh ShowRecord is the built-in show, as its member defaults build it.
    current = ShowRecord();
}

double entryBegins(const ShowRecord& show, std::size_t entry)
{
    // Each entry's own seconds, added in entry order: whole seconds, as the
    // built-in show has, add up exactly
    double begins = 0;
    // Stopping at the entry count lets an index past the last return the full length, as length
    // relies on; entry 2 of the built-in show begins at 7 + 7 = 14.
    for (std::size_t i = 0; i < entry && i < show.entries.size(); ++i)
        begins += show.entries[i].seconds;
    return begins;
}

double length(const ShowRecord& show)
{
    return entryBegins(show, show.entries.size());
}

std::size_t entryAt(const ShowRecord& show, double seconds)
{
    double ends = 0;
    for (std::size_t i = 0; i < show.entries.size(); ++i) {
        ends += show.entries[i].seconds;
        // A moment exactly at a slot's end belongs to the next entry (7.0 is entry 1 in the
        // built-in show), and a zero-second entry is never returned.
        if (seconds < ends)
            return i;
    }
    return show.entries.size();
}

float fadeInOf(const ShowEntry& entry)
{
    // A fadeIn of 10 on a 7-second slot gives 7, so an entry is always fully in by the end of its
    // slot.
    return entry.fadeIn ? std::min(*entry.fadeIn, entry.seconds) : entry.seconds;
}

std::size_t entryNumber(const ShowRecord& show, std::size_t entry)
{
    // The built-in show's inFile is 0, so its entries count from 1 by position; an index out of
    // range is counted the same way.
    return entry < show.entries.size() && show.entries[entry].inFile > 0 ? show.entries[entry].inFile : entry + 1;
}

bool skippableAt(const ShowRecord& show, double seconds)
{
    const std::size_t entry = entryAt(show, seconds);
    // Past the show's end counts as skippable, so skipping still works once the last entry is
    // over.
    return entry >= show.entries.size() || show.entries[entry].skippable;
}

namespace {

float eased(float progress, Easing easing)
{
    if (easing == Easing::Linear)
        return progress;
    // Smoothstep: slow to start, slow to stop, the middle at the middle
    return progress * progress * (3.f - 2.f * progress);
}

float between(float from, float to, float progress)
{
    return from + (to - from) * progress;
}

} // namespace

EntryLook lookAt(const ShowEntry& entry, const ShowEntry* next, double begins, double clock, float shown)
{
    EntryLook look;
    if (entry.motion) {
        // A zero-second slot counts as fully moved, avoiding a division by zero; clamping keeps
        // the entry at `from` before its slot and at `to` after it.
        const double into = entry.seconds > 0 ? (clock - begins) / entry.seconds : 1.0;
        const float progress = eased(static_cast<float>(std::clamp(into, 0.0, 1.0)), entry.motion->easing);
        const Placement& from = entry.motion->from;
        const Placement& to = entry.motion->to;
        look.placement = {between(from.scale, to.scale, progress), between(from.x, to.x, progress),
                          between(from.y, to.y, progress)};
    }
    // Before its slot the entry keeps zero opacity but already has its starting placement.
    if (clock < begins)
        return look;
    const double ends = begins + entry.seconds;
    float leaving = 1.f;
    switch (entry.leave) {
    case Leave::Stay:
        break;
    case Leave::Cut:
        leaving = clock >= ends ? 0.f : 1.f;
        break;
    case Leave::Fade:
        if (clock >= ends)
            leaving = 0.f;
        else if (entry.fadeOut > 0.f)
            leaving = static_cast<float>(std::min(1.0, (ends - clock) / std::min(entry.fadeOut, entry.seconds)));
        break;
    case Leave::Crossfade:
        // NOTE: it stays whole under the next one while that comes in, so
        // two pictures that cover each other dissolve with no dip towards
        // the background; the last entry has no next and stays
        leaving = next && clock >= ends + fadeInOf(*next) ? 0.f : 1.f;
        break;
    }
    // The fade-in share comes from the scene's `shown`; only the way out is worked out here.
    look.opacity = shown * leaving;
    return look;
}

bool settledAt(const ShowEntry& entry, const ShowEntry* next, double begins, double clock)
{
    const double ends = begins + entry.seconds;
    // These are the moments at which lookAt's leaving factor takes its last value: the slot's end,
    // or, when cross-fading into a next entry, the end of that entry's fade-in.
    if (clock < ends)
        return false;
    if (entry.leave == Leave::Crossfade && next)
        return clock >= ends + fadeInOf(*next);
    return true;
}

float songLevel(const ShowRecord& show, double clock)
{
    double level = 1.0;
    if (show.songFadeIn > 0.f)
        level = std::min(level, clock / show.songFadeIn);
    if (show.songFadeOut > 0.f)
        level = std::min(level, (length(show) - clock) / show.songFadeOut);
    return static_cast<float>(std::clamp(level, 0.0, 1.0));
}

float blackAtTheEnd(const ShowRecord& show, double clock)
{
    if (show.fadeToBlackSeconds <= 0.f)
        return 0.f;
    const double from = length(show) - show.fadeToBlackSeconds;
    // A 4-second fade in a 105-second show starts at 101, so clock 103 gives 0.5.
    return static_cast<float>(std::clamp((clock - from) / show.fadeToBlackSeconds, 0.0, 1.0));
}

bool usesSprite(const ShowRecord& show, const std::string& key)
{
    return std::any_of(show.entries.begin(), show.entries.end(),
                       [&](const ShowEntry& entry) { return entry.spriteKey == key; });
}

// NOTE: the run is the entries of the key that follow its first one without
// a break; in the built-in show every repeated key comes in one run
std::vector<ShowSpriteUse> spriteUses(const ShowRecord& show)
{
    std::vector<ShowSpriteUse> uses;
    const std::vector<ShowEntry>& entries = show.entries;
    for (std::size_t first = 0; first < entries.size(); ++first) {
        const std::string& key = entries[first].spriteKey;
        // Words alone use no sprite
        if (key.empty() || std::any_of(uses.begin(), uses.end(), [&](const ShowSpriteUse& u) { return u.key == key; }))
            continue;
        std::size_t last = first;
        while (last + 1 < entries.size() && key == entries[last + 1].spriteKey)
            ++last;
        std::ostringstream use;
        const std::size_t from = entryNumber(show, first), to = entryNumber(show, last);
        if (first == last)
            use << "for entry " << from;
        else if (last == first + 1)
            use << "for entries " << from << " and " << to;
        else
            use << "for entries " << from << " to " << to;
        // The built-in "end" run gives "for entries 16 to 20 (1:45 to 2:20)": the end time is
        // where the entry after the run begins.
        use << " (" << clockTime(entryBegins(show, first)) << " to " << clockTime(entryBegins(show, last + 1)) << ")";
        uses.push_back({key, use.str(), first});
    }
    return uses;
}

std::string pacingText(const ShowRecord& show)
{
    const bool even = std::all_of(show.entries.begin(), show.entries.end(), [&](const ShowEntry& entry) {
        // all_of is true for an empty list without calling this, so front() is only reached when
        // there is an entry; the empty case then gets the general wording.
        return entry.seconds == show.entries.front().seconds;
    });
    if (show.entries.empty() || !even)
        return "one sprite key after another, each for its own seconds";
    return "one sprite key every " + secondsText(show.entries.front().seconds) + " seconds";
}

namespace {

// An entry that does nothing but fade in over its slot and stay, as every
// entry did before entries could do more
bool plain(const ShowEntry& entry)
{
    // Every one of these must hold for the compact five-a-line listing in orderText.
    return !entry.fadeIn && entry.leave == Leave::Stay && !entry.motion && entry.soundKey.empty() &&
           entry.skippable && !entry.text;
}

// "in 1 s, holds, fades out over 1 s": how the entry comes, stays and goes
std::string courseText(const ShowEntry& entry)
{
    const float in = fadeInOf(entry);
    // An entry with fadeIn 1, a 7-second slot and a 1-second fade-out reads "in 1 s, held, fades
    // out over 1 s".
    std::string text = in > 0.f ? "in " + secondsText(in) + " s" : "shown at once";
    if (in < entry.seconds)
        text += ", held";
    switch (entry.leave) {
    case Leave::Stay: text += ", stays"; break;
    case Leave::Crossfade: text += ", cross-fades into the next"; break;
    case Leave::Fade: text += ", fades out over " + secondsText(std::min(entry.fadeOut, entry.seconds)) + " s"; break;
    case Leave::Cut: text += ", cut at the end"; break;
    }
    if (entry.motion)
        text += ", moves";
    if (!entry.soundKey.empty())
        text += ", sound " + printable(entry.soundKey);
    if (!entry.skippable)
        text += ", cannot be skipped";
    return text;
}

} // namespace

bool onlyFadesIn(const ShowRecord& show)
{
    return std::all_of(show.entries.begin(), show.entries.end(), plain);
}

std::string orderText(const ShowRecord& show)
{
    std::string text;
    if (!onlyFadesIn(show)) {
        // One entry a line, with its course
        for (std::size_t i = 0; i < show.entries.size(); ++i) {
            std::string cell = clockTime(entryBegins(show, i)) + " " + entryName(show, i);
            // Pads the time and name to a 24-character column so the courses line up, always
            // leaving at least one space.
            cell += std::string(cell.size() < 24 ? 24 - cell.size() : 1, ' ');
            text += "  " + cell + courseText(show.entries[i]) + "\n";
        }
        return text + "  " + clockTime(length(show)) + " the show ends\n";
    }
    std::string line = "  ";
    for (std::size_t i = 0; i < show.entries.size(); ++i) {
        std::string cell = clockTime(entryBegins(show, i)) + " " + entryName(show, i);
        line += cell;
        // A line closes after every fifth entry; the built-in show's 20 entries make four full
        // lines.
        if (i % 5 == 4) {
            text += line + "\n";
            line = "  ";
        } else {
            line += std::string(cell.size() < 12 ? 12 - cell.size() : 1, ' ');
        }
    }
    // A last line of fewer than five has no padding after its last entry
    if (line != "  ")
        text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    return text + "  " + clockTime(length(show)) + " the show ends\n";
}

bool drawsWords(const ShowRecord& show)
{
    return show.skipHint || std::any_of(show.entries.begin(), show.entries.end(),
                                        [](const ShowEntry& entry) { return entry.text.has_value(); });
}

std::pair<std::string, std::string> wordsFor(const ShowText& text, const std::vector<std::string>& wishes)
{
    if (text.byLanguage.empty())
        return {};
    std::vector<std::string> languages;
    for (const auto& [language, words] : text.byLanguage)
        languages.push_back(language);
    // The language tags are collected in the file's order, so the index Language::choose gives
    // points into byLanguage.
    return text.byLanguage[Language::choose(languages, wishes)];
}

std::string entryName(const ShowRecord& show, std::size_t entry)
{
    const ShowEntry& shown = show.entries.at(entry);
    // A sprite key names the entry even when there are words too; words are used only when there
    // is no key.
    if (!shown.spriteKey.empty() || !shown.text || shown.text->byLanguage.empty())
        return printable(shown.spriteKey);
    // Words alone: their first line, cut short, in quotes
    std::string words = shown.text->byLanguage.front().second;
    words = words.substr(0, words.find('\n'));
    if (words.size() > 16) {
        // Cut between characters, never inside one
        std::size_t cut = 13;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so stepping back to a lead byte
        // cuts before that character and keeps 13 bytes or fewer ahead of the "...".
        while (cut > 0 && (static_cast<unsigned char>(words[cut]) & 0xC0) == 0x80)
            --cut;
        words = words.substr(0, cut) + "...";
    }
    return "\"" + printable(words) + "\"";
}

std::string secondsText(float seconds)
{
    std::ostringstream text;
    text << seconds;
    return text.str();
}

// NOTE: minutes stay a double: a show file's seconds may add up to far more
// than any integer holds
std::string clockTime(double seconds)
{
    const double whole = std::floor(seconds);
    // 105.9 seconds floors to 105, leaving 45 seconds and (105 - 45) / 60 = 1 minute: "1:45".
    const int rest = static_cast<int>(std::fmod(whole, 60.0));
    char text[400];
    std::snprintf(text, sizeof text, "%.0f:%02d", (whole - rest) / 60, rest);
    return text;
}

std::string momentText(double seconds)
{
    const double rest = std::fmod(seconds, 60.0);
    char text[400];
    std::snprintf(text, sizeof text, "%.0f:%05.2f", (seconds - rest) / 60, rest);
    std::string moment = text;
    // 3.5 prints as "0:03.50" and loses its trailing zero; 140 prints as "2:20.00" and loses the
    // zeros and then the point, becoming "2:20".
    while (moment.back() == '0')
        moment.pop_back();
    if (moment.back() == '.')
        moment.pop_back();
    return moment;
}

float fadeSpeed(const ShowRecord& show)
{
    // A fadeSeconds of 2 gives 0.5 a second, which ScreenFade takes from darkness 1 down to 0.
    return 1.f / show.fadeSeconds;
}

std::int64_t framesToReach(double seconds, float frameSeconds)
{
    // A trillion frames is over five centuries at 60 a second
    const double mostFrames = 1e12;
    // One second at 1/60 of a second a frame is 60 frames; a moment of 0 still runs the first
    // frame.
    return std::max<std::int64_t>(1, std::llround(std::min(seconds / frameSeconds, mostFrames)));
}

} // namespace Show
