/*
 * Both functions come down to one zlib call with a start value of 0, the text form measuring its
 * length first.
 */
#include <Kiva/Engine/Common/Crc32.h>

#include <zlib.h>

#include <cstring>

namespace Varn::Kiva::Engine::Common {

std::uint32_t Crc32Bytes(std::size_t length, const void* bytes) {
    if (!bytes || length == 0) return 0;
    return std::uint32_t(::crc32_z(0, static_cast<const Bytef*>(bytes), length));
}

std::uint32_t Crc32String(const char* text) {
    return text ? Crc32Bytes(std::strlen(text), text) : 0;
}

}  // namespace Varn::Kiva::Engine::Common
