#include "author/check.h"

#include "app/app.h"
#include "app/config.h"
#include "scenes/screen_fade.h"
#include "assets/catalogue.h"
#include "base/messages.h"
#include "base/names.h"
#include "assets/music_manager.h"
#include "assets/song_reader.h"
#include "assets/sprite_manager.h"
#include "assets/texture_manager.h"
#include "pictures/limits.h"
#include "scenes/intro_slideshow.h"
#include "scenes/show.h"
#include "scenes/show_file.h"
#include "text/coverage.h"
#include "text/font.h"
#include "text/layout.h"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/System/Err.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <unordered_set>
#include <sstream>
#include <vector>

namespace {

// Where each sprite key first comes, in showing order, then the overlay
std::vector<ShowSpriteUse> showSpriteKeys()
{
    std::vector<ShowSpriteUse> keys = Show::spriteUses(Show::current);
    keys.push_back({ScreenFade::overlayKey, "as the fade overlay over every frame"});
    return keys;
}

bool isShowSprite(const std::string& key)
{
    return Show::usesSprite(Show::current, key) || key == ScreenFade::overlayKey;
}

// What opening a song's file found
struct SongFile {
    bool opened = false;
    sf::Uint64 sampleCount = 0;   // all channels together
    unsigned int channels = 0;
    unsigned int sampleRate = 0;  // per second and channel
    std::string refusal;          // the audio library's line when it refuses the loop point
    std::string unreadable;       // why the song reader could not read it, when it was the one asked
};

SongFile openSong(const std::string& key)
{
    SongFile song;
    sf::InputSoundFile file;
    song.opened = MusicManager::openFile(key, file);
    if (!song.opened)
        song.unreadable = SongReader::lastRefusal;
    if (song.opened) {
        song.sampleCount = file.getSampleCount();
        song.channels = file.getChannelCount();
        song.sampleRate = file.getSampleRate();
        song.refusal = MusicManager::loopPointRefusal(MusicManager::songs.at(key), file);
    }
    return song;
}

// While it lives, the graphics and audio libraries write nothing
struct SilencedLibraries {
    std::streambuf* was = sf::err().rdbuf(nullptr);
    SilencedLibraries(const SilencedLibraries&) = delete;
    SilencedLibraries& operator=(const SilencedLibraries&) = delete;
    SilencedLibraries() = default;
    ~SilencedLibraries() { sf::err().rdbuf(was); }
};

// Where a finding goes among the others: the settings, each catalogue as a
// file, the pictures, what the show asks for, the sprites, the songs, and
// last the folder; within the entries of one catalogue, by key
enum Section { Settings, ShowFile, TexturesFile, SpritesFile, MusicFile, Textures, Show, Sprites, Songs, Folder };

bool isEntries(Section section)
{
    return section == Textures || section == Sprites || section == Songs;
}

// One catalogue file and how the check speaks of it
struct Catalogue {
    const char* path;    // "assets/textures.json"
    const char* topKey;  // "textures"
    const char* what;    // "Texture", as a line names one entry
    const char* gives;   // "pictures", what the file gives
    Section file;        // where what is said of the file goes
    Section entries;     // where what is said of its entries goes
};

const Catalogue textures{texturesFile, "textures", "Texture", "pictures", TexturesFile, Textures};
const Catalogue sprites{spritesFile, "sprites", "Sprite", "sprites", SpritesFile, Sprites};
const Catalogue music{musicFile, "music", "Song", "songs", MusicFile, Songs};

// A finding is a record too: what it says, where it is, and its section
struct Remark {
    Section section;
    Problem said;
    std::string source;   // the start's line it rests on, with its detail (a parser's text); empty when none
    std::string causeKey; // for a finding that only follows from another, that finding's file and key
    std::string causeFile;
};

// The findings, gathered from the records and the stores in any order, then
// written in the order of their sections
struct Findings {
    std::vector<Remark> list;

    // A catalogue that could not be read, as a whole or past a point: the
    // findings that only follow from it are counted under it, not listed
    std::map<const Catalogue*, std::size_t> unread;  // each such catalogue, with where its finding stands in `list`
    std::map<const Catalogue*, std::size_t> hidden;  // the findings that follow from each
    std::set<std::string> spritesWithoutTexture;     // sprite entries whose texture an unread texture catalogue lacks
    std::set<std::string> pathCauses;                // "file/key" of each entry whose path is why it fails here

    // The finding that a catalogue could not be read; those that follow are hidden under it
    void unreadable(const Catalogue& catalogue, const std::string& text, const Problem& where)
    {
        unread[&catalogue] = list.size();
        problem(catalogue.file, text, where);
    }
    // True, and counted, when a finding only follows from `root` being unread
    bool hides(const Catalogue& root)
    {
        if (unread.count(&root) == 0)
            return false;
        ++hidden[&root];
        return true;
    }
    // Each count joins its root's finding
    void countHidden()
    {
        for (const auto& [root, count] : hidden) {
            Problem& said = list[unread.at(root)].said;
            said.message += " " + std::to_string(count) + (count == 1 ? " finding that follows" : " findings that follow") +
                            " from it " + (count == 1 ? "is" : "are") + " not listed.";
        }
    }

    // `where` gives the file, key, property, pointer, line and column it is about
    // a `where` that is a record of the start's keeps that record's line as the finding's source
    void add(Severity severity, Section section, const std::string& text, Problem where)
    {
        std::string source = where.quiet ? std::string() : where.message;
        if (!source.empty() && !where.detail.empty())
            source += "\n" + where.detail;
        where.severity = severity;
        where.message = text;
        where.detail.clear();
        where.why.clear();
        where.quiet = false;
        list.push_back({section, std::move(where), std::move(source), {}, {}});
    }
    // The last finding only follows from the one about `file`'s entry `key`
    void followsFrom(const std::string& file, const std::string& key)
    {
        list.back().causeFile = file;
        list.back().causeKey = key;
    }
    void problem(Section section, const std::string& text, const Problem& where = Problem())
    {
        add(Severity::Problem, section, text, where);
    }
    void note(Section section, const std::string& text, const Problem& where = Problem())
    {
        add(Severity::Note, section, text, where);
    }
    // Every finding in the order they are written: by section, the entries
    // of a catalogue by key, problems before notes
    std::vector<Remark> inOrder() const
    {
        std::vector<Remark> sorted = list;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Remark& a, const Remark& b) {
            if (a.said.severity != b.said.severity)
                return a.said.severity == Severity::Problem;
            if (a.section != b.section)
                return a.section < b.section;
            return isEntries(a.section) && a.said.key < b.said.key;
        });
        return sorted;
    }
};

// Where a finding about one entry of a catalogue is
Problem at(const Catalogue& catalogue, const std::string& key)
{
    Problem where;
    where.file = catalogue.path;
    where.key = key;
    where.pointer = Problems::pointerTo(catalogue.topKey) + Problems::pointerTo(key);
    return where;
}

bool isStored(const Catalogue& catalogue, const std::string& key)
{
    if (&catalogue == &textures)
        return TextureManager::has(key);
    if (&catalogue == &sprites)
        return SpriteManager::has(key);
    return MusicManager::songs.count(key) > 0;
}

// The show's own keys are reported with what they are for
bool isShowKey(const Catalogue& catalogue, const std::string& key)
{
    if (&catalogue == &sprites)
        return isShowSprite(key);
    return &catalogue == &music && key == Show::current.songKey;
}

bool hasRecord(const std::vector<Problem>& records, const std::string& file, Finding finding)
{
    return std::any_of(records.begin(), records.end(),
                       [&](const Problem& record) { return record.file == file && record.finding == finding; });
}

// Some record speaks of this entry of this file: the file has the entry
bool hasEntry(const std::vector<Problem>& records, const std::string& file, const std::string& key)
{
    return std::any_of(records.begin(), records.end(),
                       [&](const Problem& record) { return record.file == file && record.key == key; });
}

bool startsWith(const std::string& text, const char* start)
{
    return text.rfind(start, 0) == 0;
}

// A lookup that fails because the catalogue it looks in, or the one behind
// that, could not be read: the show's sprites without sprites.json, a
// sprite's texture without textures.json, the song without music.json
bool followsFromUnread(const Problem& record, const std::set<const Catalogue*>& unread,
                       std::set<std::string>& spritesWithoutTexture)
{
    if (record.finding != Finding::MissingKey)
        return false;
    if (startsWith(record.message, "TextureManager: ") && record.file == sprites.path && unread.count(&textures)) {
        spritesWithoutTexture.insert(record.key);
        return true;
    }
    if (startsWith(record.message, "SpriteManager: ") && record.file.empty())
        return unread.count(&sprites) || spritesWithoutTexture.count(record.key);
    if (startsWith(record.message, "MusicManager: ") && record.file.empty())
        return unread.count(&music) > 0;
    return false;
}

// " (line 3, column 14)", where a record knows it
std::string where(const Problem& record)
{
    if (record.line == 0)
        return "";
    return " (line " + std::to_string(record.line) + ", column " + std::to_string(record.column) + ")";
}

void checkSettings(const std::vector<Problem>& records, Findings& findings)
{
    const std::string file = configFile;
    for (const Problem& record : records) {
        if (record.file != file)
            continue;
        switch (record.finding) {
        case Finding::FileUnreadable:
            findings.note(Settings, "No " + file + ": the window settings keep their defaults (a window, vertical sync on).",
                          record);
            break;
        case Finding::NotJson:
            findings.problem(Settings, file + " is not valid JSON" + where(record) +
                                           ", so the window settings keep their defaults (see above).",
                             record);
            break;
        case Finding::InvalidProperty:
            findings.problem(Settings, file + "'s " + record.property +
                                           " is not true or false, so it keeps its default (see above).",
                             record);
            break;
        default:
            if (record.quiet)
                findings.add(record.severity, Settings, record.message, record);
        }
    }
}

// What the show file's lines say, said again among the findings
void checkShowFile(const std::vector<Problem>& records, Findings& findings)
{
    const std::string prefix = "Show: ";
    for (const Problem& record : records)
        if (record.file == showFile)
            findings.add(record.severity, ShowFile,
                         record.quiet ? record.message : record.message.substr(prefix.size()), record);
}

// What the records say of a catalogue: of the file as a whole, and of the
// entries that were not loaded or were loaded with something to say
void checkCatalogue(const Catalogue& catalogue, const std::vector<Problem>& records, Findings& findings,
                    const std::map<std::string, SongFile>& songFiles)
{
    const std::string path = catalogue.path;
    std::map<std::string, Problem> notLoaded; // key -> the first record of it
    std::map<std::string, Problem> badPaths;  // key -> its path that breaks on some machine
    for (const Problem& record : records) {
        if (record.file != path)
            continue;
        if (record.key.empty()) {
            if (record.finding == Finding::FileUnreadable)
                findings.unreadable(catalogue, "No " + path + " in the intro's folder, so there are no " + catalogue.gives + ".",
                                    record);
            else if (record.finding == Finding::NotJson)
                findings.unreadable(catalogue, path + " is not valid JSON" + where(record) +
                                                   ": only what came before the error was read (see above).",
                                    record);
            else if (record.finding == Finding::MissingMember)
                findings.problem(catalogue.file, path + " has no member " + catalogue.topKey + ", so it gives no " +
                                                     catalogue.gives + " (see above).",
                                 record);
            else if (record.quiet)
                findings.add(record.severity, catalogue.file, record.message, record);
            continue;
        }
        // A path that breaks elsewhere is said whether or not it loads here
        if (record.finding == Finding::PathTravelsBadly) {
            badPaths.emplace(record.key, record);
            continue;
        }
        if (!isStored(catalogue, record.key)) {
            Problem& first = notLoaded.emplace(record.key, record).first->second;
            if (first.why.empty())
                first.why = record.why;
        } else if (record.quiet) {
            findings.add(record.severity, catalogue.entries, record.message, record);
        }
    }
    // A path that breaks here is why its entry did not load, or its song
    // did not open: said once, as the problem
    for (const auto& [key, record] : badPaths) {
        const auto song = songFiles.find(key);
        const bool failsHere = notLoaded.count(key) || (&catalogue == &music && song != songFiles.end() && !song->second.opened);
        findings.add(failsHere ? Severity::Problem : record.severity, catalogue.entries, record.message, record);
        if (failsHere)
            findings.pathCauses.insert(catalogue.path + std::string("/") + key);
    }
    for (const auto& [key, record] : notLoaded) {
        if (isShowKey(catalogue, key) || badPaths.count(key))
            continue;
        if (&catalogue == &sprites && findings.spritesWithoutTexture.count(key) && findings.hides(textures))
            continue;
        Problem where = at(catalogue, key);
        where.message = record.message;
        where.detail = record.detail;
        findings.problem(catalogue.entries, std::string(catalogue.what) + " " + printable(key) + " in " + path +
                                                " was not loaded" + (record.why.empty() ? " (see above)." : ": " + record.why + "."),
                         where);
    }
}

template <typename Map>
std::vector<std::string> sortedKeys(const Map& map)
{
    std::vector<std::string> keys;
    for (const auto& item : map)
        keys.push_back(item.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

void checkTextures(Findings& findings)
{
    std::vector<std::string> keys = sortedKeys(TextureManager::pictureSizes);
    const std::vector<std::string> uploaded = sortedKeys(TextureManager::textureStore);
    keys.insert(keys.end(), uploaded.begin(), uploaded.end());
    for (const std::string& key : keys) {
        // What the graphics card is given: a picture scaled down as it loads is smaller
        const sf::Vector2u size = TextureManager::picture(key)->loaded;
        if (size.x > pictureLimits.checkNotedSize || size.y > pictureLimits.checkNotedSize)
            findings.note(Textures, "Texture " + printable(key) + " is " + Messages::pixels(size.x, size.y) +
                                        ": graphics cards that take at most " + std::to_string(pictureLimits.checkNotedSize) +
                                        " a side refuse it.",
                          at(textures, key));
        if (SpriteManager::texturesNamed.count(key) == 0 && !findings.hides(sprites))
            findings.note(Textures, "Texture " + printable(key) + " is used by no sprite.", at(textures, key));
    }
}

// `where`, with the line the start first wrote of its entry as its source
Problem sourced(Problem where, const std::vector<Problem>& records)
{
    for (const Problem& record : records)
        if (record.file == where.file && record.key == where.key && !record.quiet) {
            where.message = record.message;
            where.detail = record.detail;
            break;
        }
    return where;
}

// " (did you mean ov5?)" when one known name is close to `name`
std::string didYouMean(const std::string& name, const std::vector<std::string>& known)
{
    const std::string meant = closestName(name, known);
    return meant.empty() ? std::string() : " (did you mean " + printable(meant) + "?)";
}

// The line that says a sprite was not loaded because its texture was missing
const Problem* textureMissingFor(const std::vector<Problem>& records, const std::string& sprite)
{
    for (const Problem& record : records)
        if (record.file == sprites.path && record.key == sprite && record.finding == Finding::MissingKey &&
            !record.named.empty() && startsWith(record.message, "TextureManager"))
            return &record;
    return nullptr;
}

// Where the show file names what it needs: the entry, as its author counts it
Problem inShowFile(std::size_t entry, const char* member)
{
    Problem where;
    where.file = showFile;
    where.property = member;
    const std::size_t inFile = Show::current.entries[entry].inFile;
    where.pointer = "/entries/" + std::to_string(inFile - 1) + Problems::pointerTo(member);
    return where;
}

void checkShowKeys(const std::vector<Problem>& records, Findings& findings)
{
    for (const ShowSpriteUse& show : showSpriteKeys()) {
        if (SpriteManager::has(show.key) || findings.hides(sprites))
            continue;
        if (findings.spritesWithoutTexture.count(show.key) && findings.hides(textures))
            continue;
        if (hasEntry(records, sprites.path, show.key)) {
            // Where its texture is the reason, the finding names it and points at it
            Problem where = sourced(at(sprites, show.key), records);
            std::string why = " (see above).";
            if (const Problem* missing = textureMissingFor(records, show.key)) {
                const std::string& texture = missing->named;
                why = hasEntry(records, textures.path, texture)
                          ? ": its texture " + printable(texture) + " in " + textures.path + " was not loaded."
                          : ": its texture " + printable(texture) + " is not in " + textures.path +
                                didYouMean(texture, sortedKeys(TextureManager::pictureSizes)) + ".";
                where.property = "texture";
                where.pointer += "/texture";
            }
            findings.problem(Show, "The show needs sprite " + printable(show.key) + " " + show.use + "; its entry in " + sprites.path +
                                       " was not loaded" + why,
                             where);
            findings.followsFrom(sprites.path, show.key);
        } else if (Show::current.fromFile && show.entry < Show::current.entries.size() &&
                   Show::current.entries[show.entry].inFile > 0) {
            // The show file names it: the finding is about that entry
            findings.problem(Show, "The show needs sprite " + printable(show.key) + " " + show.use + ", and " + sprites.path +
                                       " gives none" + didYouMean(show.key, sortedKeys(SpriteManager::spriteStore)) + ".",
                             inShowFile(show.entry, "sprite"));
        } else {
            findings.problem(Show, "The show needs sprite " + printable(show.key) + " " + show.use + ", and " + sprites.path +
                                       " gives none.",
                             at(sprites, show.key));
        }
    }
    // A silent show needs no song
    const std::string song = Show::current.songKey;
    if (!song.empty() && MusicManager::songs.count(song) == 0 && !findings.hides(music)) {
        if (hasEntry(records, music.path, song)) {
            findings.problem(Show, "The show needs song " + printable(song) + " to play from the start; its entry in " + music.path +
                                       " was not loaded (see above).",
                             sourced(at(music, song), records));
            findings.followsFrom(music.path, song);
        }
        else if (Show::current.fromFile) {
            Problem where;
            where.file = showFile;
            where.property = "song";
            where.pointer = "/song";
            findings.problem(Show, "The show needs song " + printable(song) + " to play from the start, and " + music.path +
                                       " gives none" + didYouMean(song, sortedKeys(MusicManager::songs)) + ".",
                             where);
        } else
            findings.problem(Show, "The show needs song " + printable(song) + " to play from the start, and " + music.path +
                                       " gives none.",
                             at(music, song));
    }
}

// The entry's picture as it is placed on the canvas, moved to `place`
sf::FloatRect placed(const sf::FloatRect& bounds, const Placement& place)
{
    const sf::Vector2f centre(bounds.left + bounds.width / 2.f + place.x, bounds.top + bounds.height / 2.f + place.y);
    const sf::Vector2f size(bounds.width * place.scale, bounds.height * place.scale);
    return {centre.x - size.x / 2.f, centre.y - size.y / 2.f, size.x, size.y};
}

// What a show file asks of an entry that cannot be meant, with what happens
// instead; the built-in show asks nothing of the kind
void checkShowEntries(Findings& findings)
{
    const ShowRecord& show = Show::current;
    if (!show.fromFile)
        return;
    std::vector<std::string> sounds = sortedKeys(MusicManager::songs);
    const sf::FloatRect canvas(0.f, 0.f, 1920.f, 1080.f);
    for (std::size_t i = 0; i < show.entries.size(); ++i) {
        const ShowEntry& entry = show.entries[i];
        if (entry.inFile == 0)
            continue;
        const std::string name = "Entry " + std::to_string(entry.inFile) + " (" + Show::entryName(show, i) + ") of " + showFile;
        const std::string slot = Show::secondsText(entry.seconds) + " s";
        if (entry.fadeIn && *entry.fadeIn > entry.seconds)
            findings.note(Show, name + " has a fadeIn of " + Show::secondsText(*entry.fadeIn) + " s, longer than its slot of " +
                                    slot + ": it comes in over its whole slot and is never held.",
                          inShowFile(i, "fadeIn"));
        if (entry.leave == Leave::Fade && entry.fadeOut > entry.seconds)
            findings.note(Show, name + " has a fadeOut of " + Show::secondsText(entry.fadeOut) + " s, longer than its slot of " +
                                    slot + ": it fades out over its whole slot.",
                          inShowFile(i, "fadeOut"));
        if (entry.leave == Leave::Crossfade && i + 1 == show.entries.size())
            findings.note(Show, name + " is the last and leaves by crossfade, but no entry comes after it: it stays to the end.",
                          inShowFile(i, "leave"));
        if (!entry.soundKey.empty() && MusicManager::songs.count(entry.soundKey) == 0 && !findings.hides(music)) {
            findings.note(Show, name + " plays sound " + printable(entry.soundKey) + ", which " + musicFile + " does not have" +
                                    didYouMean(entry.soundKey, sounds) + ": it plays no sound.",
                          inShowFile(i, "sound"));
        }
        const sf::Sprite* sprite = entry.motion && !entry.spriteKey.empty() ? SpriteManager::get(entry.spriteKey) : nullptr;
        if (sprite) {
            const sf::FloatRect bounds = sprite->getGlobalBounds();
            for (const auto& [place, when] : {std::pair{entry.motion->from, "starts"}, std::pair{entry.motion->to, "ends"}})
                if (!placed(bounds, place).intersects(canvas)) {
                    findings.note(Show, name + " " + when + " its motion wholly off the canvas: it is not seen there.",
                                  inShowFile(i, "motion"));
                    break;
                }
        }
    }
}

// One text of the show as the check reads it: an entry's words, or the skip hint
struct CheckedText {
    const ShowText* text;
    std::string name;   // "Entry 3 ("Credits") of assets/show.json", "The skip hint of assets/show.json"
    Problem fontWhere;  // where its font is named
    Problem where;      // where its words are
    TextStyle style;
};

std::vector<CheckedText> showTexts()
{
    const ShowRecord& show = Show::current;
    std::vector<CheckedText> texts;
    for (std::size_t i = 0; i < show.entries.size(); ++i) {
        const ShowEntry& entry = show.entries[i];
        if (!entry.text || entry.inFile == 0)
            continue;
        Problem fontWhere = inShowFile(i, "font");
        if (entry.text->font.empty()) {
            fontWhere = Problem();
            fontWhere.file = showFile;
            fontWhere.property = "font";
            fontWhere.pointer = "/font";
        }
        texts.push_back({&*entry.text,
                         "Entry " + std::to_string(entry.inFile) + " (" + Show::entryName(show, i) + ") of " + showFile,
                         fontWhere, inShowFile(i, "text"), entry.text->style});
    }
    if (show.skipHint) {
        Problem where;
        where.file = showFile;
        where.property = "skipHint";
        where.pointer = "/skipHint";
        Problem fontWhere = where;
        fontWhere.property = "font";
        fontWhere.pointer = "/font";
        texts.push_back({&*show.skipHint, std::string("The skip hint of ") + showFile, fontWhere, where, show.skipHint->style});
    }
    return texts;
}

// " in de", for a text of one language among others; nothing for a plain one
std::string inLanguage(const std::string& language)
{
    return language.empty() ? std::string() : " in " + printable(language);
}

// Every text of the show file in each of its languages: its font can be
// read, has a glyph for each of its characters, the words are there and
// stay on the canvas; and each text has every language some other text has
void checkTexts(Findings& findings)
{
    const ShowRecord& show = Show::current;
    if (!show.fromFile)
        return;
    const std::vector<CheckedText> texts = showTexts();
    std::map<std::string, std::shared_ptr<const Font>> fonts; // each font file once, null when it cannot be read
    std::set<std::string> languages;
    for (const CheckedText& checked : texts)
        for (const auto& [language, words] : checked.text->byLanguage)
            if (!language.empty())
                languages.insert(language);
    const sf::FloatRect canvas(0.f, 0.f, 1920.f, 1080.f);
    for (const CheckedText& checked : texts) {
        const std::string& file = !checked.text->font.empty() ? checked.text->font : show.font;
        std::shared_ptr<const Font> font;
        if (file.empty()) {
            font = Fonts::shipped();
        } else if (fonts.count(file)) {
            font = fonts.at(file);
        } else {
            const FontOpening opened = Fonts::open(file);
            font = fonts[file] = opened.font;
            if (!font) {
                const Problem why = Messages::unloadableFont(file, opened.trouble, opened.libraryText, Fonts::largestFile);
                findings.problem(Show, checked.name + " names font " + printable(file) + ", which cannot be used (" + why.why +
                                           "): its words are drawn in the program's own font.",
                                 checked.fontWhere);
            }
        }
        if (!font)
            font = Fonts::shipped();
        std::set<std::string> has;
        for (const auto& [language, words] : checked.text->byLanguage) {
            has.insert(language);
            if (words.find_first_not_of(" \t\r\n") == std::string::npos) {
                findings.note(Show, checked.name + " has an empty text" + inLanguage(language) + ": nothing is drawn.",
                              checked.where);
                continue;
            }
            if (!font)
                continue;
            const std::vector<char32_t> missing = Text::missingCharacters(*font, words);
            if (!missing.empty()) {
                std::string named;
                for (std::size_t c = 0; c < missing.size(); ++c)
                    named += (c == 0 ? "" : ", ") + printable(Text::utf8(missing[c])) + " (" + Text::characterName(missing[c]) + ")";
                const std::string fontName = font == Fonts::shipped() ? std::string("the program's own font, ") + Fonts::shippedName + ","
                                                                        : "font " + printable(font->file());
                findings.problem(Show, checked.name + ": " + fontName + " has no glyph for " + named +
                                           inLanguage(language) + "; each shows as a box.",
                                 checked.where);
            }
            const sf::FloatRect ink = Text::inkBounds(Text::layout(font, words, checked.style, language));
            const bool inside = ink.left >= canvas.left && ink.top >= canvas.top &&
                                ink.left + ink.width <= canvas.width && ink.top + ink.height <= canvas.height;
            if (ink.width > 0 && !inside)
                findings.note(Show, checked.name + " runs off the canvas" + inLanguage(language) + ": what lies outside is not seen.",
                              checked.where);
        }
        // A plain string is the same in every language
        if (has.count("") == 0) {
            std::string lacking;
            for (const std::string& language : languages)
                if (has.count(language) == 0)
                    lacking += (lacking.empty() ? "" : ", ") + printable(language);
            if (!lacking.empty())
                findings.note(Show, checked.name + " has no text in " + lacking + ", which other texts have: where one of those is chosen, it shows in "
                                        "another language it has.",
                              checked.where);
        }
    }
}

void checkSprites(Findings& findings)
{
    for (const std::string& key : sortedKeys(SpriteManager::spriteStore))
        if (!isShowSprite(key))
            findings.note(Sprites, "Sprite " + printable(key) + " is not in the show.", at(sprites, key));
}

// Where the check's own " (see above)" stands in a finding: it ends the
// finding's sentence, the last or the one before the count of what follows
// from it. The same words inside an author's key are the key's.
std::size_t pointsAbove(const std::string& message)
{
    const std::string seeAbove = " (see above).";
    const std::size_t at = message.rfind(seeAbove);
    if (at == std::string::npos)
        return at;
    const std::size_t after = at + seeAbove.size();
    if (after == message.size() ||
        (after + 1 < message.size() && message[after] == ' ' && std::isdigit(static_cast<unsigned char>(message[after + 1]))))
        return at;
    return std::string::npos;
}

// The findings as one JSON document, each with what is known of where it is
nlohmann::ordered_json findingsAsJson(const std::vector<Remark>& said, std::size_t problems, std::size_t notes)
{
    const std::string seeAbove = " (see above)";
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Remark& remark : said) {
        const Problem& finding = remark.said;
        nlohmann::ordered_json item;
        item["severity"] = finding.severity == Severity::Problem ? "problem" : "note";
        if (!finding.file.empty())
            item["file"] = finding.file;
        if (!finding.key.empty())
            item["key"] = finding.key;
        if (!finding.property.empty())
            item["property"] = finding.property;
        if (!finding.pointer.empty())
            item["pointer"] = finding.pointer;
        if (finding.line > 0) {
            item["line"] = finding.line;
            item["column"] = finding.column;
        }
        // JSON has no "above": the line it points to comes with it, and the
        // finding it follows from by its place in the list
        std::string message = finding.message;
        const std::size_t above = pointsAbove(message);
        if (above != std::string::npos)
            message.erase(above, seeAbove.size());
        item["message"] = message;
        if (!remark.source.empty())
            item["source"] = remark.source;
        if (!remark.causeFile.empty())
            for (std::size_t i = 0; i < said.size(); ++i)
                if (said[i].said.file == remark.causeFile && said[i].said.key == remark.causeKey && &said[i] != &remark) {
                    item["cause"] = i;
                    break;
                }
        list.push_back(std::move(item));
    }
    // NOTE: keys and paths are the author's bytes; what is not UTF-8 is
    // replaced rather than refused, so the document is always valid JSON
    return {{"findings", std::move(list)}, {"problems", problems}, {"notes", notes}};
}

std::string plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A loop point that the audio library refuses leaves the loop on the whole song
void checkLoopPoint(const std::string& key, const SongFile& file, Findings& findings)
{
    const MusicManager::Song& song = MusicManager::songs.at(key);
    if (file.refusal.empty())
        return;
    // The audio library's own words are not written: the finding says more
    Problem where = at(music, key);
    where.message = file.refusal;
    if (file.sampleCount == 0 || file.channels == 0 || file.sampleRate == 0) {
        findings.problem(Songs, "Song " + printable(key) + "'s file " + printable(song.file) + " holds no sound.", where);
        return;
    }
    // A loop point before the beginning: its catalogue entry has said so
    if (song.loopSpan().offset < sf::Time::Zero)
        return;
    const std::string loopsTo = std::to_string(song.loopSpan().offset.asMilliseconds()) + " ms";
    const sf::Uint64 lengthMs = file.sampleCount / file.channels * 1000 / file.sampleRate;
    findings.problem(Songs, "Song " + printable(key) + " loops back to " + loopsTo + ", at or past its end at " +
                     std::to_string(lengthMs) + " ms, so it loops from its beginning instead.", where);
}

// Some entry plays the song as its sound
bool usedAsSound(const std::string& key)
{
    const std::vector<ShowEntry>& entries = Show::current.entries;
    return std::any_of(entries.begin(), entries.end(), [&](const ShowEntry& entry) { return entry.soundKey == key; });
}

void checkSongs(const std::map<std::string, SongFile>& files, const std::vector<Problem>& records, Findings& findings)
{
    for (const std::string& key : sortedKeys(MusicManager::songs)) {
        if (key != Show::current.songKey && !usedAsSound(key))
            findings.note(Songs, "Song " + printable(key) + " is never played: " +
                                     (Show::current.songKey.empty() ? std::string("the show has no song")
                                                                    : "the show plays " + printable(Show::current.songKey) + " only") +
                                     ".",
                          at(music, key));
        const SongFile& file = files.at(key);
        if (!file.opened && findings.pathCauses.count(music.path + std::string("/") + key))
            continue;
        if (!file.opened) {
            // The audio library's own line is not written: say why here
            const std::string& path = MusicManager::songs.at(key).file;
            std::error_code error;
            const std::string why =
                !std::filesystem::exists(inIntro(path), error) ? "there is no file " + printable(path)
                : !file.unreadable.empty()           ? printable(file.unreadable)
                    : "it is not sound in a format the program plays (WAV, OGG Vorbis, FLAC, MP3, AAC or M4A, or Opus)";
            findings.problem(Songs, "Song " + printable(key) + "'s file " + printable(path) + " cannot be opened: " + why + ".",
                             sourced(at(music, key), records));
        }
        else
            checkLoopPoint(key, file, findings);
    }
}

} // namespace

int runCheck(const CheckOptions& options)
{
    // The start, as the show makes it, without a window: settings, the
    // catalogues with every picture read in full, the overlay, then what the
    // show's first frame asks for, its song and then its slides; then every
    // other song is opened too. What the loaders find is written as a start
    // writes it, and kept
    std::vector<Problem> records;
    std::map<std::string, SongFile> songFiles;
    Findings findings;
    {
        // A lookup that fails only because its catalogue could not be read
        // is not written: the catalogue's finding counts it
        std::set<const Catalogue*> unread;
        // The graphics and audio libraries' own lines say less than the
        // findings do, and would come before their causes
        const SilencedLibraries silenced;
        const Problems::Reporting keep([&](const Problem& record) {
            for (const Catalogue* catalogue : {&textures, &sprites, &music})
                if (record.file == catalogue->path &&
                    (record.finding == Finding::FileUnreadable || record.finding == Finding::NotJson))
                    unread.insert(catalogue);
            if (!followsFromUnread(record, unread, findings.spritesWithoutTexture))
                Problems::write(record);
            records.push_back(record);
        });
        startIntro(Showing::Check);
        if (!Show::current.songKey.empty())
            songFiles[Show::current.songKey] = openSong(Show::current.songKey);
        for (const ShowEntry& entry : Show::current.entries)
            if (!entry.spriteKey.empty() || !entry.text)
                SpriteManager::get(entry.spriteKey);
        for (const std::string& key : sortedKeys(MusicManager::songs))
            if (songFiles.count(key) == 0)
                songFiles[key] = openSong(key);
    }

    checkSettings(records, findings);
    checkShowFile(records, findings);
    for (const Catalogue* catalogue : {&textures, &sprites, &music})
        checkCatalogue(*catalogue, records, findings, songFiles);
    checkTextures(findings);
    checkShowKeys(records, findings);
    checkShowEntries(findings);
    checkTexts(findings);
    checkSprites(findings);
    checkSongs(songFiles, records, findings);
    for (const Catalogue* catalogue : {&textures, &sprites, &music}) {
        if (hasRecord(records, catalogue->path, Finding::FileUnreadable)) {
            findings.note(Folder, "Every file is read from the intro's folder, " + printable(introFolderName()) +
                                      ": name the folder that holds " + configFile +
                                      " and assets/ (orvalen-intro --check FOLDER), or run the program in it.");
            break;
        }
    }

    findings.countHidden();
    std::vector<Remark> said = findings.inOrder();
    if (options.strict)
        for (Remark& finding : said)
            finding.said.severity = Severity::Problem;
    const auto count = [&said](Severity severity) {
        return static_cast<std::size_t>(std::count_if(
            said.begin(), said.end(), [severity](const Remark& remark) { return remark.said.severity == severity; }));
    };
    const std::size_t problems = count(Severity::Problem);
    const std::size_t notes = count(Severity::Note);
    if (options.json) {
        std::cout << findingsAsJson(said, problems, notes).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << std::endl;
    } else {
        for (const Remark& remark : said)
            std::cerr << (remark.said.severity == Severity::Problem ? "Check: Problem: " : "Check: Note: ")
                      << remark.said.message << std::endl;
        std::cerr << "Check: " << plural(problems, "problem", "problems") << ", " << plural(notes, "note", "notes") << "."
                  << std::endl;
    }
    return problems == 0 ? 0 : 1;
}
