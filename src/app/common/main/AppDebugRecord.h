// The application's debug record and debug flags: switches the development pages set and the
// game's drawing reads. The record belongs to the application, which installs it while it runs;
// before that (and in tools and tests that install none) it is absent, and writers skip it.
// Every field is a relaxed atomic: the pages write on the kit's thread, readers draw on others.
#pragma once
#include <atomic>
#include <cstdint>

namespace vireo::main {

struct AppDebugRecord {
    // Byte 5: bit 4 position-marker editing on.
    static constexpr std::uint8_t kMarkerEditBit = 1u << 4;
    // Byte 6: bit 1 attack effect display, bit 2 attack collision display.
    static constexpr std::uint8_t kAttackEffectBit = 1u << 1;
    static constexpr std::uint8_t kAttackCollisionBit = 1u << 2;

    std::atomic<std::uint8_t> byte5{0};
    std::atomic<std::uint8_t> byte6{0};
    // The marker the editor highlights: its position in its kind's list and its kind.
    std::atomic<std::uint16_t> highlightedMarker{0};
    std::atomic<std::uint8_t> highlightedKind{0};

    static void setBit(std::atomic<std::uint8_t>& byte, std::uint8_t bit, bool on) {
        if (on)
            byte.fetch_or(bit, std::memory_order_relaxed);
        else
            byte.fetch_and(std::uint8_t(~bit), std::memory_order_relaxed);
    }
};

// Null while the application has none installed.
AppDebugRecord* appDebugRecord();
// The application's own record (null: none); the application clears it before it goes.
void setAppDebugRecord(AppDebugRecord* record);

// The application's debug flags word; bit 3 lets the field print its talk registry.
constexpr std::uint32_t kAppDebugTalkBit = 1u << 3;
std::atomic<std::uint32_t>& appDebugFlags();

}  // namespace vireo::main
