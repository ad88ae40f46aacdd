#pragma once
// An animated picture (GIF, WebP) as the texture store keeps it: every frame
// decoded, in memory as RGBA, and the one shown at each moment put into its
// texture when it changes.

#include "assets/moving_picture.h"
#include "pictures/decode.h"

#include <cstddef>
#include <vector>

class AnimatedPicture : public MovingPicture {
public:
    // Takes the decoded picture's pixels and frames; the texture holds its first frame
    explicit AnimatedPicture(DecodedImage&& decoded);

    sf::Vector2u size() const override;
    double length() const override;
    bool showAt(sf::Texture& texture, double secondsIntoSlot) override; // Loops through the frames by their delays
    std::size_t frameCount() const { return pixels.size(); }
    std::size_t frameAt(double secondsIntoSlot) const; // The frame shown that many seconds into its slot

private:
    sf::Vector2u shownSize;                 // the picture's own size, as shown
    sf::Vector2u held;                      // each frame's pixels
    std::vector<std::unique_ptr<std::uint8_t, FreePixels>> pixels; // every frame, the first included
    std::vector<double> ends;               // the second at which each frame ends, from the start of a run
    std::size_t shown = 0;                  // the frame the texture holds
};
