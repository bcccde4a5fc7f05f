/*
 * Pins the layout's name hash to the standard CRC-32 by two routes. Fixed pairs of text and value
 * are checked against both NameCrc32, which takes a zero-ended string, and Crc32Bytes, which takes
 * a length and bytes. A list of class paths is then compared with zlib's crc32 as an independent
 * reference. Another test hashes one name from eight threads at once and expects the known value
 * from each.
 */
#include <Kiva/Engine/Common/Crc32.h>
#include <Kiva/Engine/Lay/Calyra/Common/NameCrc32.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;

TEST(NameCrc32, HashesNamesAsTheStandardCrc32) {
    // "123456789" is the usual check input of CRC-32. "plumless" and "buckeroo" are a known
    // collision, so two different names can share a hash.
    struct Case {
        const char* text;
        std::uint32_t crc;
    } cases[] = {
        {"", 0},
        {"123456789", 0xCBF43926u},
        {"BaseObjects/BaseObject", 0x2A4D42A1u},
        {"BaseObjects/TriggerBox/TriggerBoxBaseObject", 0x11E52DCEu},
        {"RefObjects/InstanceObject", 0xF91B4D01u},
        {"plumless", 0x4DDB0C25u},
        {"buckeroo", 0x4DDB0C25u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lay::NameCrc32(c.text), c.crc) << c.text;
        EXPECT_EQ(Varn::Kiva::Engine::Common::Crc32Bytes(std::char_traits<char>::length(c.text), c.text), c.crc)
            << c.text;
    }
    // Case is not folded: the same path in lower case hashes differently.
    EXPECT_NE(Lay::NameCrc32("baseobjects/baseobject"), Lay::NameCrc32("BaseObjects/BaseObject"));
    // Null gives 0, the same as the empty string.
    EXPECT_EQ(Lay::NameCrc32(nullptr), 0u);
    // Bytes above 0x7F are hashed as unsigned values.
    const unsigned char high[] = {0xE3, 0x83, 0xA2};
    EXPECT_EQ(Varn::Kiva::Engine::Common::Crc32Bytes(3, high), Lay::NameCrc32("\xE3\x83\xA2"));
}

TEST(NameCrc32, FirstUsesFromManyThreadsAgree) {
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start, so each writes its own element
    // without a lock. The results are read after all have been joined.
    std::vector<std::uint32_t> results(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&results, i] { results[i] = Lay::NameCrc32("RefObjects/InstanceObject"); });
    for (auto& t : threads) t.join();
    for (std::uint32_t r : results) EXPECT_EQ(r, 0xF91B4D01u);
}

}  // namespace

// The base-object class paths hash as zlib's CRC-32 of their bytes.
TEST(NameCrc32, ClassPathsHashAsZlibsCrc32) {
    for (const char* path :
         {"BaseObjects/EnemyPath/EnemyPathBaseObject", "BaseObjects/Light/LightBaseObject",
          "BaseObjects/PositionMarker/PositionMarkerBaseObject", "BaseObjects/SE/SEBaseObject",
          "BaseObjects/TriggerBox/TriggerBoxBaseObject", "BaseObjects/CollisionBox/CollisionBoxBaseObject",
          "BaseObjects/OcclusionCulling/OcclusionCullingBaseObject", "BaseObjects/ScreenEnv/ScreenEnvBaseObject",
          "BaseObjects/VFX/VFXBaseObject", "RefObjects/UnitTree/UnitTreeObject"}) {
        // 0 is zlib's starting value for a new checksum. Its result type can be wider than 32
        // bits, hence the cast.
        const auto oracle = static_cast<std::uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(path), static_cast<uInt>(std::char_traits<char>::length(path))));
        EXPECT_EQ(oracle, Lay::NameCrc32(path)) << path;
    }
}
