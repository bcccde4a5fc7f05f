#include <algorithm>
#include <cstdio>
#include <cstring>

#include "InputLocal.h"

namespace plat::input {

using local::Controller;
using local::Handle;
using local::Kind;
using local::World;

namespace local {

World& world() {
    static World* w = [] {
        auto* created = new World;
        resetLocked(*created);
        return created;
    }();
    return *w;
}

Handle* findHandle(World& w, Device device) {
    for (Handle& h : w.handles) {
        if (h.id == device) return &h;
    }
    return nullptr;
}

Controller* findController(World& w, int id) {
    for (Controller& c : w.controllers) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

void setKeyLocked(World& w, std::uint32_t scanCode, bool down) {
    if (scanCode >= kKeyboardStateSize) return;
    const std::uint8_t byte = down ? 0x80 : 0;
    if (w.keys[scanCode] == byte) return;  // a repeat of a held key is no edge
    w.keys[scanCode] = byte;
    for (Handle& h : w.handles) {
        if (h.kind != Kind::Keyboard || !h.acquired || h.bufferSize == 0) continue;
        if (h.edges.size() >= h.bufferSize) {
            h.overflowed = true;
            continue;
        }
        h.edges.push_back(KeyEdge{std::uint8_t(scanCode), down});
    }
}

}  // namespace local

namespace {

Device addHandle(World& w, Kind kind, int controller) {
    Handle h;
    h.id = w.nextHandle++;
    h.kind = kind;
    h.controller = controller;
    w.handles.push_back(h);
    return h.id;
}

// A read of an acquired device: Ok, or the failure due. Clears a pending loss.
Result readable(Handle& h) {
    if (h.lost) {
        h.lost = false;
        return Result::InputLost;
    }
    if (!h.formatSet) return Result::Failed;
    if (!h.acquired) return Result::NotAcquired;
    return Result::Ok;
}

Controller* attachedController(World& w, const Handle& h) {
    Controller* c = local::findController(w, h.controller);
    return (c && c->attached) ? c : nullptr;
}

}  // namespace

Device createSystemKeyboard() {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    if (w.keyboardSetupFailure == int(testing::SetupStep::Create)) return 0;
    return addHandle(w, Kind::Keyboard, 0);
}

Device createSystemMouse() {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    if (w.mouseSetupFailure == int(testing::SetupStep::Create)) return 0;
    return addHandle(w, Kind::Mouse, 0);
}

namespace {
bool setFormat(Device device, Kind kind) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    Handle* h = local::findHandle(w, device);
    if (!h || h->kind != kind) return false;
    if (kind == Kind::Keyboard && w.keyboardSetupFailure == int(testing::SetupStep::Format)) return false;
    if (kind == Kind::Mouse && w.mouseSetupFailure == int(testing::SetupStep::Format)) return false;
    if (kind == Kind::Controller) {
        Controller* c = local::findController(w, h->controller);
        if (!c || c->failStep[int(testing::ControllerStep::Format)]) return false;
    }
    h->formatSet = true;
    return true;
}
}  // namespace

bool setKeyboardFormat(Device device) { return setFormat(device, Kind::Keyboard); }
bool setMouseFormat(Device device) { return setFormat(device, Kind::Mouse); }
bool setControllerFormat(Device device) { return setFormat(device, Kind::Controller); }

bool setCooperativeLevel(Device device, Window window, std::uint32_t flags) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    Handle* h = local::findHandle(w, device);
    if (!h) return false;
    // Exactly one of exclusive / non-exclusive and one of foreground / background.
    if (((flags & kExclusive) != 0) == ((flags & kNonExclusive) != 0)) return false;
    if (((flags & kForeground) != 0) == ((flags & kBackground) != 0)) return false;
    int step = int(testing::SetupStep::CooperativeLevel);
    if (h->kind == Kind::Keyboard && w.keyboardSetupFailure == step) return false;
    if (h->kind == Kind::Mouse && w.mouseSetupFailure == step) return false;
    if (h->kind == Kind::Controller) {
        Controller* c = local::findController(w, h->controller);
        if (!c || c->failStep[int(testing::ControllerStep::CooperativeLevel)]) return false;
    }
    h->window = window;
    h->cooperativeFlags = flags;
    return true;
}

Result acquire(Device device) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    ++w.acquires;
    Handle* h = local::findHandle(w, device);
    if (!h || !h->formatSet) return Result::Failed;
    if (h->kind == Kind::Controller && !attachedController(w, *h)) return Result::NotAttached;
    if (w.acquireFailures > 0) {
        --w.acquireFailures;
        return Result::Failed;
    }
    h->acquired = true;
    h->lost = false;
    h->edges.clear();
    h->overflowed = false;
    return Result::Ok;
}

void unacquire(Device device) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    if (Handle* h = local::findHandle(w, device)) {
        h->acquired = false;
        h->lost = false;
        h->edges.clear();
        h->overflowed = false;
    }
}

Result readKeyboard(Device device, std::uint8_t* state) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    Handle* h = local::findHandle(w, device);
    if (!h || h->kind != Kind::Keyboard || !state) return Result::Failed;
    Result r = readable(*h);
    if (r != Result::Ok) return r;
    std::memcpy(state, w.keys, kKeyboardStateSize);
    return Result::Ok;
}

bool setBufferSize(Device device, std::uint32_t entries) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    Handle* h = local::findHandle(w, device);
    if (!h || h->kind != Kind::Keyboard) return false;
    h->bufferSize = entries;
    h->edges.clear();
    h->edges.reserve(entries);
    h->overflowed = false;
    return true;
}

Result readKeyboardBuffer(Device device, KeyEdge* edges, std::uint32_t* count, bool* overflowed) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    Handle* h = local::findHandle(w, device);
    if (!h || h->kind != Kind::Keyboard || !count || (*count > 0 && !edges)) return Result::Failed;
    Result r = readable(*h);
    if (r != Result::Ok) return r;
    const std::uint32_t n = std::min<std::uint32_t>(*count, std::uint32_t(h->edges.size()));
    std::copy(h->edges.begin(), h->edges.begin() + n, edges);
    h->edges.erase(h->edges.begin(), h->edges.begin() + n);
    *count = n;
    if (overflowed) *overflowed = h->overflowed;
    h->overflowed = false;
    return Result::Ok;
}

void releaseDevice(Device device) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    for (auto it = w.handles.begin(); it != w.handles.end(); ++it) {
        if (it->id == device) {
            w.handles.erase(it);
            return;
        }
    }
}

std::uint16_t asyncKeyState(std::uint32_t virtualKey) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    if (virtualKey == kVirtualKeyLeftControl && (w.keys[0x1D] & 0x80)) return 0x8000;
    return 0;
}

bool keyboardLayoutName(char out[9]) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    if (!out) return false;
    if (w.layoutFails) {
        out[0] = 0;
        return false;
    }
    std::snprintf(out, 9, "%s", w.layoutName.c_str());
    return true;
}

Result readMouse(Device device, MouseState* state) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    Handle* h = local::findHandle(w, device);
    if (!h || h->kind != Kind::Mouse || !state) return Result::Failed;
    Result r = readable(*h);
    if (r != Result::Ok) return r;
    if (w.mouseReadFails) return Result::NotAcquired;
    *state = w.mouse;
    // Movement is relative: what was read is used up.
    w.mouse.x = w.mouse.y = w.mouse.z = 0;
    return Result::Ok;
}

bool enumerateControllers(ControllerCallback callback, void* user) {
    std::vector<ControllerInstance> list;
    {
        World& w = local::world();
        std::lock_guard<std::mutex> guard(w.lock);
        ++w.enumerations;
        if (w.enumerationFails) return false;
        for (const Controller& c : w.controllers) {
            if (!c.attached) continue;
            ControllerInstance instance{};
            instance.instanceGuid = c.instance;
            instance.productGuid = c.product;
            std::snprintf(instance.name, sizeof instance.name, "%s", c.name.c_str());
            list.push_back(instance);
        }
    }
    // The callback runs outside the lock: it opens devices.
    for (const ControllerInstance& instance : list) {
        if (!callback || !callback(instance, user)) break;
    }
    return true;
}

Device openController(const Guid& instanceGuid) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    for (const Controller& c : w.controllers) {
        if (c.attached && c.instance == instanceGuid) {
            if (c.failStep[int(testing::ControllerStep::Open)]) return 0;
            return addHandle(w, Kind::Controller, c.id);
        }
    }
    return 0;
}

bool enumerateAxes(Device device, AxisCallback callback, void* user) {
    std::vector<AxisObject> objects;
    {
        World& w = local::world();
        std::lock_guard<std::mutex> guard(w.lock);
        Handle* h = local::findHandle(w, device);
        if (!h || h->kind != Kind::Controller) return false;
        Controller* c = attachedController(w, *h);
        if (!c || c->failStep[int(testing::ControllerStep::EnumerateAxes)]) return false;
        for (const testing::AxisDesc& a : c->axes) {
            objects.push_back({std::uint32_t(a.type) * 4 + std::uint32_t(a.aspect), a.type, a.aspect});
        }
    }
    for (const AxisObject& object : objects) {
        if (!callback || !callback(object, user)) break;
    }
    return true;
}

bool axisRange(Device device, std::uint32_t objectId, std::int32_t* min, std::int32_t* max) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    Handle* h = local::findHandle(w, device);
    if (!h || h->kind != Kind::Controller || !min || !max) return false;
    Controller* c = attachedController(w, *h);
    if (!c) return false;
    for (std::uint32_t failed : c->failedRanges) {
        if (failed == objectId) return false;
    }
    for (const testing::AxisDesc& a : c->axes) {
        if (std::uint32_t(a.type) * 4 + std::uint32_t(a.aspect) == objectId) {
            *min = a.min;
            *max = a.max;
            return true;
        }
    }
    return false;
}

bool capabilities(Device device, std::uint32_t* flags) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    Handle* h = local::findHandle(w, device);
    if (!h || h->kind != Kind::Controller || !flags) return false;
    Controller* c = attachedController(w, *h);
    if (!c) return false;
    *flags = c->capsFlags;
    return true;
}

Result poll(Device device) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    Handle* h = local::findHandle(w, device);
    if (!h || h->kind != Kind::Controller) return Result::Failed;
    if (!attachedController(w, *h)) return Result::NotAttached;
    return h->acquired ? Result::Ok : Result::NotAcquired;
}

Result readController(Device device, ControllerState* state) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    Handle* h = local::findHandle(w, device);
    if (!h || h->kind != Kind::Controller || !state) return Result::Failed;
    Controller* c = attachedController(w, *h);
    if (!c) return Result::NotAttached;
    Result r = readable(*h);
    if (r != Result::Ok) return r;
    if (c->xinput) {
        // Read as a game controller, an XInput pad shows nothing the engine uses.
        std::memset(state, 0, sizeof *state);
        state->hat = -1;
    } else {
        *state = c->state;
    }
    return Result::Ok;
}

void xinputEnable(bool enable) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    w.xinputOn = enable;
}

Result xinputGetState(std::uint32_t userIndex, XInputState* state) {
    World& w = local::world();
    std::lock_guard<std::mutex> guard(w.lock);
    if (userIndex >= kXInputUserCount || !state) return Result::Failed;
    for (const Controller& c : w.controllers) {
        if (c.attached && c.xinput && c.userIndex == int(userIndex)) {
            if (w.xinputOn) {
                *state = c.xstate;
            } else {
                *state = XInputState{};
                state->packetNumber = c.xstate.packetNumber;
            }
            return Result::Ok;
        }
    }
    return Result::NotAttached;
}

bool setPadVibration(std::uint32_t userIndex, float heavy, float light) {
    int id = 0;
    {
        World& w = local::world();
        std::lock_guard<std::mutex> guard(w.lock);
        if (userIndex >= kXInputUserCount) return false;
        for (const Controller& c : w.controllers) {
            if (c.attached && c.xinput && c.userIndex == int(userIndex)) {
                id = c.id;
                break;
            }
        }
    }
    // Outside the world's lock: the pad list is locked before the world where both are taken.
    return id != 0 && local::rumblePad(id, heavy, light);
}

bool enumerateDeviceIds(DeviceIdCallback callback, void* user) {
    std::vector<std::string> ids;
    {
        World& w = local::world();
        std::lock_guard<std::mutex> guard(w.lock);
        if (w.deviceIdQueryFails) return false;
        ids = w.extraDeviceIds;
        for (const Controller& c : w.controllers) {
            if (c.attached) ids.push_back(c.deviceId);
        }
    }
    for (const std::string& id : ids) {
        if (!callback || !callback(id.c_str(), user)) break;
    }
    return true;
}

}  // namespace plat::input
