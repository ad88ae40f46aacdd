#pragma once
// What the show is: its entries in showing order, each with its slot of
// seconds, how it comes in, how it leaves and how it moves, the song under
// them and how the picture comes up out of black; and the answers every part
// of the program asks of it (when an entry's slot begins, how an entry looks
// at a moment, how long the show lasts, how --help and the check describe
// it). Every way of showing the intro asks these, none works them out again.

#include "text/layout.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/System/Vector2.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// How an entry goes once its slot is over
enum class Leave {
    Stay,      // it stays under every entry after it
    Crossfade, // the next entry fades in over it; it is gone once the next is fully in
    Fade,      // it fades out over the last fadeOut seconds of its slot
    Cut,       // it is gone at the end of its slot
};

enum class Easing { Linear, EaseInOut };

// Where a moving entry is: scaled about its own centre, on top of its fit,
// and moved by canvas pixels
struct Placement {
    float scale = 1.f;
    float x = 0.f;
    float y = 0.f;
};

// From one placement to another over the entry's slot
struct Motion {
    Placement from;
    Placement to;
    Easing easing = Easing::Linear;
};

// Words an entry draws over its sprite, or alone
struct ShowText {
    // The text in each language the author gave, in the file's order; a plain
    // string is one text of no language ("")
    std::vector<std::pair<std::string, std::string>> byLanguage;
    std::string font; // a font file in the intro's folder; empty: the show's, else the program's own
    TextStyle style;  // its size, colours, outline, place and alignment on the canvas
};

// One entry: what it draws and its slot of seconds
struct ShowEntry {
    std::string spriteKey;               // the sprite it draws; empty for words alone
    float seconds = 7.f;                 // its slot: the next entry begins when it is over
    std::optional<float> fadeIn;         // seconds it takes to come in from the start of its slot; none: its whole slot
    Leave leave = Leave::Stay;
    float fadeOut = 1.f;                 // with Leave::Fade: the last seconds of its slot over which it goes
    std::optional<Motion> motion;        // none: it stands still
    std::string soundKey;                // a song of the music catalogue played once from the start of its slot; empty: none
    bool skippable = true;               // false: skipping does nothing while its slot runs
    std::optional<ShowText> text;        // words drawn over its sprite, or alone
    std::size_t inFile = 0;              // its place in the show file, counted from 1 as its author counts; 0 in the built-in show
};

// The built-in show's entries: a title card for 14 seconds, thirteen
// numbered slides ("ov11" after "ov13") and an end card for 35, seven
// seconds an entry, each fading in over its slot and staying
std::vector<ShowEntry> builtInEntries();

// The built-in show is the default value: its entries over the song "song",
// clear of black after 2 seconds
struct ShowRecord {
    std::vector<ShowEntry> entries = builtInEntries();
    std::string songKey = "song";        // played, looping, from the first frame; empty: a silent show
    float fadeSeconds = 2.f;             // the picture comes up out of black over this time
    float fadeToBlackSeconds = 0.f;      // the picture goes down to black over the show's last seconds
    float songFadeIn = 0.f;              // seconds over which the song rises from silence at the start
    float songFadeOut = 0.f;             // seconds over which it falls to silence at the end
    sf::Color background = sf::Color::Black; // under everything: what shows where no entry is
    std::string font;                    // the font of texts that name none; empty: the program's own
    std::optional<ShowText> skipHint;    // drawn small in the bottom right corner while skipping works; none: no hint
    float skipHintAfter = 1.f;           // seconds from the first frame before the hint shows
    bool fromFile = false;               // an author's show file gave it
    std::string standsInFor;             // the built-in show playing because this show file could not give one; empty otherwise
};

// A sprite key of the show, with when the show uses it
struct ShowSpriteUse {
    std::string key;
    std::string use;        // "for entries 1 and 2 (0:00 to 0:14)"
    std::size_t entry = -1; // the first entry that uses it, in showing order; none for the overlay
};

// How an entry looks at a moment
struct EntryLook {
    float opacity = 0.f;  // 0 to 1
    Placement placement;  // where its motion has it
};

namespace Show {

extern ShowRecord current; // the show that plays
void reset();              // The built-in show plays, as at start

double entryBegins(const ShowRecord& show, std::size_t entry); // Seconds from the first frame to the entry's slot; the show's length for the index past the last
double length(const ShowRecord& show);                        // When the show ends: the end of the last entry's slot, seconds from the first frame
std::size_t entryAt(const ShowRecord& show, double seconds);  // The entry whose slot runs at that moment; the number of entries once the show is over
float fadeInOf(const ShowEntry& entry);                       // The seconds it takes to come in: its fadeIn, no more than its slot, else its whole slot
std::size_t entryNumber(const ShowRecord& show, std::size_t entry); // The entry as its author counts it: its place in the show file, from 1
bool usesSprite(const ShowRecord& show, const std::string& key); // Some entry shows this sprite
bool skippableAt(const ShowRecord& show, double seconds);     // Skipping works at that moment: no unskippable entry's slot runs

// How one entry looks `clock` seconds after the first frame, its slot
// beginning at `begins`, the next entry after it (or none). `shown` is how
// far it has come in: the scene adds each frame's share of the fade-in as it
// steps, and the built-in show's opacities are exactly those sums
EntryLook lookAt(const ShowEntry& entry, const ShowEntry* next, double begins, double clock, float shown);
// The entry will look no different ever after `clock`: it stays as it is, or it is gone
bool settledAt(const ShowEntry& entry, const ShowEntry* next, double begins, double clock);
float songLevel(const ShowRecord& show, double clock);     // The song's fades: 0 silent to 1 its catalogue volume
float blackAtTheEnd(const ShowRecord& show, double clock); // How dark the fade to black has the picture: 0 clear to 1 black

std::vector<ShowSpriteUse> spriteUses(const ShowRecord& show);   // Each sprite key once, where it first comes, with the run of entries it begins
std::string pacingText(const ShowRecord& show); // "one sprite key every 7 seconds", for --help
bool onlyFadesIn(const ShowRecord& show);       // Every entry only fades in over its slot and stays, as the built-in show's do
std::string orderText(const ShowRecord& show);  // The entries with the time each begins, five a line (one a line with its course when some entry does more), and the end, for --help
std::string entryName(const ShowRecord& show, std::size_t entry); // "ov1", or the text's first words in quotes for words alone
bool drawsWords(const ShowRecord& show);        // Some entry has a text, or the show has a skip hint
// Which of the text's languages the wishes choose (Language::choose): its
// language and its words; both empty for a text of none
std::pair<std::string, std::string> wordsFor(const ShowText& text, const std::vector<std::string>& wishes);
std::string secondsText(float seconds);         // "7", "2", "0.5"
std::string clockTime(double seconds);          // "1:45": minutes and whole seconds
std::string momentText(double seconds);         // "1:45", "0:03.5", "2:20.25": minutes and seconds, to a hundredth where there is one
float fadeSpeed(const ShowRecord& show);        // Change of the overlay's darkness per second, from black to clear in fadeSeconds

// Seeking to a moment: how many frames of frameSeconds the state is run to
// reach it. The nearest whole number, one at the least (the first frame);
// a huge moment is capped, being past the end of any show anyway
std::int64_t framesToReach(double seconds, float frameSeconds);

} // namespace Show
