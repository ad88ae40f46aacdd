// What the system says, on Windows

#include "base/system.h"

#include <windows.h>

#include <string>

namespace Platform {

namespace {

// Its address lies in whichever file holds this code
const char marker = 0;

// A wide string of the system's as UTF-8
std::string utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return "";
    std::string out(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr) != size)
        return "";
    out.resize(static_cast<std::size_t>(size - 1));
    return out;
}

} // namespace

std::string userLanguage()
{
    // The display language's name ("de-DE"), not the formats' locale
    const LANGID language = GetUserDefaultUILanguage();
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    if (LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) > 0)
        return utf8(name);
    if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0)
        return utf8(name);
    return "";
}

std::string codeFile()
{
    // The program, or the DLL this code is linked into
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&marker), &module))
        return "";
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0)
            return "";
        if (length < path.size()) {
            path.resize(length);
            return utf8(path.c_str());
        }
        // Cut short: a longer path than MAX_PATH
        if (path.size() >= 32768)
            return "";
        path.resize(path.size() * 2);
    }
}

void* loadModule(const std::string& file)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, file.c_str(), -1, nullptr, 0);
    if (size <= 0)
        return nullptr;
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, file.c_str(), -1, &wide[0], size);
    return reinterpret_cast<void*>(LoadLibraryW(wide.c_str()));
}

void* moduleFunction(void* module, const char* name)
{
    return module ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name)) : nullptr;
}

} // namespace Platform
