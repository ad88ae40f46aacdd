#pragma once
// A clip as a texture's picture: a video file (MP4, WebM, MOV, MKV) whose
// pictures play as its entry runs, from the start of its slot, its last
// picture held once it is over. Decoded by the song module through FFmpeg's
// libraries, which is loaded only when a texture names a clip. Its own
// sound is played as a song is (assets/song_reader.h), from its file.
//
// Threads: one worker of its own decodes the clip's pictures in order, a few
// ahead of the one shown, into RGBA; showAt, on the thread that draws, takes
// the picture of its moment, waiting for it only when the worker is behind
// (so --frame and --export see every moment exactly). An earlier moment sends
// the worker back to the clip's start.

#include "assets/moving_picture.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct OrvalenClipModule;

class ClipPicture : public MovingPicture {
public:
    ~ClipPicture() override; // Stops and joins its worker

    // Opens the clip and starts decoding it; null, with why in words for its author, when it cannot be
    static std::unique_ptr<ClipPicture> open(const std::string& path, std::string& why);
    static bool isClipFile(const std::string& path); // Named .mp4, .webm, .mov or .mkv, in any letter case

    sf::Vector2u size() const override;
    double length() const override;
    bool showAt(sf::Texture& texture, double secondsIntoSlot) override; // The picture of that moment, the last one held after the end
    bool hasSound() const { return sound; } // It holds sound, which plays over the song from the start of its slot

private:
    ClipPicture() = default;
    void decodeAhead(); // The worker's loop

    // One decoded picture, waiting to be shown
    struct Picture {
        double seconds = 0;             // from the clip's start
        std::vector<std::uint8_t> rgba;
    };

    const OrvalenClipModule* module = nullptr;
    void* clip = nullptr;               // the module's open clip: the worker's alone once it runs
    sf::Vector2u pictureSize;
    double seconds = 0;
    bool sound = false;
    double shownSeconds = -1;           // the moment of the picture in the texture; -1 for none yet

    std::thread worker;
    std::mutex lock;                    // guards what follows
    std::condition_variable changed;    // a picture decoded, taken, or a request made
    std::deque<Picture> ready;          // decoded ahead, in order
    std::vector<std::vector<std::uint8_t>> spare; // buffers of pictures shown, for the next ones
    bool ended = false;                 // the worker has given the last picture, or can give none
    bool rewindAsked = false;           // the worker is to go back to the clip's start
    bool stopping = false;
};
