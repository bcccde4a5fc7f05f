// The slot file fuzz entry over fixed inputs: the lengths no save has, a whole slot of the
// game's own cipher, and that slot cut, lengthened, flipped and of a newer format. The entry
// traps when a damaged slot is read or a whole one is not.
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/main/SaveDataCreators.h>
#include <app/common/main/SaveFiles.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <util/lib_gf/SaveCipher.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using namespace vireo::main;

// A header of this build's format and an image of 120 plain bytes, enciphered with the game's key.
std::vector<std::uint8_t> wholeSlot() {
    std::vector<std::uint8_t> slot(kSaveHeaderSize + 128, 0);
    slot[0] = kSaveHeaderFormat;
    std::vector<std::uint8_t> plain(120);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = std::uint8_t(i * 7);
    EXPECT_EQ(Gf::encipherSaveData(buildSaveKey(), plain.data(), slot.data() + kSaveHeaderSize, 120), 128);
    return slot;
}

TEST(SaveSlotFileFuzzSmoke, WholeDamagedAndForeignSlotsAreJudgedAndReadOnlyWhenWhole) {
    const std::vector<std::uint8_t> whole = wholeSlot();
    std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 8), longer = whole, flipped = whole, newer = whole;
    longer.resize(whole.size() + 5, 0);
    flipped[kSaveHeaderSize + 30] ^= 0x10;
    newer[0] = kSaveHeaderFormat + 1;
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool loads;
    } cases[] = {
        {"empty", {}, false},
        {"1 byte", {13}, false},
        {"527 bytes", std::vector<std::uint8_t>(527, 13), false},
        {"a header alone", std::vector<std::uint8_t>(528, 0), false},
        {"whole", whole, true},
        {"cut by a block", cut, false},
        {"5 bytes after it", longer, false},
        {"a flipped byte", flipped, false},
        {"a newer format", newer, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vireo::db::setCurrentSaveSlot(-1);
        EXPECT_EQ(LLVMFuzzerTestOneInput(c.bytes.data(), c.bytes.size()), 0);
        EXPECT_EQ(vireo::db::getCurrentSaveSlot(), c.loads ? 0 : -1) << "a load records its slot";
    }
}

}  // namespace
