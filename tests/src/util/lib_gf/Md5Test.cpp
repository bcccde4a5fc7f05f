/*
 * Checks the MD5 code against fixed digests, against the md5sum command and against itself when
 * the same bytes arrive in one call or in many. A digest is made by initialising a context,
 * updating it with bytes and finalising it, after which the context is zeroed. The functions are
 * used through a one-shot helper, while the class is fed piece by piece.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <plat/fs/Testing.h>
#include <util/lib_gf/Md5.h>

using namespace Gf;

namespace {

std::string hex(const std::uint8_t digest[16]) {
    // 32 digits and a terminator: each step writes two digits and a null that the next step
    // overwrites, the last one at index 32.
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

std::string md5Of(const std::string& bytes) {
    Md5Context context;
    md5Init(&context);
    md5Update(&context, bytes.data(), bytes.size());
    std::uint8_t digest[16];
    md5Final(digest, &context);
    return hex(digest);
}

}  // namespace

TEST(GfMd5, RfcTestSuite) {
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.digest, md5Of(c.text)) << c.text;
}

TEST(GfMd5, PiecewiseDigestsOfRealFilesMatchMd5sum) {
    plat::fs::testing::TempFolder temp;
    std::uint32_t seed = 99;
    // Padding adds one byte and an 8-byte length: 55 + 9 = 64 just fills one block, 56 spills into
    // a second, and 119 + 9 = 128 fills two.
    const std::size_t sizes[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 1 << 20};
    for (std::size_t size : sizes) {
        std::string bytes(size, '\0');
        for (char& b : bytes) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat after short
            // periods.
            b = char(seed >> 24);
        }
        std::string path = std::string(temp.Path()) + "/f" + std::to_string(size);
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before md5sum reads them.
        std::ofstream(path, std::ios::binary) << bytes;
        FILE* pipe = popen(("md5sum " + path).c_str(), "r");
        char line[128] = {};
        ASSERT_NE(nullptr, std::fgets(line, sizeof line, pipe));
        pclose(pipe);

        // Pieces of awkward sizes cross the 64-byte block edges in every way.
        Md5 md5;
        std::size_t at = 0, piece = 1;
        while (at < bytes.size()) {
            std::size_t n = std::min(piece, bytes.size() - at);
            md5.update(bytes.data() + at, n);
            at += n;
            // Gives 1, 4, 13, 40, 24, 73 and so on, staying within 1 to 97; a piece of 0 would
            // never finish the loop.
            piece = piece * 3 % 97 + 1;
        }
        std::uint8_t digest[16];
        md5.final(digest);
        EXPECT_EQ(std::string(line, 32), hex(digest)) << size;
        EXPECT_EQ(std::string(line, 32), md5Of(bytes)) << size;
    }
}

TEST(GfMd5, FinalWipesTheContext) {
    Md5Context context;
    md5Init(&context);
    md5Update(&context, "secret", 6);
    std::uint8_t digest[16];
    md5Final(digest, &context);
    // Filled by memset so that any padding bytes are zero too, since memcmp compares the whole
    // object.
    Md5Context zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(0, std::memcmp(&zero, &context, sizeof context));
}
