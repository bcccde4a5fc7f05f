/*
 * Reads the pads on a device thread and hands each frame read a slot of buttons and sticks. A tick
 * rescans the controllers when asked to, then polls them, turns XInput or DirectInput state into
 * the hub's button bits and shaped sticks, and stores slots and button edges under a lock.
 * getSlot, reached through PadState::readDevice, takes the edges due for that read from the same
 * lock. A nonzero rescan count ties the sides together: while it stands, no device is polled and
 * reads come back empty. The first attached pad creates the manager and the last release deletes
 * it.
 */
#include <app/common/io/Hid.h>
#include <app/common/io/InputEdgeQueue.h>
#include <app/common/io/PadDevice.h>
#include <app/common/io/keyboard/KeyTables.h>

#include <Kiva/Engine/Common/IniText.h>
#include <Kiva/Engine/Common/Timer/TimerCallback.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Memory/Object.h>
#include <plat/os/Clock.h>
#include <plat/os/Interlocked.h>
#include <plat/os/Process.h>
#include <plat/os/Sync.h>
#include <plat/os/Thread.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <new>

namespace vireo::io {
namespace {

using plat::input::AxisAspect;
using plat::input::AxisType;

// ---- Mapping table ----
constexpr DirectInputPadMapping kDefaultMapping = {
    {},
    {-1, -1, -1, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    12, 16,
    0, 4, 8, 20,
    1, -1, 1, -1,
};

// Entries below gMappingCount are filled; the device thread searches them in poll, so the count is
// read with acquire order.
DirectInputPadMapping gMappings[kMaxDirectInputMappings];
std::uint32_t gMappingCount = 0;  // published with release order after the table is complete

// Mapped button bits of the 16 controls, in PadControlTable order.
constexpr std::uint32_t kMappedButtonBits[16] = {0x1,    0x8,    0x2,   0x4,   0x10,  0x80,  0x20,  0x40,
                                                 0x8000, 0x4000, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
// Clockwise in steps of 45 degrees from up; diagonals join two direction bits, so 0x9 is up (0x1)
// with right (0x8).
constexpr std::uint32_t kHatBits[8] = {0x1, 0x9, 0x8, 0xA, 0x2, 0x6, 0x4, 0x5};

// Each value carries the plain trigger button as well as its half or full bit: 0x10200 is 0x10000
// with kLeftButton2 (0x200). Either threshold so reports the button itself.
constexpr std::uint32_t kLeftTriggerHalf = 0x10200, kLeftTriggerFull = 0x20200;
constexpr std::uint32_t kRightTriggerHalf = 0x41000, kRightTriggerFull = 0x81000;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;  // no digit counts as 0
}

// Reads exactly digits characters without looking for the end of the text, so the caller must have
// checked the length.
std::uint32_t hexNumber(const char* text, int digits) {
    std::uint32_t value = 0;
    for (int i = 0; i < digits; ++i) value = value << 4 | std::uint32_t(hexValue(text[i]));
    return value;
}

// "DirectInput_" + "XXXXXXXX-XXXX-XXXX-XXXXXXXXXXXXXXXX".
bool parseSectionGuid(const char* name, plat::input::Guid* out) {
    static constexpr char kPrefix[] = "DirectInput_";
    constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
    // 12 characters of prefix and 35 of GUID (8 + 1 + 4 + 1 + 4 + 1 + 16). The fixed offsets below
    // rely on this length.
    if (std::strlen(name) != 47) return false;
    for (std::size_t i = 0; i < kPrefixLength; ++i) {
        char a = name[i], b = kPrefix[i];
        if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = char(b - 'a' + 'A');
        if (a != b) return false;
    }
    const char* g = name + kPrefixLength;
    if (g[8] != '-' || g[13] != '-' || g[18] != '-') return false;
    out->data1 = hexNumber(g, 8);
    out->data2 = std::uint16_t(hexNumber(g + 9, 4));
    out->data3 = std::uint16_t(hexNumber(g + 14, 4));
    // The last 16 digits stand without a dash between them, so byte i starts at offset 19 + 2 * i.
    for (int i = 0; i < 8; ++i) out->data4[i] = std::uint8_t(hexNumber(g + 19 + 2 * i, 2));
    return true;
}

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool axisBound(std::int32_t axis, const AxisRange* ranges) {
    // Unbound: out of range, or a range the device never reported (min >= max).
    return std::uint32_t(axis) < kAxisCount && ranges[axis].min < ranges[axis].max;
}

// Adds the half and full bits for a trigger on an axis, and none when the axis is unbound. With a
// range of 0 to 65535, h is 8191 / 65535, about 0.125: half comes on above an eighth of the travel
// and full above seven eighths.
void triggerBits(const plat::input::ControllerState& state, std::int32_t axis, const AxisRange* ranges,
                 std::uint32_t half, std::uint32_t full, std::uint32_t* buttons) {
    if (!axisBound(axis, ranges)) return;
    // 64-bit, because the difference of two 32-bit limits can exceed 32 bits.
    std::int64_t min = ranges[axis].min, max = ranges[axis].max;
    float span = float(max - min);
    float t = clampf(float(std::int64_t(state.axes[axis]) - min) / span, 0.0f, 1.0f);
    float h = clampf(float((max / 8 - min / 8) - min) / span, 0.0f, 1.0f);
    if (double(t) > double(h)) *buttons |= half;
    if (double(t) > 1.0 - double(h)) *buttons |= full;
}

// Scales both axes to -1..1 around the middle of their ranges, shapes them as one vector and
// applies the mapped directions. If either axis is unbound the whole stick stays at zero.
void stickFromAxes(const plat::input::ControllerState& state, std::int32_t hAxis, std::int32_t vAxis,
                   std::int32_t hDirection, std::int32_t vDirection, const AxisRange* ranges, StickVector* out) {
    *out = StickVector();
    if (!axisBound(hAxis, ranges) || !axisBound(vAxis, ranges)) return;
    std::int64_t minH = ranges[hAxis].min, maxH = ranges[hAxis].max;
    std::int64_t minV = ranges[vAxis].min, maxV = ranges[vAxis].max;
    // A sixteenth of the range against half the range is an eighth per axis, and the root of the
    // two squares makes a dead zone of about 0.177.
    float r = float(maxH / 16 - minH / 16);
    float halfH = float(maxH - minH) * 0.5f, halfV = float(maxV - minV) * 0.5f;
    float deadZone = std::sqrt((r / halfH) * (r / halfH) + (r / halfV) * (r / halfV));
    float x = clampf((float(state.axes[hAxis]) - float(minH + maxH) * 0.5f) / halfH, -1.0f, 1.0f);
    float y = clampf((float(state.axes[vAxis]) - float(minV + maxV) * 0.5f) / halfV, -1.0f, 1.0f);
    shapeStick(&x, &y, deadZone);
    // The direction comes last: -1 flips the axis, 0 silences it, and neither changes the dead
    // zone, which was measured on both axes.
    out->x = x * float(hDirection);
    out->y = y * float(vDirection);
}

// ---- Manager globals ----
PadDeviceManager* gManager = nullptr;
// Number of attached pads; attachDevice and releaseDevice use it to decide when the manager lives.
std::int32_t gAttachedCount = 0;

}  // namespace

// ---- Conversions ----
void shapeStick(float* x, float* y, float deadZone) {
    // Lengths from deadZone to 0.95 are stretched to 0..1, and both parts take the same factor, so
    // the direction is kept. With a dead zone of 0.177, a length of 0.5 becomes about 0.418. A
    // corner push of (1, 1) has length 1.414, is capped and comes out as about (0.707, 0.707).
    constexpr float kOuter = 0.95f;
    float m = std::sqrt(*x * *x + *y * *y);
    // With a dead zone above zero this exit also keeps a centred stick, whose length is 0, away
    // from the division by m.
    if (m < deadZone) {
        *x = *y = 0.0f;
        return;
    }
    float s = (std::min(m, kOuter) - deadZone) / (kOuter - deadZone);
    *x = s * *x / m;
    *y = s * *y / m;
}

// Fills buttons and sticks but leaves valid to poll, which sets it after a successful read.
void convertXInputState(const plat::input::XInputState& state, PadDeviceSlot* out) {
    static constexpr struct {
        std::uint16_t from;
        std::uint32_t to;
    } kButtons[] = {
        {plat::input::kXInputDpadUp, pad::kLeftButtonUp},        {plat::input::kXInputDpadDown, pad::kLeftButtonDown},
        {plat::input::kXInputDpadLeft, pad::kLeftButtonLeft},    {plat::input::kXInputDpadRight, pad::kLeftButtonRight},
        {plat::input::kXInputStart, pad::kCenterButtonRight},    {plat::input::kXInputBack, pad::kCenterButtonLeft},
        {plat::input::kXInputLeftThumb, pad::kLeftButton3},      {plat::input::kXInputRightThumb, pad::kRightButton3},
        {plat::input::kXInputLeftShoulder, pad::kLeftButton1},   {plat::input::kXInputRightShoulder, pad::kRightButton1},
        {plat::input::kXInputA, pad::kRightButtonDown},          {plat::input::kXInputB, pad::kRightButtonRight},
        {plat::input::kXInputX, pad::kRightButtonLeft},          {plat::input::kXInputY, pad::kRightButtonUp},
    };
    std::uint32_t buttons = 0;
    for (const auto& b : kButtons)
        if (state.buttons & b.from) buttons |= b.to;

    // The comparison is strict: a trigger value of 32 gives nothing, 33 gives half, and 224 gives
    // half and full together.
    const float h = 32.0f / 255.0f;
    auto trigger = [&](std::uint8_t value, std::uint32_t half, std::uint32_t full) {
        float t = clampf(float(value) / 255.0f, 0.0f, 1.0f);
        if (double(t) > double(h)) buttons |= half;
        if (double(t) > 1.0 - double(h)) buttons |= full;
    };
    trigger(state.leftTrigger, kLeftTriggerHalf, kLeftTriggerFull);
    trigger(state.rightTrigger, kRightTriggerHalf, kRightTriggerFull);
    out->buttons = buttons;

    // The half step makes the uneven 16-bit range symmetric: -32768 maps to -1 and 32767 to 1. A
    // raw 0 becomes a tiny positive value that the dead zone removes.
    auto axis = [](std::int16_t c) { return clampf((float(c) + 0.5f) / 32767.5f, -1.0f, 1.0f); };
    // The dead zone is a radius, the diagonal of a square with the given limit per axis: about
    // 0.339 for the left stick and 0.375 for the right.
    const float leftDeadZone = std::sqrt(2.0f * (7849.0f / 32767.5f) * (7849.0f / 32767.5f));
    const float rightDeadZone = std::sqrt(2.0f * (8689.0f / 32767.5f) * (8689.0f / 32767.5f));
    float lx = axis(state.thumbLX), ly = axis(state.thumbLY), rx = axis(state.thumbRX), ry = axis(state.thumbRY);
    shapeStick(&lx, &ly, leftDeadZone);
    shapeStick(&rx, &ry, rightDeadZone);
    out->left = StickVector(lx, ly, 0.0f, 0.0f);
    out->right = StickVector(rx, ry, 0.0f, 0.0f);
}

void convertControllerState(const plat::input::ControllerState& state, const DirectInputPadMapping& m,
                            const AxisRange* ranges, PadDeviceSlot* out) {
    std::uint32_t buttons = 0;
    for (int k = 0; k < 16; ++k) {
        // An unbound -1 turns into a huge unsigned number, so the one test below 32 rejects it
        // along with numbers past the button array.
        std::uint32_t number = std::uint32_t(m.buttonNumbers[k]);
        if (number < 32 && (state.buttons[number] & 0x80)) buttons |= kMappedButtonBits[k];
    }
    // The hat gives hundredths of a degree, or -1 when centred. Adding half a step rounds to the
    // nearest direction: 4500 gives index 1 (up and right), while 33750 gives 8, which the
    // remainder wraps to 0 (up).
    if (state.hat != -1) buttons |= kHatBits[((std::uint32_t(state.hat) + 2250) / 4500) % 8];
    triggerBits(state, m.leftTriggerAxis, ranges, kLeftTriggerHalf, kLeftTriggerFull, &buttons);
    triggerBits(state, m.rightTriggerAxis, ranges, kRightTriggerHalf, kRightTriggerFull, &buttons);
    out->buttons = buttons;
    stickFromAxes(state, m.leftStickHorizontalAxis, m.leftStickVerticalAxis, m.leftStickHorizontalDirection,
                  m.leftStickVerticalDirection, ranges, &out->left);
    stickFromAxes(state, m.rightStickHorizontalAxis, m.rightStickVerticalAxis, m.rightStickHorizontalDirection,
                  m.rightStickVerticalDirection, ranges, &out->right);
}

// ---- Mappings ----
const DirectInputPadMapping& defaultDirectInputMapping() { return kDefaultMapping; }

std::uint32_t directInputMappingCount() { return __atomic_load_n(&gMappingCount, __ATOMIC_ACQUIRE); }

const DirectInputPadMapping* directInputMapping(std::uint32_t index) {
    return index < directInputMappingCount() ? &gMappings[index] : nullptr;
}

// The first entry with the product's GUID wins; a controller without a section gets the default
// mapping.
const DirectInputPadMapping& findDirectInputMapping(const plat::input::Guid& productGuid) {
    std::uint32_t count = directInputMappingCount();
    for (std::uint32_t i = 0; i < count; ++i)
        if (std::memcmp(&gMappings[i].productGuid, &productGuid, sizeof productGuid) == 0) return gMappings[i];
    return kDefaultMapping;
}

void loadDirectInputMappings(const char* text) {
    // Emptied before the entries are rewritten, so a search that starts during loading finds no
    // half-filled entry and falls back to the default. A null text leaves the table empty.
    __atomic_store_n(&gMappingCount, 0u, __ATOMIC_RELEASE);
    if (!text) return;
    static const char* const kAxisKeys[6] = {"LeftTrigger",         "RightTrigger",          "LeftStickHorizontal",
                                             "LeftStickVertical",   "RightStickHorizontal",  "RightStickVertical"};
    static const char* const kDirectionKeys[4] = {"LeftStickHorizontalDirection", "LeftStickVerticalDirection",
                                                  "RightStickHorizontalDirection", "RightStickVerticalDirection"};
    using ::Varn::Kiva::Engine::Common::IniText;
    // One pass over the headers: a file of thousands of sections costs its length, not its
    // length times its sections. The first section of a name wins, so a later one of the same
    // name reads the first one's keys.
    struct Seen {
        char name[48];  // a matching name has 47 characters
        const char* keys;
    };
    Seen seen[kMaxDirectInputMappings];
    std::uint32_t count = 0;
    char section[256];
    const char* keys = nullptr;
    for (const char* at = IniText::NextSection(text, section, sizeof section, &keys);
         at && count < kMaxDirectInputMappings; at = IniText::NextSection(at, section, sizeof section, &keys)) {
        plat::input::Guid guid{};
        // Sections of other names are passed over and use up none of the table's places.
        if (!parseSectionGuid(section, &guid)) continue;
        const char* own = keys;
        for (std::uint32_t i = 0; i < count; ++i)
            if (strcasecmp(seen[i].name, section) == 0) {
                own = seen[i].keys;
                break;
            }
        std::snprintf(seen[count].name, sizeof seen[count].name, "%s", section);
        seen[count].keys = own;
        // A missing key gives absent, which the callers choose as -1 (unbound) for buttons and
        // axes and 0 for directions. Text with no leading number reads as 0, as atoi does.
        auto number = [own](const char* key, std::int32_t absent) {
            char value[256];
            return IniText::GetSectionValue(own, key, value, sizeof value) ? std::atoi(value) : absent;
        };
        DirectInputPadMapping& m = gMappings[count];
        m.productGuid = guid;
        // The first 16 rows of padControlTable must keep the order of kMappedButtonBits, because
        // convertControllerState pairs them by index.
        for (int k = 0; k < 16; ++k) m.buttonNumbers[k] = number(padControlTable()[k].name, -1);
        std::int32_t* axes[6] = {&m.leftTriggerAxis,         &m.rightTriggerAxis,      &m.leftStickHorizontalAxis,
                                 &m.leftStickVerticalAxis,   &m.rightStickHorizontalAxis, &m.rightStickVerticalAxis};
        for (int k = 0; k < 6; ++k) *axes[k] = number(kAxisKeys[k], -1);
        std::int32_t* directions[4] = {&m.leftStickHorizontalDirection, &m.leftStickVerticalDirection,
                                       &m.rightStickHorizontalDirection, &m.rightStickVerticalDirection};
        for (int k = 0; k < 4; ++k) {
            // Just the sign counts: 5 becomes 1 and -3 becomes -1. A section without the key gets
            // 0, which holds that stick axis at zero.
            std::int32_t v = number(kDirectionKeys[k], 0);
            *directions[k] = v >= 1 ? 1 : (v < 0 ? -1 : 0);
        }
        ++count;
    }
    // Release order makes the filled entries visible to a thread that reads the new count.
    __atomic_store_n(&gMappingCount, count, __ATOMIC_RELEASE);
}

// ---- XInput probe ----
namespace {
struct ProbeContext {
    // The product id in the high half and the vendor id in the low half, the form in which data1
    // of the product GUID holds them.
    std::uint32_t wanted;
    bool found;
};

// Reads up to four hex digits after tag, or gives 0 when the tag or the digits are missing:
// "VID_1234" gives 0x1234.
std::uint32_t scanId(const char* id, const char* tag) {
    const char* at = std::strstr(id, tag);
    unsigned value = 0;
    if (!at || std::sscanf(at + std::strlen(tag), "%4X", &value) != 1) return 0;
    return value;
}

// Enumeration callback: true goes on to the next id, false stops at a match. Ids without the "IG_"
// mark of XInput devices are skipped. VID_1234 with PID_5678 is compared as 0x56781234.
bool probeId(const char* deviceId, void* user) {
    auto* context = static_cast<ProbeContext*>(user);
    if (!deviceId || !std::strstr(deviceId, "IG_")) return true;
    std::uint32_t vid = scanId(deviceId, "VID_"), pid = scanId(deviceId, "PID_");
    if ((pid << 16 | vid) == context->wanted) {
        context->found = true;
        return false;
    }
    return true;
}
}  // namespace

// When the enumeration fails the answer is false, and addController then tries to open the
// controller through DirectInput.
bool isXInputDevice(const plat::input::Guid* productGuid) {
    ProbeContext context{productGuid->data1, false};
    if (!plat::input::enumerateDeviceIds(&probeId, &context)) return false;
    return context.found;
}

std::uint64_t getPerformanceTimeMs() {
    static const std::uint64_t frequency = plat::os::performanceFrequency();
    std::uint64_t counter = plat::os::performanceCounter();
    // Split so the product cannot overflow on a long-running counter.
    return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
}

// ---- Manager ----
struct DirectInputPadRecord {
    plat::input::Device device = 0;  // 0 for an XInput pad
    plat::input::ControllerInstance instance{};
    std::uint32_t capsFlags = 0;
    AxisRange axisRanges[kAxisCount] = {};
};

// State shared by the device thread and the readers. While the timer runs, records, recordCount
// and lastScanMs belong to the device thread; lock guards the slots and edge data; rescanRequests,
// ticks and listed are accessed atomically.
struct PadDeviceManager::Impl {
    // Starts at 1 so that the device thread makes a first scan without being asked. Until the
    // count reaches 0, getSlot returns empty slots.
    std::int32_t rescanRequests = 1;
    DirectInputPadRecord records[kPadDeviceSlotCount];
    std::uint32_t recordCount = 0;
    std::uint64_t lastScanMs = 0;
    plat::os::CriticalSection lock;
    PadDeviceSlot slots[kPadDeviceSlotCount];
    // Per slot, under lock: the button edges of the polls not yet read, the buttons of the
    // last poll and the buttons the reads have been given (a byte a bit, InputEdgeQueue's).
    InputEdgeQueue edges[kPadDeviceSlotCount];
    std::uint32_t polledButtons[kPadDeviceSlotCount] = {};
    std::uint8_t readButtons[kPadDeviceSlotCount][InputEdgeQueue::kKeyCount] = {};
    bool rescanned = false;  // device thread only
    std::uint32_t ticks = 0;
    std::uint32_t listed = 0;  // recordCount as other threads may read it
    ::Varn::Kiva::Engine::Common::Timer::TimerCallback timer;

    static void onThreadStart(void*) { plat::input::xinputEnable(true); }
    static void onThreadEnd(void* user) { static_cast<Impl*>(user)->releaseDevices(); }
    static void onTick(void* user) { static_cast<Impl*>(user)->tick(); }

    // Setting the count to 0 makes a second call harmless: both the thread's end callback and the
    // destructor call this.
    void releaseDevices() {
        for (std::uint32_t i = 0; i < recordCount; ++i)
            if (records[i].device) plat::input::releaseDevice(records[i].device);
        recordCount = 0;
    }

    static bool onEnumDevice(const plat::input::ControllerInstance& instance, void* user) {
        static_cast<Impl*>(user)->addController(instance);
        return true;
    }

    // Notes the range of one axis in the record passed as user. Each path returns true so the
    // enumeration goes on; an axis skipped here keeps an empty range, which axisBound takes as
    // unbound.
    static bool onEnumAxis(const plat::input::AxisObject& object, void* user) {
        auto* record = static_cast<DirectInputPadRecord*>(user);
        std::int32_t min = 0, max = 0;
        if (!plat::input::axisRange(record->device, object.objectId, &min, &max)) return true;
        if (object.type == AxisType::Other || object.aspect == AxisAspect::Other) return true;
        // Four aspects per axis type, the same numbering the mappings use: the default's 0, 4, 8,
        // 12, 16 and 20 are aspect 0 of types 0 to 5.
        std::uint32_t index = std::uint32_t(object.type) * 4 + std::uint32_t(object.aspect);
        if (index < kAxisCount) record->axisRanges[index] = AxisRange{min, max};
        return true;
    }

    // Fills the next free record and raises recordCount as the last step, so a controller that
    // fails on the way leaves its place to the next one. Controllers beyond the slot count are
    // ignored.
    void addController(const plat::input::ControllerInstance& instance) {
        if (recordCount >= kPadDeviceSlotCount) return;
        DirectInputPadRecord& record = records[recordCount];
        // The record is reused across rescans: no range of an earlier controller may survive.
        record = DirectInputPadRecord();
        // An XInput pad is not opened here: its device stays 0, which tells poll to read it
        // through XInput.
        if (isXInputDevice(&instance.productGuid)) {
            record.instance = instance;
            ++recordCount;
            return;
        }
        plat::input::Device device = plat::input::openController(instance.instanceGuid);
        if (!device) return;
        record.device = device;
        auto* configuration = ::Varn::Kiva::Engine::Fw::Framework::GetInitialConfiguration();
        plat::input::Window window =
            configuration ? plat::input::Window(reinterpret_cast<std::intptr_t>(configuration->window)) : 0;
        // Background access keeps the input coming while the window is not in front. If one of
        // these steps fails, the device must be released here, since releaseDevices covers just
        // the counted records.
        if (!plat::input::setCooperativeLevel(device, window, plat::input::kExclusive | plat::input::kBackground) ||
            !plat::input::setControllerFormat(device) || !plat::input::enumerateAxes(device, &onEnumAxis, &record)) {
            plat::input::releaseDevice(device);
            record = DirectInputPadRecord();
            return;
        }
        record.instance = instance;
        plat::input::capabilities(device, &record.capsFlags);
        ++recordCount;
    }

    // Moves XInput records to the front, so those pads get the lowest slots, and keeps the order
    // within each kind: D1 X1 D2 X2 becomes X1 X2 D1 D2. Testing i + 1 < recordCount also holds
    // for an empty list, where recordCount - 1 would wrap.
    void sortXInputFirst() {
        bool swapped = true;
        while (swapped) {
            swapped = false;
            for (std::uint32_t i = 0; i + 1 < recordCount; ++i) {
                if (records[i].device && !records[i + 1].device) {
                    std::swap(records[i], records[i + 1]);
                    swapped = true;
                }
            }
        }
    }

    // Exchanging 0 for 0 leaves the value as it is, so this is an atomic read.
    std::int32_t readRequests() { return plat::os::interlockedCompareExchange(&rescanRequests, 0, 0); }

    void tick() {
        std::int32_t requests = readRequests();
        std::uint64_t now = getPerformanceTimeMs();
        // Scans are at least a second apart. Requests that come sooner stay counted, and poll
        // meanwhile fills the slots with empty input.
        if (requests != 0 && now - lastScanMs >= 1000) {
            lastScanMs = now;
            releaseDevices();
            if (!plat::input::enumerateControllers(&onEnumDevice, this)) releaseDevices();
            sortXInputFirst();
            rescanned = true;
            __atomic_store_n(&listed, recordCount, __ATOMIC_RELEASE);
            // A scan that found a controller clears the requests; one that found none uses up a
            // single request, so 3 requests allow three tries a second or more apart. If another
            // thread added requests during the scan, the exchange fails and the raised count
            // brings another scan.
            plat::os::interlockedCompareExchange(&rescanRequests, recordCount ? 0 : requests - 1, requests);
        }
        poll();
        // Counted after the poll with release order, so a thread that sees the new count can rely
        // on that poll being done.
        __atomic_add_fetch(&ticks, 1u, __ATOMIC_RELEASE);
    }

    void poll() {
        // The devices are read into a local copy without the lock, so a slow device call does not
        // hold up a frame read. Slots that are not filled stay empty and not valid.
        PadDeviceSlot local[kPadDeviceSlotCount];
        if (readRequests() == 0) {
            std::uint32_t userIndex = 0;
            for (std::uint32_t i = 0; i < recordCount; ++i) {
                DirectInputPadRecord& record = records[i];
                if (!record.device) {
                    // User indices keep their pads when another pad leaves, so the k-th
                    // XInput record reads the k-th connected index, not index k.
                    plat::input::XInputState state{};
                    bool read = false;
                    while (userIndex < plat::input::kXInputUserCount && !read)
                        read = plat::input::xinputGetState(userIndex++, &state) == plat::input::Result::Ok;
                    if (read) {
                        convertXInputState(state, &local[i]);
                        local[i].valid = 1;
                    } else {
                        // The slot stays invalid for this poll. The pending requests also make
                        // getSlot return empty input for the other pads until a scan finds a
                        // controller or the tries run out.
                        plat::os::interlockedExchangeAdd(&rescanRequests, 3);
                    }
                    continue;
                }
                // Repeated at each poll because a DirectInput device can lose its acquisition; the
                // result is not checked here, as the read below fails if the device is not
                // acquired.
                plat::input::acquire(record.device);
                // DirectInput devices with these flags refresh their data when polled; the others
                // need no call.
                if (record.capsFlags & (plat::input::kCapsPolledDevice | plat::input::kCapsPolledDataFormat))
                    plat::input::poll(record.device);
                plat::input::ControllerState state{};
                if (plat::input::readController(record.device, &state) != plat::input::Result::Ok) {
                    plat::os::interlockedExchangeAdd(&rescanRequests, 3);
                    continue;
                }
                convertControllerState(state, findDirectInputMapping(record.instance.productGuid), record.axisRanges,
                                       &local[i]);
                local[i].valid = 1;
            }
        }
        plat::os::ScopedCriticalSection hold(lock);
        std::copy(local, local + kPadDeviceSlotCount, slots);
        // A press and release between two frames is kept for the frame reads (getSlot).
        for (std::uint32_t i = 0; i < kPadDeviceSlotCount; ++i) {
            if (rescanned) {
                // The slots may hold other devices now: their edges start afresh.
                startEdgesAfresh(i, local[i].buttons);
                continue;
            }
            // One bit for each button that differs from the last poll: 0x20 followed by 0x11 gives
            // 0x31, so one release and two presses.
            const std::uint32_t changed = local[i].buttons ^ polledButtons[i];
            bool first = true;
            for (std::uint32_t bit = 0; bit < 32; ++bit) {
                if (!(changed & (1u << bit))) continue;
                // The first change opens a group and the others join it, so buttons that change in
                // the same poll reach the game in the same read.
                edges[i].push(std::uint8_t(bit), (local[i].buttons >> bit) & 1u, !first);
                first = false;
            }
            polledButtons[i] = local[i].buttons;
            // A dropped edge would leave the read state wrong for good, so the slot restarts from
            // the buttons just polled and gives up the waiting taps.
            if (edges[i].overflowed()) startEdgesAfresh(i, local[i].buttons);
        }
        rescanned = false;
    }

    // Slot i's reads go on from buttons, with no edge waiting; under lock.
    void startEdgesAfresh(std::uint32_t i, std::uint32_t buttons) {
        // All three parts must agree: with the queue empty, the polled and the read buttons both
        // have to equal the present ones, or the next poll would add edges that do not fit the
        // read state.
        edges[i].clear();
        polledButtons[i] = buttons;
        for (std::uint32_t bit = 0; bit < 32; ++bit)
            readButtons[i][bit] = (buttons >> bit) & 1u ? InputEdgeQueue::kDown : 0;
    }

    // The buttons due for this read of slot i; under lock.
    std::uint32_t takeButtons(std::uint32_t i) {
        // Applies the due edges to readButtons, which persists, so a read with nothing due repeats
        // the last result. Each call uses edges up, so a slot should have one reader, once a
        // frame.
        edges[i].take(readButtons[i]);
        std::uint32_t buttons = 0;
        for (std::uint32_t bit = 0; bit < 32; ++bit)
            if (readButtons[i][bit] & InputEdgeQueue::kDown) buttons |= 1u << bit;
        return buttons;
    }
};

PadDeviceManager::PadDeviceManager() : impl_(new Impl) {
    // Set before the timer starts. attachDevice relies on the constructor to store the pointer, as
    // it does not keep the result of new.
    gManager = this;
    ::Varn::Kiva::Engine::Common::ThreadParameters parameters;
    parameters.name = "Vireo.DeviceHandler";
    parameters.stackSize = 0x10000;
    parameters.priority = plat::os::kPriorityHighest;
    parameters.idealProcessor = -1;
    if (!impl_->timer.Start(10, &Impl::onThreadStart, &Impl::onTick, &Impl::onThreadEnd, impl_, parameters))
        plat::os::fatal("[PadDevice] the device thread did not start");
}

PadDeviceManager::~PadDeviceManager() {
    // The thread is stopped before the records are released and impl_ is deleted, because its
    // ticks use both.
    impl_->timer.Stop();
    impl_->releaseDevices();
    delete impl_;
    if (gManager == this) gManager = nullptr;
}

void PadDeviceManager::getSlot(std::uint32_t index, PadDeviceSlot* out) {
    // Leaves before any edge is taken, so edges stay queued until a rescan resets them or a later
    // read takes them.
    if (index >= kPadDeviceSlotCount || impl_->readRequests() != 0) {
        *out = PadDeviceSlot();
        return;
    }
    plat::os::ScopedCriticalSection hold(impl_->lock);
    *out = impl_->slots[index];
    // Valid and the sticks are those of the last poll, but the buttons come from the edge queue: a
    // tap already over still reads as held once.
    out->buttons = impl_->takeButtons(index);
}

void PadDeviceManager::addRescanRequests(std::int32_t count) {
    plat::os::interlockedExchangeAdd(&impl_->rescanRequests, count);
}

std::int32_t PadDeviceManager::rescanRequests() const { return impl_->readRequests(); }
std::uint32_t PadDeviceManager::tickCount() const { return __atomic_load_n(&impl_->ticks, __ATOMIC_ACQUIRE); }
std::uint32_t PadDeviceManager::recordCount() const { return __atomic_load_n(&impl_->listed, __ATOMIC_ACQUIRE); }

PadDeviceManager* getPadDeviceManager() { return gManager; }

// Three requests let the scan be tried again when a new device is not yet listed. Without a
// manager just the keyboard layout is reset.
void onDevicesChanged() {
    resetKeyboardLayoutLanguage();
    if (gManager) gManager->addRescanRequests(3);
}

// ---- Pad records and the manager ----
void PadState::attachDevice(std::int32_t pad) {
    if (gAttachedCount == 0) {
        // Without a manager the pad is attached and reads no device input.
        new (std::nothrow) PadDeviceManager();
    }
    slot = pad;
    ++gAttachedCount;
}

// Must pair with attachDevice, since the count decides when the manager is deleted. If creating it
// failed, gManager is null and the delete does nothing.
void PadState::releaseDevice() {
    --gAttachedCount;
    slot = -1;
    if (gAttachedCount == 0) delete gManager;
}

// Although const, a successful call uses up button edges through getSlot, so reading twice in a
// frame would split taps between the two callers.
bool PadState::readDevice(std::uint32_t* outButtons, StickVector* outLeft, StickVector* outRight) const {
    PadDeviceSlot device;
    // With no slot or no manager, device keeps its default state and takes the same exit as an
    // invalid pad.
    if (slot != -1 && gManager) gManager->getSlot(std::uint32_t(slot), &device);
    if (!device.valid) {
        *outButtons = 0;
        *outLeft = StickVector();
        *outRight = StickVector();
        return false;
    }
    *outButtons = device.buttons;
    *outLeft = device.left;
    *outRight = device.right;
    return true;
}

}  // namespace vireo::io
