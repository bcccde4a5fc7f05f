// The layers under IKeyboardDevice: the native device that reads the system keyboard's
// 256-byte state (re-acquiring a lost device, optionally turning held keys into a typing-style
// repeat), the device that tracks connection and owns the logical keyboards, and the logical
// keyboard that sorts out modifiers and delivers key events. Created by createKeyboardDevice;
// tests may build them directly. Every object comes from the debug SyncHeap when the game's
// heap service has published one, else from global new.
#pragma once
#include <app/common/io/InputEdgeQueue.h>
#include <app/common/io/keyboard/Keyboard.h>

#include <cstddef>
#include <cstdint>

namespace vireo::io::keyboard::detail {

// Memory of the keyboard objects (see the header comment).
class InputHeapObject {
public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block);
};

// The repeat settings a native device is built with.
struct KeyRepeatSettings {
    ReadMode mode;
    std::int32_t repeatDelay;     // polls before the first repeat
    std::int32_t repeatInterval;  // polls between repeats
};
extern const KeyRepeatSettings kPacketSettings;     // "packet", 10, 1
extern const KeyRepeatSettings kInputCharSettings;  // "inputchar", 10, 1

class IKeyboardDeviceNative {
public:
    virtual ~IKeyboardDeviceNative() = default;
    virtual void initialize() = 0;
    virtual void finalize() = 0;
    virtual void poll() = 0;
    virtual void getKeys(KeyList* out, std::uint32_t keyboard) const = 0;
    virtual void hook1(std::uint32_t keyboard) = 0;
    virtual void hook2(std::uint32_t keyboard, std::uint32_t value) = 0;
    virtual void hook3(std::uint32_t keyboard, std::uint32_t value) = 0;
    virtual void setReadMode(std::uint32_t keyboard, ReadMode mode) = 0;
    virtual std::uint32_t getKeyboardCount() const = 0;
    // One byte per keyboard, 1 when connected.
    virtual void getConnectionStates(std::uint8_t* out) const = 0;
};

// The system keyboard. Set-up failures are reported once (the program goes on and reads no
// keys); a lost device reads no key for that poll and is acquired again (up to 4 tries).
// The keys come from the device's buffered data, the edges made since the last poll, handed
// out so that every press and release is seen once at any frame rate (InputEdgeQueue): a tap
// between two polls is down in one poll and up in the next. A device without buffered data,
// and a poll after a loss or an overflow of the buffer, read the state instead. An Enter
// pressed while Alt is down belongs to the window (it toggles full screen): it reads up until
// it is released.
class KeyboardDeviceNative : public IKeyboardDeviceNative, public InputHeapObject {
public:
    static constexpr std::uint32_t kKeyCapital = 0x3A;
    static constexpr std::uint32_t kKeyKana = 0x70;
    static constexpr std::uint32_t kKeyKanji = 0x94;

    explicit KeyboardDeviceNative(const KeyRepeatSettings& settings);
    ~KeyboardDeviceNative() override;

    void initialize() override;
    void finalize() override;
    void poll() override;
    void getKeys(KeyList* out, std::uint32_t keyboard) const override;
    void hook1(std::uint32_t) override {}
    void hook2(std::uint32_t, std::uint32_t) override {}
    void hook3(std::uint32_t, std::uint32_t) override {}
    void setReadMode(std::uint32_t keyboard, ReadMode mode) override { readMode_ = mode; }
    std::uint32_t getKeyboardCount() const override { return 1; }
    void getConnectionStates(std::uint8_t* out) const override { out[0] = 1; }

    ReadMode readMode() const { return readMode_; }

private:
    std::int32_t device_ = 0;
    std::int32_t repeatDelay_;
    std::int32_t repeatInterval_;
    ReadMode readMode_;
    KeyList keys_;
    std::int32_t delayCounters_[kMaxKeys];
    std::int32_t intervalCounters_[kMaxKeys];
    std::uint8_t previousState_[kMaxKeys] = {};
    // The buffered path: the edges not yet handed out, the state they have brought the keys
    // to, and whether the next poll must take the state from the device first.
    bool buffered_ = false;
    bool resync_ = true;
    InputEdgeQueue edges_;
    std::uint8_t edgeState_[kMaxKeys] = {};
    bool readEdges(std::uint8_t state[kMaxKeys]);
    // An Enter pressed with Alt down, held for the window (full screen) until released.
    bool returnForWindow_ = false;
    bool numpadEnterForWindow_ = false;
};

// What a Keyboard calls on its device: the native hooks and read mode, with its own index.
class IKeyboardDeviceDelegate {
public:
    virtual ~IKeyboardDeviceDelegate() = default;
    virtual void hook1(std::uint32_t keyboard) = 0;
    virtual void hook2(std::uint32_t keyboard, std::uint32_t value) = 0;
    virtual void hook3(std::uint32_t keyboard, std::uint32_t value) = 0;
    virtual void setReadMode(std::uint32_t keyboard, ReadMode mode) = 0;
};

// What the device calls on its keyboards.
class IKeyboardDelegate {
public:
    virtual ~IKeyboardDelegate() = default;
    virtual void onAttached() = 0;
    virtual void onDetached() = 0;
    virtual bool isConnectedFlag() const = 0;
    virtual void onKeys(const KeyList& keys) = 0;
};

class Keyboard : public IKeyboard, public IKeyboardDelegate, public InputHeapObject {
public:
    Keyboard(IKeyboardDeviceDelegate* device, std::uint32_t index);
    ~Keyboard() override = default;

    void addListener(IKeyboardListener* listener) override;
    void removeListener(IKeyboardListener* listener) override;
    void getState(KeyState* out) const override { *out = state_; }
    bool isModifierDown(const std::uint32_t* code) const override;
    bool isConnected() const override { return connected_ != 0; }
    void deviceHook1() override { device_->hook1(index_); }
    void setLayout(const std::uint32_t* layout) override { layout_ = *layout; }
    void deviceHook2(std::uint32_t value) override { device_->hook2(index_, value); }
    void deviceHook3(std::uint32_t value) override { device_->hook3(index_, value); }
    void setReadMode(const ReadMode* mode) override { device_->setReadMode(index_, *mode); }

    void onAttached() override { connected_ = 1; }
    // Releases every key held (key-up events), then forgets the state.
    void onDetached() override;
    bool isConnectedFlag() const override { return connected_ != 0; }
    // Stores the new state, then key-ups and key-downs, listener by listener.
    void onKeys(const KeyList& keys) override;

    std::uint32_t layout() const { return layout_; }

private:
    IKeyboardDeviceDelegate* device_;
    std::uint32_t index_;
    std::uint8_t connected_ = 0;
    KeyList previousKeys_;
    IKeyboardListener* listeners_[kMaxListeners] = {};
    std::uint32_t listenerCount_ = 0;
    KeyState state_;
    std::uint32_t layout_ = 0;  // jp106
};

class KeyboardDevice : public IKeyboardDevice, public IKeyboardDeviceDelegate, public InputHeapObject {
public:
    static constexpr std::uint32_t kMaxKeyboards = 4;

    // Takes ownership of native and initialises it.
    explicit KeyboardDevice(IKeyboardDeviceNative* native);
    ~KeyboardDevice() override;

    void addStateListener(IDeviceStateListener* listener) override;
    void removeStateListener(IDeviceStateListener* listener) override;
    IKeyboard* getKeyboard(std::uint32_t index) override;
    void update() override;

    void hook1(std::uint32_t keyboard) override { native_->hook1(keyboard); }
    void hook2(std::uint32_t keyboard, std::uint32_t value) override { native_->hook2(keyboard, value); }
    void hook3(std::uint32_t keyboard, std::uint32_t value) override { native_->hook3(keyboard, value); }
    void setReadMode(std::uint32_t keyboard, ReadMode mode) override { native_->setReadMode(keyboard, mode); }

    IKeyboardDeviceNative* native() const { return native_; }

private:
    IKeyboardDeviceNative* native_;
    IDeviceStateListener* stateListeners_[kMaxListeners] = {};
    std::uint32_t stateListenerCount_ = 0;
    std::uint32_t keyboardCount_ = 0;
    std::uint8_t connected_[kMaxKeyboards] = {};
    Keyboard* keyboards_[kMaxKeyboards] = {};
};

}  // namespace vireo::io::keyboard::detail
