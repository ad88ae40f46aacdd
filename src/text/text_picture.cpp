#include "text/text_picture.h"

#include "text/font_faces.h"

#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <SFML/Graphics/Vertex.hpp>

#include <algorithm>
#include <cmath>

namespace Text {

namespace {

// One glyph's coverage, where it goes in the raster
struct Coverage {
    std::vector<sf::Uint8> values; // rows of width bytes
    int left = 0, top = 0;         // pixels from the canvas's top left
    int width = 0, height = 0;
    bool outline = false;          // of the outline, else of the letter itself
};

// Renders a glyph made by FreeType into coverage; takes the glyph
bool render(FT_Glyph glyph, int x, int y, bool outline, std::vector<Coverage>& out)
{
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        return false;
    }
    const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.width > 0 && bitmap.rows > 0) {
        Coverage coverage;
        coverage.left = x + bitmapGlyph->left;
        coverage.top = y - bitmapGlyph->top;
        coverage.width = static_cast<int>(bitmap.width);
        coverage.height = static_cast<int>(bitmap.rows);
        coverage.outline = outline;
        coverage.values.resize(static_cast<std::size_t>(coverage.width) * static_cast<std::size_t>(coverage.height));
        const int pitch = bitmap.pitch;
        for (int row = 0; row < coverage.height; ++row) {
            // A negative pitch stores the rows from the bottom up
            const unsigned char* from = pitch >= 0 ? bitmap.buffer + row * pitch
                                                   : bitmap.buffer + (coverage.height - 1 - row) * -pitch;
            std::copy(from, from + coverage.width, coverage.values.begin() + row * coverage.width);
        }
        out.push_back(std::move(coverage));
    }
    FT_Done_Glyph(glyph);
    return true;
}

// Coverage laid over coverage, as one shape over another
sf::Uint8 over(sf::Uint8 below, sf::Uint8 above)
{
    return static_cast<sf::Uint8>(below + above - (below * above + 127) / 255);
}

// Every glyph of the block drawn at `scale` pixels per canvas pixel, the
// outline's coverage apart from the letters'
std::vector<Coverage> renderGlyphs(const TextBlock& block, float scale)
{
    const Font::Faces& faces = block.font->faces();
    FT_Face face = faces.face;
    const TextStyle& style = block.style;
    // Outlines come in font units; FreeType draws 1/64 pixels
    const double toPixels = static_cast<double>(style.size) / faces.lineSpacing * scale * 64.0;
    const auto fixed = static_cast<FT_Fixed>(std::lround(toPixels * 65536.0));
    const FT_Matrix matrix = {fixed, 0, 0, fixed};
    const bool outlined = style.outlineThickness > 0.f && style.outlineColour.a > 0;
    FT_Stroker stroker = nullptr;
    if (outlined) {
        if (FT_Stroker_New(faces.library->handle, &stroker) != 0)
            stroker = nullptr;
        else
            FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(style.outlineThickness * scale * 64.0)),
                           FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    }

    std::vector<Coverage> pieces;
    for (const TextLine& line : block.lines)
        for (const PlacedGlyph& placed : line.glyphs) {
            if (FT_Load_Glyph(face, placed.glyph, FT_LOAD_NO_SCALE) != 0 ||
                face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
                continue;
            // Whole pixels place the bitmap; the fraction moves the outline
            const double x = static_cast<double>(placed.pen.x) * scale, y = static_cast<double>(placed.pen.y) * scale;
            const double wholeX = std::floor(x), wholeY = std::floor(y);
            FT_Outline_Transform(&face->glyph->outline, &matrix);
            FT_Outline_Translate(&face->glyph->outline, static_cast<FT_Pos>(std::lround((x - wholeX) * 64.0)),
                                 -static_cast<FT_Pos>(std::lround((y - wholeY) * 64.0)));
            FT_Glyph glyph = nullptr;
            if (FT_Get_Glyph(face->glyph, &glyph) != 0)
                continue;
            const int penX = static_cast<int>(wholeX), penY = static_cast<int>(wholeY);
            if (stroker) {
                FT_Glyph border = nullptr;
                if (FT_Glyph_Copy(glyph, &border) == 0) {
                    // The outside border alone: the letter grown by the thickness
                    if (FT_Glyph_StrokeBorder(&border, stroker, 0, 1) == 0)
                        render(border, penX, penY, true, pieces);
                    else
                        FT_Done_Glyph(border);
                }
            }
            render(glyph, penX, penY, false, pieces);
        }
    if (stroker)
        FT_Stroker_Done(stroker);
    return pieces;
}

} // namespace

TextRaster rasterize(const TextBlock& block, float scale, unsigned int largestSide)
{
    TextRaster raster;
    if (!block.font || !std::isfinite(scale) || scale <= 0.f)
        return raster;
    const sf::FloatRect ink = inkBounds(block);
    if (ink.width <= 0.f || ink.height <= 0.f)
        return raster;
    // A margin of two pixels on every side for the smoothing
    const double side = static_cast<double>(largestSide) - 4.0;
    const double wide = static_cast<double>(ink.width) * scale, high = static_cast<double>(ink.height) * scale;
    double fit = std::min({1.0, side / wide, side / high});
    fit = std::min(fit, std::sqrt(static_cast<double>(largestPixels) / (wide * high)));
    if (!(fit > 0.0))
        return raster;
    scale = static_cast<float>(scale * fit);

    const TextStyle& style = block.style;
    const bool outlined = style.outlineThickness > 0.f && style.outlineColour.a > 0;
    // NOTE: the ink's bounds come from the glyphs' outlines; their pixels
    // round outwards and a stroked outline's round joins reach a little
    // further, so a raster at the bounds' edge may pass them by a few
    // pixels: it is drawn again a little smaller
    std::vector<Coverage> pieces;
    int left = 0, top = 0, right = 0, bottom = 0;
    for (int attempt = 0;; ++attempt) {
        pieces = renderGlyphs(block, scale);
        if (pieces.empty())
            return raster;
        left = pieces.front().left, top = pieces.front().top;
        right = left + pieces.front().width, bottom = top + pieces.front().height;
        for (const Coverage& piece : pieces) {
            left = std::min(left, piece.left), top = std::min(top, piece.top);
            right = std::max(right, piece.left + piece.width), bottom = std::max(bottom, piece.top + piece.height);
        }
        // With a pixel of nothing around the ink, so smoothing at the edges fades out
        const double across = right - left + 2.0, down = bottom - top + 2.0;
        const double over = std::max({across / largestSide, down / largestSide, std::sqrt(across * down / largestPixels)});
        if (over <= 1.0)
            break;
        if (attempt == 3)
            return raster;
        scale = static_cast<float>(scale / over * 0.98);
    }
    raster.scale = scale;
    left -= 1, top -= 1, right += 1, bottom += 1;
    const auto width = static_cast<std::size_t>(right - left), height = static_cast<std::size_t>(bottom - top);
    std::vector<sf::Uint8> fill(width * height, 0), outline(outlined ? width * height : 0, 0);
    for (const Coverage& piece : pieces) {
        std::vector<sf::Uint8>& plane = piece.outline ? outline : fill;
        for (int row = 0; row < piece.height; ++row) {
            const std::size_t at = static_cast<std::size_t>(piece.top - top + row) * width +
                                   static_cast<std::size_t>(piece.left - left);
            for (int column = 0; column < piece.width; ++column) {
                sf::Uint8& value = plane[at + static_cast<std::size_t>(column)];
                value = over(value, piece.values[static_cast<std::size_t>(row * piece.width + column)]);
            }
        }
    }

    // The letter over its outline; a pixel of neither keeps the colour at
    // the edge, so that smoothing blends towards it rather than black
    const sf::Color letter = style.colour, rim = outlined ? style.outlineColour : style.colour;
    raster.pixels.resize(width * height * 4);
    for (std::size_t i = 0; i < width * height; ++i) {
        sf::Uint8* pixel = &raster.pixels[i * 4];
        const int letterCover = fill[i] * letter.a; // of 255 * 255
        const int rimCover = outlined ? outline[i] * rim.a : 0;
        if (rimCover == 0 || letterCover == 255 * 255) {
            // One colour: the letter's, or the rim's alone
            const sf::Color& colour = letterCover > 0 ? letter : rim;
            pixel[0] = colour.r, pixel[1] = colour.g, pixel[2] = colour.b;
            pixel[3] = static_cast<sf::Uint8>((letterCover + 127) / 255);
            continue;
        }
        const float f = static_cast<float>(letterCover) / (255.f * 255.f);
        const float under = static_cast<float>(rimCover) / (255.f * 255.f) * (1.f - f);
        const float a = f + under;
        pixel[0] = static_cast<sf::Uint8>((letter.r * f + rim.r * under) / a + 0.5f);
        pixel[1] = static_cast<sf::Uint8>((letter.g * f + rim.g * under) / a + 0.5f);
        pixel[2] = static_cast<sf::Uint8>((letter.b * f + rim.b * under) / a + 0.5f);
        pixel[3] = static_cast<sf::Uint8>(a * 255.f + 0.5f);
    }
    raster.width = static_cast<unsigned int>(width);
    raster.height = static_cast<unsigned int>(height);
    raster.origin = sf::Vector2i(left, top);
    return raster;
}

float pixelScale(const sf::RenderTarget& target)
{
    const sf::View& view = target.getView();
    const sf::IntRect area = target.getViewport(view);
    if (view.getSize().x <= 0.f || view.getSize().y <= 0.f)
        return 0.f;
    return std::min(static_cast<float>(area.width) / view.getSize().x,
                    static_cast<float>(area.height) / view.getSize().y);
}

} // namespace Text

TextPicture::TextPicture(TextBlock block) : content(std::move(block))
{
}

void TextPicture::setBlock(TextBlock block)
{
    content = std::move(block);
    pixels.reset();
    drawnFor = 0.f;
    drawnAt = 0.f;
}

const TextBlock& TextPicture::block() const
{
    return content;
}

float TextPicture::scale() const
{
    return drawnAt;
}

const sf::Texture* TextPicture::texture() const
{
    return pixels.get();
}

sf::FloatRect TextPicture::placed() const
{
    return where;
}

void TextPicture::draw(sf::RenderTarget& target, float opacity, const sf::Transform& motion)
{
    const float scale = Text::pixelScale(target);
    if (!(scale > 0.f))
        return;
    if (scale != drawnFor) {
        drawnFor = scale;
        pixels.reset();
        const TextRaster raster = Text::rasterize(content, scale, sf::Texture::getMaximumSize());
        drawnAt = raster.scale;
        if (!raster.pixels.empty()) {
            auto texture = std::make_unique<sf::Texture>();
            if (texture->create(raster.width, raster.height)) {
                texture->update(raster.pixels.data());
                pixels = std::move(texture);
                where = sf::FloatRect(static_cast<float>(raster.origin.x) / raster.scale,
                                      static_cast<float>(raster.origin.y) / raster.scale,
                                      static_cast<float>(raster.width) / raster.scale,
                                      static_cast<float>(raster.height) / raster.scale);
            }
        }
    }
    // As a sprite's colour takes its entry's opacity
    const int alpha = static_cast<int>(std::min(1.f, std::max(0.f, opacity)) * 255.f);
    if (!pixels || alpha <= 0)
        return;
    const sf::Color tint(255, 255, 255, static_cast<sf::Uint8>(alpha));
    const sf::Vector2f size(static_cast<float>(pixels->getSize().x), static_cast<float>(pixels->getSize().y));
    const sf::Vertex quad[4] = {
        sf::Vertex(sf::Vector2f(where.left, where.top), tint, sf::Vector2f(0.f, 0.f)),
        sf::Vertex(sf::Vector2f(where.left + where.width, where.top), tint, sf::Vector2f(size.x, 0.f)),
        sf::Vertex(sf::Vector2f(where.left, where.top + where.height), tint, sf::Vector2f(0.f, size.y)),
        sf::Vertex(sf::Vector2f(where.left + where.width, where.top + where.height), tint, size),
    };
    // Filtered smoothly only where its pixels do not fall on the target's:
    // under a motion that scales or moves by a fraction, or drawn larger
    // than rasterized. NOTE: smoothing costs a software renderer more
    const float* m = motion.getMatrix();
    const bool onPixels = drawnAt == drawnFor && m[0] == 1.f && m[5] == 1.f && m[1] == 0.f && m[4] == 0.f &&
                          m[12] * scale == std::round(m[12] * scale) && m[13] * scale == std::round(m[13] * scale);
    pixels->setSmooth(!onPixels);
    sf::RenderStates states(sf::BlendAlpha, motion, pixels.get(), nullptr);
    target.draw(quad, 4, sf::TriangleStrip, states);
}
