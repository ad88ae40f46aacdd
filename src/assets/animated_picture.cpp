/*
 * Keeps every frame of an animated picture with the running end time of each, and puts the frame
 * due at a moment into a texture. The constructor joins the first frame with the rest and sums
 * their delays; frameAt looks a moment up in those ends, and showAt uploads only when that frame
 * differs from the one last uploaded.
 */
#include "assets/animated_picture.h"

#include <algorithm>
#include <cmath>

AnimatedPicture::AnimatedPicture(DecodedImage&& decoded)
    : shownSize(decoded.header.known ? sf::Vector2u(decoded.header.width, decoded.header.height)
                                     : sf::Vector2u(decoded.width, decoded.height)),
      held(decoded.width, decoded.height)
{
    pixels.push_back(std::move(decoded.pixels));
    double end = 0;
    if (decoded.frames) {
        for (auto& frame : decoded.frames->pixels)
            pixels.push_back(std::move(frame));
        for (double seconds : decoded.frames->seconds)
            ends.push_back(end += seconds);
    }
    // Every frame has its time, however the decoder counted
    while (ends.size() < pixels.size())
        ends.push_back(end += 0.1);
    ends.resize(pixels.size());
}

sf::Vector2u AnimatedPicture::size() const
{
    return shownSize;
}

double AnimatedPicture::length() const
{
    return ends.empty() ? 0 : ends.back();
}

std::size_t AnimatedPicture::frameAt(double secondsIntoSlot) const
{
    const double run = length();
    if (run <= 0 || !(secondsIntoSlot > 0))
        return 0;
    const double into = std::fmod(secondsIntoSlot, run);
    // With ends 0.1, 0.3 and 0.6, a moment of 0.7 s wraps to 0.1, and the first end above it is
    // 0.3, so frame 1 shows.
    const auto frame = std::upper_bound(ends.begin(), ends.end(), into);
    return frame == ends.end() ? ends.size() - 1 : static_cast<std::size_t>(frame - ends.begin());
}

bool AnimatedPicture::showAt(sf::Texture& texture, double secondsIntoSlot)
{
    if (texture.getSize() != held)
        return false;
    const std::size_t frame = frameAt(secondsIntoSlot);
    if (frame != shown) {
        texture.update(pixels[frame].get());
        shown = frame;
    }
    return true;
}
