#include "author/init.h"

#include "app/canvas.h"
#include "assets/clip_picture.h"
#include "base/files.h"
#include "pictures/decode.h"
#include "pictures/png_writer.h"
#include "scenes/screen_fade.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

namespace {

// What the laid-out show is made of
const int secondsPerPicture = 5;
const int crossFadeSeconds = 1;      // each picture comes in over the one before, which then goes
const int fadeFromBlackSeconds = 1;
const int fadeToBlackSeconds = 1;
const int songFadeOutSeconds = 2;
const int cardSeconds = 10;          // the one card of an intro with no pictures
// The most of a picture that "cover" may cut off before "contain" is chosen
const double mostCutByCover = 0.1;

// Every line --init writes, in one place
namespace Say {

void kept(const fs::path& file)
{
    std::cout << "orvalen-intro: keeping " << printable(file.string()) << ": it is there already" << std::endl;
}
void keptOther(const fs::path& file, const fs::path& copy)
{
    std::cout << "orvalen-intro: keeping " << printable(file.string()) << ", another file of that name; the copy is "
              << printable(copy.string()) << std::endl;
}
void notAPicture(const fs::path& file)
{
    std::cout << "orvalen-intro: leaving out " << printable(file.string())
              << ": not a picture (PNG, JPEG, WebP, HEIC, AVIF, BMP, TGA, GIF, PSD, HDR or PIC)" << std::endl;
}
void notAClip(const fs::path& file, const std::string& why)
{
    std::cout << "orvalen-intro: leaving out " << printable(file.string()) << ": " << printable(why) << std::endl;
}
void notThere(const std::string& what, const std::string& path)
{
    std::cerr << "orvalen-intro: --init: " << what << " " << printable(path) << " is not there, or is no file"
              << std::endl;
}
void cannotWrite(const fs::path& file, const std::string& why)
{
    std::cerr << "orvalen-intro: --init: cannot write " << printable(file.string()) << ": " << why << std::endl;
}
void done(const fs::path& folder, std::size_t pictures)
{
    const std::string name = printable(folder.string());
    if (pictures == 0)
        std::cout << "orvalen-intro: laid out an intro of one card in " << name << std::endl;
    else
        std::cout << "orvalen-intro: laid out an intro of " << pictures << (pictures == 1 ? " picture" : " pictures")
                  << " in " << name << std::endl;
    std::cout << "Play it: orvalen-intro " << name << "\nCheck it: orvalen-intro --check " << name << std::endl;
}

// The card's words, for an author who has no pictures yet
const char* const cardText = "Your intro starts here.\n"
                             "Make one of your pictures, in a new folder:\n"
                             "orvalen-intro --init FOLDER PICTURES --song SONG\n"
                             "or edit this one's assets/show.json (see the README).";

} // namespace Say

// A picture found among what the command line names
struct Found {
    fs::path source;     // as named, or in the folder named
    ImageSize size;      // as shown
    fs::path copy;       // in the intro's assets/, relative to the intro's folder
    std::string key;     // its texture's and its sprite's
    double clipSeconds = 0; // a clip's length; 0 for a picture
};

bool isHidden(const fs::path& file)
{
    const std::string name = file.filename().string();
    return !name.empty() && name[0] == '.';
}

// The pictures the command line names, in name order; a folder gives the
// pictures it holds, not those of folders inside it. False when a name is
// not there
bool findPictures(const std::vector<std::string>& named, std::vector<Found>& found)
{
    std::vector<fs::path> files;
    for (const std::string& name : named) {
        std::error_code error;
        if (fs::is_directory(name, error)) {
            std::vector<fs::path> inFolder;
            for (const fs::directory_entry& entry : fs::directory_iterator(name, error))
                if (!isHidden(entry.path()) && entry.is_regular_file(error))
                    inFolder.push_back(entry.path());
            std::sort(inFolder.begin(), inFolder.end(),
                      [](const fs::path& a, const fs::path& b) { return comesBefore(a.filename().string(), b.filename().string()); });
            for (const fs::path& file : inFolder)
                files.push_back(file);
        } else if (fs::is_regular_file(name, error)) {
            files.emplace_back(name);
        } else {
            Say::notThere("the picture", name);
            return false;
        }
    }
    for (const fs::path& file : files) {
        // A clip plays for its own length
        if (ClipPicture::isClipFile(file.string())) {
            std::string why;
            const std::unique_ptr<ClipPicture> clip = ClipPicture::open(file.string(), why);
            if (!clip) {
                Say::notAClip(file, why);
                continue;
            }
            ImageSize size;
            size.known = true;
            size.width = clip->size().x;
            size.height = clip->size().y;
            found.push_back({file, size, {}, {}, clip->length()});
            continue;
        }
        const ImageSize size = readImageSize(file.string());
        if (!size.known || size.width == 0 || size.height == 0) {
            Say::notAPicture(file);
            continue;
        }
        found.push_back({file, size, {}, {}});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return comesBefore(a.source.filename().string(), b.source.filename().string());
    });
    return true;
}

bool sameContents(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    if (fs::file_size(a, error) != fs::file_size(b, error) || error)
        return false;
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(second));
}

// A file written whole under a name beside it, then given its own name, so
// that a failure leaves nothing behind
bool writeWhole(const fs::path& file, const std::function<bool(const fs::path&)>& writeTo)
{
    const fs::path part = file.parent_path() / ("." + file.filename().string() + ".part");
    std::error_code error;
    if (!writeTo(part)) {
        fs::remove(part, error);
        Say::cannotWrite(file, "the disk refused it");
        return false;
    }
    fs::rename(part, file, error);
    if (error) {
        fs::remove(part, error);
        Say::cannotWrite(file, error.message());
        return false;
    }
    return true;
}

// Writes a file of the intro unless one is there, which is kept
bool writeNew(const fs::path& folder, const std::string& name, const std::function<bool(const fs::path&)>& writeTo)
{
    const fs::path file = folder / name;
    std::error_code error;
    if (fs::exists(fs::symlink_status(file, error))) {
        Say::kept(file);
        return true;
    }
    return writeWhole(file, writeTo);
}

bool writeText(const fs::path& folder, const std::string& name, const std::string& text)
{
    return writeNew(folder, name, [&text](const fs::path& part) {
        std::ofstream out(part, std::ios::binary);
        out << text;
        out.close();
        return static_cast<bool>(out);
    });
}

// Copies a picture or a song into the intro's assets/ under its own name, or
// a free one when another file has it; a copy there already is used as it is.
// `taken` holds the names this run has given to other files
bool place(const fs::path& folder, const fs::path& source, std::set<std::string>& taken, fs::path& copy)
{
    const fs::path name = source.filename();
    for (int n = 1;; ++n) {
        const fs::path candidate =
            n == 1 ? name : fs::path(name.stem().string() + "-" + std::to_string(n) + name.extension().string());
        const fs::path relative = fs::path("assets") / candidate;
        const fs::path target = folder / relative;
        if (taken.count(candidate.string()))
            continue;
        std::error_code error;
        const bool there = fs::exists(fs::symlink_status(target, error));
        if (there && !sameContents(source, target)) {
            if (n == 1)
                Say::keptOther(target, folder / "assets" / fs::path(name.stem().string() + "-2" + name.extension().string()));
            continue;
        }
        taken.insert(candidate.string());
        copy = relative;
        if (there)
            return true;
        return writeWhole(target, [&source](const fs::path& part) {
            std::error_code failed;
            return fs::copy_file(source, part, fs::copy_options::overwrite_existing, failed);
        });
    }
}

// A key of its own for each picture, from its file's name
void nameKeys(std::vector<Found>& pictures)
{
    std::set<std::string> keys = {ScreenFade::overlayKey};
    for (Found& picture : pictures) {
        const std::string stem = picture.copy.stem().string();
        std::string key = stem;
        for (int n = 2; keys.count(key); ++n)
            key = stem + "-" + std::to_string(n);
        keys.insert(key);
        picture.key = key;
    }
}

// A value on one line, with a space after each colon and comma, as people write it
std::string oneLine(const ordered_json& value)
{
    if (!value.is_object() && !value.is_array())
        return value.dump();
    std::string text = value.is_object() ? "{" : "[";
    bool first = true;
    for (const auto& item : value.items()) {
        text += first ? "" : ", ";
        first = false;
        if (value.is_object())
            text += ordered_json(item.key()).dump() + ": ";
        text += oneLine(item.value());
    }
    return text + (value.is_object() ? "}" : "]");
}

// A JSON document as an author would lay it out: a member a line, and the
// members of an object or an array of the top a line each
std::string laidOut(const ordered_json& document)
{
    std::string text = "{\n";
    std::size_t left = document.size();
    for (const auto& member : document.items()) {
        text += "  " + ordered_json(member.key()).dump() + ": ";
        const ordered_json& value = member.value();
        if ((value.is_object() || value.is_array()) && !value.empty()) {
            text += value.is_object() ? "{\n" : "[\n";
            std::size_t inner = value.size();
            for (const auto& item : value.items()) {
                text += "    ";
                if (value.is_object())
                    text += ordered_json(item.key()).dump() + ": ";
                text += oneLine(item.value()) + (--inner ? ",\n" : "\n");
            }
            text += value.is_object() ? "  }" : "  ]";
        } else {
            text += value.dump();
        }
        text += --left ? ",\n" : "\n";
    }
    return text + "}\n";
}

// A clip's slot: its length, to the next tenth of a second above it
ordered_json clipSlot(double seconds)
{
    const double tenths = std::ceil(seconds * 10 - 1e-6);
    if (std::fmod(tenths, 10) == 0)
        return static_cast<int>(tenths / 10);
    return tenths / 10;
}

ordered_json showOf(const std::vector<Found>& pictures, bool withSong)
{
    ordered_json show = {{"fadeFromBlackSeconds", fadeFromBlackSeconds}, {"song", withSong ? "song" : ""}};
    ordered_json entries = ordered_json::array();
    if (pictures.empty()) {
        entries.push_back({{"text", Say::cardText}, {"textSize", 48}, {"seconds", cardSeconds},
                           {"fadeIn", crossFadeSeconds}});
    } else {
        show["fadeToBlackSeconds"] = fadeToBlackSeconds;
        if (withSong)
            show["songFadeOut"] = songFadeOutSeconds;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            ordered_json entry = {{"sprite", pictures[i].key},
                                  {"seconds", pictures[i].clipSeconds > 0 ? clipSlot(pictures[i].clipSeconds)
                                                                          : ordered_json(secondsPerPicture)},
                                  {"fadeIn", i == 0 ? 0 : crossFadeSeconds}};
            // The last one stays: nothing comes after it to fade into
            if (i + 1 < pictures.size())
                entry["leave"] = "crossfade";
            entries.push_back(entry);
        }
    }
    show["entries"] = entries;
    return show;
}

bool writeOverlay(const fs::path& folder, const std::string& name)
{
    return writeNew(folder, name, [](const fs::path& part) {
        const unsigned int side = 4;
        std::vector<std::uint8_t> pixels(side * side * 4, 0);
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        PngWriter png;
        return png.open(part.string(), side, side) && png.write(pixels.data(), side) && png.finish();
    });
}

} // namespace

const char* fitFor(unsigned int width, unsigned int height)
{
    if (width == 0 || height == 0)
        return "contain";
    const double canvas = static_cast<double>(Canvas::width) / Canvas::height;
    const double shape = static_cast<double>(width) / height / canvas;
    // A cover keeps the part of the picture of the canvas's shape
    const double cut = 1 - std::min(shape, 1 / shape);
    return cut <= mostCutByCover + 1e-9 ? "cover" : "contain";
}

bool comesBefore(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = std::isdigit(static_cast<unsigned char>(a[i]));
        const bool digitB = std::isdigit(static_cast<unsigned char>(b[j]));
        if (digitA && digitB) {
            // Numbers by value: leading zeros aside, the longer is larger
            std::size_t endA = i, endB = j;
            while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA])))
                ++endA;
            while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB])))
                ++endB;
            std::size_t startA = i, startB = j;
            while (startA + 1 < endA && a[startA] == '0')
                ++startA;
            while (startB + 1 < endB && b[startB] == '0')
                ++startB;
            const std::string numberA = a.substr(startA, endA - startA), numberB = b.substr(startB, endB - startB);
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size();
            if (numberA != numberB)
                return numberA < numberB;
            i = endA, j = endB;
            continue;
        }
        const int lowerA = std::tolower(static_cast<unsigned char>(a[i]));
        const int lowerB = std::tolower(static_cast<unsigned char>(b[j]));
        if (lowerA != lowerB)
            return lowerA < lowerB;
        ++i, ++j;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    // Names alike but for case or zeros still come in one order
    return a < b;
}

int initIntro(const InitRequest& request)
{
    const fs::path folder = request.folder;
    std::error_code error;
    if (!request.song.empty() && !fs::is_regular_file(request.song, error)) {
        Say::notThere("the song", request.song);
        return 1;
    }
    std::vector<Found> pictures;
    if (!findPictures(request.pictures, pictures))
        return 1;
    fs::create_directories(folder / "assets", error);
    if (error) {
        Say::cannotWrite(folder / "assets", error.message());
        return 1;
    }

    bool whole = true;
    const std::string overlayFile = "black.png";
    std::set<std::string> taken = {overlayFile};
    for (Found& picture : pictures)
        whole = place(folder, picture.source, taken, picture.copy) && whole;
    nameKeys(pictures);
    fs::path songCopy;
    if (!request.song.empty())
        whole = place(folder, request.song, taken, songCopy) && whole;
    whole = writeOverlay(folder, "assets/" + overlayFile) && whole;

    ordered_json textures, sprites, music = ordered_json::object();
    const std::string overlay = ScreenFade::overlayKey;
    textures[overlay] = {{"file", "assets/" + overlayFile}, {"repeated", true}};
    sprites[overlay] = {{"texture", overlay}, {"rectW", Canvas::width}, {"rectH", Canvas::height}};
    for (const Found& picture : pictures) {
        textures[picture.key] = {{"file", picture.copy.generic_string()}};
        sprites[picture.key] = {{"texture", picture.key}, {"fit", fitFor(picture.size.width, picture.size.height)}};
    }
    if (!songCopy.empty())
        music["song"] = {{"file", songCopy.generic_string()}};

    whole = writeText(folder, "config.json", laidOut({{"fullscreen", false}, {"vsync", true}})) && whole;
    whole = writeText(folder, "assets/textures.json", laidOut({{"textures", textures}})) && whole;
    whole = writeText(folder, "assets/sprites.json", laidOut({{"sprites", sprites}})) && whole;
    whole = writeText(folder, "assets/music.json", laidOut({{"music", music}})) && whole;
    whole = writeText(folder, "assets/show.json", laidOut(showOf(pictures, !songCopy.empty()))) && whole;
    if (!whole)
        return 1;
    Say::done(folder, pictures.size());
    return 0;
}
