#pragma once
// A clip as a texture's picture: a video file (MP4, WebM, MOV, MKV) whose
// pictures play as its entry runs, from the start of its slot, its last
// picture held once it is over. Decoded by the song module through FFmpeg's
// libraries, which is loaded only when a texture names a clip.
// NOTE: decoded on the thread that draws, as each moment asks, on from the
// picture before; an earlier moment decodes again from the clip's start.
// Its own sound is played as a song is (assets/song_reader.h), from its file.

#include "assets/moving_picture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct OrvalenClipModule;

class ClipPicture : public MovingPicture {
public:
    ~ClipPicture() override;

    // Opens the clip; null, with why in words for its author, when it cannot be
    static std::unique_ptr<ClipPicture> open(const std::string& path, std::string& why);
    static bool isClipFile(const std::string& path); // Named .mp4, .webm, .mov or .mkv, in any letter case

    sf::Vector2u size() const override;
    double length() const override;
    bool showAt(sf::Texture& texture, double secondsIntoSlot) override; // The picture of that moment, the last one held after the end
    bool hasSound() const { return sound; } // It holds sound, which plays over the song from the start of its slot

private:
    ClipPicture() = default;
    const OrvalenClipModule* module = nullptr;
    void* clip = nullptr;               // the module's open clip
    sf::Vector2u pictureSize;
    double seconds = 0;
    bool sound = false;
    std::vector<std::uint8_t> rgba;     // the picture being put into the texture
};
