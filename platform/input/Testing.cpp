/*
 * Lets a test change or inspect the simulated input devices, all of which live in one shared World
 * guarded by its mutex. Each rig function passes a lambda to locked(), so its whole change appears
 * at once to other code that takes the same lock. Plugging a controller appends a record and hands
 * back an integer id; later calls look the record up by that id. Injected failures are only stored
 * here as flags, counts or lists, for the device calls to act on. A reset drops records, handles
 * and pending failures together, so ids from before it must not be reused.
 */
#include <plat/input/Testing.h>

#include <cstdio>
#include <cstring>

#include "InputLocal.h"

namespace plat::input {
namespace local {

// The caller must already hold w.lock, since nothing is locked here.
void resetLocked(World& w) {
    std::memset(w.keys, 0, sizeof w.keys);
    w.layoutName = "00000409";
    w.layoutFails = false;
    w.acquireFailures = 0;
    w.acquires = 0;
    // SetupStep values start at 0 (Create), so -1 matches no step and means that none fails.
    w.keyboardSetupFailure = -1;
    w.mouseSetupFailure = -1;
    w.mouse = MouseState{};
    w.mouseReadFails = false;
    w.controllers.clear();
    w.handles.clear();
    w.extraDeviceIds.clear();
    w.enumerationFails = false;
    w.deviceIdQueryFails = false;
    w.enumerations = 0;
    w.xinputOn = true;
    // Ids and instance GUIDs restart too, so the same plug sequence after a reset gives the same
    // ones again.
    w.nextController = 1;
    w.instanceCounter = 0;
}

}  // namespace local

namespace testing {

using local::Controller;
using local::World;

namespace {

// The mutex is not recursive: f must work on w directly or through the *Locked helpers, because
// calling another rig function from inside it would lock twice. The plain auto return type makes
// the result a copy, taken before the guard lets go.
template <class F>
auto locked(F f) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    return f(w);
}

Guid productGuidFor(std::uint16_t vendorId, std::uint16_t productId) {
    // The shape the system gives product GUIDs of HID devices: product and vendor id first,
    // then the fixed "PIDVID" tail.
    Guid g{};
    // Vendor 0x046D with product 0xC216 gives 0xC216046D. The cast comes before the shift because
    // a 16-bit value would otherwise be promoted to signed int, which 0xC216 << 16 does not fit.
    g.data1 = std::uint32_t(productId) << 16 | vendorId;
    g.data2 = 0;
    g.data3 = 0;
    const std::uint8_t tail[8] = {0x00, 0x00, 0x50, 0x49, 0x44, 0x56, 0x49, 0x44};
    std::memcpy(g.data4, tail, 8);
    return g;
}

// Returns the stored record, not the local copy, so the plug functions can fill in the rest while
// still under the same lock.
Controller& addController(World& w, std::uint16_t vendorId, std::uint16_t productId, const char* name) {
    Controller c;
    c.id = w.nextController++;
    c.product = productGuidFor(vendorId, productId);
    // The counter is raised before use, so two controllers of the same model share a product GUID
    // but differ in data1 here; the first after a reset gets 0x6F1D2B61.
    c.instance = Guid{0x6F1D2B60u + ++w.instanceCounter, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
    c.name = name ? name : "";
    // Zero would mean the hat is pushed up; -1 is centred.
    c.state.hat = -1;
    w.controllers.push_back(c);
    return w.controllers.back();
}

}  // namespace

void reset() {
    locked([](World& w) {
        local::resetLocked(w);
        return 0;
    });
}

void setKey(std::uint32_t scanCode, bool down) {
    locked([&](World& w) {
        local::setKeyLocked(w, scanCode, down);
        return 0;
    });
}

// state must point to 256 readable bytes; the array size in the parameter is not enforced. Only
// bit 7 of each byte counts.
void setKeys(const std::uint8_t state[kKeyboardStateSize]) {
    locked([&](World& w) {
        // Releases first, then presses, each in ascending order.
        for (std::uint32_t i = 0; i < kKeyboardStateSize; ++i)
            if (!(state[i] & 0x80)) local::setKeyLocked(w, i, false);
        // A separate pass keeps the order across keys: going from 0x1E held to 0x10 held releases
        // 0x1E first, although 0x10 is the lower code.
        for (std::uint32_t i = 0; i < kKeyboardStateSize; ++i)
            if (state[i] & 0x80) local::setKeyLocked(w, i, true);
        return 0;
    });
}

void loseKeyboardAcquisition() {
    locked([](World& w) {
        for (local::Handle& h : w.handles) {
            // Handles that are not acquired are left alone, so they are not marked as having lost
            // anything.
            if (h.kind == local::Kind::Keyboard && h.acquired) {
                h.acquired = false;
                h.lost = true;
                h.edges.clear();  // what happened meanwhile is the state's to tell
                h.overflowed = false;
            }
        }
        return 0;
    });
}

// Replaces any count still pending instead of adding to it; 0 cancels the failures.
void failAcquires(int count) {
    locked([&](World& w) {
        w.acquireFailures = count;
        return 0;
    });
}

void failKeyboardSetup(SetupStep step) {
    locked([&](World& w) {
        w.keyboardSetupFailure = int(step);
        return 0;
    });
}

void failMouseSetup(SetupStep step) {
    locked([&](World& w) {
        w.mouseSetupFailure = int(step);
        return 0;
    });
}

// The failure flag is worked out anew on each call, so passing a name after null lifts the
// failure.
void setKeyboardLayoutName(const char* name) {
    locked([&](World& w) {
        w.layoutFails = name == nullptr;
        w.layoutName = name ? name : "";
        return 0;
    });
}

std::uint32_t acquireCount() {
    return locked([](World& w) { return w.acquires; });
}

// Movement adds up in the shared state: moves of 5 and then -2 leave x 3 higher.
void moveMouse(std::int32_t dx, std::int32_t dy) {
    locked([&](World& w) {
        w.mouse.x += dx;
        w.mouse.y += dy;
        return 0;
    });
}

void turnWheel(std::int32_t delta) {
    locked([&](World& w) {
        w.mouse.z += delta;
        return 0;
    });
}

void setMouseButton(int index, bool down) {
    locked([&](World& w) {
        // An index outside 0 to 3 is ignored.
        if (index >= 0 && index < 4) w.mouse.buttons[index] = down ? 0x80 : 0;
        return 0;
    });
}

void setMouseReadFails(bool fails) {
    locked([&](World& w) {
        w.mouseReadFails = fails;
        return 0;
    });
}

int plugController(const ControllerDesc& desc) {
    return locked([&](World& w) {
        Controller& c = addController(w, desc.vendorId, desc.productId, desc.name);
        // With null axes the axisCount is ignored; a non-null pointer with a count of 0 gives a
        // controller without axes.
        if (desc.axes) {
            c.axes.assign(desc.axes, desc.axes + desc.axisCount);
        } else {
            for (AxisType t : {AxisType::X, AxisType::Y, AxisType::Z, AxisType::Rx, AxisType::Ry, AxisType::Rz}) {
                c.axes.push_back({t, AxisAspect::Position, 0, 65535});
            }
        }
        for (const AxisDesc& a : c.axes) {
            std::uint32_t index = std::uint32_t(a.type) * 4 + std::uint32_t(a.aspect);
            // Halving the span and adding min centres ranges that do not start at 0: 0 to 65535
            // gives 32767, -32768 to 32767 gives -1. Axes of type Other start at index 28, past
            // the last slot, and get no value.
            if (index < 28) c.state.axes[index] = a.min + (a.max - a.min) / 2;
        }
        c.capsFlags = desc.capsFlags;
        char id[96];
        // The id at the end keeps two controllers of one model apart.
        std::snprintf(id, sizeof id, "HID\\VID_%04X&PID_%04X\\%d", desc.vendorId, desc.productId, c.id);
        c.deviceId = id;
        return c.id;
    });
}

int plugXInputPad(std::uint16_t vendorId, std::uint16_t productId) {
    return locked([&](World& w) {
        bool taken[kXInputUserCount] = {};
        for (const Controller& other : w.controllers) {
            // Unplugged pads stay in the list, so they are skipped here and their index is free
            // again: with 0, 1 and 2 in use, unplugging 1 makes the next pad take 1.
            if (other.attached && other.xinput && other.userIndex >= 0) taken[other.userIndex] = true;
        }
        Controller& c = addController(w, vendorId, productId, "XInput Pad");
        c.xinput = true;
        for (std::uint32_t i = 0; i < kXInputUserCount; ++i) {
            if (!taken[i]) {
                c.userIndex = int(i);
                break;
            }
        }
        char id[96];
        std::snprintf(id, sizeof id, "HID\\VID_%04X&PID_%04X&IG_00\\%d", vendorId, productId, c.id);
        c.deviceId = id;
        return c.id;
    });
}

// The record is only marked, not erased, so its GUIDs and last state can still be queried by id. A
// second unplug returns false.
bool unplug(int id) {
    return locked([&](World& w) {
        Controller* c = local::findController(w, id);
        if (!c || !c->attached) return false;
        c->attached = false;
        c->userIndex = -1;
        return true;
    });
}

bool setControllerState(int id, const ControllerState& state) {
    return locked([&](World& w) {
        Controller* c = local::findController(w, id);
        if (!c) return false;
        c->state = state;
        return true;
    });
}

// Refuses generic controllers. The packet number is stored as given; nothing here advances it.
bool setXInputState(int id, const XInputState& state) {
    return locked([&](World& w) {
        Controller* c = local::findController(w, id);
        if (!c || !c->xinput) return false;
        c->xstate = state;
        return true;
    });
}

// On failure, including a null out, nothing is written.
bool controllerState(int id, ControllerState* out) {
    return locked([&](World& w) {
        Controller* c = local::findController(w, id);
        if (!c || !out) return false;
        *out = c->state;
        return true;
    });
}

bool xinputState(int id, XInputState* out) {
    return locked([&](World& w) {
        Controller* c = local::findController(w, id);
        if (!c || !c->xinput || !out) return false;
        *out = c->xstate;
        return true;
    });
}

int xinputUserIndex(int id) {
    return locked([&](World& w) {
        Controller* c = local::findController(w, id);
        // An unknown id gives -1 as well, just like an unplugged pad.
        return c ? c->userIndex : -1;
    });
}

bool instanceGuid(int id, Guid* out) {
    return locked([&](World& w) {
        Controller* c = local::findController(w, id);
        if (!c || !out) return false;
        *out = c->instance;
        return true;
    });
}

bool productGuid(int id, Guid* out) {
    return locked([&](World& w) {
        Controller* c = local::findController(w, id);
        if (!c || !out) return false;
        *out = c->product;
        return true;
    });
}

// Steps add up, so one controller can fail at several; an unknown id is silently ignored. Reset
// clears the flags by dropping the controller itself.
void failControllerStep(int id, ControllerStep step) {
    locked([&](World& w) {
        if (Controller* c = local::findController(w, id)) c->failStep[int(step)] = true;
        return 0;
    });
}

void failAxisRange(int id, AxisType type, AxisAspect aspect) {
    locked([&](World& w) {
        if (Controller* c = local::findController(w, id)) {
            // The same type x 4 + aspect number that indexes the state's axes: Z velocity is 2 x 4
            // + 1 = 9.
            c->failedRanges.push_back(std::uint32_t(type) * 4 + std::uint32_t(aspect));
        }
        return 0;
    });
}

void failEnumeration(bool fails) {
    locked([&](World& w) {
        w.enumerationFails = fails;
        return 0;
    });
}

void failDeviceIdQuery(bool fails) {
    locked([&](World& w) {
        w.deviceIdQueryFails = fails;
        return 0;
    });
}

// Null is ignored. Added ids belong to no controller, so unplug does not remove them; a reset
// does.
void addDeviceId(const char* deviceId) {
    locked([&](World& w) {
        if (deviceId) w.extraDeviceIds.push_back(deviceId);
        return 0;
    });
}

// Counts from the last reset, which sets it back to 0.
std::uint32_t enumerationCount() {
    return locked([](World& w) { return w.enumerations; });
}

std::uint32_t openDeviceCount() {
    return locked([](World& w) { return std::uint32_t(w.handles.size()); });
}

bool xinputEnabled() {
    return locked([](World& w) { return w.xinputOn; });
}

}  // namespace testing
}  // namespace plat::input
