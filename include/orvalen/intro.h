#pragma once
// Orvalen Intro as a library: a game plays an intro, made of a folder of
// pictures, a song and their JSON catalogues, in its own window, then goes
// on to its menu.
//
//     orvalen::Intro intro("intro");          // loads (or Intro::load, without waiting); problems go to standard error
//     intro.play();
//     while (!intro.finished()) {
//         for (sf::Event event; window.pollEvent(event);)
//             intro.handleEvent(event);        // Escape or a gamepad's Start or B skips
//         intro.update(clock.restart().asSeconds());
//         intro.draw(window);                  // letterboxed into the window at its size
//         window.display();
//     }
//     intro.drop();                            // or let it go out of scope
//
// Ownership: the Intro owns every texture, the song, the sounds and the
// audio device it opened; drop() or its destructor releases them all at
// once. The game's window, its GL context and its own sounds are never
// touched: the audio library closes its device only when nothing else of
// the game plays. The game keeps its window and its targets; the intro only
// draws into them while draw() runs.
//
// One intro at a time: the library keeps the intro's state for the whole
// process, so a second Intro cannot be made while one is loaded.
//
// Threads: every call on an Intro belongs on one thread, the one whose GL
// context draws it (the game's main thread), and the constructor and load()
// too, as the pictures are uploaded there. The constructor decodes the
// pictures on worker threads, all joined before it returns; load() leaves
// them decoding while the game's frames go on, and while the show plays
// each picture is decoded ahead of its turn; drop() joins them. While the
// song and the show's sounds play, the audio library streams each on a
// thread of its own; they end when the show ends (after a skip's fade of
// the song), or when the intro is dropped.
//
// The song starts with the picture: after play(), with the first update();
// after play(from) with `from` above 0, with the first update() after the
// first draw(), from that moment of the song, so that the picture and the
// song keep time however long the game's first frame takes; after load(),
// not before loaded().
//
// Errors: misuse throws Error. A game built without exceptions loads with
// tryLoad(), which never throws, and keeps to the calls' rules.

#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Window/Event.hpp>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#  if defined(ORVALEN_BUILDING_LIBRARY)
#    define ORVALEN_API __declspec(dllexport)
#  elif defined(ORVALEN_SHARED_LIBRARY)
#    define ORVALEN_API __declspec(dllimport)
#  else
#    define ORVALEN_API
#  endif
#else
#  define ORVALEN_API __attribute__((visibility("default")))
#endif

// The version of this header; version() gives the library's own
#define ORVALEN_INTRO_VERSION_MAJOR 1
#define ORVALEN_INTRO_VERSION_MINOR 1
#define ORVALEN_INTRO_VERSION_PATCH 0

namespace orvalen {

ORVALEN_API const char* version(); // The library's version, "1.1.0": the one the game runs with, which may be newer than its header

// A misuse of the library, or an intro that cannot be loaded at all
class ORVALEN_API Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Something wrong with the intro's files, as `orvalen-intro --check` reports it
struct Problem {
    enum class Severity {
        Problem, // the intro asks for something that cannot be done; the rest still plays
        Note,    // works, but may not be what the author meant
    };
    // What was found, for a game that sorts problems rather than shows them
    enum class Kind {
        Other,             // none of the kinds below
        FileUnreadable,    // a file is missing, unreadable or no regular file
        NotJson,           // a file is not valid JSON
        NotAnObject,       // a file, or its member that holds the entries, is no JSON object
        MissingMember,     // a file lacks the member that holds its entries
        UnknownMember,     // a file has a member the library does not know
        MissingProperty,   // an entry lacks a property it needs
        InvalidProperty,   // an entry's property has the wrong type or range
        UnknownProperty,   // an entry has a property the library does not know
        DuplicateKey,      // a key is given twice
        MissingKey,        // an entry names a key that no catalogue gives
        UnloadablePicture, // a picture could not be decoded or uploaded
        UnloadableSong,    // a song or sound could not be opened
        UnloadableFont,    // a font could not be read
        DoubtfulValue,     // a value that will not do what it seems to say
        NoAudioDevice,     // the intro plays silent
        EntryLeftOut,      // a show entry that cannot play is left out
        PictureChanged,    // a picture is scaled, turned or animated as it loads
        BadCall,           // the game called the library with a value it refuses (update(NaN))
    };
    Severity severity = Severity::Problem;
    Kind kind = Kind::Other;
    std::string file;     // the intro's file it is in ("assets/sprites.json"); empty when none
    std::string key;      // the catalogue entry it is about; empty when none
    std::string property; // the entry's property, or the file's member, it is about; empty when none
    std::string pointer;  // JSON pointer to it in `file` ("/sprites/ov2/rectX"); empty when unknown
    int line = 0;         // 1-based line and column in `file`, where known; 0 when not
    int column = 0;
    std::string message;  // the line the program writes for it
};

// What skips the intro. A skip ends it as the program's Escape does: the
// frame in hand is still updated and drawn, and then finished() is true.
//
// Gamepad buttons, as the window library numbers them:
// - XInput-style pads (Xbox and most others): B is 1, Start is 7;
// - DualShock-style pads (Sony's vendor id, 0x054C): Circle is 1 on Linux
//   and 2 elsewhere, Options (their Start) is 9.
struct SkipInputs {
    bool escape = true;      // the Escape key
    bool gamepad = true;     // a gamepad's Start or B button
    bool anyKey = false;     // any key at all
    bool mouseClick = false; // any mouse button
};

class ORVALEN_API Intro {
public:
    using ProblemHandler = std::function<void(const Problem&)>;

    // Loads the intro in `folder` (relative to the working folder, or
    // absolute; empty for the working folder itself): its pictures, sprites,
    // song and show file. Each problem found goes to `onProblem`, once, now
    // and while it plays, and the window and audio libraries' own lines are
    // kept off standard error; without a handler, each problem's line goes to
    // standard error as the program writes it.
    // Throws Error when the folder does not exist, holds nothing of an
    // intro, or another intro is loaded.
    explicit Intro(const std::string& folder, ProblemHandler onProblem = {});
    // The same without holding the game up: returns once the catalogues are
    // read (each picture's header only), while the pictures decode on worker
    // threads. The game's update() calls upload them, one a frame; the show
    // starts moving, and its song with it, with the update after loaded().
    // Throws as the constructor does
    static Intro load(const std::string& folder, ProblemHandler onProblem = {});
    enum class Loading {
        Now,          // as the constructor loads
        InBackground, // as load() loads
    };
    // The same, for a game built without exceptions: a dropped Intro, with
    // the reason in `error`, where the constructor or load() would throw
    static Intro tryLoad(const std::string& folder, std::string& error, ProblemHandler onProblem = {},
                         Loading how = Loading::Now) noexcept;
    ~Intro(); // Drops the intro, if not dropped already
    Intro(Intro&& other) noexcept;            // The other one is left dropped
    Intro& operator=(Intro&& other) noexcept; // Drops this one first
    Intro(const Intro&) = delete;
    Intro& operator=(const Intro&) = delete;

    // Starts from the start, or that far in, with the song (which sounds
    // with the picture, as said above); throws Error while it plays
    // already. The volume, the mute, the pause on focus loss, the hold and
    // the skip inputs stay as the game set them
    void play(double fromSeconds = 0);
    // Skips on the inputs that skipInputs allow. True when the event was the
    // intro's: a skip input while it plays, even during an entry that cannot
    // be skipped; false for every other event, which the game may use.
    // Modifier, system and media keys (Alt, Control, Shift, Super, Menu,
    // Print Screen, the volume keys) never skip, even with any key on.
    // With pauseOnFocusLoss, LostFocus pauses and GainedFocus resumes (and
    // both are still returned false: the game may want them too)
    bool handleEvent(const sf::Event& event);
    // Moves the show on by dt seconds. A dt that is negative, infinite or
    // not a number is ignored, and reported once as a BadCall problem.
    // Nothing moves while paused. After the end, it only fades the song out
    void update(float dt);
    // Draws the frame, scaled to fit the target whole and centred, bars
    // black; every pixel it draws is opaque. The target's view is kept.
    // Before play(), and while it loads, it draws the show's background;
    // after the end, the last picture, until drop()
    void draw(sf::RenderTarget& target);
    // The same into `area` of the target, in the target's pixels (a panel of
    // the game's screen): the rest of the target and its view are untouched
    void draw(sf::RenderTarget& target, const sf::IntRect& area);
    void skip();          // Ends the intro after the frame in hand, the song fading out over a quarter of a second; nothing during an entry that cannot be skipped
    bool playing() const; // Between play() and the end, paused or not
    bool finished() const; // The last entry has had its time, or a skip ended it; false before play()
    void drop();          // Releases every texture, the song and the audio device; any later call but dropped() throws Error
    bool dropped() const; // After drop(), for an Intro moved from, or one tryLoad() could not load
    bool loaded() const;  // The pictures of the show's first moments are up; always, for an Intro the constructor made. The rest decode ahead of their turn as it plays
    float progress() const; // How far loading is, 0 to 1

    void pause();         // Freezes the picture and the song together; nothing unless playing
    void resume();        // Goes on from the very moment, and the very sample, where pause() stopped
    bool paused() const;
    void setPauseOnFocusLoss(bool on); // Pause on the window's LostFocus, resume on GainedFocus (through handleEvent); off unless set
    bool pauseOnFocusLoss() const;

    void setVolume(float volume); // 0 to 100 (clamped), over everything the intro plays, at once; 100 unless set
    float volume() const;
    void setMuted(bool muted);    // Silences the intro without forgetting its volume

    // The intro's words in the game's language ("de", "pt-BR"), where the show
    // gives them in it; empty: the system's, else English, else each text's
    // first. Takes effect at the next play()
    void setLanguage(const std::string& code);
    // The small "Press Esc to skip" hint the show may have: off, or back to
    // the show's own; or in the game's own words, naming its own buttons
    // (UTF-8), shown even where the show has none. Takes effect at the next play()
    void setSkipHint(bool shown);
    void setSkipHint(const std::string& text);
    void setSkipHint(const char* text) { setSkipHint(std::string(text)); } // words, not a pointer taken for true
    bool muted() const;

    double elapsed() const; // Seconds of the show played: 0 before play(), the show's length at its natural end
    double length() const;  // Seconds the whole show lasts, without skips
    int entry() const;      // The show's entry on screen, from 0 in the show's order (the last, while held for the game); -1 before play() and once finished

    // The intro as the game's loading screen: with the hold on, the last
    // entry stays on after its time (the song playing on) and a skip waits,
    // until the game calls ready(). With `loopFrom`, an entry of the show
    // (from 0), the show goes on from that entry's start instead of
    // holding its last. Once the game is ready, the intro ends as usual, or
    // after the frame in hand if a skip came while it waited. Off unless set
    void setHoldUntilReady(bool on, int loopFrom = -1);
    void ready();         // The game has loaded what it needed: the hold ends, for this play and the next
    bool waiting() const; // Held for the game: its show is over, or a skip came, and ready() has not been called

    void setSkipInputs(const SkipInputs& inputs); // Which inputs skip; all but any key and a click, unless set
    SkipInputs skipInputs() const;

private:
    Intro() = default; // dropped: what tryLoad() gives when it cannot load
    Intro(const std::string& folder, ProblemHandler onProblem, bool inBackground);
    struct State;
    std::unique_ptr<State> state;
    State& use(const char* call) const; // The state, or Error when dropped
};

} // namespace orvalen
