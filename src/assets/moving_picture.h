#pragma once
// A picture that changes while its entry shows: the frames of an animated
// picture, or of a clip. The texture store keeps one beside each texture
// whose file moves, and the show asks it for the frame of each moment; a
// still picture has none.

#include <SFML/Graphics/Texture.hpp>
#include <SFML/System/Vector2.hpp>

class MovingPicture {
public:
    virtual ~MovingPicture() = default;

    virtual sf::Vector2u size() const = 0; // The picture's own size, as shown: what sprites measure
    virtual double length() const = 0;     // Seconds of one run through its frames
    virtual void prepare() {}              // Its entry's turn is near: start decoding, so that the first frame is on time
    // Makes the texture hold the frame shown this many seconds after its
    // entry's slot began; false when no frame can be had. Cheap when the
    // frame has not changed since the last call
    virtual bool showAt(sf::Texture& texture, double secondsIntoSlot) = 0;
    virtual void release() {}              // Its turn is over: frees what it holds; prepare() or showAt() brings it back
};
