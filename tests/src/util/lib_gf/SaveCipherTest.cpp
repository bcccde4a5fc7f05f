/*
 * Exercises the save cipher and its CRC with fixed inputs and one key shared by the tests. An
 * image is the data padded to a multiple of eight bytes plus an eight-byte trailer; deciphering
 * returns the original length, or -1 when the image does not check out. The tests first encipher a
 * known pattern, then decipher it whole, damaged, cut short or under another key.
 */
#include <util/lib_gf/SaveCipher.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

constexpr Gf::SaveCipherKey kKey{{0x12345678u, 0x9ABCDEF0u}};

// Steps by 37, which is odd, so the values (11, 48, 85, ...) repeat only after 256 bytes and
// neighbouring blocks differ.
std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t(i * 37 + 11);
    return v;
}

TEST(SaveCipher, RoundTripsEveryLengthInPlaceAndApart) {
    for (std::int32_t length : {0, 1, 7, 8, 9, 15, 16, 100, 1024, 4099}) {
        SCOPED_TRACE(length);
        auto plain = pattern(std::size_t(length));
        // Rounds up to whole blocks, then adds the trailer: 0 gives 8, 8 gives 16, 9 gives 24.
        const std::int32_t produced = ((length + 7) & ~7) + 8;

        std::vector<std::uint8_t> apart(static_cast<std::size_t>(produced));
        ASSERT_EQ(Gf::encipherSaveData(kKey, plain.data(), apart.data(), length), produced);
        std::vector<std::uint8_t> inPlace(std::size_t(produced), 0);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!plain.empty()) std::memcpy(inPlace.data(), plain.data(), plain.size());
        ASSERT_EQ(Gf::encipherSaveData(kKey, inPlace.data(), inPlace.data(), length), produced);
        EXPECT_EQ(apart, inPlace);
        // Shorter inputs do not have the eight bytes this comparison reads.
        if (length >= 8) {
            EXPECT_NE(0, std::memcmp(apart.data(), plain.data(), 8));
        }

        std::vector<std::uint8_t> back(std::size_t(produced), 0xEE);
        ASSERT_EQ(Gf::decipherSaveData(kKey, apart.data(), back.data(), produced), length);
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
        ASSERT_EQ(Gf::decipherSaveData(kKey, inPlace.data(), inPlace.data(), produced), length);
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), inPlace.begin()));
    }
}

TEST(SaveCipher, AnySingleChangedByteIsRejected) {
    auto plain = pattern(61);
    std::vector<std::uint8_t> image(72);
    ASSERT_EQ(Gf::encipherSaveData(kKey, plain.data(), image.data(), 61), 72);
    std::vector<std::uint8_t> out(72);
    // 61 bytes pad to 64 and the trailer makes 72, so the loop also damages the padding and the
    // trailer.
    for (std::size_t at = 0; at < image.size(); ++at) {
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            auto damaged = image;
            damaged[at] ^= flip;
            EXPECT_EQ(Gf::decipherSaveData(kKey, damaged.data(), out.data(), 72), -1)
                << "byte " << at << " xor " << int(flip);
        }
    }
}

TEST(SaveCipher, WrongKeyTruncationAndBadLengthsAreRejected) {
    auto plain = pattern(40);
    std::vector<std::uint8_t> image(48);
    ASSERT_EQ(Gf::encipherSaveData(kKey, plain.data(), image.data(), 40), 48);
    std::vector<std::uint8_t> out(48, 0xAB);

    // Differs from kKey in a single bit of the second word.
    const Gf::SaveCipherKey other{{0x12345678u, 0x9ABCDEF1u}};
    EXPECT_EQ(Gf::decipherSaveData(other, image.data(), out.data(), 48), -1);
    // The trailer's length must match the bytes given: a dropped block fails.
    std::vector<std::uint8_t> shorter(image.begin() + 8, image.end());
    EXPECT_EQ(Gf::decipherSaveData(kKey, shorter.data(), out.data(), 40), -1);
    // Here the front is intact, but the last eight bytes given are data instead of the trailer.
    EXPECT_EQ(Gf::decipherSaveData(kKey, image.data(), out.data(), 40), -1);

    std::fill(out.begin(), out.end(), 0xAB);
    // 0 and 4 cannot hold a trailer, 47 is not a whole number of blocks, and -8 is a multiple of
    // eight but negative.
    for (std::int32_t bad : {0, 4, 47, -8}) {
        EXPECT_EQ(Gf::decipherSaveData(kKey, image.data(), out.data(), bad), -1) << bad;
    }
    EXPECT_EQ(out, std::vector<std::uint8_t>(48, 0xAB));  // untouched by refused lengths
    EXPECT_EQ(Gf::encipherSaveData(kKey, plain.data(), out.data(), -1), -1);
}

TEST(SaveCipher, EmptyInputIsOneTrailerBlock) {
    std::uint8_t out[8];
    ASSERT_EQ(Gf::encipherSaveData(kKey, nullptr, out, 0), 8);
    std::uint8_t back[8];
    // Zero is a successful result here, so callers have to test for -1 to detect failure.
    EXPECT_EQ(Gf::decipherSaveData(kKey, out, back, 8), 0);
}

TEST(SaveCipher, Crc32MatchesZlib) {
    const char* check = "123456789";
    EXPECT_EQ(Gf::crc32(0, check, 9), 0xCBF43926u);
    auto data = pattern(3000);
    EXPECT_EQ(Gf::crc32(0, data.data(), 3000),
              std::uint32_t(::crc32(0, data.data(), 3000)));
    // Runs chain like zlib's.
    EXPECT_EQ(Gf::crc32(Gf::crc32(0, data.data(), 1000), data.data() + 1000, 2000),
              Gf::crc32(0, data.data(), 3000));
}

}  // namespace
