#pragma once
// The window settings, read once from config.json before the window exists.

#include <string>

namespace Config {

extern bool fullscreen;       // full-screen style when true, else a window with title bar; default false
extern bool vsync;            // vertical synchronisation; default true
extern std::string language;  // the language texts are shown in ("de", "pt-BR"); empty: the system's
extern std::string title;     // the window's title; default "Orvalen 2017 - 2024"

extern const char* const defaultTitle; // "Orvalen 2017 - 2024"

void reset(); // Puts the settings back to their defaults

} // namespace Config

extern const char* const configFile; // "config.json", in the intro's folder

// Reads config.json from the intro's folder into Config; anything missing,
// broken or of the wrong type keeps its default and is reported in one line
void loadConfig();
