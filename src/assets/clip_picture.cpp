/*
 * Plays a clip's pictures into a texture, using the song module's clip functions and a worker
 * thread that decodes ahead. open checks the module, opens the clip and starts the worker. The
 * worker fills `ready` with up to six pictures while showAt takes them, both under `lock`. Each
 * shown picture's buffer goes back to `spare` for reuse. An earlier moment drops what is queued
 * and asks the worker to rewind. The destructor stops and joins the worker before the clip is
 * closed.
 */
#include "assets/clip_picture.h"

#include "assets/song_module.h"
#include "assets/song_reader.h"

#include <algorithm>
#include <cctype>

namespace {

// Pictures decoded ahead of the one shown: a fifth of a second at 30 a second
const std::size_t picturesAhead = 6;

} // namespace

// The worker uses `clip` unlocked, so it must be joined before `close`; `stopping` is set under
// the lock so that the worker's wait predicate sees it.
ClipPicture::~ClipPicture()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    changed.notify_all();
    if (worker.joinable())
        worker.join();
    if (clip)
        module->close(clip);
}

bool ClipPicture::isClipFile(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    // The dot must lie in the last path component: "clips.v2/intro" has a slash after its dot and
    // is refused.
    if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos)
        return false;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "mp4" || extension == "webm" || extension == "mov" || extension == "mkv";
}

std::unique_ptr<ClipPicture> ClipPicture::open(const std::string& path, std::string& why)
{
    auto entry = reinterpret_cast<OrvalenClipModuleEntry>(SongReader::moduleFunction(orvalenClipModuleEntryName));
    const OrvalenClipModule* module = entry ? entry() : nullptr;
    // A module missing the clip entry, or built for another module version, is refused outright.
    if (!module || module->version != orvalenSongModuleVersion) {
        why = std::string("a clip needs ") + SongReader::moduleName() + ", which is not installed with the program";
        return nullptr;
    }
    OrvalenClipFormat format{};
    char reason[256] = {};
    void* clip = module->open(path.c_str(), &format, reason, sizeof reason);
    if (!clip) {
        why = std::string("FFmpeg cannot play it: ") + reason;
        return nullptr;
    }
    std::unique_ptr<ClipPicture> picture(new ClipPicture());
    picture->module = module;
    picture->clip = clip;
    picture->pictureSize = sf::Vector2u(format.width, format.height);
    picture->seconds = format.seconds;
    picture->sound = format.hasSound != 0;
    // Started last, once every field the worker reads (size, clip, module) is set.
    picture->worker = std::thread(&ClipPicture::decodeAhead, picture.get());
    return picture;
}

void ClipPicture::decodeAhead()
{
    // Four bytes per pixel: a 1920×1080 clip needs 8,294,400 bytes a picture.
    const std::size_t bytes = static_cast<std::size_t>(pictureSize.x) * pictureSize.y * 4;
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        // Sleeps until there is a stop, a rewind, or room below six pictures in a clip that has
        // not ended.
        changed.wait(guard, [this] { return stopping || rewindAsked || (!ended && ready.size() < picturesAhead); });
        if (stopping)
            return;
        const bool rewinding = rewindAsked;
        rewindAsked = false;
        Picture picture;
        if (!spare.empty()) {
            picture.rgba = std::move(spare.back());
            spare.pop_back();
        }
        // The module is the worker's alone: it decodes unlocked
        guard.unlock();
        // A result of 1 is success; a failed rewind skips decoding and marks the clip ended.
        int got = rewinding ? module->rewind(clip) : 1;
        if (got == 1) {
            picture.rgba.resize(bytes);
            got = module->nextPicture(clip, picture.rgba.data(), &picture.seconds);
        }
        guard.lock();
        // The wait predicate holds because rewindAsked is still set, so the next pass rewinds at
        // once.
        if (rewindAsked)
            continue; // what was decoded is of before the rewind
        if (got == 1)
            ready.push_back(std::move(picture));
        else
            ended = true;
        changed.notify_all();
    }
}

sf::Vector2u ClipPicture::size() const
{
    return pictureSize;
}

double ClipPicture::length() const
{
    return seconds;
}

bool ClipPicture::showAt(sf::Texture& texture, double secondsIntoSlot)
{
    if (texture.getSize() != pictureSize && !texture.create(pictureSize.x, pictureSize.y))
        return false;
    const double moment = std::max(0.0, secondsIntoSlot);
    std::unique_lock<std::mutex> guard(lock);
    // Going back in time: the queued buffers become spares, and -1 lets the start-of-clip rule
    // below apply again.
    if (moment < shownSeconds) {
        for (Picture& dropped : ready)
            spare.push_back(std::move(dropped.rgba));
        ready.clear();
        ended = false;
        rewindAsked = true;
        shownSeconds = -1;
        changed.notify_all();
    }
    // The last picture that begins by then: known once a later one is
    // decoded, or the clip has ended
    Picture chosen;
    bool found = false;
    for (;;) {
        // With 0.0, 0.033 and 0.066 queued and moment 0.05, this keeps 0.033 and recycles 0.0's
        // buffer; 0.066 stays queued.
        while (!ready.empty() && ready.front().seconds <= moment) {
            if (found)
                spare.push_back(std::move(chosen.rgba));
            chosen = std::move(ready.front());
            ready.pop_front();
            found = true;
            changed.notify_all();
        }
        // A later picture waiting proves the chosen one is the last to begin by then; otherwise it
        // waits for the worker, unless the clip has ended with no rewind pending.
        if (!ready.empty() || (ended && !rewindAsked))
            break;
        changed.wait(guard);
    }
    // A clip whose first picture comes a little after its start shows it from the start
    if (!found && shownSeconds < 0 && !ready.empty()) {
        chosen = std::move(ready.front());
        ready.pop_front();
        found = true;
        changed.notify_all();
    }
    // Nothing new: the texture's current picture stands, if it has one.
    if (!found)
        return shownSeconds >= 0;
    shownSeconds = chosen.seconds;
    // Unlocked during the upload so the worker keeps decoding; `chosen` is this call's alone.
    guard.unlock();
    texture.update(chosen.rgba.data());
    guard.lock();
    spare.push_back(std::move(chosen.rgba));
    return true;
}
