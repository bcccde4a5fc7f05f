/*
 * Looks up per-executable switches in a configuration tree and uses one of them to choose the key
 * repeat settings of a new keyboard device. Every lookup goes through findSection and findDetail,
 * where a missing tree, section or key turns into null, so callers get a count of 0 or their
 * fallback.
 */
#include <app/common/io/ExeConfig.h>
#include <app/common/io/keyboard/KeyboardDetail.h>
#include <util/lib_gf/Config.h>

#include <cstring>

namespace vireo::io {

const Gf::ConfigElement* ExeConfig::findSection() const {
    if (!tree_) return nullptr;
    const Gf::ConfigElement* section = tree_->findElement("tarka.exe");
    // The second section is used only when the first is absent; the two are never merged, so a key
    // missing from "tarka.exe" is not sought in "pelvon.exe".
    return section ? section : tree_->findElement("pelvon.exe");
}

const Gf::ConfigDetail* ExeConfig::findDetail(const char* key) const {
    const Gf::ConfigElement* section = findSection();
    return section ? section->findDetail(key) : nullptr;
}

// The words stored are text pointers, not parsed numbers: a value "1" arrives as the address of
// that text. They belong to the tree and must not be freed.
std::int32_t ExeConfig::getIntList(const char* key, std::uintptr_t* out, std::int32_t count) const {
    const Gf::ConfigDetail* detail = findDetail(key);
    if (!detail) return 0;
    std::int32_t stored = 0;
    for (Gf::ConfigDetail::Iterator it = detail->firstValue(); it.value && stored < count;
         Gf::ConfigDetail::nextValue(it))
        out[stored++] = reinterpret_cast<std::uintptr_t>(it.value->text());
    return stored;
}

std::int32_t ExeConfig::getBool(const char* key, std::int32_t fallback) const {
    std::uintptr_t value = 0;
    // The second test catches a value without text, whose stored pointer is null and could not be
    // compared.
    if (getIntList(key, &value, 1) != 1 || value == 0) return fallback;
    const char* text = reinterpret_cast<const char*>(value);
    static const char* const kTrue[] = {"on", "On", "ON", "yes", "Yes", "YES", "1"};
    static const char* const kFalse[] = {"off", "Off", "OFF", "no", "No", "NO", "0"};
    for (const char* word : kTrue)
        if (std::strcmp(text, word) == 0) return 1;
    for (const char* word : kFalse)
        if (std::strcmp(text, word) == 0) return 0;
    return fallback;
}

ExeConfig& getExeConfig() {
    static ExeConfig config;
    return config;
}

const keyboard::detail::KeyRepeatSettings& selectKeyRepeatSettings() {
    std::uintptr_t value = 0;
    if (getExeConfig().getIntList("keyrepeat", &value, 1) == 1) {
        const char* text = reinterpret_cast<const char*>(value);
        // The match is exact and case-sensitive; "InputChar" gets the packet settings.
        if (text && std::strcmp(text, "inputchar") == 0) return keyboard::detail::kInputCharSettings;
    }
    return keyboard::detail::kPacketSettings;
}

void createKeyboardDevice(keyboard::IKeyboardDevice** out) {
    *out = nullptr;
    auto* native = new keyboard::detail::KeyboardDeviceNative(selectKeyRepeatSettings());
    if (!native) return;
    auto* device = new keyboard::detail::KeyboardDevice(native);
    if (!device) {
        // Nothing has taken over the native device yet, so it must be deleted here.
        delete native;
        return;
    }
    *out = device;
}

}  // namespace vireo::io
