// The keyboard as the game reads it, once per frame on the frame thread: a process-wide holder
// owns the one keyboard device; the device owns one logical keyboard per keyboard the system
// reports (one here) and tells state listeners when a keyboard is attached or detached; a
// keyboard tells its key listeners of every key that went down or up since the last frame.
// Listener-list misuse (adding twice, more than 128, removing an absent one) and a keyboard
// index out of range stop the program. No locks: frame thread only.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::io::keyboard {

// Modifier codes: the six keys, then the combined codes (either side).
constexpr std::uint32_t kModLeftShift = 1;
constexpr std::uint32_t kModLeftControl = 2;
constexpr std::uint32_t kModLeftAlt = 3;
constexpr std::uint32_t kModRightShift = 4;
constexpr std::uint32_t kModRightControl = 5;
constexpr std::uint32_t kModRightAlt = 6;
constexpr std::uint32_t kModShift = 7;
constexpr std::uint32_t kModControl = 8;
constexpr std::uint32_t kModAlt = 9;

constexpr std::uint32_t kMaxKeys = 256;
constexpr std::uint32_t kMaxListeners = 128;

// A list of up to 256 codes.
struct KeyList {
    std::uint32_t count = 0;
    std::uint32_t codes[kMaxKeys] = {};
    bool contains(std::uint32_t code) const;
    void add(std::uint32_t code);  // dropped when full
};

// Keys down (ascending) and the modifier codes 1-6 of the modifier keys down (ascending,
// no duplicates).
struct KeyState {
    KeyList keys;
    KeyList modifiers;
};

// Read modes of the keyboard: the state as read, or a typing-style repeat of held keys.
enum class ReadMode : std::uint32_t { Packet = 0, InputChar = 1 };

class IKeyboard;

class IKeyboardListener {
public:
    virtual ~IKeyboardListener() = default;
    virtual void onKeyDown(const std::uint32_t* key, IKeyboard* keyboard) = 0;
    virtual void onKeyUp(const std::uint32_t* key, IKeyboard* keyboard) = 0;
};

class IDeviceStateListener {
public:
    virtual ~IDeviceStateListener() = default;
    virtual void onAttached(IKeyboard* keyboard) = 0;
    virtual void onDetached(IKeyboard* keyboard) = 0;
};

class IKeyboard {
public:
    virtual ~IKeyboard() = default;
    virtual void addListener(IKeyboardListener* listener) = 0;
    virtual void removeListener(IKeyboardListener* listener) = 0;
    virtual void getState(KeyState* out) const = 0;
    // 7, 8, 9: either side; 1-6: that key. Key codes are not answered here.
    virtual bool isModifierDown(const std::uint32_t* code) const = 0;
    virtual bool isConnected() const = 0;
    virtual void deviceHook1() = 0;  // no effect on this platform
    // Recorded; reading keys does not depend on it.
    virtual void setLayout(const std::uint32_t* layout) = 0;
    virtual void deviceHook2(std::uint32_t value) = 0;  // no effect on this platform
    virtual void deviceHook3(std::uint32_t value) = 0;  // no effect on this platform
    virtual void setReadMode(const ReadMode* mode) = 0;
};

class IKeyboardDevice {
public:
    virtual ~IKeyboardDevice() = default;
    virtual void addStateListener(IDeviceStateListener* listener) = 0;
    virtual void removeStateListener(IDeviceStateListener* listener) = 0;
    virtual IKeyboard* getKeyboard(std::uint32_t index) = 0;
    // Once per frame: reads the keys and delivers attach, detach, key-up and key-down events.
    virtual void update() = 0;
};

// Owns the one keyboard device; deleting the holder deletes the device, its keyboards and
// the native device.
class KeyboardDeviceHolder {
public:
    explicit KeyboardDeviceHolder(IKeyboardDevice* device) : device_(device) {}
    virtual ~KeyboardDeviceHolder();
    KeyboardDeviceHolder(const KeyboardDeviceHolder&) = delete;
    KeyboardDeviceHolder& operator=(const KeyboardDeviceHolder&) = delete;

    // The first call creates the holder and the device (read mode from "keyrepeat"); later
    // calls return the same holder. Null only when memory could not be had.
    static KeyboardDeviceHolder* get();
    IKeyboardDevice* device() const { return device_; }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block);

private:
    IKeyboardDevice* device_;
};

// get() and then its device; null when there is none.
IKeyboardDevice* getKeyboardDevice();
// The current holder's device without creating one; null when there is none.
IKeyboardDevice* currentKeyboardDevice();

}  // namespace vireo::io::keyboard
