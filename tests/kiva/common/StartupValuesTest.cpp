// The values every unit reads from the shared headers without start-up code: the angle
// constants, the origin point, fixed names made by the compiler and the name hash.
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Angle.h>
#include <Kiva/Engine/Common/Math/NameHash.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

namespace M = Varn::Kiva::Engine::Math;
using Varn::Kiva::Engine::Common::Math::NameHash;

std::uint32_t bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(StartupConstants, AngleConstantsHaveTheirExactBits) {
    const struct {
        const char* name;
        float value;
        std::uint32_t bits;
    } cases[] = {{"TwoPi", M::TwoPi, 0x40C90FDBu},      {"Pi", M::Pi, 0x40490FDBu},
                 {"DegToRad", M::DegToRad, 0x3C8EFA35u}, {"RadToDeg", M::RadToDeg, 0x42652EE0u},
                 {"FullTurn", M::FullTurn, 0x40C90FDBu}, {"HalfTurn", M::HalfTurn, 0x40490FDBu},
                 {"kPi", M::kPi, 0x40490FDBu},           {"kTwoPi", M::kTwoPi, 0x40C90FDBu}};
    for (const auto& c : cases) EXPECT_EQ(c.bits, bits(c.value)) << c.name;
    // Known to the compiler: no unit can read them before they are set.
    static_assert(M::FullTurn == M::TwoPi && M::HalfTurn == M::Pi && M::Pi == M::kPi);
}

TEST(StartupConstants, OriginIsAPointNotTheZeroVector) {
    constexpr M::Vector o = M::Origin;
    EXPECT_EQ(0.0f, o.x);
    EXPECT_EQ(0.0f, o.y);
    EXPECT_EQ(0.0f, o.z);
    EXPECT_EQ(1.0f, o.w);
}

// A name the compiler made, kept as a constant of this unit.
constexpr FixedName kTrainTalk = FixedName::fromText("#TrainHalcyTalk");
constexpr FixedName kHexPair = FixedName::fromText("v07e451622eb417");
constexpr FixedName kSixteen = FixedName::fromText("abcdefghijklmnop");

TEST(StartupConstants, CompiledFixedNamesFillFifteenBytesAndKeepTheLastZero) {
    for (const FixedName* n : {&kTrainTalk, &kHexPair}) {
        for (int i = 0; i < 15; ++i) EXPECT_NE('\0', n->chars[i]) << n->c_str() << " byte " << i;
        EXPECT_EQ('\0', n->chars[15]) << n->c_str();
    }
    EXPECT_STREQ("abcdefghijklmno", kSixteen.c_str());
    EXPECT_EQ('\0', kSixteen.chars[15]);
}

TEST(StartupConstants, CompiledFixedNamesEqualNamesBuiltAtRunTime) {
    // Texts copied into run-time buffers, so the comparison sees the copy rule, not the literal.
    const char* texts[] = {"#TrainHalcyTalk", "v07e451622eb417", "abcdefghijklmnop", "ti900_00", "at900_00", "", "a"};
    constexpr FixedName compiled[] = {kTrainTalk,
                                      kHexPair,
                                      kSixteen,
                                      FixedName::fromText("ti900_00"),
                                      FixedName::fromText("at900_00"),
                                      FixedName::fromText(""),
                                      FixedName::fromText("a")};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        char buffer[32] = {};
        std::strncpy(buffer, texts[i], sizeof buffer - 1);
        FixedName assigned;
        std::memset(assigned.chars, 0x5A, sizeof assigned.chars);
        assigned.assign(buffer);
        EXPECT_EQ(0, std::memcmp(compiled[i].chars, assigned.chars, FixedName::kSize)) << texts[i];
        EXPECT_EQ(compiled[i], FixedName::fromText(buffer, std::strlen(buffer))) << texts[i];
    }
    constexpr FixedName none = FixedName::fromText(nullptr);
    EXPECT_TRUE(none.isEmpty());
}

TEST(StartupConstants, NameHashIsFnv1MultiplyThenXor) {
    // "id": 0x811C9DC5 * 16777619 ^ 'i', * 16777619 ^ 'd'.
    constexpr std::uint32_t id = NameHash("id");
    static_assert(id == 0x687720A6u);
    std::uint32_t fnv1a = 0x811C9DC5u;
    for (const char c : {'i', 'd'}) fnv1a = (fnv1a ^ std::uint8_t(c)) * 16777619u;
    EXPECT_EQ(0x37386AE0u, fnv1a);
    EXPECT_NE(fnv1a, id);
    // The compiled and the run-time forms are one function.
    for (const char* n : {"UlmarithUnit", "light0bit0", "latitudeParameter", "lightColors[3]", "a", ""}) {
        char buffer[32] = {};
        std::strncpy(buffer, n, sizeof buffer - 1);
        EXPECT_EQ(NameHash(buffer), NameHash(buffer, std::strlen(buffer))) << n;
    }
    static_assert(NameHash("UlmarithUnit") == 0x122A1831u);
    static_assert(NameHash("UlmarithUnit") != NameHash("ulmarithUnit"));
}

}  // namespace
