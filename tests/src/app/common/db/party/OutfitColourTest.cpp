// The outfit colour table: node colours with their enabled bits by set, slot and node, the set
// bytes and the custom colours; indexes outside the table read zeros and write nothing.
#include <app/common/db/party/DatabaseOutfitColour.h>
#include <gtest/gtest.h>

#include <memory>

namespace vireo::db {
namespace {

// Writes through the table's setters and reads back through its getters, so a value that lands in
// the wrong place shows up as a wrong read. The first test works at high indexes such as set 127,
// slot 2, node 4 and custom colour 11, and the second just past the ends of the ranges. Each test
// builds its own table on the heap, so no state passes between them, and the second relies on a
// fresh table reading as zeros.
TEST(OutfitColourTable, ColoursBitsAndBytesKeepTheirPlaces) {
    auto table = std::make_unique<OutfitColourTable>();
    const float red[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    table->setNodeColour(127, 2, 4, red, true);
    // Node 3 gets the same colour with its bit off, so a setter that kept one bit for the whole
    // slot would fail one of the two reads below.
    table->setNodeColour(127, 2, 3, red, false);
    float out[4];
    bool enabled = false;
    table->nodeColour(127, 2, 4, out, &enabled);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(0.5f, out[3]);
    table->nodeColour(127, 2, 3, out, &enabled);
    EXPECT_FALSE(enabled);
    table->setNodeColour(127, 2, 4, red, false);  // clearing one bit leaves the others
    table->setNodeColour(127, 2, 0, red, true);
    table->nodeColour(127, 2, 4, out, &enabled);
    EXPECT_FALSE(enabled);
    table->nodeColour(127, 2, 0, out, &enabled);
    EXPECT_TRUE(enabled);
    table->setSetByte(127, 9);
    EXPECT_EQ(9, table->setByte(127));
    table->setCustomColour(11, red);
    table->customColour(11, out);
    EXPECT_EQ(1.0f, out[0]);
}

TEST(OutfitColourTable, IndexesOutsideReadZerosAndWriteNothing) {
    auto table = std::make_unique<OutfitColourTable>();
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    struct Index {
        std::int32_t set, slot, node;
    } outside[] = {{128, 0, 0}, {-1, 0, 0}, {0, 3, 0}, {0, -1, 0}, {0, 0, 5}, {0, 0, -1}};
    for (const Index& i : outside) {
        table->setNodeColour(i.set, i.slot, i.node, white, true);
        // The outputs start as sevens and true, which would survive if an outside index returned
        // without writing them.
        float out[4] = {7, 7, 7, 7};
        bool enabled = true;
        table->nodeColour(i.set, i.slot, i.node, out, &enabled);
        EXPECT_EQ(0.0f, out[0]) << i.set << " " << i.slot << " " << i.node;
        EXPECT_FALSE(enabled);
    }
    // The sweep finds a write that slipped through to a neighbour: in a flat layout, slot 3 of set
    // 0 would land on slot 0 of set 1.
    for (std::int32_t set = 0; set < OutfitColourTable::kSets; ++set)
        for (std::int32_t slot = 0; slot < OutfitColourTable::kSlots; ++slot)
            for (std::int32_t node = 0; node < OutfitColourTable::kNodes; ++node) {
                float out[4];
                bool enabled = true;
                table->nodeColour(set, slot, node, out, &enabled);
                ASSERT_FALSE(enabled);
                ASSERT_EQ(0.0f, out[0]);
            }
    table->setSetByte(128, 3);
    EXPECT_EQ(0, table->setByte(128));
    table->setCustomColour(12, white);
    table->setCustomColour(-1, white);
    float out[4] = {7, 7, 7, 7};
    table->customColour(12, out);
    EXPECT_EQ(0.0f, out[0]);
    for (std::int32_t i = 0; i < OutfitColourTable::kCustom; ++i) {
        table->customColour(i, out);
        EXPECT_EQ(0.0f, out[0]) << i;
    }
}

}  // namespace
}  // namespace vireo::db
