/*
 * Checks the effect file wrapper against real files in the test directory, and two small helpers
 * against fixed buffers. One test writes six bytes, reopens them for reading and closes; another
 * gathers opens that must fail; the last normalises a path and copies an id.
 */
#include <Kiva/Engine/Vfx/Common/EffectFile.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

namespace Common = Varn::Kiva::Engine::Vfx::Common;

TEST(EffectFile, OpensSizesReadsAndCloses) {
    const std::string path = ::testing::TempDir() + "vfx_effect_file.bin";
    {
        // The writer leaves its scope before the same path is opened for reading.
        Common::Io::EffectFile file;
        ASSERT_TRUE(file.Open(path.c_str(), "wb"));
        EXPECT_EQ(file.Write("abcdef", 6), 6);
    }
    Common::Io::EffectFile file;
    ASSERT_TRUE(file.Open(path.c_str(), "rb"));
    EXPECT_TRUE(file.IsOpened());
    EXPECT_EQ(file.GetSize(), 6u);
    // The read asks for 8 and gets 6, so two zero bytes remain to end the string.
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 8), 6);
    EXPECT_STREQ(buffer, "abcdef");
    file.Close();
    EXPECT_FALSE(file.IsOpened());
    EXPECT_EQ(file.Read(buffer, 1), -1);
    std::remove(path.c_str());
}

TEST(EffectFile, MissingFilesAndBadModesFail) {
    Common::Io::EffectFile file;
    EXPECT_FALSE(file.Open((::testing::TempDir() + "vfx_no_such_file.bin").c_str(), "rb"));
    EXPECT_FALSE(file.IsOpened());
    EXPECT_FALSE(file.Open(nullptr, "rb"));
    EXPECT_FALSE(file.Open("x", "q"));
    EXPECT_EQ(file.GetSize(), 0u);
}

TEST(EffectFile, PathsAndResourceIds) {
    char path[] = "data\\vfx\\a.vfxm";
    EXPECT_EQ(Common::normalisePath(path), 15u);
    EXPECT_STREQ(path, "data/vfx/a.vfxm");
    EXPECT_EQ(Common::normalisePath(nullptr), 0u);
    const unsigned char id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    unsigned char copy[17] = {};
    // A sentinel after the 16 id bytes, to catch a copy that runs too far.
    copy[16] = 0xEE;
    EXPECT_EQ(Common::CopyResourceId(copy, id), copy);
    EXPECT_EQ(std::memcmp(copy, id, 16), 0);
    EXPECT_EQ(copy[16], 0xEE);
}

}  // namespace
