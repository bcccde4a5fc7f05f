// What the configuration screens need of the program above the GUI: the environment and
// keyboard settings files, the application's option and availability words and the field's
// social-network objects. The game installs them at start-up; each absent service answers as
// a program without it would: no environment settings (options 18 and 28 write nothing), no
// keyboard table (key assignment shows and changes nothing), option word 0, availability 1.
#pragma once
#include <cstdint>

namespace vireo::gui {

struct ConfigMenuServices {
    bool (*hasEnvironment)() = nullptr;
    // "English" or "Japanese".
    void (*setVoiceLanguage)(const char* name) = nullptr;
    // "Enabled" or "Disabled".
    void (*setDownloadContent)(const char* name) = nullptr;
    bool (*saveEnvironment)() = nullptr;
    // The built-in layout 0 into the table; false when it could not be read.
    bool (*resetKeyboard)() = nullptr;
    // Writes "[Keyboard]" and reloads the key emulation.
    bool (*saveKeyboard)() = nullptr;
    std::uint32_t (*appOptionWord)() = nullptr;
    std::int32_t (*availabilityWord)() = nullptr;
    void (*clearFieldSnsObjects)() = nullptr;
    // Adds to one of the field's play-log counters.
    void (*addPlayLogValue)(std::int32_t index, std::int32_t delta) = nullptr;
    // The controls picture for option 24 (the language's pad) or 27 (the keyboard); the
    // caller releases it. Drawn as a screen picture for a reference height of 720.
    void* (*createPicture)(std::int32_t option, std::int32_t language) = nullptr;
    void (*drawPicture)(void* picture) = nullptr;
    void (*releasePicture)(void* picture) = nullptr;
    // A key's DirectInput name ("Missing" for none).
    const char* (*keyName)(std::uint32_t code) = nullptr;
};

void setConfigMenuServices(const ConfigMenuServices& services);
const ConfigMenuServices& configMenuServices();

// The services' answers with their absent defaults.
std::uint32_t configAppOptionWord();
std::int32_t configAvailabilityWord();
// Keyboard emulation of the first pad (the "KeyboardEmulation" input setting).
bool configKeyboardEmulation();
// The field drops its social-network objects and the database its unused entries.
void dropSnsObjects();
// One of the field's play-log counters counts up (absent: one report, nothing counted).
void addFieldPlayLog(std::int32_t index, std::int32_t delta);

}  // namespace vireo::gui
