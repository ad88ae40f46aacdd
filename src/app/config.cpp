#include "app/config.h"

#include "base/files.h"
#include "base/messages.h"
#include "base/names.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <vector>

namespace Config {

const char* const defaultTitle = "Orvalen 2017 - 2024";

bool fullscreen = false;
bool vsync = true;
std::string language;
std::string title = defaultTitle;

void reset()
{
    fullscreen = false;
    vsync = true;
    language.clear();
    title = defaultTitle;
}

} // namespace Config

const char* const configFile = "config.json";

namespace {

// Every member the settings file may have, in the order they are read, with
// the field each sets; show_fps is accepted and without effect
struct Setting {
    const char* name;
    bool* field;        // null: read, then ignored
    std::string* text;  // a setting that is a string sets this instead
};
const std::array<Setting, 5> settings = {{
    {"fullscreen", &Config::fullscreen, nullptr},
    {"vsync", &Config::vsync, nullptr},
    {"show_fps", nullptr, nullptr},
    {"language", nullptr, &Config::language},
    {"title", nullptr, &Config::title},
}};

// Where an editor finds the file's schema; the program ignores it, rightly
const char* const schemaMember = "$schema";

bool isSetting(const std::string& name)
{
    for (const Setting& setting : settings)
        if (name == setting.name)
            return true;
    return name == schemaMember;
}

// Sets the field from a member of its type; any other value keeps the default
void readSetting(const nlohmann::json& document, const Setting& setting)
{
    if (!document.contains(setting.name))
        return;
    const nlohmann::json& value = document.at(setting.name);
    if (setting.text) {
        if (!value.is_string())
            return Problems::report(Messages::invalidSetting(setting.name, "a string", value.type_name()));
        *setting.text = value.get<std::string>();
        return;
    }
    if (!value.is_boolean())
        return Problems::report(Messages::invalidSetting(setting.name, "true or false", value.type_name()));
    if (setting.field)
        *setting.field = value.get<bool>();
}

} // namespace

void loadConfig()
{
    std::ifstream file;
    if (!openForReading(inIntro(configFile), file))
        return Problems::report(Messages::configMissing());
    nlohmann::json document;
    try {
        file >> document;
    } catch (const nlohmann::json::exception& error) {
        return Problems::report(Messages::notJson(configFile, configFile, error.what()));
    }
    file.close();
    if (!document.is_object())
        return Problems::report(Messages::configNotAnObject());
    std::vector<std::string> names;
    for (const Setting& setting : settings)
        names.push_back(setting.name);
    for (auto member = document.begin(); member != document.end(); ++member)
        if (!isSetting(member.key())) {
            const std::string meant = closestName(member.key(), names);
            std::string meantsDefault;
            for (const Setting& setting : settings)
                if (meant == setting.name && setting.field)
                    meantsDefault = *setting.field ? "true" : "false";
                else if (meant == setting.name && setting.text)
                    meantsDefault = setting.text->empty() ? "the system's" : *setting.text;
            Problems::report(Messages::unknownSetting(member.key(), meant, meantsDefault));
        }
    for (const Setting& setting : settings)
        readSetting(document, setting);
}
