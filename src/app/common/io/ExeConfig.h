// Per-executable development switches ("keyrepeat", "keytable", "publishing_mode" ...) read
// from the section of a configuration tree named after the executable ("tarka.exe", else
// "pelvon.exe"). The game attaches no tree in this build, so every lookup finds nothing and
// callers take their defaults. Also the creation of the keyboard device, whose read mode is
// the one switch the input layer reads itself.
#pragma once
#include <cstdint>

namespace Gf {
class ConfigDetail;
class ConfigElement;
class ConfigRoot;
}

namespace vireo::io {

namespace keyboard {
class IKeyboardDevice;
class KeyboardDeviceHolder;
namespace detail {
struct KeyRepeatSettings;
}
}  // namespace keyboard

class ExeConfig {
public:
    explicit ExeConfig(const Gf::ConfigRoot* tree = nullptr) : tree_(tree) {}

    // Borrowed; null detaches. The tree must outlive its use here.
    void attach(const Gf::ConfigRoot* tree) { tree_ = tree; }
    const Gf::ConfigRoot* tree() const { return tree_; }

    // Stores up to count value words of key (a value's text pointer as the tree holds it), in
    // the tree's order; returns how many were stored. 0 without tree, section or key.
    std::int32_t getIntList(const char* key, std::uintptr_t* out, std::int32_t count) const;
    // 1 for a first value of "on", "On", "ON", "yes", "Yes", "YES" or "1"; 0 for "off", "Off",
    // "OFF", "no", "No", "NO" or "0"; fallback for a missing key, an empty value or any other text.
    std::int32_t getBool(const char* key, std::int32_t fallback) const;
    // The key is in the section, with or without a value.
    bool hasKey(const char* key) const { return findDetail(key) != nullptr; }
    // A tree is attached and holds "tarka.exe" or "pelvon.exe".
    bool hasSection() const { return findSection() != nullptr; }

private:
    const Gf::ConfigElement* findSection() const;
    const Gf::ConfigDetail* findDetail(const char* key) const;
    const Gf::ConfigRoot* tree_;
};

// The game's per-executable settings (one per program; starts without a tree).
ExeConfig& getExeConfig();

// The character-input record when "keyrepeat" is "inputchar", else the packet record.
const keyboard::detail::KeyRepeatSettings& selectKeyRepeatSettings();
// A keyboard device over a new native device; *out is null when memory could not be had
// (whatever was built is freed).
void createKeyboardDevice(keyboard::IKeyboardDevice** out);
// Deletes the current holder (with its device) and makes holder, possibly null, current.
void setKeyboardDeviceHolder(keyboard::KeyboardDeviceHolder* holder);

}  // namespace vireo::io
