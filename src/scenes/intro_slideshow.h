#pragma once
// The intro: over a looping song, the show's entries (a title card, thirteen
// numbered slides and an end card in the built-in show) come in one after
// another, each in its own slot of seconds, and stay, cross-fade, fade out or
// are cut as the show says, moving where it says.

#include "scenes/show.h"
#include "text/text_picture.h"

#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/System/Time.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a scene tells the frame loop after each call
using SceneResult = std::int32_t;
constexpr SceneResult SceneContinue = 0; // call the scene again next frame
// NOTE: the number the scene has always answered with when it is over;
// kept, as anything that reads the state by number expects it
constexpr SceneResult SceneQuit = 666;   // the scene is over: quit

namespace IntroSlideshow {

SceneResult advance(float dt);       // Sets up from Show::current on the first call, then advances the state by dt seconds; SceneQuit on the call that ends the last entry
void draw(sf::RenderTarget& target); // Draws every entry as it looks now, over what the target holds
void playSong(sf::Time from);        // Starts the show's song, looping, as if it had been playing for `from` since the first frame; nothing for a silent show
void playSoundsUnderWay();           // Starts the sounds of the entries whose slots run now, each from where it would be: after a seek

// The show as the scene was set up with it, copied from Show::current on the
// first call. A repeated key draws the same sprite again
extern ShowRecord show;
extern std::vector<std::string> slideKeys;  // the sprite key of each entry in showing order
extern std::vector<float> secondsPerEntry;  // each entry's slot; the next begins when it is over
extern std::vector<double> begins;          // when each entry's slot begins, seconds from the first frame
extern std::string songKey;                 // played, looping, from the first frame; empty: none

extern bool firstCall;                  // the next call sets the scene up
extern std::vector<sf::Sprite*> slides; // catalogue sprites in showing order; null where the catalogue lacks the key or the entry draws words alone
extern std::vector<std::unique_ptr<TextPicture>> texts; // each entry's words in the chosen language, laid out; null where it has none
extern std::vector<float> alphas;       // how far each entry has come in, 0 to 1: each frame of its slot adds dt over its fade-in
extern std::int32_t current;            // the entry whose slot runs
extern double clock;                    // seconds from the first frame, as the scene has stepped them
extern double elapsed;                  // seconds into the current entry's slot
extern bool active;                     // true until the last entry has had its time

// Entries that will never look different again, from the first up to the
// first that still may, are drawn once into this picture over the show's
// background, and the picture is drawn each frame instead of them
extern std::unique_ptr<sf::RenderTexture> finished;
extern std::int32_t finishedCount;      // how many entries, from the first, `finished` stands for
extern bool finishedShowsAny;           // some entry of those stays in sight; else `finished` is the bare background and is not drawn
extern bool composingUnavailable;       // `finished` could not be made: every entry is drawn directly

// The show's skip hint in the chosen language, small in the bottom right
// corner; null when the show has none. Drawn by drawSkipHint over the
// whole frame, fade included, from the show's skipHintAfter seconds on
// while skipping works
extern std::unique_ptr<TextPicture> skipHint;
extern bool showsSkipHint;              // the way the intro is shown can be skipped (not a video); set by its start
void drawSkipHint(sf::RenderTarget& target); // The hint, when it shows now

void reset(); // Puts the scene back as it was at start: the next call sets it up

// Pictures loaded on demand are asked for as an entry is first drawn, and let
// go once every entry that uses them is settled and no later one uses them.
// When set (the default), the pictures of the entries to come are decoded
// ahead on worker threads from the first frame drawn
extern bool decodesAhead;

} // namespace IntroSlideshow
