// A game's start: the intro plays in the game's own window, then the game
// goes on to its menu (here a plain blue screen, faded into from the intro's
// last picture; Q or closing the window quits).
//
//     example-game [INTRO_FOLDER] [--size WIDTHxHEIGHT] [--skip-after SECONDS]
//                  [--load-seconds SECONDS] [--volume PERCENT]
//
// --skip-after skips the intro from the game's side after that long, as a
// game does once its own loading is done.
// --load-seconds makes the intro the game's loading screen: the game builds
// its menu's picture on a thread of its own, taking at least that long, and
// the intro holds its last picture, and any skip, until the menu is ready.
// --volume is the game's master volume, 0 to 100, which the intro follows.
// P pauses the intro and goes on with it, as a game's pause key does; so
// does the window losing the focus and getting it back.

#include <orvalen/intro.h>

#include <SFML/Graphics.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

// The game's own loading: its menu's picture, a gradient made pixel by
// pixel, ready no sooner than `seconds` after it began
void makeMenuPicture(sf::Image& picture, float seconds, std::atomic<bool>& done)
{
    const auto began = std::chrono::steady_clock::now();
    picture.create(256, 256);
    for (unsigned y = 0; y < 256; ++y)
        for (unsigned x = 0; x < 256; ++x)
            picture.setPixel(x, y, sf::Color(30, static_cast<sf::Uint8>(40 + y / 4), static_cast<sf::Uint8>(120 + x / 4)));
    std::this_thread::sleep_until(began + std::chrono::duration<float>(seconds));
    done = true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder = "intro";
    unsigned int width = 1280, height = 720;
    float skipAfter = -1;
    float loadSeconds = -1;
    float volume = 100;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--size" && i + 1 < argc)
            std::sscanf(argv[++i], "%ux%u", &width, &height);
        else if (argument == "--skip-after" && i + 1 < argc)
            skipAfter = std::stof(argv[++i]);
        else if (argument == "--load-seconds" && i + 1 < argc)
            loadSeconds = std::stof(argv[++i]);
        else if (argument == "--volume" && i + 1 < argc)
            volume = std::stof(argv[++i]);
        else
            folder = argument;
    }

    // The library the game runs with, and the header it was built against
    std::cout << "Orvalen Intro " << orvalen::version() << " (header " << ORVALEN_INTRO_VERSION_MAJOR << '.'
              << ORVALEN_INTRO_VERSION_MINOR << '.' << ORVALEN_INTRO_VERSION_PATCH << ")" << std::endl;

    sf::RenderWindow window(sf::VideoMode(width, height), "Example game");
    window.setFramerateLimit(60);

    sf::Image menuPicture;
    std::atomic<bool> menuReady{loadSeconds < 0};
    std::thread loading;
    if (loadSeconds >= 0)
        loading = std::thread(makeMenuPicture, std::ref(menuPicture), loadSeconds, std::ref(menuReady));

    {
        // Problems go to standard error. As a loading screen, the intro
        // loads in the background too, the game's frames coming meanwhile.
        // NOTE: tryLoad throws nothing, for games built without exceptions
        std::string error;
        orvalen::Intro intro = orvalen::Intro::tryLoad(
            folder, error, {}, loadSeconds >= 0 ? orvalen::Intro::Loading::InBackground : orvalen::Intro::Loading::Now);
        if (intro.dropped()) {
            // The game goes on without its intro
            std::cerr << error << '\n';
        } else {
            intro.setHoldUntilReady(!menuReady);
            intro.setVolume(volume);
            intro.setPauseOnFocusLoss(true);
            intro.play();
        }
        sf::Clock frameClock, sinceStart;
        while (!intro.dropped() && window.isOpen() && !intro.finished()) {
            for (sf::Event event; window.pollEvent(event);) {
                if (event.type == sf::Event::Closed)
                    window.close();
                if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::P) {
                    if (intro.paused())
                        intro.resume();
                    else
                        intro.pause();
                }
                intro.handleEvent(event); // Escape, a gamepad's Start or B; the focus
            }
            if (skipAfter >= 0 && sinceStart.getElapsedTime().asSeconds() >= skipAfter)
                intro.skip();
            if (menuReady && loading.joinable()) {
                loading.join();
                std::cout << "Loaded" << std::endl;
                intro.ready();
            }
            intro.update(frameClock.restart().asSeconds());
            intro.draw(window);
            window.display();
        }
        // From the intro's last picture into the menu's colour, the song
        // fading out meanwhile after a skip
        const sf::Color menuColour(30, 80, 160);
        const float fadeSeconds = 0.4f;
        for (sf::Clock fade; !intro.dropped() && window.isOpen() && fade.getElapsedTime().asSeconds() < fadeSeconds;) {
            for (sf::Event event; window.pollEvent(event);)
                if (event.type == sf::Event::Closed)
                    window.close();
            intro.update(frameClock.restart().asSeconds());
            intro.draw(window);
            window.setView(window.getDefaultView());
            sf::RectangleShape cover(sf::Vector2f(window.getSize()));
            const float shown = std::min(1.f, fade.getElapsedTime().asSeconds() / fadeSeconds);
            cover.setFillColor(sf::Color(menuColour.r, menuColour.g, menuColour.b, static_cast<sf::Uint8>(shown * 255)));
            window.draw(cover);
            window.display();
        }
    }
    // The intro is dropped here: its pictures, song and audio device are gone
    if (loading.joinable())
        loading.join();
    sf::Texture menuTexture;
    if (loadSeconds >= 0 && !menuTexture.loadFromImage(menuPicture))
        std::cerr << "The menu's picture could not be made\n";
    sf::Sprite menuSprite(menuTexture);

    std::cout << "Menu" << std::endl;
    while (window.isOpen()) {
        for (sf::Event event; window.pollEvent(event);)
            if (event.type == sf::Event::Closed ||
                (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Q))
                window.close();
        window.clear(sf::Color(30, 80, 160));
        if (loadSeconds >= 0)
            window.draw(menuSprite);
        window.display();
    }
    return 0;
}
