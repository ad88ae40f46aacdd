// The library's one handle over the program's process-wide records: making
// an Intro loads them, dropping it puts them back as they were at start.

#include <orvalen/intro.h>

#include "app/app.h"
#include "app/canvas.h"
#include "app/version.h"
#include "assets/music_manager.h"
#include "assets/sprite_manager.h"
#include "assets/texture_manager.h"
#include "assets/texture_prefetch.h"
#include "base/files.h"
#include "base/language.h"
#include "base/system.h"
#include "base/problems.h"
#include "scenes/show.h"
#include "scenes/show_file.h"

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/System/Err.hpp>
#include <SFML/Window/Joystick.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <tuple>

namespace orvalen {

namespace {

bool introLoaded = false; // an Intro holds the process-wide records

// The skip buttons of the two families of pads the window library reports
constexpr unsigned int sonyVendor = 0x054C;
#if defined(__linux__)
constexpr unsigned int dualShockCircle = 1;
#else
constexpr unsigned int dualShockCircle = 2;
#endif
constexpr unsigned int dualShockOptions = 9;
constexpr unsigned int xinputB = 1;
constexpr unsigned int xinputStart = 7;

bool isSkipButton(unsigned int joystick, unsigned int button)
{
    if (sf::Joystick::getIdentification(joystick).vendorId == sonyVendor)
        return button == dualShockCircle || button == dualShockOptions;
    return button == xinputB || button == xinputStart;
}

// Keys a player presses for the system or another program, never to skip:
// Alt+Tab, the Super key, Print Screen and the media keys (which the window
// library reports as unknown)
bool isSystemKey(sf::Keyboard::Key key)
{
    switch (key) {
    case sf::Keyboard::Unknown:
    case sf::Keyboard::LAlt:
    case sf::Keyboard::RAlt:
    case sf::Keyboard::LControl:
    case sf::Keyboard::RControl:
    case sf::Keyboard::LShift:
    case sf::Keyboard::RShift:
    case sf::Keyboard::LSystem:
    case sf::Keyboard::RSystem:
    case sf::Keyboard::Menu:
    case sf::Keyboard::Pause:
        return true;
    default:
        return false;
    }
}

Problem::Kind kindOf(Finding finding)
{
    switch (finding) {
    case Finding::FileUnreadable: return Problem::Kind::FileUnreadable;
    case Finding::NotJson: return Problem::Kind::NotJson;
    case Finding::NotAnObject: return Problem::Kind::NotAnObject;
    case Finding::MissingMember: return Problem::Kind::MissingMember;
    case Finding::UnknownMember: return Problem::Kind::UnknownMember;
    case Finding::MissingProperty: return Problem::Kind::MissingProperty;
    case Finding::InvalidProperty: return Problem::Kind::InvalidProperty;
    case Finding::UnknownProperty: return Problem::Kind::UnknownProperty;
    case Finding::DuplicateKey: return Problem::Kind::DuplicateKey;
    case Finding::MissingKey: return Problem::Kind::MissingKey;
    case Finding::UnloadablePicture: return Problem::Kind::UnloadablePicture;
    case Finding::UnloadableSong:
    case Finding::LoopPointRefused: return Problem::Kind::UnloadableSong;
    case Finding::UnloadableFont: return Problem::Kind::UnloadableFont;
    case Finding::RectangleOutside:
    case Finding::DoubtfulValue:
    case Finding::UnusedProperty:
    case Finding::PathTravelsBadly: return Problem::Kind::DoubtfulValue;
    case Finding::NoAudioDevice: return Problem::Kind::NoAudioDevice;
    case Finding::EntryLeftOut: return Problem::Kind::EntryLeftOut;
    case Finding::PictureScaled:
    case Finding::PictureTurned:
    case Finding::PictureAnimated: return Problem::Kind::PictureChanged;
    default: return Problem::Kind::Other;
    }
}

// `inShow`: found while the show plays, where a record without a file of
// its own comes from the show file's entries
Problem forGame(const ::Problem& problem, bool inShow)
{
    Problem given;
    given.severity = problem.severity == ::Severity::Note ? Problem::Severity::Note : Problem::Severity::Problem;
    given.kind = kindOf(problem.finding);
    given.file = problem.file.empty() && inShow ? showFile : problem.file;
    given.key = problem.key;
    given.property = problem.property;
    given.pointer = problem.pointer;
    given.line = problem.line;
    given.column = problem.column;
    given.message = problem.message;
    return given;
}

// Swallows the window and audio libraries' own lines while the game hears
// the problems: each of them is one the game is handed already
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c == traits_type::eof() ? traits_type::not_eof(c) : c; }
};

constexpr float skipFadeSeconds = 0.25f; // a skip's fade of the song to silence

} // namespace

const char* version()
{
    return ORVALEN_VERSION;
}

struct Intro::State {
    std::unique_ptr<Problems::Reporting> reporting; // the game's handler, while the intro is loaded; null for standard error
    ProblemHandler onProblem;  // the game's handler; empty for standard error
    std::set<std::tuple<Finding, std::string, std::string, std::string>> handedOver; // each problem goes to the game once
    NullBuffer librariesLines;       // where sf::err() goes while the game handles problems
    std::streambuf* errBefore = nullptr; // sf::err()'s buffer before, put back at the drop; null when untouched
    std::string folderBefore; // the intro folder the process had before, put back at the drop
    SkipInputs skipInputs;
    bool played = false;   // play() has been called
    bool finished = false; // the frame that ended the show has been updated
    bool badTimeSaid = false; // a refused dt has been reported: it is said once
    bool paused = false;
    bool pausedByFocus = false; // the pause came with LostFocus: GainedFocus ends it
    bool pauseOnFocusLoss = false;
    float volume = 100.f;  // the game's volume, 0 to 100
    bool muted = false;
    bool holdUntilReady = false; // the intro is the game's loading screen
    int loopFrom = -1;           // the entry the show goes on from while the game is not ready; -1: the last is held
    bool gameReady = false;      // the game has called ready()
    bool skipWaits = false;      // a skip came while the game was not ready: it ends the intro at ready()
    std::vector<const sf::Texture*> firstPictures; // loading in the background: the pictures the show's first moments need, in its order
    bool loading = false;    // some of them are not up yet: the show waits
    float songFadeLeft = 0; // seconds of a skip's fade of the song still to come; 0 when none
    std::unique_ptr<sf::RenderTexture> panel; // the frame drawn for draw(target, area), at the area's size
    std::string language;        // the game's language for the texts; empty: the system's
    bool hintSet = false;        // the game chose the skip hint: hint holds its choice
    std::optional<ShowText> hint; // the skip hint the game chose; none: no hint
    std::optional<ShowText> showsHint; // the show's own hint, as its file gives it
};

namespace {

// Every picture the show needs, in its order, decoded on worker threads
// from now on; the first few are what the intro waits for
template <typename State> void planLoading(State& intro)
{
    std::vector<const sf::Texture*> order;
    for (const ShowEntry& entry : Show::current.entries) {
        if (entry.spriteKey.empty() || !SpriteManager::has(entry.spriteKey))
            continue;
        const sf::Texture* picture = SpriteManager::get(entry.spriteKey)->getTexture();
        if (picture && TextureManager::waiting(picture) && std::find(order.begin(), order.end(), picture) == order.end())
            order.push_back(picture);
    }
    TextureManager::decodeAhead(order);
    // NOTE: as many as the workers decode before the game's thread has
    // taken one; the rest follow the show, each decoded ahead of its turn
    const std::size_t first = std::min<std::size_t>(order.size(), std::max(1u, TexturePrefetch::ahead));
    intro.firstPictures.assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(first));
    intro.loading = !intro.firstPictures.empty();
}

// One slice of loading, in the game's update: the next picture uploaded,
// when it is decoded already. NOTE: one a frame, and none in draw(): two
// full-size uploads in one frame would cost the game a frame
// NOTE: in the show's order only: taking one hands the workers' pictures
// before it over to the game's thread
template <typename State> void loadSome(State& intro)
{
    if (!intro.loading)
        return;
    const auto next = std::find_if(intro.firstPictures.begin(), intro.firstPictures.end(),
                                   [](const sf::Texture* picture) { return !TextureManager::settled(picture); });
    if (next != intro.firstPictures.end())
        TextureManager::preload(*next);
    intro.loading = std::any_of(intro.firstPictures.begin(), intro.firstPictures.end(),
                                [](const sf::Texture* picture) { return !TextureManager::settled(picture); });
}

} // namespace

Intro::Intro(const std::string& folder, ProblemHandler onProblem)
    : Intro(folder, std::move(onProblem), false)
{
}

Intro Intro::load(const std::string& folder, ProblemHandler onProblem)
{
    return Intro(folder, std::move(onProblem), true);
}

Intro::Intro(const std::string& folder, ProblemHandler onProblem, bool inBackground)
{
    if (introLoaded)
        throw Error("orvalen::Intro: an intro is loaded already; drop it before loading another");
    // An empty name is the working folder, as it is for the program
    std::error_code error;
    if (!std::filesystem::is_directory(folder.empty() ? "." : folder, error))
        throw Error("orvalen::Intro: no intro folder at \"" + folder + "\"");

    state = std::make_unique<State>();
    State* const intro = state.get();
    if (onProblem) {
        intro->onProblem = std::move(onProblem);
        intro->reporting = std::make_unique<Problems::Reporting>([intro](const ::Problem& problem) {
            // A lookup made every frame fails every frame: the game hears it once
            if (!intro->handedOver.emplace(problem.finding, problem.file, problem.key, problem.message).second)
                return;
            intro->onProblem(forGame(problem, intro->played));
        });
        intro->errBefore = sf::err().rdbuf(&intro->librariesLines);
    }
    introLoaded = true;
    intro->folderBefore = introFolder;
    try {
        introFolder = folder;
        if (!startIntro(inBackground ? Showing::GameInBackground : Showing::Game))
            throw Error("orvalen::Intro: nothing of an intro in \"" + introFolderName() + "\"");
        intro->showsHint = Show::current.skipHint;
        if (inBackground)
            planLoading(*intro);
    } catch (...) {
        drop();
        throw;
    }
}

Intro Intro::tryLoad(const std::string& folder, std::string& error, ProblemHandler onProblem, Loading how) noexcept
{
    try {
        Intro intro(folder, std::move(onProblem), how == Loading::InBackground);
        error.clear();
        return intro;
    } catch (const std::exception& thrown) {
        error = thrown.what();
    } catch (...) {
        error = "orvalen::Intro: the intro could not be loaded";
    }
    return Intro();
}

Intro::~Intro()
{
    drop();
}

Intro::Intro(Intro&& other) noexcept
    : state(std::move(other.state))
{
}

Intro& Intro::operator=(Intro&& other) noexcept
{
    if (this != &other) {
        drop();
        state = std::move(other.state);
    }
    return *this;
}

Intro::State& Intro::use(const char* call) const
{
    if (!state)
        throw Error(std::string("orvalen::Intro::") + call + ": the intro was dropped");
    return *state;
}

namespace {

// Everything the intro plays at the game's volume, times `fade`
void applyVolume(float volume, bool muted, float fade = 1.f)
{
    MusicManager::setGameVolume(muted ? 0.f : volume / 100.f * fade);
}

// Pauses (or resumes) the song and the sounds that play (or were paused)
void pauseSound(bool pause)
{
    const auto hold = [pause](sf::Music& music) {
        if (pause && music.getStatus() == sf::SoundSource::Playing)
            music.pause();
        else if (!pause && music.getStatus() == sf::SoundSource::Paused)
            music.play();
    };
    if (MusicManager::player)
        hold(*MusicManager::player);
    for (const auto& sound : MusicManager::sounds)
        hold(*sound);
}

void stopSound()
{
    if (MusicManager::player)
        MusicManager::player->stop();
    for (const auto& sound : MusicManager::sounds)
        sound->stop();
}

} // namespace

void Intro::play(double fromSeconds)
{
    State& intro = use("play");
    if (playing())
        throw Error("orvalen::Intro::play: the intro is playing already; skip it or wait until it has finished");
    stopSound();
    intro.played = true;
    intro.finished = false;
    intro.paused = intro.pausedByFocus = false;
    intro.songFadeLeft = 0;
    applyVolume(intro.volume, intro.muted);
    intro.skipWaits = false;
    // NOTE: only a game that asked for the hold changes it: the program's
    // window sets its own under --watch
    if (intro.holdUntilReady)
        holdAtEnd = !intro.gameReady;
    // The game's language and hint, over the show's; the words are laid out as the show starts
    Language::wanted = Language::wishes(intro.language, "", Platform::userLanguage());
    Show::current.skipHint = intro.hintSet ? intro.hint : intro.showsHint;
    startShowAt(fromSeconds);
}

void Intro::setLanguage(const std::string& code)
{
    use("setLanguage").language = code;
}

void Intro::setSkipHint(bool shown)
{
    State& intro = use("setSkipHint");
    intro.hintSet = !shown;
    intro.hint.reset();
}

void Intro::setSkipHint(const std::string& text)
{
    State& intro = use("setSkipHint");
    intro.hintSet = true;
    intro.hint.emplace();
    intro.hint->byLanguage = {{"", text}};
}

namespace {

// NOTE: while an entry that cannot be skipped runs, a skip is forgotten,
// not kept for later; while the game is not ready, it waits for ready()
template <typename State> void skipNow(State& intro)
{
    if (skipIsHeld())
        return;
    if (intro.holdUntilReady && !intro.gameReady)
        intro.skipWaits = true;
    else
        askToQuit();
}

} // namespace

bool Intro::handleEvent(const sf::Event& event)
{
    State& intro = use("handleEvent");
    if (!playing())
        return false;
    if (intro.pauseOnFocusLoss) {
        if (event.type == sf::Event::LostFocus && !intro.paused) {
            pause();
            intro.pausedByFocus = true;
        } else if (event.type == sf::Event::GainedFocus && intro.pausedByFocus) {
            resume();
        }
    }
    const SkipInputs& inputs = intro.skipInputs;
    const bool skips =
        (event.type == sf::Event::KeyPressed && !isSystemKey(event.key.code) &&
         (inputs.anyKey || (inputs.escape && event.key.code == sf::Keyboard::Escape))) ||
        (event.type == sf::Event::MouseButtonPressed && inputs.mouseClick) ||
        (event.type == sf::Event::JoystickButtonPressed && inputs.gamepad &&
         isSkipButton(event.joystickButton.joystickId, event.joystickButton.button));
    if (skips)
        skipNow(intro);
    return skips;
}

void Intro::update(float dt)
{
    State& intro = use("update");
    if (!std::isfinite(dt) || dt < 0) {
        if (!intro.badTimeSaid) {
            intro.badTimeSaid = true;
            std::ostringstream message;
            message << "orvalen::Intro::update: a frame of " << dt
                    << " seconds is ignored; the time given must be a finite number of seconds, 0 or more";
            Problem problem;
            problem.kind = Problem::Kind::BadCall;
            problem.message = message.str();
            if (intro.onProblem)
                intro.onProblem(problem);
            else
                std::cerr << problem.message << '\n';
        }
        return;
    }
    if (intro.songFadeLeft > 0) {
        // NOTE: a fade stepped in frames that sum to it ends on its last one
        intro.songFadeLeft -= dt;
        if (intro.songFadeLeft < 1e-4f)
            intro.songFadeLeft = 0;
        applyVolume(intro.volume, intro.muted, intro.songFadeLeft / skipFadeSeconds);
        if (intro.songFadeLeft == 0) {
            stopSound();
            applyVolume(intro.volume, intro.muted);
        }
    }
    // Loading in the background: the show waits for its first pictures, and
    // starts with the update after them (a frame of loading is no show time)
    if (intro.loading) {
        loadSome(intro);
        return;
    }
    if (!playing() || intro.paused)
        return;
    // The loading screen's loop: the show from the entry asked for, the
    // song going on as it is
    if (sceneResult == SceneQuit && running && intro.holdUntilReady && !intro.gameReady && intro.loopFrom >= 0 &&
        static_cast<std::size_t>(intro.loopFrom) < IntroSlideshow::show.entries.size())
        seekShow(Show::entryBegins(IntroSlideshow::show, static_cast<std::size_t>(intro.loopFrom)), true);
    // The frame after the last entry's: over. NOTE: the frame is not run,
    // so that the last picture stays drawn for the game to fade from
    if (sceneResult == SceneQuit && !holdAtEnd) {
        intro.finished = true;
        // The song ends with the show, not when the intro is dropped
        stopSound();
        return;
    }
    advanceFrame(dt);
    if (!running) {
        // A skip: the song fades out with the updates that follow the end
        intro.finished = true;
        intro.songFadeLeft = skipFadeSeconds;
    }
}

void Intro::draw(sf::RenderTarget& target)
{
    use("draw");
    const sf::View gamesView = target.getView();
    sf::RenderTarget& canvas = Canvas::begin(target);
    drawFrame(canvas);
    Canvas::present(target, canvas);
    // NOTE: blending leaves a texture's alpha below what a window shows; the
    // frame is opaque, so every pixel's alpha is raised to full, its colour
    // kept. A window's alpha is never seen
    if (!dynamic_cast<sf::RenderTexture*>(&target)) {
        target.setView(gamesView);
        return;
    }
    target.setView(target.getDefaultView());
    sf::RectangleShape whole(target.getView().getSize());
    whole.setFillColor(sf::Color::Black);
    const sf::BlendMode alphaToFull(sf::BlendMode::Zero, sf::BlendMode::One, sf::BlendMode::Add, sf::BlendMode::One,
                                    sf::BlendMode::One, sf::BlendMode::Add);
    target.draw(whole, sf::RenderStates(alphaToFull));
    target.setView(gamesView);
}

void Intro::draw(sf::RenderTarget& target, const sf::IntRect& area)
{
    State& intro = use("draw");
    if (area.width <= 0 || area.height <= 0)
        return;
    const sf::Vector2u size(static_cast<unsigned>(area.width), static_cast<unsigned>(area.height));
    if (!intro.panel || intro.panel->getSize() != size) {
        intro.panel = std::make_unique<sf::RenderTexture>();
        if (!intro.panel->create(size.x, size.y)) {
            intro.panel.reset();
            return;
        }
    }
    draw(*intro.panel);
    intro.panel->display();
    // Copied pixel for pixel into the area, whatever the game's view
    const sf::View gamesView = target.getView();
    const sf::Vector2u targetSize = target.getSize();
    target.setView(sf::View(sf::FloatRect(0.f, 0.f, static_cast<float>(targetSize.x), static_cast<float>(targetSize.y))));
    sf::Sprite frame(intro.panel->getTexture());
    frame.setPosition(static_cast<float>(area.left), static_cast<float>(area.top));
    target.draw(frame, sf::RenderStates(sf::BlendNone));
    target.setView(gamesView);
}

void Intro::skip()
{
    State& intro = use("skip");
    if (playing())
        skipNow(intro);
}

bool Intro::playing() const
{
    const State& intro = use("playing");
    return intro.played && !intro.finished;
}

bool Intro::finished() const
{
    return use("finished").finished;
}

void Intro::drop()
{
    if (!state)
        return;
    // The game's reporter goes back first: putting the records back says nothing
    state->reporting.reset();
    if (state->errBefore)
        sf::err().rdbuf(state->errBefore);
    const std::string folderBefore = std::move(state->folderBefore);
    state.reset();
    resetProgram();
    introFolder = folderBefore;
    introLoaded = false;
}

bool Intro::dropped() const
{
    return !state;
}

bool Intro::loaded() const
{
    return !use("loaded").loading;
}

float Intro::progress() const
{
    const State& intro = use("progress");
    if (!intro.loading)
        return 1.f;
    const auto up = std::count_if(intro.firstPictures.begin(), intro.firstPictures.end(),
                                  [](const sf::Texture* picture) { return TextureManager::settled(picture); });
    return static_cast<float>(up) / static_cast<float>(intro.firstPictures.size());
}

void Intro::pause()
{
    State& intro = use("pause");
    if (!playing() || intro.paused)
        return;
    intro.paused = true;
    pauseSound(true);
}

void Intro::resume()
{
    State& intro = use("resume");
    if (!intro.paused)
        return;
    intro.paused = intro.pausedByFocus = false;
    pauseSound(false);
}

bool Intro::paused() const
{
    return use("paused").paused;
}

void Intro::setPauseOnFocusLoss(bool on)
{
    use("setPauseOnFocusLoss").pauseOnFocusLoss = on;
}

bool Intro::pauseOnFocusLoss() const
{
    return use("pauseOnFocusLoss").pauseOnFocusLoss;
}

void Intro::setVolume(float volume)
{
    State& intro = use("setVolume");
    intro.volume = std::isfinite(volume) ? std::clamp(volume, 0.f, 100.f) : intro.volume;
    if (intro.songFadeLeft == 0)
        applyVolume(intro.volume, intro.muted);
}

float Intro::volume() const
{
    return use("volume").volume;
}

void Intro::setMuted(bool muted)
{
    State& intro = use("setMuted");
    intro.muted = muted;
    if (intro.songFadeLeft == 0)
        applyVolume(intro.volume, intro.muted);
}

bool Intro::muted() const
{
    return use("muted").muted;
}

double Intro::elapsed() const
{
    const State& intro = use("elapsed");
    if (!intro.played || IntroSlideshow::firstCall)
        return 0;
    return IntroSlideshow::clock;
}

double Intro::length() const
{
    use("length");
    return Show::length(IntroSlideshow::firstCall ? Show::current : IntroSlideshow::show);
}

int Intro::entry() const
{
    const State& intro = use("entry");
    if (!intro.played || intro.finished)
        return -1;
    if (IntroSlideshow::firstCall)
        return Show::current.entries.empty() ? -1 : 0;
    // Over and held: the last entry stays on screen
    if (!IntroSlideshow::active)
        return static_cast<int>(IntroSlideshow::show.entries.size()) - 1;
    return IntroSlideshow::current;
}

void Intro::setHoldUntilReady(bool on, int loopFrom)
{
    State& intro = use("setHoldUntilReady");
    intro.holdUntilReady = on;
    intro.loopFrom = loopFrom;
    holdAtEnd = on && !intro.gameReady;
    if (!on && intro.skipWaits && playing())
        askToQuit();
    intro.skipWaits = intro.skipWaits && on;
}

void Intro::ready()
{
    State& intro = use("ready");
    intro.gameReady = true;
    if (!intro.holdUntilReady)
        return;
    holdAtEnd = false;
    if (intro.skipWaits && playing())
        askToQuit();
    intro.skipWaits = false;
}

bool Intro::waiting() const
{
    const State& intro = use("waiting");
    return playing() && intro.holdUntilReady && !intro.gameReady &&
           (intro.skipWaits || sceneResult == SceneQuit);
}

void Intro::setSkipInputs(const SkipInputs& inputs)
{
    use("setSkipInputs").skipInputs = inputs;
}

SkipInputs Intro::skipInputs() const
{
    return use("skipInputs").skipInputs;
}

} // namespace orvalen
