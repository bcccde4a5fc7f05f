// The renderer's thirteen screen filter parameter records as whole records: their sizes, the
// word offsets of each in a full group (17,188 bytes, kinds in order) and the two calls that
// take and give them. Each record starts with its enabled byte; what its other words mean is
// the filter's own. A record is laid out as the post-effect parameter block of its kind, and
// SetScreenFilterParams hands it to the filters through that block's Apply; the default group
// holds every block at its built-in settings. Main thread.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

constexpr std::int32_t kScreenFilterKindCount = 13;
constexpr std::uint32_t kScreenFilterGroupSize = 17188;
constexpr std::uint32_t kScreenFilterRecordSize[kScreenFilterKindCount] = {76, 20, 12,  276, 148, 112,  32,
                                                                           24, 12, 28, 16,  28,  16392};
constexpr std::uint32_t kScreenFilterGroupWord[kScreenFilterKindCount] = {0,   19,  24,  27,  96,  136, 164,
                                                                          172, 178, 181, 188, 192, 199};

// Hands one record of that kind (0..12) to the filters (and keeps a copy); other kinds and null
// are ignored.
void SetScreenFilterParams(std::int32_t kind, const void* record);
// The last record handed for the kind (a copy kept here); null before the first or for a bad
// kind.
const void* GetScreenFilterParams(std::int32_t kind);
// The renderer's default group, kGroupSize bytes, valid for the program's life.
const void* GetDefaultScreenFilterGroup();

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
