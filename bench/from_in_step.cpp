// How far the pictures and the song are apart under --from: the program's
// own start and frame loop (a window, the library's handle playing from the
// moment), and at each frame the show's clock held against where the song
// is, the song's place turned into the show's time as its loop goes.
//
//   from-in-step FOLDER MOMENT SECONDS
//
// Prints the offset (picture minus song, in ms) at the first frame the song
// is heard with, and SECONDS later, and the moment of the first frame shown.

#include <orvalen/intro.h>

#include "app/app.h"
#include "assets/music_manager.h"
#include "base/files.h"
#include "scenes/intro_slideshow.h"
#include "scenes/show.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/Window/Event.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The show's clock minus the song's place, both in the show's time, in ms;
// a loop makes the song's place ambiguous by its length, so the nearest is taken
double offsetMs()
{
    const MusicManager::Song& song = MusicManager::songs.at(Show::current.songKey);
    const sf::Time duration = MusicManager::player->getDuration();
    const sf::Time expected = MusicManager::positionAfter(sf::seconds(static_cast<float>(IntroSlideshow::clock)),
                                                          duration, song, true);
    double apart = (MusicManager::player->getPlayingOffset() - expected).asSeconds() * 1000.0;
    const double loopMs = duration.asSeconds() * 1000.0 - song.loopTo;
    if (loopMs > 0)
        apart -= loopMs * std::round(apart / loopMs);
    return -apart;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: from-in-step FOLDER MOMENT SECONDS\n");
        return 2;
    }
    introFolder = argv[1];
    const double moment = std::atof(argv[2]);
    const double later = std::atof(argv[3]);
    std::unique_ptr<sf::RenderWindow> window;
    if (!startIntro(Showing::Window, [&window] {
            window = std::make_unique<sf::RenderWindow>(sf::VideoMode(1920, 1080), "from-in-step");
            window->setFramerateLimit(60);
            return true;
        }))
        return 1;
    orvalen::Intro intro(introFolder);
    intro.play(moment);
    sf::Clock frameClock, sinceHeard;
    double firstShown = -1, atStart = NAN, atLater = NAN;
    while (!intro.finished() && std::isnan(atLater)) {
        sf::Event event;
        while (window->pollEvent(event)) {
        }
        intro.update(frameClock.restart().asSeconds());
        intro.draw(*window);
        window->display();
        if (firstShown < 0)
            firstShown = IntroSlideshow::clock;
        const bool heard = MusicManager::player && MusicManager::player->getStatus() == sf::Music::Playing;
        if (!heard)
            continue;
        if (std::isnan(atStart)) {
            atStart = offsetMs();
            sinceHeard.restart();
        } else if (sinceHeard.getElapsedTime().asSeconds() >= later) {
            atLater = offsetMs();
        }
    }
    std::printf("first_frame_moment=%.3f offset_start_ms=%.1f offset_later_ms=%.1f\n", firstShown, atStart, atLater);
    return std::isnan(atLater) ? 1 : 0;
}
