#include <genplib/GpUtil.h>

#include <cstring>

namespace GpUtil {

std::uint32_t hashName(const char* name) { return crc32(name, std::strlen(name)); }

}  // namespace GpUtil

bool isGenp(const void* data, std::size_t length) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    return p != nullptr && length >= GpUtil::kHeaderSize && std::memcmp(p, "GENP", 4) == 0 && p[4] == GpUtil::filever();
}
