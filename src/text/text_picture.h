#pragma once
// Texts as pictures: a laid-out block drawn into pixels at the scale of the
// target it goes on, so its letters are as sharp in a 4K window as on the
// canvas, and drawn again only when that scale or the text changes. Each
// block is one texture and one quad: a hundred texts on screen cost a
// hundred quads a frame.
//
// The pixels are straight (not premultiplied) alpha, as SFML's BlendAlpha
// expects of every texture, so a text over a picture blends as a sprite does.

#include "text/layout.h"

#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/Graphics/Transform.hpp>

#include <memory>
#include <vector>

// A block's pixels at one scale
struct TextRaster {
    std::vector<sf::Uint8> pixels; // RGBA rows, top first; straight alpha; empty when nothing shows
    unsigned int width = 0;        // pixels
    unsigned int height = 0;
    sf::Vector2i origin;           // the top left pixel's place, in pixels from the canvas's top left
    float scale = 0.f;             // pixels per canvas pixel it was drawn at
};

namespace Text {

constexpr unsigned int largestPixels = 8192 * 4096; // a raster larger than this is drawn smaller, then scaled up

// Draws a block's glyphs at `scale` pixels per canvas pixel, the outline
// under the fill, smooth. The scale is lowered so that neither side passes
// `largestSide` (a texture's limit) nor the whole `largestPixels`.
TextRaster rasterize(const TextBlock& block, float scale, unsigned int largestSide);
// Pixels per canvas pixel where the target's current view draws: 1 on the
// 1920 by 1080 canvas, 2 in a 3840 by 2160 window
float pixelScale(const sf::RenderTarget& target);

} // namespace Text

class TextPicture {
public:
    TextPicture() = default;
    explicit TextPicture(TextBlock block);

    // Through the target's view, with an opacity (0 to 1) and a motion (a
    // transform of canvas coordinates) applied as to a sprite; drawn again
    // first when the target's scale is not the one drawn last
    void draw(sf::RenderTarget& target, float opacity = 1.f, const sf::Transform& motion = sf::Transform::Identity);
    void setBlock(TextBlock block);    // Other words or looks: drawn anew at the next draw
    const TextBlock& block() const;
    float scale() const;               // The scale its pixels were drawn at; 0 before the first draw
    const sf::Texture* texture() const; // Its pixels; null before the first draw, or when nothing shows
    sf::FloatRect placed() const;      // Where its texture goes on the canvas, before the motion

private:
    TextBlock content;
    std::unique_ptr<sf::Texture> pixels; // null when nothing shows
    float drawnFor = 0.f;                // the target's scale it was drawn for
    float drawnAt = 0.f;                 // the scale it was drawn at: lower when the text is too large for a texture
    sf::FloatRect where;                 // canvas rectangle of the texture
};
