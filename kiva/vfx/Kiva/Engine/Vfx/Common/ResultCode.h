// Result codes of the effects engine: group << 16 | index, each with a text and the level at
// which PrintResult prints it (255: never).
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common {

using ResultCode = std::uint32_t;

inline constexpr ResultCode kResultOk = 0x00000;
inline constexpr ResultCode kResultUnknown = 0x00001;
inline constexpr ResultCode kResultEffectOk = 0x10000;
inline constexpr ResultCode kResultNoMemory = 0x10001;
inline constexpr ResultCode kResultNoInternalMemory = 0x10002;
inline constexpr ResultCode kResultNoVfxActor = 0x10003;
inline constexpr ResultCode kResultResourceConstruction = 0x10004;
inline constexpr ResultCode kResultLeafResource = 0x10005;

// Null for codes without text (and codes not in the table).
const char* GetResultText(ResultCode code);
// The level of "???" (255) for codes not in the table.
std::uint32_t GetResultLevel(ResultCode code);

}  // namespace Varn::Kiva::Engine::Vfx::Common
