/*
 * Forwards the layout's name hash to the engine's shared CRC-32 string routine.
 */
#include <Kiva/Engine/Common/Crc32.h>
#include <Kiva/Engine/Lay/Calyra/Common/NameCrc32.h>

namespace Varn::Kiva::Engine::Lay::Calyra {

std::uint32_t NameCrc32(const char* text) {
    return Common::Crc32String(text);
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra
