// What a POSIX system says: the file that holds the code, from a program
// and from a library (where the program's own files are looked for), and
// the user's language from the locale's variables

#include "base/system.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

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


TEST(System, TheFileThatHoldsTheCodeIsTheProgramOrTheLibrary)
{
    // Linked into the tests, it is the tests' program, wherever it was started from
    EXPECT_EQ(std::filesystem::path(Platform::codeFile()), std::filesystem::read_symlink("/proc/self/exe"));

    // In a library, it is the library's own file
    void* library = dlopen(ORVALEN_CODE_FILE_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << dlerror();
    using Probe = const char* (*)();
    const auto probe = reinterpret_cast<Probe>(dlsym(library, "orvalenProbeCodeFile"));
    ASSERT_TRUE(probe);
    EXPECT_TRUE(std::filesystem::equivalent(probe(), ORVALEN_CODE_FILE_PROBE)) << probe();
    EXPECT_TRUE(std::filesystem::path(probe()).is_absolute()) << probe();
    dlclose(library);
}

} // namespace
