// What the system says, on Linux, the BSDs and macOS

#include "base/system.h"

#include "base/language.h"

#include <dlfcn.h>
#ifdef __GLIBC__
#include <link.h>
#endif

#include <cstdlib>
#include <filesystem>

namespace Platform {

namespace {

// Its address lies in whichever file holds this code
const char marker = 0;

} // namespace

std::string userLanguage()
{
    // The order in which the C library itself looks for the messages' locale
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return Language::fromLocale(value);
    }
    return "";
}

std::string codeFile()
{
    Dl_info info;
    if (dladdr(&marker, &info) == 0 || !info.dli_fname)
        return "";
    std::string file = info.dli_fname;
#ifdef __GLIBC__
    // NOTE: glibc names the main program as it was started (argv[0], a bare
    // name when found on the PATH), so that one is asked of the kernel
    struct link_map* map = nullptr;
    if (dladdr1(&marker, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0 && map && map->l_name &&
        map->l_name[0] == '\0') {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error)
            return program.string();
    }
#endif
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return error ? file : absolute.string();
}

void* loadModule(const std::string& file)
{
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* moduleFunction(void* module, const char* name)
{
    return module ? dlsym(module, name) : nullptr;
}

} // namespace Platform
