// The light-set header check over light-probe data written by the tools' writer: good data
// passes, damaged headers are reported and still handed on, old versions are reported as old,
// and data shorter than the header is reported and kept back.
#include <app/common/field/FieldStreamLightSet.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <writers/ProbeDataWriter.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace vireo::field::test {
namespace {

// Each test starts from valid written data, changes or cuts chosen bytes and reads the verdict.
// The bytes touched are the magic from 0, the version at 4, the kind at 5, the count at 6 and 7,
// and two floats at 8 and 12, in a header of 16 bytes. Being bad and being handed on are separate
// answers: a damaged header of full length is still handed on, and only missing length holds the
// data back.
class FieldStreamLightSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initDebugLog(); }
};

TEST_F(FieldStreamLightSetTest, HeadersAreCheckedAndHandedOn) {
    using Bytes = fixtures::Bytes;
    const Bytes good = fixtures::WriteProbeData(fixtures::TwoTetrahedra());
    // The damage functions write up to byte 11 without a check, so shorter data has to stop the
    // test here.
    ASSERT_GE(good.size(), 16u);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        bool bad, old;
    };
    // Old is narrower than bad: version 6 sets both, while 7 and 9 are only bad. Kind 1 alone
    // passes; it fails once the four bytes at 8 are zero.
    const Case cases[] = {
        {"as written", [](Bytes&) {}, false, false},
        {"positions only", [](Bytes& b) { b[5] = 1; }, false, false},
        {"wrong magic", [](Bytes& b) { b[0] = 'X'; }, true, false},
        {"version 9", [](Bytes& b) { b[4] = 9; }, true, false},
        {"version 7", [](Bytes& b) { b[4] = 7; }, true, false},
        {"version 6", [](Bytes& b) { b[4] = 6; }, true, true},
        {"zero count", [](Bytes& b) { b[6] = b[7] = 0; }, true, false},
        {"kind 1 with a zero value at 8", [](Bytes& b) { b[5] = 1; std::memset(&b[8], 0, 4); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps one case's damage out of the next.
        Bytes bytes = good;
        c.damage(bytes);
        const LightSetHeaderCheck r = checkLightSetHeader(bytes.data(), std::int64_t(bytes.size()), 3, 7, 12);
        EXPECT_TRUE(r.handOn);
        EXPECT_EQ(c.bad, r.bad);
        EXPECT_EQ(c.old, r.old);
    }
}

TEST_F(FieldStreamLightSetTest, TheFloatsAtEightAndTwelveComeFromVersionFour) {
    fixtures::Bytes bytes = fixtures::WriteProbeData(fixtures::TwoTetrahedra());
    // Both values are exact in binary and differ from the fallbacks 0 and 1, so a fallback cannot
    // pass for a value read.
    const float a = 0.25f, b = 4.5f;
    for (auto [at, value] : {std::pair{8, a}, std::pair{12, b}}) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        // Shifting fixes the byte order whatever the host's: 0.25 is 0x3E800000 and is stored as
        // 00 00 80 3E.
        for (int i = 0; i < 4; ++i) bytes[std::size_t(at + i)] = std::uint8_t(bits >> (8 * i));  // little-endian
    }
    LightSetHeaderCheck r = checkLightSetHeader(bytes.data(), std::int64_t(bytes.size()), 1, 2, 0);
    EXPECT_FLOAT_EQ(a, r.value8);
    EXPECT_FLOAT_EQ(b, r.value12);
    // Only the version changes. The floats are still in the data, but below version 4 they are
    // ignored for 0 and 1.
    bytes[4] = 3;
    r = checkLightSetHeader(bytes.data(), std::int64_t(bytes.size()), 1, 2, 0);
    EXPECT_FLOAT_EQ(0.0f, r.value8);
    EXPECT_FLOAT_EQ(1.0f, r.value12);
}

TEST_F(FieldStreamLightSetTest, DataShorterThanTheHeaderIsNotHandedOn) {
    const fixtures::Bytes good = fixtures::WriteProbeData(fixtures::TwoTetrahedra());
    // No data, the four bytes before the version, and one byte short of the full header.
    for (std::size_t n : {0u, 4u, 15u}) {
        // Exactly n bytes, so that a read past them shows under sanitizers.
        std::vector<std::uint8_t> exact(good.begin(), good.begin() + std::ptrdiff_t(n));
        // An empty vector's data pointer may or may not be null, so null is passed explicitly to
        // cover that input.
        const LightSetHeaderCheck r = checkLightSetHeader(exact.empty() ? nullptr : exact.data(), std::int64_t(n), 1, 2, 0);
        EXPECT_FALSE(r.handOn) << n;
        EXPECT_TRUE(r.bad) << n;
    }
}

}  // namespace
}  // namespace vireo::field::test
