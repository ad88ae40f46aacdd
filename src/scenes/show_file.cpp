/*
 * Reads the optional JSON show description into Show::current, reporting each problem and letting
 * defaults stand where a value is wrong. Two member tables, one for the show and one for an entry,
 * pair each key with its JSON types, default, wording and reader. The loader uses them to read
 * values, noteUnknown uses them to flag unknown keys, and showFileMembers describes them for the
 * schema. loadShowFile resets the show, parses the file and reads secondsPerEntry first, because
 * every entry's default seconds depend on it. It then reads the remaining show members and each
 * entry in turn. Show::current is replaced only when at least one entry survives.
 */
#include "scenes/show_file.h"

#include "assets/catalogue.h"
#include "base/colour.h"
#include "base/files.h"
#include "base/messages.h"
#include "base/names.h"
#include "scenes/show.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

// Relative to the intro's folder: loadShowFile passes it through inIntro before opening it.
const char* const showFile = "assets/show.json";
// Set by every call of loadShowFile right after its reset, whether or not the file turns out to
// give a show.
bool showFileRead = false;

namespace {

// Ordered: a text's languages keep the order its author wrote them in, the
// first of them being the one shown when no wish finds another
using json = nlohmann::ordered_json;

// A number of seconds that fits a float: more than 0, or 0 as well when `zero` may be
bool readSeconds(const json& value, bool zero, float& out)
{
    // Anything that is not a JSON number is refused before conversion, including a number written
    // as a string such as "7".
    if (!value.is_number())
        return false;
    const double seconds = value.get<double>();
    // The value is checked as a double first, so NaN, infinities and values beyond float's range
    // never reach the cast.
    if (!std::isfinite(seconds) || seconds > std::numeric_limits<float>::max() || seconds < 0 ||
        (seconds == 0 && !zero))
        return false;
    const float taken = static_cast<float>(seconds);
    // A tiny positive double such as 1e-50 passes the check above but becomes 0 as a float; this
    // second test keeps it out when zero is not allowed.
    if (taken <= 0 && !zero)
        return false;
    // out is written only on success, so the caller's default or earlier value survives any
    // refusal.
    out = taken;
    return true;
}

// Any finite number that fits a float
bool readNumber(const json& value, float& out)
{
    if (!value.is_number())
        return false;
    const double number = value.get<double>();
    // fabs covers both signs at once: -1e39 is refused just as 1e39 is.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(number);
    return true;
}

// "#RRGGBB" or "#RRGGBBAA"
bool readColour(const json& value, sf::Color& out)
{
    if (!value.is_string())
        return false;
    // The accepted forms are left to Colour::parse; out changes only when it yields a colour.
    const std::optional<sf::Color> colour = Colour::parse(value.get_ref<const std::string&>());
    if (colour)
        out = *colour;
    return colour.has_value();
}

// Words: a string, or an object of strings by language
bool readWords(const json& value, std::vector<std::pair<std::string, std::string>>& out)
{
    // Cleared first, so a refusal partway through leaves only the pairs read before it, never
    // leftovers from an earlier call.
    out.clear();
    if (value.is_string()) {
        // A bare string is stored under the empty language name, which no object key can clash
        // with, because empty keys are refused below.
        out.emplace_back("", value.get<std::string>());
        return true;
    }
    if (!value.is_object() || value.empty())
        return false;
    // ordered_json iterates keys in the order they were written, so out keeps the author's order
    // of languages.
    for (auto item = value.begin(); item != value.end(); ++item) {
        if (!item.value().is_string() || item.key().empty())
            return false;
        out.emplace_back(item.key(), item.value().get<std::string>());
    }
    return true;
}

// Only scale, x and y are accepted, each a finite float and scale above 0. Missing members keep
// out's current values. A refusal can leave earlier members already written, which is why callers
// read into a copy.
bool readPlacement(const json& value, Placement& out)
{
    if (!value.is_object())
        return false;
    for (auto member = value.begin(); member != value.end(); ++member) {
        const std::string& name = member.key();
        float number = 0;
        // An unknown name fails before its value is even looked at.
        if ((name != "scale" && name != "x" && name != "y") || !readNumber(member.value(), number))
            return false;
        if (name == "scale" && number <= 0)
            return false;
        (name == "scale" ? out.scale : name == "x" ? out.x : out.y) = number;
    }
    return true;
}

// A fresh Motion starts from its own defaults, and from, to and easing are each optional. Any
// unknown key or bad value fails the whole object. out is assigned only at the end, so a refusal
// leaves it untouched.
bool readMotion(const json& value, std::optional<Motion>& out)
{
    if (!value.is_object())
        return false;
    Motion motion;
    for (auto member = value.begin(); member != value.end(); ++member) {
        const std::string& name = member.key();
        if (name == "from" || name == "to") {
            if (!readPlacement(member.value(), name == "from" ? motion.from : motion.to))
                return false;
        } else if (name == "easing") {
            // Comparing json with a string literal is false for any non-string value, so numbers
            // and objects fall through to the refusal.
            if (member.value() == "linear")
                motion.easing = Easing::Linear;
            else if (member.value() == "ease-in-out")
                motion.easing = Easing::EaseInOut;
            else
                return false;
        } else {
            return false;
        }
    }
    out = motion;
    return true;
}

// What one member of the show file, or of one of its entries, may be: its
// name, the JSON types it takes, its default, what it must be in words, what
// stands when it is wrong, and its reader. Each list is the one declaration
// of its members: the loader walks it, unknown names are noted against it,
// and the schema's agreement test compares schemas/show.schema.json with it.
template <typename Target>
struct Member {
    // Also the exact JSON key the loaders look up with contains and at.
    const char* name;
    // JSON type names as the schema spells them; showFileMembers passes them on unchanged.
    std::vector<std::string> types;
    json defaultValue;  // null: none, or it depends on another member
    const char* wanted; // "a number of seconds greater than 0"
    const char* kept;   // what stands when the value is wrong: "it stays 7"
    // Null for members the loader reads itself (entries, secondsPerEntry, sprite, text, seconds);
    // the generic loops skip those.
    bool (*read)(const json& value, Target& into);
};

// Creates the entry's text the first time a style reader touches it, so size or colour can be set
// in any order. readEntryMembers removes it again when the entry has no "text".
ShowText& textOf(ShowEntry& entry)
{
    if (!entry.text)
        entry.text.emplace();
    return *entry.text;
}

// The readers run in this order; entries and secondsPerEntry have none, because loadShowFile reads
// them separately.
const std::vector<Member<ShowRecord>> showMembers = {
    {"entries", {"array"}, nullptr, "an array of entries", "", nullptr},
    {"secondsPerEntry", {"number"}, 7, "a number of seconds greater than 0", "it stays 7", nullptr},
    {"song", {"string", "null"}, "song", "a music key, a string, or null for no song", "it stays song",
     [](const json& v, ShowRecord& show) {
         // null means no song and is stored as an empty key; any other type is refused.
         if (!v.is_string() && !v.is_null())
             return false;
         show.songKey = v.is_string() ? v.get<std::string>() : std::string();
         return true;
     }},
    {"fadeFromBlackSeconds", {"number"}, 2, "a number of seconds, 0 or more", "it stays 2",
     [](const json& v, ShowRecord& show) { return readSeconds(v, true, show.fadeSeconds); }},
    {"fadeToBlackSeconds", {"number"}, 0, "a number of seconds, 0 or more", "it stays 0",
     [](const json& v, ShowRecord& show) { return readSeconds(v, true, show.fadeToBlackSeconds); }},
    {"songFadeIn", {"number"}, 0, "a number of seconds, 0 or more", "it stays 0",
     [](const json& v, ShowRecord& show) { return readSeconds(v, true, show.songFadeIn); }},
    {"songFadeOut", {"number"}, 0, "a number of seconds, 0 or more", "it stays 0",
     [](const json& v, ShowRecord& show) { return readSeconds(v, true, show.songFadeOut); }},
    {"background", {"string"}, "#000000", "a colour, \"#RRGGBB\"", "it stays #000000",
     [](const json& v, ShowRecord& show) {
         sf::Color colour;
         // readColour also accepts "#RRGGBBAA"; the length check of 7 limits the background to the
         // opaque form. Short-circuiting means get_ref runs only once readColour has confirmed a
         // string.
         if (!readColour(v, colour) || v.get_ref<const std::string&>().size() != 7)
             return false;
         show.background = colour;
         return true;
     }},
    {"font", {"string"}, nullptr, "a font file in the intro's folder, a string", "the program's own font is used",
     [](const json& v, ShowRecord& show) {
         // An empty name is refused, so the program's own font stays.
         if (!v.is_string() || v.get_ref<const std::string&>().empty())
             return false;
         show.font = v.get<std::string>();
         return true;
     }},
    {"skipHint", {"boolean", "string", "object"}, false, "true, false, a text or an object of texts by language",
     "no hint is shown",
     [](const json& v, ShowRecord& show) {
         // false clears any hint, and true sets the built-in skipHintText under the empty language
         // name.
         if (v.is_boolean()) {
             show.skipHint.reset();
             if (v.get<bool>()) {
                 show.skipHint.emplace();
                 show.skipHint->byLanguage = {{"", skipHintText}};
             }
             return true;
         }
         // Otherwise the value must be words; the hint is assigned only once they have all been
         // read.
         ShowText hint;
         if (!readWords(v, hint.byLanguage))
             return false;
         show.skipHint = hint;
         return true;
     }},
    {"skipHintAfter", {"number"}, 1, "a number of seconds, 0 or more", "it stays 1",
     [](const json& v, ShowRecord& show) { return readSeconds(v, true, show.skipHintAfter); }},
    {schemaMember, {"string"}, nullptr, "a string", "", [](const json&, ShowRecord&) { return true; }},
};

// NOTE: "seconds" is read before the others, whose rules and defaults follow from it
const std::vector<Member<ShowEntry>> entryMembers = {
    {"sprite", {"string"}, nullptr, "a sprite key, a string", "", nullptr},
    {"text", {"string", "object"}, nullptr, "a text, or an object of texts by language", "", nullptr},
    {"seconds", {"number"}, nullptr, "a number greater than 0", "its slot is the show's secondsPerEntry", nullptr},
    {"fadeIn", {"number"}, nullptr, "a number of seconds, 0 or more", "it comes in over its whole slot",
     [](const json& v, ShowEntry& entry) {
         // Read into a local first, so a refusal never touches the entry's fadeIn.
         float seconds = 0;
         if (!readSeconds(v, true, seconds))
             return false;
         entry.fadeIn = seconds;
         return true;
     }},
    {"leave", {"string"}, "stay", "stay, crossfade, fade or cut", "it stays",
     [](const json& v, ShowEntry& entry) {
         // Parallel arrays: names[i] spells leaves[i], and the loop bound 4 must stay equal to
         // their length.
         const Leave leaves[] = {Leave::Stay, Leave::Crossfade, Leave::Fade, Leave::Cut};
         const char* names[] = {"stay", "crossfade", "fade", "cut"};
         for (std::size_t i = 0; i < 4; ++i)
             if (v == names[i]) {
                 entry.leave = leaves[i];
                 return true;
             }
         return false;
     }},
    {"fadeOut", {"number"}, 1, "a number of seconds, 0 or more", "it stays 1",
     [](const json& v, ShowEntry& entry) { return readSeconds(v, true, entry.fadeOut); }},
    {"motion", {"object"}, nullptr,
     "an object of from and to, each of scale (above 0), x and y, and easing linear or ease-in-out",
     "it stands still", [](const json& v, ShowEntry& entry) { return readMotion(v, entry.motion); }},
    {"sound", {"string"}, nullptr, "a music key, a string", "it plays no sound",
     [](const json& v, ShowEntry& entry) {
         if (!v.is_string())
             return false;
         entry.soundKey = v.get<std::string>();
         return true;
     }},
    {"skippable", {"boolean"}, true, "true or false", "it can be skipped",
     [](const json& v, ShowEntry& entry) {
         if (!v.is_boolean())
             return false;
         entry.skippable = v.get<bool>();
         return true;
     }},
    {"font", {"string"}, nullptr, "a font file in the intro's folder, a string", "the show's font is used",
     [](const json& v, ShowEntry& entry) {
         if (!v.is_string() || v.get_ref<const std::string&>().empty())
             return false;
         textOf(entry).font = v.get<std::string>();
         return true;
     }},
    {"textSize", {"number"}, 64, "a number of canvas pixels greater than 0", "it stays 64",
     [](const json& v, ShowEntry& entry) { return readSeconds(v, false, textOf(entry).style.size); }},
    {"textColor", {"string"}, "#FFFFFF", "a colour, \"#RRGGBB\" or \"#RRGGBBAA\"", "it stays white",
     [](const json& v, ShowEntry& entry) { return readColour(v, textOf(entry).style.colour); }},
    {"textOutline", {"object"}, nullptr, "an object of color and thickness (0 or more)", "the text has no outline",
     [](const json& v, ShowEntry& entry) {
         if (!v.is_object())
             return false;
         // Colour and thickness default to black and 0, so an empty object is accepted and gives a
         // zero-width outline.
         sf::Color colour = sf::Color::Black;
         float thickness = 0;
         // Any key other than color or thickness, or a thickness that is negative or not a number,
         // refuses the whole object.
         for (auto member = v.begin(); member != v.end(); ++member) {
             if (member.key() == "color") {
                 if (!readColour(member.value(), colour))
                     return false;
             } else if (member.key() != "thickness" || !readSeconds(member.value(), true, thickness)) {
                 return false;
             }
         }
         // Both are written together, only after every member has passed.
         textOf(entry).style.outlineColour = colour;
         textOf(entry).style.outlineThickness = thickness;
         return true;
     }},
    {"textPosition", {"array"}, json::array({960, 540}), "an array of two numbers, [x, y] on the canvas",
     "it stays at the centre",
     [](const json& v, ShowEntry& entry) {
         sf::Vector2f position;
         // Exactly two finite numbers; [10, 20] sets x 10 and y 20, while [10] or [10, 20, 30] is
         // refused.
         if (!v.is_array() || v.size() != 2 || !readNumber(v[0], position.x) || !readNumber(v[1], position.y))
             return false;
         textOf(entry).style.position = position;
         return true;
     }},
    {"textAlign", {"string"}, "center", "left, center or right", "it stays center",
     [](const json& v, ShowEntry& entry) {
         // Same pairing as leave: names[i] spells aligns[i], and 3 is their length.
         const TextAlign aligns[] = {TextAlign::Left, TextAlign::Center, TextAlign::Right};
         const char* names[] = {"left", "center", "right"};
         for (std::size_t i = 0; i < 3; ++i)
             if (v == names[i]) {
                 textOf(entry).style.align = aligns[i];
                 return true;
             }
         return false;
     }},
};

// Names in declared order, used as the candidates for closestName.
template <typename Target>
std::vector<std::string> namesOf(const std::vector<Member<Target>>& members)
{
    std::vector<std::string> names;
    for (const Member<Target>& member : members)
        names.push_back(member.name);
    return names;
}

// Linear search by exact name; nullptr when the name is not declared.
template <typename Target>
const Member<Target>* find(const std::vector<Member<Target>>& members, const std::string& name)
{
    for (const Member<Target>& member : members)
        if (name == member.name)
            return &member;
    return nullptr;
}

// Each key the list does not declare is reported without stopping the load. The report names the
// nearest declared name, when closestName finds one, together with that member's kept text.
template <typename Target>
void noteUnknown(const std::string& file, const json& object, const std::vector<Member<Target>>& members,
                 const std::string& pointer)
{
    const std::vector<std::string> names = namesOf(members);
    for (auto member = object.begin(); member != object.end(); ++member)
        if (!find(members, member.key())) {
            // The member it most likely is keeps its default: say what that does
            const std::string meant = closestName(member.key(), names);
            // An empty guess means no close name was found, so the message gets no kept text.
            const Member<Target>* known = meant.empty() ? nullptr : find(members, meant);
            Problems::report(Messages::showUnknownMember(file, member.key(), pointer, meant, known ? known->kept : ""));
        }
}

// The members of an entry the show reads besides what it draws and its
// seconds, in the declared order; each wrong one is said, and its default stands
void readEntryMembers(const std::string& file, std::size_t index, const json& entry, ShowEntry& out)
{
    // Only members that have a reader and appear in the entry are read, and in declared order, so
    // fadeIn comes before leave and so on.
    for (const Member<ShowEntry>& member : entryMembers) {
        if (!member.read || !entry.contains(member.name))
            continue;
        // Each reader works on a copy, so a partial write is discarded when it refuses. That
        // covers readPlacement setting x before rejecting y, and textOf creating a text.
        ShowEntry tried = out;
        if (member.read(entry.at(member.name), tried))
            out = std::move(tried);
        else
            Problems::report(Messages::showEntryInvalid(file, index, member.name, member.wanted, entry.at(member.name),
                                                        member.kept));
    }
    // Words come with their look; a look without words draws nothing
    if (out.text && !entry.contains("text"))
        out.text.reset();
}

} // namespace

const char* const skipHintText = "Press Esc to skip";

// The show's members or an entry's, in declared order, as PropertyInfo for the schema comparison.
// Only the show's "entries" is required; every entry member is optional, because sprite and text
// may each stand alone.
std::vector<PropertyInfo> showFileMembers(bool ofEntries)
{
    std::vector<PropertyInfo> described;
    auto describe = [&described](const char* name, const std::vector<std::string>& types, const json& defaultValue,
                                 bool required) {
        described.push_back(PropertyInfo{name, types, required, false, {}, defaultValue});
    };
    if (ofEntries)
        for (const Member<ShowEntry>& member : entryMembers)
            describe(member.name, member.types, member.defaultValue, false);
    else
        for (const Member<ShowRecord>& member : showMembers)
            describe(member.name, member.types, member.defaultValue, std::string(member.name) == "entries");
    return described;
}

bool loadShowFile(const std::string& path, bool reloading)
{
    // The reset comes first, so every early return below leaves the built-in show in place.
    Show::reset();
    showFileRead = true;
    // Until the file gives the show, the built-in one stands in for it
    Show::current.standsInFor = path;
    const std::string opened = inIntro(path);
    std::error_code error;
    if (!std::filesystem::exists(opened, error)) {
        Show::current.standsInFor.clear();
        return false;
    }
    std::ifstream stream;
    if (!openForReading(opened, stream)) {
        Problems::report(Messages::showUnreadable(path, reloading));
        return false;
    }
    json document;
    // A parse error throws; its message goes into the report and the built-in show stays.
    try {
        stream >> document;
    } catch (const json::exception& parseError) {
        Problems::report(Messages::showNotJson(path, parseError.what(), reloading));
        return false;
    }
    // Valid JSON of another type, such as a top-level array, is refused, with its type name
    // reported.
    if (!document.is_object()) {
        Problems::report(Messages::showNotAnObject(path, document.type_name(), reloading));
        return false;
    }
    // Unknown keys are reported first; they never stop the load.
    noteUnknown(path, document, showMembers, "");

    ShowRecord show;
    // Emptied so that the list holds only the entries read below.
    show.entries.clear();
    // Read before everything else because it is each entry's default seconds. Zero is not allowed,
    // so 0 is reported and 7 stands.
    float secondsPerEntry = 7.f;
    if (document.contains("secondsPerEntry") && !readSeconds(document.at("secondsPerEntry"), false, secondsPerEntry)) {
        const Member<ShowRecord>& member = *find(showMembers, "secondsPerEntry");
        Problems::report(Messages::showInvalid(path, member.name, member.wanted, document.at(member.name), "7"));
        secondsPerEntry = 7.f;
    }
    // The same trial-copy pattern as readEntryMembers: a refused value is reported with its kept
    // text, and the show keeps its earlier state.
    for (const Member<ShowRecord>& member : showMembers) {
        if (!member.read || !document.contains(member.name))
            continue;
        ShowRecord tried = show;
        if (member.read(document.at(member.name), tried))
            show = std::move(tried);
        else
            Problems::report(Messages::showInvalid(path, member.name, member.wanted, document.at(member.name),
                                                   member.kept));
    }

    // Checked after the show members so their problems are still reported when entries are
    // missing. A null type name tells the message that the key is absent.
    const json* entries = document.contains("entries") ? &document.at("entries") : nullptr;
    if (!entries || !entries->is_array()) {
        Problems::report(Messages::showWithoutEntries(path, entries ? entries->type_name() : nullptr, reloading));
        return false;
    }
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const json& entry = entries->at(i);
        // A non-object is left out with its type named; messages use the zero-based index i.
        if (!entry.is_object()) {
            Problems::report(Messages::showEntryLeftOut(path, i, "it is " + std::string(entry.type_name()) + ", not an object"));
            continue;
        }
        const std::string pointer = "/entries/" + std::to_string(i);
        noteUnknown(path, entry, entryMembers, pointer);
        // Each entry starts from secondsPerEntry, so one without "seconds" takes the show's slot
        // length.
        ShowEntry wanted;
        wanted.spriteKey.clear();
        wanted.seconds = secondsPerEntry;
        // One-based position in the file: the third entry, i == 2, stores 3, even when earlier
        // entries were left out.
        wanted.inFile = i + 1;
        const bool hasSprite = entry.contains("sprite");
        const bool hasText = entry.contains("text");
        // A sprite of the wrong type drops the whole entry, not just the sprite.
        if (hasSprite && !entry.at("sprite").is_string()) {
            Problems::report(Messages::showEntryLeftOut(path, i, "its sprite must be a sprite key, a string, not " +
                                                                      std::string(entry.at("sprite").type_name())));
            continue;
        }
        std::vector<std::pair<std::string, std::string>> words;
        // Words are read before the emptiness check, so a malformed text is reported as such
        // rather than as a missing text.
        if (hasText && !readWords(entry.at("text"), words)) {
            Problems::report(Messages::showEntryLeftOut(
                path, i, "its text must be a string, or an object of strings by language, not " + entry.at("text").dump()));
            continue;
        }
        // An entry needs something to draw; timing members alone do not keep it.
        if (!hasSprite && !hasText) {
            Problems::report(Messages::showEntryLeftOut(path, i, "it has no sprite and no text"));
            continue;
        }
        if (hasSprite)
            wanted.spriteKey = entry.at("sprite").get<std::string>();
        if (hasText)
            textOf(wanted).byLanguage = std::move(words);
        // NOTE: an entry whose seconds are wrong keeps its place, so that the
        // entries after it still come when the song says they do
        if (entry.contains("seconds") && !readSeconds(entry.at("seconds"), false, wanted.seconds))
            Problems::report(Messages::showEntrySecondsKept(path, i, entry.at("seconds"), secondsPerEntry));
        // Runs after sprite, text and seconds are set, so style readers attach to the words
        // already in place.
        readEntryMembers(path, i, entry, wanted);
        show.entries.push_back(std::move(wanted));
    }
    // Every entry was left out, so false is returned and Show::current is still the reset show.
    if (show.entries.empty()) {
        Problems::report(Messages::showWithoutEntries(path, nullptr, reloading));
        return false;
    }
    show.fromFile = true;
    // The only point where the file's show replaces the current one.
    Show::current = std::move(show);
    return true;
}
