#include <app/common/sound/SnapshotProcessor.h>
#include <app/common/sound/layout/LayoutController.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../db/MemorySaveCreator.h"
#include "SoundTestHeaps.h"

using namespace vireo::sound;

namespace {

// The first four bytes of the section's area in a one-section image (after its 32-byte
// header); the rest of the reserved area is zero.
std::vector<std::uint8_t> area(const std::vector<std::uint8_t>& disk) {
    EXPECT_TRUE(std::all_of(disk.begin() + 36, disk.end() - 32, [](std::uint8_t b) { return b == 0; }));
    return std::vector<std::uint8_t>(disk.begin() + 32, disk.begin() + 36);
}

class SnapshotTest : public SoundHeapsTest {};

TEST_F(SnapshotTest, TheMaskIsSavedAsOneBigEndianWordUnderItsName) {
    layout::LayoutController controller;
    controller.setMask(7);
    SnapshotProcessor snapshot(&controller);
    FixedName name{};
    snapshot.getName(&name);
    EXPECT_EQ(std::string(name.c_str()), "Sound::Snapshot");
    EXPECT_EQ(snapshot.getSizeEstimate(), 10240);
    vireo::db::test::MemoryCreator creator;
    ASSERT_TRUE(creator.registerSerializer(&snapshot));
    ASSERT_EQ(creator.save(), 1);
    EXPECT_EQ(area(creator.disk), (std::vector<std::uint8_t>{0, 0, 0, 7}));

    SnapshotProcessor none(nullptr);
    vireo::db::test::MemoryCreator other;
    ASSERT_TRUE(other.registerSerializer(&none));
    ASSERT_EQ(other.save(), 1);
    EXPECT_EQ(area(other.disk), (std::vector<std::uint8_t>{0, 0, 0, 0})) << "no controller: mask 0";
}

// A read copies only the four bytes the section holds, and a second read replaces the copy.
TEST_F(SnapshotTest, ReadsCopyWhatTheSectionHoldsAndASecondReadKeepsTheNewOne) {
    layout::LayoutController controller;
    controller.setMask(7);
    SnapshotProcessor snapshot(&controller);
    vireo::db::test::MemoryCreator creator;
    ASSERT_TRUE(creator.registerSerializer(&snapshot));
    ASSERT_EQ(creator.save(), 1);
    EXPECT_EQ(snapshot.restored(), nullptr);
    ASSERT_EQ(creator.load(), 1);
    ASSERT_NE(snapshot.restored(), nullptr);
    const std::vector<std::uint8_t> first(snapshot.restored(), snapshot.restored() + 10240);
    std::vector<std::uint8_t> want(10240, 0);
    want[3] = 7;
    EXPECT_EQ(first, want);

    controller.setMask(0x01020304);
    ASSERT_EQ(creator.save(), 1);
    ASSERT_EQ(creator.load(), 1);
    EXPECT_EQ(snapshot.restored()[0], 1);
    EXPECT_EQ(snapshot.restored()[3], 4);
    EXPECT_EQ(snapshot.restored()[4], 0);
}

// An image that stored four bytes for the section (as the snapshot writes them): the copy
// takes those four and zeros, and reads nothing past them.
TEST_F(SnapshotTest, AFourByteSectionIsCopiedAndTheRestIsZero) {
    SnapshotProcessor snapshot(nullptr);
    vireo::db::test::MemoryCreator creator;
    ASSERT_TRUE(creator.registerSerializer(&snapshot));
    FixedName name{};
    snapshot.getName(&name);
    creator.disk.assign(32 + 16 + 32, 0);
    std::memcpy(creator.disk.data(), name.chars, FixedName::kSize);
    const std::uint32_t words[4] = {0, 1, 0, 4};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b) creator.disk[16 + 4 * w + b] = std::uint8_t(words[w] >> (24 - 8 * b));
    const std::uint8_t body[4] = {0, 0, 0, 5};
    std::memcpy(creator.disk.data() + 32, body, 4);
    std::memset(creator.disk.data() + 36, 0xEE, 12);  // padding a read must not take
    ASSERT_EQ(creator.load(), 1);
    ASSERT_NE(snapshot.restored(), nullptr);
    EXPECT_EQ(snapshot.restored()[3], 5);
    for (int i = 4; i < SnapshotProcessor::kSizeEstimate; ++i) ASSERT_EQ(snapshot.restored()[i], 0) << i;
}

}  // namespace
