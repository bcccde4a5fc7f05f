/*
 * Hashes a counted run of bytes by the same steps as the header's text overload, so equal bytes
 * give equal values.
 */
#include <Kiva/Engine/Common/Math/NameHash.h>

namespace Varn::Kiva::Engine::Common::Math {

namespace {
constexpr std::uint32_t kBasis = 0x811C9DC5u;
constexpr std::uint32_t kPrime = 16777619u;
}  // namespace

std::uint32_t NameHash(const void* bytes, std::size_t length) {
    std::uint32_t h = kBasis;
    const auto* p = static_cast<const unsigned char*>(bytes);
    // The test of p makes null give the basis whatever length says.
    for (std::size_t i = 0; p && i < length; ++i) h = (h * kPrime) ^ p[i];
    return h;
}

}  // namespace Varn::Kiva::Engine::Common::Math
