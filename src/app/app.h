#pragma once
// The intro's start, its steps and its end, shared by every way of showing
// it: the program's window, a game's window through the library, --frame,
// the contact sheet, the export and --watch's reload. Each asks here; none
// works out on its own how an intro starts or where the show is at a moment.

#include "scenes/intro_slideshow.h"

#include <functional>
#include <string>

extern bool running;             // the frame loop repeats while true; cleared when the show ends or a skip ends it, set again when the show starts over
extern SceneResult sceneResult;  // what the scene returned on its last call
extern bool holdAtEnd;           // the last picture stays once the show is over, instead of the program ending

// Puts every process-wide record of the program back as it was at start:
// the settings, the fade, the scene, the stores, the player, the frame loop
void resetProgram();

// How the intro is shown, which decides how it starts
enum class Showing {
    Window, // the program's own window: the settings are read, the pictures decode while it opens
    Game,   // a game's window, through the library: the game's own settings stand
    GameInBackground, // the same, loading without holding the game up: each picture decoded on worker threads ahead of its turn, and uploaded in the game's frames
    Frames, // --frame and the contact sheet: silent, each picture decoded when a drawn frame first shows it
    Video,  // --export: silent, every frame in turn
    Reload, // --watch: everything read anew, the show file's lines saying the last good intro plays on
    Check,  // --check: every picture decoded in full and measured, none uploaded; no display, no sound
};

constexpr float fixedFrameSeconds = 1.f / 60.f; // the step of frames run without waiting: one of a 60 Hz display

bool introIsThere();           // True when the intro's folder holds any of its four files; else false, after the lines of a start that finds none and one that says what an intro's folder holds
std::string introFolderName(); // The intro's folder as an absolute path, for lines that name it

// Starts the intro, every step in its one order: the folder, the settings
// (not for a game), the show file (once), whether pictures are decoded on
// demand (a show file's, or only what a drawn frame shows), the display and
// `openPicture` (the window or the canvas, made while the pictures decode),
// then the catalogues and the overlay. False, after lines that say why, when
// there is no intro or no display, or `openPicture` fails. For a game, an
// intro the program has started already is the one it plays.
bool startIntro(Showing how, const std::function<bool()>& openPicture = {});
void closeDisplayProbe();      // Once the first window or GL context exists, for a picture made outside startIntro

void advanceFrame(float dt);              // One frame's state, as the frame loop runs it: the fade, then the scene or the quit
void drawFrame(sf::RenderTarget& target); // That frame's picture: the show's background, the scene if it ran, the overlay on top
void askToQuit();                         // Escape, a close request or a skip: the frame in hand is completed, then the loop ends, even when it holds the end
bool skipIsHeld();                        // An entry that cannot be skipped runs now: a skip is forgotten, not kept for later

// The show from its start: the state as at the first frame, a quit asked
// before forgotten; with a moment, stepped on to it (seekShow)
void startShowAt(double moment);
// The show from its start, stepped on to `moment` without a sound; its song
// and the sounds under way start with the first frame shown after it, from
// there, so that the pictures and the song keep time however long that
// first frame takes to draw. With `soundGoesOn`, the song and the sounds
// that play are left as they are (a reload that changed no song)
void seekShow(double moment, bool soundGoesOn = false);
// The state at `moment`, stepped on silently in frames of 1/60 s from where
// it is (from the start, when the moment lies behind): what --frame, the
// contact sheet and the export show, frame for frame
void stepShowTo(double moment);

// The catalogue files, relative to the intro's folder
extern const char* const texturesFile; // "assets/textures.json"
extern const char* const spritesFile;  // "assets/sprites.json"
extern const char* const musicFile;    // "assets/music.json"
