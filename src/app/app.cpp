#include "app/app.h"

#include "app/canvas.h"
#include "app/config.h"
#include "app/platform.h"
#include "base/language.h"
#include "base/messages.h"
#include "base/system.h"
#include "scenes/screen_fade.h"
#include "scenes/show.h"
#include "scenes/show_file.h"
#include "assets/music_manager.h"
#include "assets/sprite_manager.h"
#include "assets/texture_manager.h"

#include <cstdint>
#include <filesystem>

bool running = true;
SceneResult sceneResult = SceneContinue;
bool holdAtEnd = false;
const char* const texturesFile = "assets/textures.json";
const char* const spritesFile = "assets/sprites.json";
const char* const musicFile = "assets/music.json";

namespace {

bool sceneRanThisFrame = false; // the scene was called, or its last picture held, in the frame being drawn
bool quitAsked = false;         // Escape, a close request or a skip: the frame loop ends even when it holds the end
bool introStarted = false;      // startIntro has read the intro since the last reset
std::int64_t framesStepped = 0; // frames of fixedFrameSeconds the show has been stepped since it started over

// After a seek: the song and the sounds under way wait for the first frame
// shown from there, and the show's time for them
enum class SeekWait { None, FirstFrame, Sound };
SeekWait seekWait = SeekWait::None;

// Asks for the display first: false, after a line saying why, when there is none.
// NOTE: the media library aborts the whole process when it cannot open the
// display, so ask first and say so in one line. The probe's connection is
// kept until the window exists: some X servers refuse a connection made
// right after another one closed.
bool openDisplay()
{
    if (!Platform::openDisplayProbe()) {
        Problems::report(Messages::noDisplay(Platform::displayName()));
        return false;
    }
    return true;
}

} // namespace

void resetProgram()
{
    Config::reset();
    ScreenFade::reset();
    Show::reset();
    IntroSlideshow::reset();
    MusicManager::reset();
    // Sprites point at textures: they go first
    SpriteManager::reset();
    TextureManager::reset();
    Canvas::reset();
    // The command line's language stays: it is the program's, not the intro's
    Language::wanted = {"en"};
    showFileRead = false;
    running = true;
    sceneResult = SceneContinue;
    holdAtEnd = false;
    sceneRanThisFrame = false;
    quitAsked = false;
    introStarted = false;
    framesStepped = 0;
    seekWait = SeekWait::None;
}

bool introIsThere()
{
    for (const char* file : {configFile, texturesFile, spritesFile, musicFile}) {
        std::error_code error;
        if (std::filesystem::exists(inIntro(file), error))
            return true;
    }
    // NOTE: a show of no files would play 140 seconds of black and call it
    // success: say so instead, after the lines of the files it lacks
    loadConfig();
    TextureManager::load(texturesFile);
    SpriteManager::load(spritesFile);
    MusicManager::load(musicFile);
    Problems::report(Messages::noIntro(introFolderName()));
    return false;
}

std::string introFolderName()
{
    std::error_code error;
    const std::filesystem::path folder = introFolder.empty() ? std::filesystem::current_path(error)
                                                             : std::filesystem::absolute(introFolder, error);
    return folder.lexically_normal().string();
}

bool startIntro(Showing how, const std::function<bool()>& openPicture)
{
    const bool game = how == Showing::Game || how == Showing::GameInBackground;
    if (game && introStarted)
        return true;
    // The check says what a folder without an intro lacks, file by file
    if (how != Showing::Reload && how != Showing::Check && !introIsThere())
        return false;
    // As a start has always read them: the show file (read before anything
    // else when the program checks the moments it is given), then the settings
    if (!showFileRead || how == Showing::Reload)
        loadShowFile(showFile, how == Showing::Reload);
    if (!game) {
        Config::reset();
        loadConfig();
    }
    // The language of the texts: the command line's, the settings' (not a
    // game's: its settings are its own), the system's, then English
    Language::wanted = Language::wishes(Language::fromCommandLine, how == Showing::Game ? "" : Config::language,
                                        Platform::userLanguage());
    // NOTE: a video cannot be skipped: it shows no hint that it can
    IntroSlideshow::showsSkipHint = how != Showing::Video;
    // NOTE: the one place that decides how pictures are loaded. An author's
    // show file may have hundreds: each is decoded ahead of its turn and let
    // go after it, so that a long show costs what a short one does. A
    // picture of a moment decodes only what that frame shows. The check
    // decodes every picture and uploads none.
    TextureManager::onDemand = how == Showing::Frames || how == Showing::GameInBackground || Show::current.fromFile;
    TextureManager::uploads = how != Showing::Check;
    MusicManager::silent = how == Showing::Frames || how == Showing::Video || how == Showing::Check;
    const bool drawn = how == Showing::Window || how == Showing::Frames || how == Showing::Video;
    if (drawn && !openDisplay())
        return false;
    // The built-in show's pictures decode on the other cores while the
    // window opens; what reading the catalogue found is said when it loads
    if (how == Showing::Window && !TextureManager::onDemand)
        TextureManager::prepare(texturesFile);
    if (openPicture) {
        const bool made = openPicture();
        closeDisplayProbe();
        if (!made)
            return false;
    }
    TextureManager::load(texturesFile);
    SpriteManager::load(spritesFile);
    MusicManager::load(musicFile);
    ScreenFade::overlay = SpriteManager::get(ScreenFade::overlayKey);
    introStarted = true;
    return true;
}

void closeDisplayProbe()
{
    Platform::closeDisplayProbe();
}

void advanceFrame(float dt)
{
    if (seekWait == SeekWait::Sound) {
        // The first frame from the moment sought has been shown: the show's
        // time and its song go on together from here. The time that frame
        // took to make is not the show's
        seekWait = SeekWait::None;
        dt = 0.f;
        IntroSlideshow::playSong(sf::seconds(static_cast<float>(IntroSlideshow::clock)));
        IntroSlideshow::playSoundsUnderWay();
    } else if (seekWait == SeekWait::FirstFrame) {
        dt = 0.f;
    }
    ScreenFade::update(dt);
    sceneRanThisFrame = sceneResult == SceneContinue || (sceneResult == SceneQuit && holdAtEnd);
    if (sceneResult == SceneContinue)
        sceneResult = IntroSlideshow::advance(dt);
    else if (sceneResult == SceneQuit && !holdAtEnd)
        running = false;
}

void drawFrame(sf::RenderTarget& target)
{
    // Opaque: a game drawing the frame into a texture of its own gets
    // the very colours a window shows
    const sf::Color background = IntroSlideshow::firstCall ? Show::current.background : IntroSlideshow::show.background;
    target.clear(sf::Color(background.r, background.g, background.b, 255));
    if (sceneRanThisFrame)
        IntroSlideshow::draw(target);
    ScreenFade::draw(target);
    if (sceneRanThisFrame)
        IntroSlideshow::drawSkipHint(target);
    if (seekWait == SeekWait::FirstFrame)
        seekWait = SeekWait::Sound;
}

void askToQuit()
{
    quitAsked = true;
    running = false;
}

bool skipIsHeld()
{
    if (IntroSlideshow::firstCall || !IntroSlideshow::active)
        return false;
    return !Show::skippableAt(IntroSlideshow::show, IntroSlideshow::clock);
}

namespace {

// The frame loop's state as at the first frame: the scene runs, nothing has
// asked to quit
void restartShow()
{
    IntroSlideshow::reset();
    // The overlay sprite stays: looking it up again would say again what
    // was said of it at load
    sf::Sprite* const overlay = ScreenFade::overlay;
    ScreenFade::reset();
    ScreenFade::overlay = overlay;
    sceneResult = SceneContinue;
    sceneRanThisFrame = false;
    running = !quitAsked;
    framesStepped = 0;
    seekWait = SeekWait::None;
}

} // namespace

void startShowAt(double moment)
{
    quitAsked = false;
    if (moment > 0)
        return seekShow(moment);
    restartShow();
}

void seekShow(double moment, bool soundGoesOn)
{
    restartShow();
    stepShowTo(moment);
    if (!soundGoesOn)
        seekWait = SeekWait::FirstFrame;
}

void stepShowTo(double moment)
{
    const std::int64_t frames = Show::framesToReach(moment, fixedFrameSeconds);
    if (frames < framesStepped) {
        const bool asked = quitAsked;
        restartShow();
        quitAsked = asked;
    }
    // The state as it would be by then, with no sound: the song and the
    // sounds start from there when the show is watched
    const bool wasSilent = MusicManager::silent;
    MusicManager::silent = true;
    for (; framesStepped < frames && running; ++framesStepped)
        advanceFrame(fixedFrameSeconds);
    MusicManager::silent = wasSilent;
}
