// What must be known before the window and the managers exist: the process arguments, the
// start-up sizes of the graphics targets, the sound start-up choices and, once program entry
// has made them, the window, its menu bar and the build tag. The game derives its own start-up
// configuration from it, constructs it once and publishes it with SetInitialConfiguration.
// Reading the command-line switches is not done here yet.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Fw::Framework {

class InitialConfiguration : public ::Varn::Kiva::Engine::Memory::Object {
public:
    // Keeps the argument vector by pointer: it must outlive the object (main's argv does).
    InitialConfiguration(int argumentCount, char** arguments)
        : argumentCount(argumentCount), arguments(arguments) {}
    ~InitialConfiguration() override = default;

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

// The published start-up configuration, or null before the game made it.
InitialConfiguration* GetInitialConfiguration();
void SetInitialConfiguration(InitialConfiguration* configuration);

}  // namespace Varn::Kiva::Engine::Fw::Framework
