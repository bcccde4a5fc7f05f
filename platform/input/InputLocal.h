// The stand-in's device world, shared by the device calls and the rig. Guarded by one lock.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include <plat/input/Input.h>
#include <plat/input/Testing.h>

namespace plat::input::local {

struct Controller {
    int id = 0;
    bool attached = true;
    bool xinput = false;
    int userIndex = -1;
    Guid instance{};
    Guid product{};
    std::string name;
    std::vector<testing::AxisDesc> axes;
    std::uint32_t capsFlags = 0;
    ControllerState state{};
    XInputState xstate{};
    bool failStep[4] = {};
    std::vector<std::uint32_t> failedRanges;  // axis indexes whose range query fails
    std::string deviceId;
};

enum class Kind { Keyboard, Mouse, Controller };

struct Handle {
    Device id = 0;
    Kind kind = Kind::Keyboard;
    int controller = 0;  // for Kind::Controller
    bool formatSet = false;
    bool acquired = false;
    bool lost = false;   // InputLost is due on the next read
    Window window = 0;
    std::uint32_t cooperativeFlags = 0;
    // Buffered key data (keyboards): the edges since the last read, at most bufferSize.
    std::uint32_t bufferSize = 0;
    std::vector<KeyEdge> edges;
    bool overflowed = false;
};

struct World {
    std::mutex lock;
    std::uint8_t keys[kKeyboardStateSize] = {};
    std::string layoutName = "00000409";
    bool layoutFails = false;
    int acquireFailures = 0;
    std::uint32_t acquires = 0;
    int keyboardSetupFailure = -1;
    int mouseSetupFailure = -1;
    MouseState mouse{};
    bool mouseReadFails = false;
    std::vector<Controller> controllers;
    std::vector<Handle> handles;
    std::vector<std::string> extraDeviceIds;
    bool enumerationFails = false;
    bool deviceIdQueryFails = false;
    std::uint32_t enumerations = 0;
    bool xinputOn = true;
    int nextController = 1;
    Device nextHandle = 1;
    std::uint32_t instanceCounter = 0;
};

World& world();
Handle* findHandle(World& w, Device device);
Controller* findController(World& w, int id);
void resetLocked(World& w);
// A key goes down or up: the state byte changes and, when it did, every acquired keyboard
// with a buffer records the edge. Takes the world locked.
void setKeyLocked(World& w, std::uint32_t scanCode, bool down);

// SDL's controller and joystick events (SdlPads.cpp); true when a device came or went. Takes
// an SDL_Event.
bool feedControllerEvent(const void* sdlEvent);
// The motors of the SDL pad that became controller id (SdlPads.cpp): false when no such pad is
// open or it has no rumble. Takes the pad list's lock, never the world's.
bool rumblePad(int controllerId, float heavy, float light);

}  // namespace plat::input::local
