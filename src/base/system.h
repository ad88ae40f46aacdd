#pragma once
// What the system says about its user, and where this program's own files
// are, for the rooms below the desktop's platform files (app/platform.h).
// The build picks the implementation: system_windows.cpp on Windows,
// system_posix.cpp everywhere else.

#include <string>

namespace Platform {

// The language the user reads, as a BCP 47 tag ("de-DE"); empty when the
// system says none. POSIX: the first of LC_ALL, LC_MESSAGES and LANG that is
// set and not empty (a "C" locale says none). Windows: the user's display
// language.
std::string userLanguage();
// The file that holds this code: the running program, or the game library
// it is linked into, wherever either was installed; empty where it cannot
// be known. Files the program ships are found beside it.
std::string codeFile();
// A module of code loaded while the program runs, and a function of it;
// null when the file cannot be loaded or has no such function
void* loadModule(const std::string& file);
void* moduleFunction(void* module, const char* name);

} // namespace Platform
