/*
 * Matches language tags. wishes() gathers the wishes in the order they count, and choose() walks
 * them against a text's languages after folding letter case and underscores. fromLocale() turns a
 * POSIX locale name into a tag that can serve as the system's wish. The two globals hold the state
 * that the running intro's choices are made from.
 */
#include "base/language.h"

#include <cctype>

namespace Language {

std::string fromCommandLine;
std::vector<std::string> wanted = {"en"};

namespace {

// A tag as compared: lower case, hyphens only
std::string comparable(const std::string& tag)
{
    std::string out;
    out.reserve(tag.size());
    for (const char c : tag)
        out += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string primary(const std::string& tag)
{
    return tag.substr(0, tag.find('-'));
}

} // namespace

std::vector<std::string> wishes(const std::string& commandLine, const std::string& settings, const std::string& system)
{
    std::vector<std::string> list;
    // Only nonempty wishes are kept, and "en" always comes last, so a text with English is still
    // found when no wish matches.
    for (const std::string* wish : {&commandLine, &settings, &system})
        if (!wish->empty())
            list.push_back(*wish);
    list.push_back("en");
    return list;
}

std::size_t choose(const std::vector<std::string>& available, const std::vector<std::string>& wishes)
{
    std::vector<std::string> tags;
    for (const std::string& tag : available)
        tags.push_back(comparable(tag));
    for (const std::string& wish : wishes) {
        // "zh-hant-tw", then "zh-hant", then "zh"
        std::string wanted = comparable(wish);
        while (!wanted.empty()) {
            for (std::size_t i = 0; i < tags.size(); ++i)
                if (tags[i] == wanted)
                    return i;
            const std::size_t cut = wanted.rfind('-');
            wanted = cut == std::string::npos ? std::string() : wanted.substr(0, cut);
        }
        // Reached only after every shortening has failed: "de-AT" against "en" and "de-CH" misses
        // "de-at" and "de", then the primary "de" finds "de-ch" at index 1.
        const std::string language = primary(comparable(wish));
        if (language.empty())
            continue;
        for (std::size_t i = 0; i < tags.size(); ++i)
            if (primary(tags[i]) == language)
                return i;
    }
    return 0;
}

std::string fromLocale(const std::string& locale)
{
    // language[_territory][.codeset][@modifier]
    const std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return "";
    // A single stray character, such as a space, makes the whole name count as no language.
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            return "";
    std::string tag = name;
    for (char& c : tag)
        if (c == '_')
            c = '-';
    return tag;
}

} // namespace Language
