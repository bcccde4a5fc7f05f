// What must be known before the window and the managers exist: the process arguments, the
// start-up sizes of the graphics targets, the sound start-up choices and, once program entry
// has made them, the window, its menu bar and the build tag. The game derives its own start-up
// configuration from it, constructs it once and publishes it with SetInitialConfiguration.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Fw::Framework {

class InitialConfiguration : public ::Varn::Kiva::Engine::Memory::Object {
public:
    // Keeps the argument vector by pointer: it must outlive the object (main's argv does).
    // Reads the switches (ReadSwitches) after setting the defaults.
    InitialConfiguration(int argumentCount, char** arguments);
    ~InitialConfiguration() override = default;

    // The text after "-<name>" (name compared without case over its own length only, so a
    // longer argument still matches), one '=' right after the name skipped; null when the
    // argument does not start with '-' or the name differs.
    static const char* MatchSwitch(const char* argument, const char* name);
    // "-KivaDebug=Enabled" / "=Disabled" (any case) set debugMode; the last one wins; other
    // values change nothing. Read only when DebugFacilitiesEnabled() is true.
    void ReadSwitches();
    // Whether ReadSwitches reads the argument in this build (any other one is ignored).
    static bool ReadsArgument(const char* argument);

    std::int32_t argumentCount;
    char** arguments;
    bool debugMode = false;             // "KivaDebug": statistics tracking of two spaces
    std::uint32_t scalingMode = 1;      // 1 scale to fit, 3 no scaling
    std::uint32_t renderWidth = 1280;   // 3-D render targets
    std::uint32_t renderHeight = 720;
    std::uint32_t screenWidth = 1280;   // fixed 2-D screen space
    std::uint32_t screenHeight = 720;
    std::uint32_t shadowMapSize = 1024;  // width; the height is twice it
    bool soundEnabled = true;            // false starts the sound system silent
    const char* soundConfigurationText = nullptr;
    void* window = nullptr;   // the main window, set by program entry
    void* menuBar = nullptr;  // its menu bar, set by program entry
    const char* buildTag = nullptr;
};

// Whether this build carries its debug facilities: false. Tests may switch it.
bool DebugFacilitiesEnabled();
namespace testing {
void SetDebugFacilitiesEnabled(bool on);
}

// The published start-up configuration, or null before the game made it.
InitialConfiguration* GetInitialConfiguration();
void SetInitialConfiguration(InitialConfiguration* configuration);

}  // namespace Varn::Kiva::Engine::Fw::Framework
