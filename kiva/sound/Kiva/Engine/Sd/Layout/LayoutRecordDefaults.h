// The default records the layout engine fills for the sound layout's polyline sounds, surface
// sounds and box extension controllers (LayoutRecords.txt), kept here beside the formats so
// the sound kinds and the layout engine's sound bridge share one copy. Each writes the whole
// record in the machine's byte order.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Layout {

inline constexpr std::uint32_t kPolyLineSoundRecordSize = 336;
inline constexpr std::uint32_t kSurfaceSoundRecordSize = 160;
inline constexpr std::uint32_t kBoxExtControllerRecordSize = 144;

// Fills 336 bytes; returns the byte after the 16 positions (offset 288).
std::uint8_t* InitPolyLineSoundRecord(void* record);
// Fills 160 bytes.
void InitSurfaceSoundRecord(void* record);
// Fills 144 bytes.
void InitBoxExtControllerRecord(void* record);

}  // namespace Varn::Kiva::Engine::Sd::Layout
