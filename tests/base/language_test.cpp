// Choosing the language of a text: the wishes in their order, each found
// as written, shortened or by its language alone, then the text's first;
// and the user's language as the environment's locale gives it

#include "base/language.h"
#include "base/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

struct ChoiceCase {
    std::vector<std::string> available;
    std::vector<std::string> wishes;
    std::size_t chosen;
};

TEST(Language, ChoosesTheFirstWishFoundThenTheTextsFirstLanguage)
{
    const ChoiceCase cases[] = {
        {{"en", "de", "ja"}, {"ja", "en"}, 2},
        {{"en", "de", "ja"}, {"de-AT", "en"}, 1},          // shortened to its language
        {{"en", "de", "de-AT"}, {"de-AT", "en"}, 2},       // as written, before the shorter one
        {{"en", "de"}, {"DE_at"}, 1},                      // letter case and underscore do not count
        {{"fr", "de-CH"}, {"de-AT", "en"}, 1},             // another region of the wished language
        {{"fr", "de-CH", "en"}, {"de", "en"}, 1},          // before the next wish
        {{"fr", "ja"}, {"de", "en"}, 0},                   // none: the text's first
        {{"de", "en"}, {"xx", "en"}, 1},                   // "en" after the others
        {{"zh-Hans", "zh-Hant"}, {"zh-Hant-TW"}, 1},       // shortened tag by tag
        {{"pt", "pt-BR"}, {"pt-BR"}, 1},
        {{"pt-PT", "pt-BR"}, {"pt"}, 0},                   // a region of it, the first one
        {{"en"}, {}, 0},
        {{}, {"en"}, 0},
        {{"en", "de"}, {"", "-", "de"}, 1},                // empty or broken wishes find nothing
    };
    for (const ChoiceCase& c : cases) {
        std::string name;
        for (const std::string& wish : c.wishes)
            name += wish + " ";
        EXPECT_EQ(Language::choose(c.available, c.wishes), c.chosen) << "wishes " << name;
    }
}

TEST(Language, WishesComeInTheirOrderWithEnglishLast)
{
    EXPECT_EQ(Language::wishes("de-AT", "fr", "ja-JP"), (std::vector<std::string>{"de-AT", "fr", "ja-JP", "en"}));
    EXPECT_EQ(Language::wishes("", "fr", ""), (std::vector<std::string>{"fr", "en"}));
    EXPECT_EQ(Language::wishes("", "", ""), (std::vector<std::string>{"en"}));
    // The whole chain: the command line's language missing from a text, the
    // settings' found
    const std::vector<std::string> text = {"en", "fr", "de"};
    EXPECT_EQ(Language::choose(text, Language::wishes("ja", "de", "fr-FR")), 2u);
    EXPECT_EQ(Language::choose(text, Language::wishes("", "", "fr-FR")), 1u);
}

TEST(Language, ALocaleNameGivesItsLanguageAndRegion)
{
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de-DE"}, {"en_US", "en-US"}, {"fr", "fr"},         {"sr_RS@latin", "sr-RS"},
        {"ja_JP.eucJP", "ja-JP"}, {"C", ""},          {"POSIX", ""},        {"C.UTF-8", ""},
        {"", ""},                 {"../de", ""},      {"de DE", ""},
    };
    for (const auto& [locale, language] : cases)
        EXPECT_EQ(Language::fromLocale(locale), language) << '"' << locale << '"';
}

// Sets the locale's variables while it lives, and puts them back
class LocaleVariables {
public:
    LocaleVariables(const char* all, const char* messages, const char* lang)
    {
        set("LC_ALL", all);
        set("LC_MESSAGES", messages);
        set("LANG", lang);
    }
    ~LocaleVariables()
    {
        for (const auto& [name, value] : kept)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }

private:
    void set(const char* name, const char* value)
    {
        const char* was = std::getenv(name);
        kept.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> kept;
};

TEST(Language, TheUsersLanguageIsTheFirstLocaleVariableSet)
{
    struct Case {
        const char *all, *messages, *lang;
        const char* language;
    };
    const Case cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de-DE"},
        {"fr_FR.UTF-8", "ja_JP.UTF-8", "de_DE.UTF-8", "fr-FR"},
        {"", "ja_JP.UTF-8", "de_DE.UTF-8", "ja-JP"}, // an empty one counts as unset
        {nullptr, "", "pt_BR", "pt-BR"},
        {"C", nullptr, "de_DE.UTF-8", ""},            // a C locale says no language, whatever comes after
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        LocaleVariables variables(c.all, c.messages, c.lang);
        EXPECT_EQ(Platform::userLanguage(), c.language)
            << "LC_ALL " << (c.all ? c.all : "unset") << ", LC_MESSAGES " << (c.messages ? c.messages : "unset")
            << ", LANG " << (c.lang ? c.lang : "unset");
    }
}

} // namespace
