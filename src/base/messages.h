#pragma once
// Every line the program writes for a problem, word for word, each made into
// its record here and nowhere else.
// NOTE: these texts are what the program promises, odd as some of them are
// ("Config.json missing.", "validateJson: Missing prop: ", "Missing
// properties in texturesfile.", a missing-property line without a full
// stop): authors' scripts and editors match them as they are. Do not tidy
// them. A quiet record's text is the check's own, free to improve.

#include "base/files.h"
#include "base/problems.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Why a font's file cannot be used
enum class FontTrouble {
    Missing,     // there is no such file
    NotAFile,    // a folder, a device or a pipe
    Unreadable,  // it cannot be opened or read
    Empty,       // it holds nothing
    TooLarge,    // larger than any font the program takes
    NotAFont,    // the font library refuses it, in its own words
    NotOpenType, // a font, but not a TrueType or OpenType one (a bitmap or Type 1 font)
};

namespace Messages {

// The settings file
Problem configMissing();                                                      // "Config.json missing."
Problem notJson(const char* who, const std::string& file, const std::string& parserText); // who + ": Error while parsing JSON.", then the parser's text
Problem invalidSetting(const std::string& member, const char* wanted, const char* typeName); // "config.json: Invalid vsync property: must be true or false, not string."
Problem configNotAnObject();                                                  // quiet
Problem unknownSetting(const std::string& member, const std::string& meant, const std::string& meantsDefault);                            // quiet note

// The show file; `file` is as the intro names it. A file that cannot give
// the show says what plays instead: the built-in show at a start, the last
// good intro while --watch reloads
Problem showUnreadable(const std::string& file, bool reloading);
Problem showNotJson(const std::string& file, const std::string& parserText, bool reloading); // the line and column in the line, the parser's own text under it
Problem showNotAnObject(const std::string& file, const char* typeName, bool reloading);
Problem showWithoutEntries(const std::string& file, const char* entriesType, bool reloading); // null: none at all, or none left
Problem showInvalid(const std::string& file, const char* member, const char* wanted, const nlohmann::json& value,
                    const std::string& kept);
Problem showEntryLeftOut(const std::string& file, std::size_t index, const std::string& why);
Problem showEntryInvalid(const std::string& file, std::size_t index, const char* member, const char* wanted,
                         const nlohmann::json& value, const char* kept); // the entry plays with that member's default
Problem showEntrySecondsKept(const std::string& file, std::size_t index, const nlohmann::json& value, float secondsPerEntry);
Problem showUnknownMember(const std::string& file, const std::string& member, const std::string& pointerToEntry,
                          const std::string& meant, const std::string& meantsDefault); // quiet note; `meant` the known name it is most likely, or empty
Problem standInNeedsMissing(const std::string& file, std::size_t count); // the built-in show, standing in for a broken show file, lacks `count` sprites

// Any catalogue; `manager` is "TextureManager", "SpriteManager" or "MusicManager"
Problem unableToOpen(const char* manager, const std::string& path);
Problem missingProp(const std::string& name);                                 // validateJson's line
Problem missingEntries(const char* manager, const char* catalogueName, const std::string& file);
Problem entriesNotAnObject(const std::string& file, const char* topKey, const char* typeName); // quiet
Problem unknownMember(const std::string& file, const std::string& member, const char* topKey); // quiet note
Problem missingRequired(const char* manager, const char* label, const std::string& key);
Problem invalidProperty(const char* manager, const std::string& property, const std::string& key, const std::string& why);
Problem unknownProperty(const char* what, const std::string& key, const std::string& property); // quiet note: what is "Texture", "Sprite" or "Song"
// quiet note: an entry's path that breaks on another machine, with the fix
Problem pathTravelsBadly(const char* what, const std::string& catalogueFile, const std::string& key, const char* property,
                         const std::string& path, const PathTravel& travel);
Problem duplicateKey(const char* manager, const char* what, const std::string& key);
Problem missingKey(const char* manager, const char* what, const std::string& key);

// Pictures, sprites and songs
Problem unloadablePicture(const std::string& file);
Problem rectangleOutside(const std::string& sprite, int x, int y, int width, int height, const std::string& texture,
                         unsigned int textureWidth, unsigned int textureHeight); // quiet
Problem loopsBeforeItsBeginning(const std::string& key, long long milliseconds); // quiet
Problem volumeAboveFull(const std::string& key, int volume);                    // quiet note
Problem unusedByFit(const std::string& sprite, const char* property, const std::string& fit); // quiet note
// quiet notes on how a texture's picture loads
Problem pictureScaled(const std::string& texture, unsigned int width, unsigned int height, unsigned long long mostPixels,
                      unsigned int toWidth, unsigned int toHeight);
Problem pictureTurned(const std::string& texture, int orientation);           // orientation: EXIF's, 2 to 8
Problem pictureAnimated(const std::string& texture, std::size_t frames, double seconds, bool framesDropped);
Problem animatedPngShownStill(const std::string& texture);
Problem unloadableSong(const std::string& file, const std::string& why = ""); // why: the song reader's reason, when it has one
Problem noAudioDevice(const std::string& key);
Problem loopPointRefused(const std::string& libraryText);                    // the audio library's own words

// --watch: broken files after a save, the last good intro playing on
Problem lastGoodIntroKept(const std::vector<std::string>& files);

// Fonts
// "Font: Unable to load file title.ttf (unknown file format)."; libraryText is the font library's words for
// NotAFont, largestBytes the size a font may have for TooLarge
Problem unloadableFont(const std::string& file, FontTrouble trouble, const std::string& libraryText,
                       std::uintmax_t largestBytes);
Problem shippedFontMissing(const std::string& name, const std::vector<std::string>& folders); // the program's own font is in none of the folders

// The window and the files the author tools write
Problem noDisplay(const std::string& displayName);
Problem noIntro(const std::string& folder);                                    // after the lines of the files it lacks
Problem noPicture(unsigned int width, unsigned int height);                   // "Preview: Unable to make a picture of 1920 by 1080."
Problem notWritten(const std::string& path);
Problem exportFailed(const std::string& path, const std::string& why); // "Export: Unable to write intro.mp4 (writing: No space left on device); nothing was written."
Problem exportStopped(const std::string& path, const std::string& signal); // "Export: Stopped by SIGTERM; intro.mp4 was not written."

std::string pixels(unsigned int width, unsigned int height);                  // "4 by 4 pixels"

} // namespace Messages
