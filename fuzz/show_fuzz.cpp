// Fuzzes loadShowFile: the input becomes the show file in a private working
// dir. Checks: every record is about the show file and its line is one line
// of the show's own; a file that is not JSON, no object, or leaves no entry
// that can play gives false and the built-in show; otherwise exactly the
// entries that can play, in their order, each with every member the file
// gives it (its sprite and words, seconds, fades, leaving, motion, sound,
// skipping and the look of its text) or the member's default where the
// file's value is wrong, and the show's own members likewise; and the show's
// answers (length, order, pacing, seeking, how each entry looks) stay sound.

#include "fuzz_support.h"

#include "base/problems.h"
#include "scenes/show.h"
#include "scenes/show_file.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace {

// As the show file's reader keeps them: in the order they are written
using json = nlohmann::ordered_json;

// The document as the program reads it, in its written order; false on a parse error
bool parseInOrder(const std::uint8_t* data, std::size_t size, json& document)
{
    // The bytes go into a string of exactly `size` characters, zero bytes included, so the parser
    // sees the whole input and no more.
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    // Building into an ordered_json keeps each object's members in the order written, which the
    // expected entries and words depend on; exceptions are turned off so a malformed input makes
    // the parse return false instead of throwing.
    nlohmann::detail::json_sax_dom_parser<json> builder(document, false);
    return json::sax_parse(in, &builder, json::input_format_t::json, false);
}

// Seconds as the file may give them: a finite number that fits a float, not
// below 0, and above 0 unless `zero` may be
std::optional<float> seconds(const json& value, bool zero)
{
    // Strings, booleans and null are refused outright, so "7" or true never count as seconds.
    if (!value.is_number())
        return std::nullopt;
    // Integers and floats alike are read as double before the range test, so 1e39 is refused here
    // instead of turning into infinity once narrowed to float.
    const double given = value.get<double>();
    if (!std::isfinite(given) || given < 0 || given > std::numeric_limits<float>::max())
        return std::nullopt;
    // The test runs on the narrowed value: 1e-50 is positive as a double but becomes 0 as a float,
    // so it is refused where zero is not allowed, and -0 passes only where it is.
    const float taken = static_cast<float>(given);
    if (taken > 0 || (zero && taken == 0))
        return taken;
    return std::nullopt;
}

// A wrong or missing value gives the fallback, e.g. secondsOr("3", false, 7.f) gives 7 because a
// string is no number.
float secondsOr(const json& value, bool zero, float fallback)
{
    return seconds(value, zero).value_or(fallback);
}

// Like seconds but signed and zero allowed, for positions and scales; only non-finite values or
// values beyond float's range are refused.
std::optional<float> number(const json& value)
{
    if (!value.is_number())
        return std::nullopt;
    const double given = value.get<double>();
    if (!std::isfinite(given) || std::fabs(given) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(given);
}

// "#RRGGBB", or "#RRGGBBAA" where `alpha` may be
std::optional<sf::Color> colour(const json& value, bool alpha)
{
    if (!value.is_string())
        return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    // Seven characters always, nine only where alpha is allowed; every character after the '#'
    // must be a hex digit, so "#12345g" is refused before any digit is read.
    if ((text.size() != 7 && !(alpha && text.size() == 9)) || text[0] != '#' ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        return std::nullopt;
    // Each part reads two hex digits starting at 1 + 2i: "#ff8000" gives 255, 128, 0 and then
    // alpha 255 because there is no fourth pair.
    const auto part = [&text](std::size_t i) { return static_cast<sf::Uint8>(std::stoul(text.substr(1 + 2 * i, 2), nullptr, 16)); };
    return sf::Color(part(0), part(1), part(2), text.size() == 9 ? part(3) : 255);
}

// A string, or a non-empty object of strings under non-empty language codes
std::optional<std::vector<std::pair<std::string, std::string>>> words(const json& value)
{
    // A plain string becomes one pair under the empty language code.
    std::vector<std::pair<std::string, std::string>> out;
    if (value.is_string()) {
        out.emplace_back("", value.get<std::string>());
        return out;
    }
    // An empty object is refused as well, so a text always has at least one language.
    if (!value.is_object() || value.empty())
        return std::nullopt;
    for (auto item = value.begin(); item != value.end(); ++item) {
        // One bad pair refuses the whole object instead of dropping just that pair.
        if (item.key().empty() || !item.value().is_string())
            return std::nullopt;
        out.emplace_back(item.key(), item.value().get<std::string>());
    }
    return out;
}

// Missing members keep Placement's defaults; each given member must be a finite number.
std::optional<Placement> placement(const json& value)
{
    if (!value.is_object())
        return std::nullopt;
    Placement out;
    for (auto member = value.begin(); member != value.end(); ++member) {
        const std::optional<float> given = number(member.value());
        if (!given)
            return std::nullopt;
        // A scale of 0 or below falls through to the last branch and refuses the whole placement,
        // as any unknown key does.
        if (member.key() == "scale" && *given > 0)
            out.scale = *given;
        else if (member.key() == "x")
            out.x = *given;
        else if (member.key() == "y")
            out.y = *given;
        else
            return std::nullopt;
    }
    return out;
}

// All or nothing: one bad member, a placement that fails or an unknown easing name, makes the
// whole motion absent.
std::optional<Motion> motion(const json& value)
{
    if (!value.is_object())
        return std::nullopt;
    Motion out;
    for (auto member = value.begin(); member != value.end(); ++member) {
        if (member.key() == "from" || member.key() == "to") {
            const std::optional<Placement> place = placement(member.value());
            if (!place)
                return std::nullopt;
            (member.key() == "from" ? out.from : out.to) = *place;
        } else if (member.key() == "easing" && member.value() == "linear") {
            out.easing = Easing::Linear;
        } else if (member.key() == "easing" && member.value() == "ease-in-out") {
            out.easing = Easing::EaseInOut;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// The member's value where it is one of the names, in the order of `values`
template <typename Value, std::size_t Count>
std::optional<Value> oneOf(const json& value, const char* const (&names)[Count], const Value (&values)[Count])
{
    // Names and values pair by index, and the shared Count makes both arrays the same length; the
    // first match wins, and a non-string never matches.
    for (std::size_t i = 0; i < Count; ++i)
        if (value == names[i])
            return values[i];
    return std::nullopt;
}

// The look of an entry's words, from the members the file gives
TextStyle textStyle(const json& entry)
{
    // Each member falls back to TextStyle's default on its own, so a bad textColor leaves a good
    // textSize in force.
    TextStyle style;
    if (entry.contains("textSize"))
        style.size = secondsOr(entry.at("textSize"), false, style.size);
    if (entry.contains("textColor"))
        style.colour = colour(entry.at("textColor"), true).value_or(style.colour);
    // A textOutline that is not an object is ignored entirely.
    if (entry.contains("textOutline") && entry.at("textOutline").is_object()) {
        sf::Color rim = sf::Color::Black;
        float thickness = 0;
        // Outline members are all or nothing: one bad member keeps the default outline, while a
        // good object with no color gives black and with no thickness gives 0.
        bool good = true;
        for (auto member = entry.at("textOutline").begin(); member != entry.at("textOutline").end(); ++member) {
            if (member.key() == "color" && colour(member.value(), true))
                rim = *colour(member.value(), true);
            else if (member.key() == "thickness" && seconds(member.value(), true))
                thickness = *seconds(member.value(), true);
            else
                good = false;
        }
        if (good) {
            style.outlineColour = rim;
            style.outlineThickness = thickness;
        }
    }
    const json* position = entry.contains("textPosition") ? &entry.at("textPosition") : nullptr;
    // The position needs an array of exactly two numbers; anything else keeps the default.
    if (position && position->is_array() && position->size() == 2 && number((*position)[0]) && number((*position)[1]))
        style.position = {*number((*position)[0]), *number((*position)[1])};
    if (entry.contains("textAlign")) {
        const char* const names[] = {"left", "center", "right"};
        const TextAlign aligns[] = {TextAlign::Left, TextAlign::Center, TextAlign::Right};
        style.align = oneOf(entry.at("textAlign"), names, aligns).value_or(style.align);
    }
    return style;
}

bool sameStyle(const TextStyle& a, const TextStyle& b)
{
    // Floats are compared with exact equality, so the program's value must match what the harness
    // derived from the same text.
    return a.size == b.size && a.colour == b.colour && a.outlineColour == b.outlineColour &&
           a.outlineThickness == b.outlineThickness && a.position == b.position && a.align == b.align;
}

bool samePlacement(const Placement& a, const Placement& b) { return a.scale == b.scale && a.x == b.x && a.y == b.y; }

bool sameText(const std::optional<ShowText>& a, const std::optional<ShowText>& b)
{
    // Two absent texts count as the same; one present and one absent differ.
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->byLanguage == b->byLanguage && a->font == b->font && sameStyle(a->style, b->style));
}

// The first member in which two entries differ; empty when none does
std::string differs(const ShowEntry& a, const ShowEntry& b)
{
    // The order of the tests picks which member is named when several differ; the position in the
    // file is checked last.
    if (a.spriteKey != b.spriteKey)
        return "sprite";
    if (a.seconds != b.seconds)
        return "seconds";
    if (a.fadeIn != b.fadeIn)
        return "fadeIn";
    if (a.leave != b.leave)
        return "leave";
    if (a.fadeOut != b.fadeOut)
        return "fadeOut";
    if (a.motion.has_value() != b.motion.has_value() ||
        (a.motion && (!samePlacement(a.motion->from, b.motion->from) || !samePlacement(a.motion->to, b.motion->to) ||
                      a.motion->easing != b.motion->easing)))
        return "motion";
    if (a.soundKey != b.soundKey)
        return "sound";
    if (a.skippable != b.skippable)
        return "skippable";
    if (!sameText(a.text, b.text))
        return "text";
    if (a.inFile != b.inFile)
        return "its place in the file";
    return "";
}

// The first member in which two shows differ; empty when none does
std::string differs(const ShowRecord& a, const ShowRecord& b)
{
    // Show-level members are checked before entries, so a wrong song is reported even when the
    // entries also differ.
    if (a.songKey != b.songKey)
        return "song";
    if (a.fadeSeconds != b.fadeSeconds)
        return "fadeFromBlackSeconds";
    if (a.fadeToBlackSeconds != b.fadeToBlackSeconds)
        return "fadeToBlackSeconds";
    if (a.songFadeIn != b.songFadeIn || a.songFadeOut != b.songFadeOut)
        return "the song's fades";
    if (a.background != b.background)
        return "background";
    if (a.font != b.font)
        return "font";
    if (!sameText(a.skipHint, b.skipHint))
        return "skipHint";
    if (a.skipHintAfter != b.skipHintAfter)
        return "skipHintAfter";
    // Entries are compared pair by pair only once the counts match; the index named is zero-based,
    // e.g. "entry 0's fadeIn".
    if (a.entries.size() != b.entries.size())
        return "the number of entries";
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const std::string member = differs(a.entries[i], b.entries[i]);
        if (!member.empty())
            return "entry " + std::to_string(i) + "'s " + member;
    }
    return "";
}

// One entry as the file gives it; none when it cannot play
std::optional<ShowEntry> expectedEntry(const json& entry, float perEntry, std::size_t inFile)
{
    // Any entry that is not an object is dropped, but still counts toward the positions of the
    // entries after it.
    if (!entry.is_object())
        return std::nullopt;
    const bool hasSprite = entry.contains("sprite"), hasText = entry.contains("text");
    // An entry needs a sprite or a text; a sprite that is present but not a string drops the entry
    // even when it has a text.
    if ((!hasSprite && !hasText) || (hasSprite && !entry.at("sprite").is_string()))
        return std::nullopt;
    ShowEntry wanted;
    wanted.inFile = inFile;
    wanted.spriteKey = hasSprite ? entry.at("sprite").get<std::string>() : "";
    if (hasText) {
        const auto given = words(entry.at("text"));
        // A text that is present but malformed drops the whole entry instead of falling back.
        if (!given)
            return std::nullopt;
        wanted.text.emplace();
        wanted.text->byLanguage = *given;
        // An empty or non-string font is ignored and the text keeps its default font.
        if (entry.contains("font") && entry.at("font").is_string() && !entry.at("font").get<std::string>().empty())
            wanted.text->font = entry.at("font").get<std::string>();
        wanted.text->style = textStyle(entry);
    }
    // A wrong number of seconds keeps the entry's place
    wanted.seconds = entry.contains("seconds") ? secondsOr(entry.at("seconds"), false, perEntry) : perEntry;
    // fadeIn is optional: a wrong value, such as -1, leaves it absent, while 0 is kept.
    if (entry.contains("fadeIn"))
        wanted.fadeIn = seconds(entry.at("fadeIn"), true);
    if (entry.contains("leave")) {
        const char* const names[] = {"stay", "crossfade", "fade", "cut"};
        const Leave leaves[] = {Leave::Stay, Leave::Crossfade, Leave::Fade, Leave::Cut};
        // An unknown leave name falls back to Stay, as the member being missing does.
        wanted.leave = oneOf(entry.at("leave"), names, leaves).value_or(Leave::Stay);
    }
    if (entry.contains("fadeOut"))
        wanted.fadeOut = secondsOr(entry.at("fadeOut"), true, 1.f);
    if (entry.contains("motion"))
        wanted.motion = motion(entry.at("motion"));
    // A non-string sound and a non-boolean skippable are ignored and keep their defaults.
    if (entry.contains("sound") && entry.at("sound").is_string())
        wanted.soundKey = entry.at("sound").get<std::string>();
    if (entry.contains("skippable") && entry.at("skippable").is_boolean())
        wanted.skippable = entry.at("skippable").get<bool>();
    return wanted;
}

// The show the file must give, from the harness's own parse; false when the built-in one must play
bool expectedShow(const std::uint8_t* data, std::size_t size, ShowRecord& show)
{
    json document;
    // On a parse error or a non-object document the caller compares against a fresh ShowRecord, so
    // nothing set here matters then.
    if (!parseInOrder(data, size, document) || !document.is_object())
        return false;
    // secondsPerEntry defaults to 7, and a wrong value also gives 7; each entry's own seconds fall
    // back to this.
    const float perEntry =
        document.contains("secondsPerEntry") ? secondsOr(document.at("secondsPerEntry"), false, 7.f) : 7.f;
    if (document.contains("song") && document.at("song").is_string())
        show.songKey = document.at("song").get<std::string>();
    // null removes the song, a string replaces it, and any other value keeps the default.
    if (document.contains("song") && document.at("song").is_null())
        show.songKey.clear();
    // Each show-level time accepts zero and keeps its current default when wrong.
    const auto secondsOf = [&document](const char* name, float& out) {
        if (document.contains(name))
            out = secondsOr(document.at(name), true, out);
    };
    secondsOf("fadeFromBlackSeconds", show.fadeSeconds);
    secondsOf("fadeToBlackSeconds", show.fadeToBlackSeconds);
    secondsOf("songFadeIn", show.songFadeIn);
    secondsOf("songFadeOut", show.songFadeOut);
    secondsOf("skipHintAfter", show.skipHintAfter);
    // The background takes no alpha: "#RRGGBBAA" is refused and the default kept.
    if (document.contains("background"))
        show.background = colour(document.at("background"), false).value_or(show.background);
    if (document.contains("font") && document.at("font").is_string() && !document.at("font").get<std::string>().empty())
        show.font = document.at("font").get<std::string>();
    if (document.contains("skipHint")) {
        const json& hint = document.at("skipHint");
        // true gives the built-in hint text under the empty language, false gives no hint, and a
        // malformed value keeps the default.
        if (hint.is_boolean()) {
            show.skipHint.reset();
            if (hint.get<bool>()) {
                show.skipHint.emplace();
                show.skipHint->byLanguage = {{"", skipHintText}};
            }
        } else if (const auto given = words(hint)) {
            show.skipHint.emplace();
            show.skipHint->byLanguage = *given;
        }
    }
    // Cleared so the built-in show's entries never mix with the file's.
    show.entries.clear();
    // Without an entries array the built-in show must play, even when other members were good.
    if (!document.contains("entries") || !document.at("entries").is_array())
        return false;
    const json& entries = document.at("entries");
    // inFile is the one-based position among all items, dropped ones included: [5, {"sprite":"a"}]
    // gives one entry with inFile 2.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (const std::optional<ShowEntry> entry = expectedEntry(entries[i], perEntry, i + 1))
            show.entries.push_back(*entry);
    // A file whose every entry is dropped gives false and the built-in show.
    return !show.entries.empty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Records are gathered here while the loader runs, for checks that the printed lines alone
    // cannot make.
    std::vector<Problem> records;
    const fuzz::LoaderRun run = fuzz::runLoader("show.json", data, size, [&records](const std::string& name) {
        // The reporter both keeps each record and writes it as usual, so the captured lines still
        // show what the program prints.
        const Problems::Reporting keep([&records](const Problem& record) {
            records.push_back(record);
            Problems::write(record);
        });
        return loadShowFile(name);
    });
    const std::vector<std::string>& lines = run.lines;
    // The program's own parse says whether the input failed to parse, to set against the not-JSON
    // records.
    const fuzz::Parsed parsed = fuzz::parseLikeTheProgram(data, size);

    for (const Problem& record : records) {
        FUZZ_CHECK(record.file == "show.json", "every record must be about the show file", lines);
        FUZZ_CHECK(record.message.find('\n') == std::string::npos && record.message.find('\r') == std::string::npos,
                   "a record's line must stay one line", lines);
        // Quiet records are held only to the one-line rule, not to the "Show: " prefix.
        if (!record.quiet)
            FUZZ_CHECK(record.message.compare(0, 6, "Show: ") == 0, "a show line must begin with \"Show: \"", lines);
    }
    const std::size_t notJson = std::count_if(records.begin(), records.end(),
                                              [](const Problem& r) { return r.finding == Finding::NotJson; });
    // Exactly one not-JSON record when the parse failed, and none otherwise.
    FUZZ_CHECK(notJson == (parsed.failed ? 1u : 0u), "the not-JSON line must come once exactly when the parser throws",
               lines);

    ShowRecord expected;
    const bool plays = expectedShow(data, size, expected);
    // The loader's result must agree with the harness's own reading of the file.
    FUZZ_CHECK(run.result == plays, "the file must give the show exactly when some entry can play", lines);
    if (plays) {
        const std::string member = differs(Show::current, expected);
        FUZZ_CHECK(member.empty(), "the show must be what the file gives, but differs in " + member, lines);
    } else {
        const std::string member = differs(Show::current, ShowRecord());
        FUZZ_CHECK(member.empty(), "without a show that can play, the built-in one plays, but differs in " + member,
                   lines);
        // Falling back to the built-in show must always leave at least one record saying why.
        FUZZ_CHECK(!records.empty(), "a show file that gives nothing must say why", lines);
    }

    // What the rest of the program asks of the show must stay finite
    const ShowRecord& show = Show::current;
    // These checks hold for the file's show and the built-in one alike.
    const double length = Show::length(show);
    FUZZ_CHECK(std::isfinite(length) && length > 0, "the show's length must be finite and positive", lines);
    // At the show's full length the entry index is one past the last entry, i.e. the entry count.
    FUZZ_CHECK(Show::entryAt(show, length) == show.entries.size(), "past the end, no entry fades in", lines);
    FUZZ_CHECK(Show::entryAt(show, 0) == 0, "the first entry fades in at the start", lines);
    // Seeking to the end at a 60th of a second per frame must take at least one frame.
    FUZZ_CHECK(Show::framesToReach(length, 1.f / 60) >= 1, "seeking needs one frame at least", lines);
    FUZZ_CHECK(!Show::orderText(show).empty() && !Show::pacingText(show).empty(), "--help must describe the show",
               lines);
    // Either some sprite is in use, or some entry has no sprite and so shows only its words.
    FUZZ_CHECK(!Show::spriteUses(show).empty() || std::any_of(show.entries.begin(), show.entries.end(),
                                                             [](const ShowEntry& e) { return e.spriteKey.empty(); }),
               "every show of pictures uses a sprite", lines);
    // Each entry looks like something at every moment of its slot and after
    for (std::size_t i = 0; i < show.entries.size(); ++i) {
        // The following entry is passed along, or null for the last one.
        const ShowEntry* next = i + 1 < show.entries.size() ? &show.entries[i + 1] : nullptr;
        const double begins = Show::entryBegins(show, i);
        // Each entry is sampled at its start, halfway, at the end of its slot and at twice its
        // slot, past where it may already be leaving.
        for (const double into : {0.0, 0.5, 1.0, 2.0}) {
            const double clock = begins + into * show.entries[i].seconds;
            const EntryLook look = Show::lookAt(show.entries[i], next, begins, clock, 1.f);
            FUZZ_CHECK(std::isfinite(look.opacity) && look.opacity >= 0 && look.opacity <= 1,
                       "an entry's opacity is outside 0 to 1", lines);
            FUZZ_CHECK(std::isfinite(look.placement.scale) && std::isfinite(look.placement.x) &&
                           std::isfinite(look.placement.y),
                       "an entry's motion has it nowhere", lines);
        }
    }
    // The song's level is sampled at the show's midpoint and the black at its very end; both must
    // lie between 0 and 1.
    const float level = Show::songLevel(show, length / 2), black = Show::blackAtTheEnd(show, length);
    FUZZ_CHECK(level >= 0 && level <= 1 && black >= 0 && black <= 1, "the song's level or the black is outside 0 to 1",
               lines);
    // Reset so the next input starts again from the built-in show.
    Show::reset();
    return 0;
}
