#pragma once
// The fonts the text tests use: the program's own, found as the program
// finds it, and the system's fonts the build found for the tests

#include "text/font.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// DejaVu Sans, beside the tests as beside the program
inline std::shared_ptr<const Font> shippedFont()
{
    return Fonts::shipped();
}

// A font file the build found, opened; null when it is not on this machine
inline std::shared_ptr<const Font> systemFont(const char* path)
{
    if (!path || !*path)
        return nullptr;
    return Fonts::open(path).font;
}

#ifdef ORVALEN_TEST_SERIF_FONT
inline const char* serifFontPath() { return ORVALEN_TEST_SERIF_FONT; }
#else
inline const char* serifFontPath() { return ""; }
#endif
#ifdef ORVALEN_TEST_DEVANAGARI_FONT
inline const char* devanagariFontPath() { return ORVALEN_TEST_DEVANAGARI_FONT; }
#else
inline const char* devanagariFontPath() { return ""; }
#endif
