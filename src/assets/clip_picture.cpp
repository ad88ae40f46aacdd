#include "assets/clip_picture.h"

#include "assets/song_module.h"
#include "assets/song_reader.h"

#include <algorithm>
#include <cctype>

ClipPicture::~ClipPicture()
{
    if (clip)
        module->close(clip);
}

bool ClipPicture::isClipFile(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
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
    return picture;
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
    rgba.resize(static_cast<std::size_t>(pictureSize.x) * pictureSize.y * 4);
    const int written = module->pictureAt(clip, std::max(0.0, secondsIntoSlot), rgba.data());
    if (written == 1)
        texture.update(rgba.data());
    return written >= 0;
}
