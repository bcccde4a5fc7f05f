/*
 * Provides shared read-only math constants, each built on first use, and a seeded string hash.
 */
#include <Kiva/Engine/Vfx/Common/Constants.h>

namespace Varn::Kiva::Engine::Vfx::Common {

const Math::Matrix44& GetIdentityMatrix() {
    static const Math::Matrix44 identity = [] {
        Math::Matrix44 m;
        m.setIdentity();
        return m;
    }();
    return identity;
}

const Math::Vector& GetOneVector() {
    static const Math::Vector one(1.0f, 1.0f, 1.0f, 1.0f);
    return one;
}

const Math::Vector& GetZeroVector() {
    static const Math::Vector zero(0.0f, 0.0f, 0.0f, 0.0f);
    return zero;
}

const Math::Aabb& GetWorldBox() {
    static const Math::Aabb box = [] {
        Math::Aabb b;
        b.set(Math::Vector(-1000000.0f, -1000000.0f, -1000000.0f, 1.0f),
              Math::Vector(1000000.0f, 1000000.0f, 1000000.0f, 1.0f));
        return b;
    }();
    return box;
}

// The seed is both start value and multiplier, and overflow wraps at 32 bits. Null text returns
// the seed; length 0 reads up to the terminator.
std::uint32_t HashString(const char* text, std::uint32_t length, std::uint32_t seed) {
    std::uint32_t h = seed;
    if (!text) return h;
    // Seed 31 and "a" (97) give 961 ^ 97 = 928.
    for (std::uint32_t i = 0; (length == 0 || i < length) && text[i] != 0; ++i)
        h = (h * seed) ^ static_cast<unsigned char>(text[i]);
    return h;
}

}  // namespace Varn::Kiva::Engine::Vfx::Common
