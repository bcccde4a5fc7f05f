/*
 * Polls the system keyboard and turns successive lists of down keys into key-down and key-up
 * calls. The native device reads buffered edges or a state snapshot, hides the Enter of Alt+Enter,
 * applies typing repeat if asked and leaves a key list; the device passes that list to a logical
 * keyboard, which compares it with the one before. Events are therefore differences between lists,
 * and an empty list after a failed read releases what was down. The holder at the end owns this
 * chain.
 */
#include <app/common/io/ExeConfig.h>
#include <app/common/io/keyboard/Keyboard.h>
#include <app/common/io/keyboard/KeyboardDetail.h>

#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Fw/Menu/MessageBoxManager.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/input/Input.h>
#include <plat/os/Process.h>
#include <util/lib_sys/GameHeapService.h>

#include <algorithm>
#include <cstdio>
#include <new>

namespace vireo::io::keyboard {

bool KeyList::contains(std::uint32_t code) const {
    for (std::uint32_t i = 0; i < count; ++i)
        if (codes[i] == code) return true;
    return false;
}

// A full list drops the code without a sign to the caller. Duplicates are not filtered here.
void KeyList::add(std::uint32_t code) {
    if (count < kMaxKeys) codes[count++] = code;
}

namespace detail {

// ---- Memory ----
namespace {
constexpr std::size_t kHeader = 16;  // keeps the object 16-byte aligned
constexpr std::uint32_t kFromSyncHeap = 0x53594E43;
}  // namespace

// Puts a 16-byte header before the object and records there which allocator gave the block, since
// the debug heap may come or go before the object is deleted. Being noexcept, a null result makes
// the new expression yield null without running the constructor, which is what the callers' null
// checks rely on.
void* InputHeapObject::operator new(std::size_t size) noexcept {
    std::uint8_t* block;
    std::uint32_t origin = 0;
    if (SyncHeap* heap = getDebugSyncHeap()) {
        block = static_cast<std::uint8_t*>(heap->allocate(std::uint32_t(size + kHeader)));
        origin = kFromSyncHeap;
    } else {
        block = static_cast<std::uint8_t*>(::operator new(size + kHeader, std::nothrow));
        if (!block) return nullptr;
    }
    *reinterpret_cast<std::uint32_t*>(block) = origin;
    // The caller gets the address past the header; operator delete steps back by the same 16
    // bytes.
    return block + kHeader;
}

void InputHeapObject::operator delete(void* object) {
    if (!object) return;
    std::uint8_t* block = static_cast<std::uint8_t*>(object) - kHeader;
    // The recorded origin decides, not whether a debug heap exists now: a block from one allocator
    // must not be given to the other.
    if (*reinterpret_cast<std::uint32_t*>(block) == kFromSyncHeap) {
        if (SyncHeap* heap = getDebugSyncHeap()) heap->free(block);
        return;  // the heap is gone with its memory
    }
    ::operator delete(block);
}

// Edges the device keeps between two polls: far more than hands make in a slow frame.
constexpr std::uint32_t kBufferedEdges = 256;

// Packet mode copies the state straight through in poll, so the two repeat numbers matter only to
// the InputChar settings below.
const KeyRepeatSettings kPacketSettings = {ReadMode::Packet, 10, 1};
const KeyRepeatSettings kInputCharSettings = {ReadMode::InputChar, 10, 1};

// ---- Native device ----
namespace {

constexpr std::uint32_t kKeyLeftShift = 0x2A, kKeyRightShift = 0x36, kKeyLeftControl = 0x1D,
                        kKeyRightControl = 0x9D, kKeyLeftAlt = 0x38, kKeyRightAlt = 0xB8, kKeyReturn = 0x1C,
                        kKeyNumpadEnter = 0x9C;

// Used when resynchronising, to queue modifier presses ahead of the other keys.
bool isModifierKey(std::uint32_t key) {
    return key == kKeyLeftShift || key == kKeyRightShift || key == kKeyLeftControl || key == kKeyRightControl ||
           key == kKeyLeftAlt || key == kKeyRightAlt;
}

// Gives 0 when there is no initial configuration yet; setCooperativeLevel is then called with that
// 0.
plat::input::Window gameWindow() {
    auto* configuration = ::Varn::Kiva::Engine::Fw::Framework::GetInitialConfiguration();
    return configuration ? plat::input::Window(reinterpret_cast<std::intptr_t>(configuration->window)) : 0;
}

// The set-up failure is shown to the user; the program goes on without keys.
void showSetupFailure(const char* text) {
    static const char* const kCaption = "キーボードの初期化";
    // The message box needs its manager to exist, while the log line is written either way, cut to
    // 255 bytes if longer.
    if (auto* boxes = ::Varn::Kiva::Engine::Fw::Framework::Menu::GetMessageBoxManager()) boxes->Show(kCaption, text);
    char line[256];
    std::snprintf(line, sizeof line, "[Keyboard] %s: %s\n", kCaption, text);
    ::Varn::Kiva::Engine::EngineLog(line, 1);
}

}  // namespace

// The first poll that finds a key up overwrites its counters, so these values last only until
// then.
KeyboardDeviceNative::KeyboardDeviceNative(const KeyRepeatSettings& settings)
    : repeatDelay_(settings.repeatDelay), repeatInterval_(settings.repeatInterval), readMode_(settings.mode) {
    std::fill(std::begin(delayCounters_), std::end(delayCounters_), repeatDelay_);
    std::fill(std::begin(intervalCounters_), std::end(intervalCounters_), repeatInterval_);
}

KeyboardDeviceNative::~KeyboardDeviceNative() { finalize(); }

// Sets up the device in a local variable and stores it in device_ only at the end. After any
// failure device_ is still 0, so poll reports no keys and a later call may try again. A second
// call after success does nothing.
void KeyboardDeviceNative::initialize() {
    if (device_) return;
    plat::input::Device device = plat::input::createSystemKeyboard();
    if (!device) return showSetupFailure("DirectXのキーボードデバイスの作成に失敗しました");
    if (!plat::input::setKeyboardFormat(device)) {
        plat::input::releaseDevice(device);
        return showSetupFailure("DirectXのキーボードデータフォーマットの設定に失敗しました");
    }
    // DirectInput accepts the data format, cooperative level and buffer size only while the device
    // is not acquired, so acquire must stay last.
    if (!plat::input::setCooperativeLevel(device, gameWindow(), plat::input::kNonExclusive | plat::input::kForeground)) {
        plat::input::releaseDevice(device);
        return showSetupFailure("DirectXのキーボード強調レベル設定に失敗しました");
    }
    // Buffered data keeps the taps shorter than a frame; a device without it is read by state.
    buffered_ = plat::input::setBufferSize(device, kBufferedEdges);
    plat::input::acquire(device);  // a failure is retried by the polls
    device_ = device;
    // Keys already held at this point have no edge in the buffer, so the first buffered poll works
    // them out from the device's state.
    resync_ = true;
}

// May run twice, as KeyboardDevice calls it before deleting the native device, whose destructor
// calls it again. The zeroed handle makes the second run return at once.
void KeyboardDeviceNative::finalize() {
    if (!device_) return;
    plat::input::unacquire(device_);
    plat::input::releaseDevice(device_);
    device_ = 0;
}

// Brings edgeState_ up to date from the buffered edges and copies it to state. On false, state has
// not been filled and must not be used; poll then leaves its key list empty.
bool KeyboardDeviceNative::readEdges(std::uint8_t state[kMaxKeys]) {
    plat::input::KeyEdge got[32];
    plat::input::Result result;
    bool overflowed = false;
    for (;;) {
        std::uint32_t count = sizeof got / sizeof got[0];
        bool dropped = false;
        result = plat::input::readKeyboardBuffer(device_, got, &count, &dropped);
        if (result != plat::input::Result::Ok) break;
        overflowed = overflowed || dropped;
        for (std::uint32_t i = 0; i < count; ++i) edges_.push(got[i].scanCode, got[i].down);
        // A full batch may mean that more edges wait. With 70 waiting, the reads bring 32, 32 and
        // 6, and the 6 ends the loop.
        if (count < sizeof got / sizeof got[0]) break;
    }
    if (result == plat::input::Result::InputLost || result == plat::input::Result::NotAcquired) {
        // Four tries at most, so a window in the background does not stall the frame. Even a
        // success gives no keys in this poll; reading resumes with the next.
        for (int attempt = 0; attempt < 4; ++attempt)
            if (plat::input::acquire(device_) == plat::input::Result::Ok) break;
        // Every key reads up now; what is held once the device is back comes as new presses.
        edges_.clear();
        std::fill(std::begin(edgeState_), std::end(edgeState_), std::uint8_t(0));
        resync_ = true;
        return false;
    }
    if (result != plat::input::Result::Ok) return false;
    // Whether the device or the queue lost edges, the remaining ones no longer lead to the true
    // state, so a key could stay down for good.
    if (overflowed || edges_.overflowed()) resync_ = true;
    if (resync_) {
        // Edges were lost: from the state the keys have come to, to the device's own, releases
        // first, then the modifiers' presses (held with a key, they were pressed before it).
        std::uint8_t now[kMaxKeys];
        // On failure resync_ stays set, and the next poll that gets this far tries again.
        if (plat::input::readKeyboard(device_, now) != plat::input::Result::Ok) return false;
        edges_.clear();
        // True when key i now is in the wanted position and edgeState_ has it in the other. A key
        // held in both, 0x80 and 0x80, gives no edge in either pass.
        auto changes = [&](std::uint32_t i, bool down) {
            return ((now[i] & 0x80) != 0) == down && ((edgeState_[i] & 0x80) != 0) != down;
        };
        for (std::uint32_t i = 0; i < kMaxKeys; ++i)
            if (changes(i, false)) edges_.push(std::uint8_t(i), false);
        // Two passes over all keys, modifiers first: with left Shift (0x2A) and A (0x1E) both
        // newly down, plain code order would queue A before its Shift.
        for (bool modifiers : {true, false})
            for (std::uint32_t i = 0; i < kMaxKeys; ++i)
                if (isModifierKey(i) == modifiers && changes(i, true)) edges_.push(std::uint8_t(i), true);
        resync_ = false;
    }
    edges_.take(edgeState_);
    // The caller gets a copy because poll blanks keys in it, and those changes must not reach
    // edgeState_.
    std::copy(std::begin(edgeState_), std::end(edgeState_), state);
    return true;
}

// Reads the keys once and rebuilds keys_. The list is emptied first, so each early return below
// leaves no keys down, and the logical keyboard then reports the held ones as released.
void KeyboardDeviceNative::poll() {
    keys_.count = 0;
    if (!device_) return;
    std::uint8_t state[kMaxKeys];
    if (buffered_) {
        if (!readEdges(state)) return;
    } else {
        plat::input::Result result = plat::input::readKeyboard(device_, state);
        if (result == plat::input::Result::InputLost || result == plat::input::Result::NotAcquired) {
            for (int attempt = 0; attempt < 4; ++attempt)
                if (plat::input::acquire(device_) == plat::input::Result::Ok) break;
            return;
        }
        if (result != plat::input::Result::Ok) return;
        // The device's state may miss the left Control key; the asynchronous state does not.
        // (The edges of the buffered data miss nothing.)
        state[kKeyLeftControl] =
            std::uint8_t((plat::input::asyncKeyState(plat::input::kVirtualKeyLeftControl) >> 8) & 0x80);
    }

    // Alt+Enter is the window's full-screen key: the Enter it brings is no key of the game's
    // until it is let go (else it would also confirm whatever screen is open). A poll's edges
    // may release Alt after the Enter went down (the keys of a quick Alt+Enter): Alt down at the
    // poll before counts too.
    const bool alt = ((state[kKeyLeftAlt] | state[kKeyRightAlt] | previousState_[kKeyLeftAlt] |
                       previousState_[kKeyRightAlt]) & 0x80) != 0;
    // An Enter is claimed only when it goes down with Alt, and stays claimed until it is up, even
    // if Alt is let go first. An Enter already down before Alt is pressed remains the game's.
    for (std::uint32_t key : {kKeyReturn, kKeyNumpadEnter}) {
        bool& taken = key == kKeyReturn ? returnForWindow_ : numpadEnterForWindow_;
        if (!(state[key] & 0x80)) taken = false;
        else if (alt && !(previousState_[key] & 0x80)) taken = true;
        // The blanked state is also what previousState_ keeps, so a claimed Enter counts as up in
        // the next poll; the flag, not the previous state, carries the claim.
        if (taken) state[key] = 0;
    }

    std::uint8_t output[kMaxKeys];
    if (readMode_ == ReadMode::Packet) {
        std::copy(std::begin(state), std::end(state), output);
    } else {
        // With a delay of 10 and an interval of 1, a key reports in the poll that presses it, is
        // silent for the next 10, reports in the 11th and then in every second one: 13th, 15th and
        // so on. Silent polls drop it from the list, so listeners get a key-up after each report
        // and a new key-down at each repeat.
        for (std::uint32_t i = 0; i < kMaxKeys; ++i) {
            bool down = state[i] & 0x80;
            if (!down) {
                delayCounters_[i] = 0;
                // Starting at the full interval makes the first repeat come as soon as the delay
                // has run out.
                intervalCounters_[i] = repeatInterval_;
                output[i] = 0;
            } else if (previousState_[i] & 0x80) {
                std::int32_t elapsed = delayCounters_[i]++;
                if (elapsed < repeatDelay_) {
                    output[i] = 0;
                } else {
                    std::int32_t interval = intervalCounters_[i]++;
                    if (interval != repeatInterval_) {
                        output[i] = 0;
                    } else {
                        intervalCounters_[i] = 0;
                        output[i] = 0x80;
                    }
                }
            } else {
                output[i] = 0x80;
            }
        }
        // Modifiers are held, never repeated.
        for (std::uint32_t key : {kKeyLeftShift, kKeyRightShift, kKeyLeftControl, kKeyRightControl, kKeyLeftAlt, kKeyRightAlt}) {
            // Typing needs Shift to stay down between the repeats of another key, so the raw state
            // replaces the repeated one.
            output[key] = state[key];
            delayCounters_[key] = 0;
            intervalCounters_[key] = 0;
        }
    }
    // Saved only after a successful read; the early returns leave the previous state as it was.
    std::copy(std::begin(state), std::end(state), previousState_);
    // Going up by code leaves the list in ascending order.
    for (std::uint32_t i = 0; i < kMaxKeys; ++i) {
        if (!(output[i] & 0x80)) continue;
        if (i == kKeyCapital || i == kKeyKana || i == kKeyKanji) continue;  // toggles, not keys
        keys_.add(i);
    }
}

// The keyboard index is ignored: there is one list, whichever keyboard is asked for.
void KeyboardDeviceNative::getKeys(KeyList* out, std::uint32_t keyboard) const { *out = keys_; }

// ---- Logical keyboard ----
namespace {

// Checks for a duplicate before checking the limit, so a second add to a full list is reported as
// a duplicate.
template <typename T>
void addTo(T** list, std::uint32_t& count, T* item, const char* what) {
    for (std::uint32_t i = 0; i < count; ++i)
        if (list[i] == item) plat::os::fatal("[Keyboard] %s added twice", what);
    if (count >= kMaxListeners) plat::os::fatal("[Keyboard] more than %u %ss", kMaxListeners, what);
    list[count++] = item;
}

template <typename T>
void removeFrom(T** list, std::uint32_t& count, T* item, const char* what) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (list[i] != item) continue;
        // Closes the gap by moving the later entries down, which keeps the listeners in the order
        // they were added.
        std::copy(list + i + 1, list + count, list + i);
        list[--count] = nullptr;
        return;
    }
    plat::os::fatal("[Keyboard] removing a %s that is not registered", what);
}

}  // namespace

Keyboard::Keyboard(IKeyboardDeviceDelegate* device, std::uint32_t index) : device_(device), index_(index) {}

void Keyboard::addListener(IKeyboardListener* listener) { addTo(listeners_, listenerCount_, listener, "key listener"); }

void Keyboard::removeListener(IKeyboardListener* listener) {
    removeFrom(listeners_, listenerCount_, listener, "key listener");
}

// Codes 7 to 9 are never stored in the list; they are answered from the two single-key codes they
// cover. Any other code is looked up as given.
bool Keyboard::isModifierDown(const std::uint32_t* code) const {
    const KeyList& modifiers = state_.modifiers;
    switch (*code) {
    case kModShift:
        return modifiers.contains(kModLeftShift) || modifiers.contains(kModRightShift);
    case kModControl:
        return modifiers.contains(kModLeftControl) || modifiers.contains(kModRightControl);
    case kModAlt:
        return modifiers.contains(kModLeftAlt) || modifiers.contains(kModRightAlt);
    default:
        return modifiers.contains(*code);
    }
}

// Sends a key-up for each key still down, so no listener is left with a stuck key. The key lists
// are cleared only after the calls, so getState or isModifierDown from inside one still sees the
// old modifiers.
void Keyboard::onDetached() {
    connected_ = 0;
    // A listener may remove itself from inside the call; walk a copy.
    IKeyboardListener* listeners[kMaxListeners];
    std::uint32_t count = listenerCount_;
    std::copy(listeners_, listeners_ + count, listeners);
    for (std::uint32_t l = 0; l < count; ++l)
        for (std::uint32_t i = 0; i < previousKeys_.count; ++i) listeners[l]->onKeyUp(&previousKeys_.codes[i], this);
    previousKeys_.count = 0;
    state_ = KeyState{};
}

// Stores the new state first, then tells listeners of the differences, so a listener that asks for
// the state during a call sees this frame's keys.
void Keyboard::onKeys(const KeyList& keys) {
    static constexpr struct {
        std::uint32_t key, modifier;
    } kModifierKeys[] = {{kKeyLeftControl, kModLeftControl}, {kKeyRightControl, kModRightControl},
                         {kKeyLeftShift, kModLeftShift},     {kKeyRightShift, kModRightShift},
                         {kKeyLeftAlt, kModLeftAlt},         {kKeyRightAlt, kModRightAlt}};
    state_.keys = keys;
    state_.modifiers.count = 0;
    for (const auto& row : kModifierKeys)
        if (keys.contains(row.key)) state_.modifiers.add(row.modifier);
    // The table above is not in code order: left Control and left Shift are added as 2, 1 and must
    // become 1, 2.
    std::sort(state_.modifiers.codes, state_.modifiers.codes + state_.modifiers.count);
    state_.modifiers.count =
        std::uint32_t(std::unique(state_.modifiers.codes, state_.modifiers.codes + state_.modifiers.count) -
                      state_.modifiers.codes);

    // set_difference needs both ranges sorted, so the list kept for the next comparison is sorted
    // here. From {0x1E, 0x2A} to {0x1E, 0x39}, released is {0x2A} and pressed is {0x39}.
    KeyList old = previousKeys_;
    previousKeys_ = state_.keys;
    std::sort(previousKeys_.codes, previousKeys_.codes + previousKeys_.count);

    KeyList released, pressed;
    released.count = std::uint32_t(std::set_difference(old.codes, old.codes + old.count, previousKeys_.codes,
                                                       previousKeys_.codes + previousKeys_.count, released.codes) -
                                   released.codes);
    pressed.count = std::uint32_t(std::set_difference(previousKeys_.codes, previousKeys_.codes + previousKeys_.count,
                                                      old.codes, old.codes + old.count, pressed.codes) -
                                  pressed.codes);
    if (!released.count && !pressed.count) return;
    // Listeners may add or remove themselves during a call, so a copy is walked. One added now
    // first hears of the next change.
    IKeyboardListener* listeners[kMaxListeners];
    std::uint32_t count = listenerCount_;
    std::copy(listeners_, listeners_ + count, listeners);
    // Every listener hears all the releases before any hears a press.
    for (std::uint32_t l = 0; l < count; ++l)
        for (std::uint32_t i = 0; i < released.count; ++i) listeners[l]->onKeyUp(&released.codes[i], this);
    for (std::uint32_t l = 0; l < count; ++l)
        for (std::uint32_t i = 0; i < pressed.count; ++i) listeners[l]->onKeyDown(&pressed.codes[i], this);
}

// ---- Device ----
KeyboardDevice::KeyboardDevice(IKeyboardDeviceNative* native) : native_(native) {
    keyboardCount_ = std::min(native_->getKeyboardCount(), kMaxKeyboards);
    native_->initialize();
    for (std::uint32_t i = 0; i < keyboardCount_; ++i) {
        keyboards_[i] = new Keyboard(this, i);
        if (!keyboards_[i]) plat::os::fatal("[Keyboard] no memory for keyboard %u", i);
    }
}

// The keyboards go before the native device; neither listener list is told.
KeyboardDevice::~KeyboardDevice() {
    for (std::uint32_t i = 0; i < keyboardCount_; ++i) delete keyboards_[i];
    native_->finalize();
    delete native_;
}

void KeyboardDevice::addStateListener(IDeviceStateListener* listener) {
    addTo(stateListeners_, stateListenerCount_, listener, "device state listener");
    // A listener that comes after a keyboard attached hears of it now, as it would have then.
    for (std::uint32_t i = 0; i < keyboardCount_; ++i)
        if (connected_[i]) listener->onAttached(keyboards_[i]);
}

void KeyboardDevice::removeStateListener(IDeviceStateListener* listener) {
    removeFrom(stateListeners_, stateListenerCount_, listener, "device state listener");
}

IKeyboard* KeyboardDevice::getKeyboard(std::uint32_t index) {
    if (index >= keyboardCount_) plat::os::fatal("[Keyboard] keyboard index %u out of range", index);
    return keyboards_[index];
}

void KeyboardDevice::update() {
    native_->poll();
    // Zeroed so that a keyboard the native device does not fill in counts as detached.
    std::uint8_t states[kMaxKeyboards] = {};
    native_->getConnectionStates(states);
    for (std::uint32_t i = 0; i < keyboardCount_; ++i) {
        if (states[i] == connected_[i]) continue;
        IDeviceStateListener* listeners[kMaxListeners];
        std::uint32_t count = stateListenerCount_;
        std::copy(stateListeners_, stateListeners_ + count, listeners);
        // On attach the keyboard is updated before its listeners are told. On detach the order is
        // reversed: state listeners hear of it first, then the key listeners get their key-ups.
        if (states[i]) {
            keyboards_[i]->onAttached();
            for (std::uint32_t l = 0; l < count; ++l) listeners[l]->onAttached(keyboards_[i]);
        } else {
            for (std::uint32_t l = 0; l < count; ++l) listeners[l]->onDetached(keyboards_[i]);
            keyboards_[i]->onDetached();
        }
    }
    // Keys follow once all attach and detach events are out, so a key listener registered in
    // onAttached gets the keys already down in the same update.
    for (std::uint32_t i = 0; i < keyboardCount_; ++i) {
        if (!states[i]) continue;
        KeyList keys;
        native_->getKeys(&keys, i);
        keyboards_[i]->onKeys(keys);
    }
    std::copy(states, states + keyboardCount_, connected_);
}

}  // namespace detail

// ---- Holder ----
namespace {
KeyboardDeviceHolder* gHolder = nullptr;
}

// Runs KeyboardDevice's destructor through the interface, which takes the keyboards and the native
// device with it.
KeyboardDeviceHolder::~KeyboardDeviceHolder() { delete device_; }

void* KeyboardDeviceHolder::operator new(std::size_t size) noexcept { return detail::InputHeapObject::operator new(size); }
void KeyboardDeviceHolder::operator delete(void* block) { detail::InputHeapObject::operator delete(block); }

// gHolder is set only when both the device and the holder exist, so after a failure the next call
// starts afresh. If only the holder fails, the device is deleted here because nothing else owns
// it.
KeyboardDeviceHolder* KeyboardDeviceHolder::get() {
    if (gHolder) return gHolder;
    IKeyboardDevice* device = nullptr;
    createKeyboardDevice(&device);
    if (!device) return nullptr;
    auto* holder = new KeyboardDeviceHolder(device);
    if (!holder) {
        delete device;
        return nullptr;
    }
    gHolder = holder;
    return holder;
}

// Suits callers that must not bring the keyboard up as a side effect, which getKeyboardDevice does
// on first use.
IKeyboardDevice* currentKeyboardDevice() { return gHolder ? gHolder->device() : nullptr; }

IKeyboardDevice* getKeyboardDevice() {
    KeyboardDeviceHolder* holder = KeyboardDeviceHolder::get();
    return holder ? holder->device() : nullptr;
}

}  // namespace vireo::io::keyboard

namespace vireo::io {

// Takes ownership of holder and destroys the one before it, so device and keyboard pointers taken
// from the old holder are no longer valid. Null leaves no holder, and the next get() creates a new
// one.
void setKeyboardDeviceHolder(keyboard::KeyboardDeviceHolder* holder) {
    delete keyboard::gHolder;
    keyboard::gHolder = holder;
}

}  // namespace vireo::io
