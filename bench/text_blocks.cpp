// A hundred texts on screen at once against a hundred pictures of the same
// sizes: the same window as the program, every frame each of the hundred
// drawn at its own changing opacity and with a slow motion, as entries fade
// and move. Run under the swap clock, the two frame rates are compared side
// by side (scripts/bench); the texts' goal is the pictures' rate, at the cap.
//
//   text-blocks text|pictures SECONDS
//
// Prints the time the hundred texts took to lay out and to rasterize.

#include "program_window.h"
#include "text/text_picture.h"

#include <SFML/Graphics.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

namespace {

const char* const words[] = {
    "Orvalen Studios\npresents",
    "A game by the Orvalen team",
    "Press Esc to skip",
    "Ein Spiel von Orvalen",
    "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645",
    "\u05E9\u05DC\u05D5\u05DD 2024",
    "Music\nThe Orvalen Ensemble",
    "\u03A0\u03B1\u03C1\u03BF\u03C5\u03C3\u03B9\u03AC\u03B6\u03B5\u03B9",
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "text") != 0 && std::strcmp(argv[1], "pictures") != 0)) {
        std::cerr << "usage: text-blocks text|pictures SECONDS" << std::endl;
        return 2;
    }
    const bool texts = std::strcmp(argv[1], "text") == 0;
    const float seconds = static_cast<float>(std::atof(argv[2]));
    sf::RenderWindow window;
    openProgramWindow(window);

    const std::shared_ptr<const Font> font = Fonts::shipped();
    if (!font)
        return 1;
    constexpr int count = 100;
    std::vector<std::unique_ptr<TextPicture>> blocks;
    std::vector<std::unique_ptr<sf::Texture>> textures;
    std::vector<sf::Sprite> sprites;
    auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        TextStyle style;
        style.size = 32.f + static_cast<float>(i % 5) * 16.f;
        style.position = sf::Vector2f(200.f + static_cast<float>(i % 10) * 170.f, 60.f + static_cast<float>(i / 10) * 100.f);
        style.colour = sf::Color(255, static_cast<sf::Uint8>(120 + i), 255 - static_cast<sf::Uint8>(i));
        if (i % 3 == 0) {
            style.outlineThickness = 3.f;
            style.outlineColour = sf::Color(20, 20, 60);
        }
        blocks.push_back(std::make_unique<TextPicture>(Text::layout(font, words[i % 8], style)));
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    for (auto& block : blocks) {
        // Pictures of the same sizes, from the texts' own rasters
        const TextRaster raster = Text::rasterize(block->block(), 1.f, sf::Texture::getMaximumSize());
        auto texture = std::make_unique<sf::Texture>();
        if (!texture->create(std::max(1u, raster.width), std::max(1u, raster.height)))
            return 1;
        if (!raster.pixels.empty())
            texture->update(raster.pixels.data());
        // Moved by fractions of a pixel, as the texts are: filtered as they are
        texture->setSmooth(true);
        sprites.emplace_back(*texture);
        sprites.back().setPosition(static_cast<float>(raster.origin.x), static_cast<float>(raster.origin.y));
        textures.push_back(std::move(texture));
    }
    // The texts' first drawing rasterizes them all, for this window
    if (texts) {
        started = std::chrono::steady_clock::now();
        window.clear();
        for (auto& block : blocks)
            block->draw(window, 1.f);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        std::cout << "text-blocks text: " << count << " laid out and rasterized in " << ms << " ms" << std::endl;
    }

    sf::Clock clock;
    while (clock.getElapsedTime().asSeconds() < seconds) {
        sf::Event event;
        while (window.pollEvent(event)) {
        }
        const float t = clock.getElapsedTime().asSeconds();
        window.clear(sf::Color(30, 30, 40));
        for (int i = 0; i < count; ++i) {
            // Each fades in over seven seconds from its own moment, and drifts
            const float phase = t / 7.f + static_cast<float>(i) / count;
            const float opacity = phase - std::floor(phase);
            sf::Transform motion;
            motion.translate(10.f * std::sin(t + static_cast<float>(i)), 0.f);
            if (texts) {
                blocks[static_cast<std::size_t>(i)]->draw(window, opacity, motion);
            } else {
                sf::Sprite& sprite = sprites[static_cast<std::size_t>(i)];
                sprite.setColor(sf::Color(255, 255, 255, static_cast<sf::Uint8>(opacity * 255.f)));
                window.draw(sprite, sf::RenderStates(motion));
            }
        }
        window.display();
    }
    window.close();
    return 0;
}
