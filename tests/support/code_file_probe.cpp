// The system file for POSIX in a library of its own, as it is in the game
// library, so that a test can ask it from inside a library which file holds it

#include "base/system.h"

#include <string>

extern "C" __attribute__((visibility("default"))) const char* orvalenProbeCodeFile()
{
    static std::string file;
    file = Platform::codeFile();
    return file.c_str();
}
