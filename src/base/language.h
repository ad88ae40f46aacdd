#pragma once
// Choosing one language among those a text is written in. Codes are BCP 47
// tags as authors write them ("en", "de-AT", "zh-Hant-TW"); an underscore
// counts as a hyphen and letter case does not count, so "pt_br" is "pt-BR".

#include <string>
#include <vector>

namespace Language {

// The wishes the intro in hand is shown by, in the order they count; set as
// it starts (app/app.cpp), from the command line, the settings and the system
extern std::string fromCommandLine;   // --lang; empty: none given
extern std::vector<std::string> wanted; // what wishes() made of them; "en" alone before a start

// The wishes in the order they count: the command line's, the settings', the
// system's, then "en"; empty ones are left out
std::vector<std::string> wishes(const std::string& commandLine, const std::string& settings, const std::string& system);
// Which of `available` to show (an index into it; 0 when it is empty). Each
// wish in turn is looked for as written, then shortened tag by tag ("de-AT",
// then "de"), then as any region of its language ("de" finds "de-CH"); when no
// wish is found, the first language the text has
std::size_t choose(const std::vector<std::string>& available, const std::vector<std::string>& wishes);
// The language of a POSIX locale name: "de_DE.UTF-8" is "de-DE", "fr" is
// "fr"; empty for "C", "POSIX" or an empty name, which say no language
std::string fromLocale(const std::string& locale);

} // namespace Language
