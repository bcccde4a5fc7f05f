/*
 * Drives one section through a save and a load with an in-memory creator, then checks the stored
 * bytes and the values that come back. Saving runs serialize, which keeps a copy of the bytes;
 * loading runs deserialize, which fills the read fields. The stored form is only the values end to
 * end, so reads must follow the order of the writes.
 */
#include <app/common/sound/GfSerializerStream.h>
#include <gtest/gtest.h>
#include <util/lib_gf/SaveData.h>

#include <string>
#include <vector>

#include "../db/MemorySaveCreator.h"

using vireo::sound::GfSerializerStream;

namespace {

// Writes one integer and two names through the stream and reads them back.
class StreamSection final : public Gf::SaveDataSerializer {
public:
    void serialize() override {
        GfSerializerStream stream(this);
        stream.writeInt32(value);
        stream.writeInt32(-2);
        stream.writeName(name);
        stream.writeName(FixedName{});
        // The write position bounds the copy, so it holds the 36 bytes written and not the 64 of
        // the size estimate.
        written.assign(getData(), getData() + getWritePos());
    }
    void deserialize() override {
        GfSerializerStream stream(this);
        readValue = stream.readInt32();
        readNegative = stream.readInt32();
        readName = stream.readName();
        readEmpty = stream.readName();
    }
    std::uint32_t getVersion() override { return 0; }
    std::uint32_t getRevision() override { return 1; }
    std::int32_t getSizeEstimate() override { return 64; }
    void getName(FixedName* out) override { *out = FixedName::fromText("Sound::Test"); }

    std::int32_t value = 1;
    FixedName name = FixedName::fromText("abcdefghijklmno");
    std::vector<std::uint8_t> written;
    std::int32_t readValue = 0, readNegative = 0;
    // Starts as "x" so that an empty result shows the read replaced it.
    FixedName readName{}, readEmpty = FixedName::fromText("x");
};

TEST(GfSerializerStreamTest, IntegersAreBigEndianAndNamesTakeFourteenBytes) {
    vireo::db::test::MemoryCreator creator;
    StreamSection section;
    ASSERT_TRUE(creator.registerSerializer(&section));
    ASSERT_EQ(creator.save(), 1);
    ASSERT_EQ(section.written.size(), 4u + 4u + 14u + 14u);
    // In two's complement -2 is 0xFFFFFFFE, so its lowest byte, 0xFE, comes last.
    EXPECT_EQ(std::vector<std::uint8_t>(section.written.begin(), section.written.begin() + 8),
              (std::vector<std::uint8_t>{0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(std::vector<std::uint8_t>(section.written.end() - 14, section.written.end()),
              std::vector<std::uint8_t>(14, 0))
        << "the empty name is 14 zero bytes";

    ASSERT_EQ(creator.load(), 1);
    EXPECT_EQ(section.readValue, 1);
    EXPECT_EQ(section.readNegative, -2);
    EXPECT_EQ(std::string(section.readName.c_str()), "abcdefghijklmno") << "15 characters survive";
    EXPECT_EQ(std::string(section.readEmpty.c_str()), "");
}

}  // namespace
