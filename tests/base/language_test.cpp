// Choosing the language of a text: the wishes in their order, each found
// as written, shortened or by its language alone, then the text's first

#include "base/language.h"

#include <gtest/gtest.h>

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

} // namespace
