// The mount record: the counter the field API's GetGameCycle answers, the new-game and
// new-cycle resets through the suspend-save container, and its suspend section built from the
// format note (the counter big-endian, a 15-character name, damaged sections refused).
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldGalloonManager.h>
#include <app/common/field/FieldSuspendSave.h>
#include <gtest/gtest.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>
#include <vector>

#include "EmptySaveSection.h"

namespace vireo::field::test {
namespace {

using Manager = FieldGalloonManager;

std::vector<std::uint8_t> section(std::uint32_t counter, const FixedName& name) {
    std::vector<std::uint8_t> bytes(Manager::kSuspendSize);
    for (int i = 0; i < 4; ++i) bytes[i] = std::uint8_t(counter >> (24 - 8 * i));
    FixedName::encodeForSave(name, bytes.data() + 4);
    return bytes;
}

class FieldGalloonManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initDebugLog(); }
};

TEST_F(FieldGalloonManagerTest, CounterIsWrittenMostSignificantByteFirstAndNamesSurvive) {
    Manager record;
    record.setCounter(258);
    record.setName(FixedName::fromText("Fifteen_chars_X"));
    ASSERT_EQ(15u, std::strlen(record.name().c_str()));
    std::uint8_t out[Manager::kSuspendSize];
    record.writeSuspendBytes(out);
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 1, 2}), std::vector<std::uint8_t>(out, out + 4));
    EXPECT_EQ(section(258, FixedName::fromText("Fifteen_chars_X")), std::vector<std::uint8_t>(out, out + 18));

    Manager back;
    ASSERT_TRUE(back.readSuspendBytes(out, Manager::kSuspendSize));
    EXPECT_EQ(258, back.counter());
    EXPECT_STREQ("Fifteen_chars_X", back.name().c_str());
}

TEST_F(FieldGalloonManagerTest, DamagedSectionsAreRefusedAndLeaveANewGameRecord) {
    FixedName unended{};
    std::memset(unended.chars, 'a', sizeof unended.chars);  // all sixteen characters used
    const std::vector<std::uint8_t> good = section(7, FixedName::fromText("Bolt"));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::int32_t size;
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"truncated", good, Manager::kSuspendSize - 1},
        {"name without end", section(7, unended), Manager::kSuspendSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Manager record;
        record.setCounter(3);
        record.setName(FixedName::fromText("Old"));
        // A heap block of exactly the given size so that a read past it shows under sanitizers.
        std::vector<std::uint8_t> exact(c.bytes.begin(), c.bytes.begin() + c.size);
        EXPECT_FALSE(record.readSuspendBytes(exact.empty() ? nullptr : exact.data(), c.size));
        EXPECT_EQ(0, record.counter());
        EXPECT_EQ(FixedName{}, record.name());
    }
}

TEST_F(FieldGalloonManagerTest, ASectionWithoutRoomInTheSaveIsRefused) {
    EmptySaveSection empty;
    Manager record;
    record.setCounter(9);
    record.readSuspendData(empty);
    EXPECT_EQ(0, record.counter());
}

// The record registers itself: a new game and a database progress reset (a new cycle) both
// clear it, and the field API's cycle is the record's counter while it lives.
TEST_F(FieldGalloonManagerTest, NewGameAndNewCycleClearTheRecordTheFieldApiReads) {
    const std::int32_t before = api::GetGameCycle();
    {
        Manager record;
        EXPECT_EQ(&record, Manager::live());
        EXPECT_EQ(18, record.getSuspendDataSize());
        for (bool cycle : {false, true}) {
            api::SetGameCycle(2);
            record.setName(FixedName::fromText("Bolt"));
            EXPECT_EQ(2, record.counter());
            EXPECT_EQ(2, api::GetGameCycle());
            if (cycle)
                FieldSuspendSaveContainer::notifyNewCycle();
            else
                FieldSuspendSaveContainer::notifyNewGame();
            EXPECT_EQ(0, api::GetGameCycle());
            EXPECT_EQ(FixedName{}, record.name());
        }
    }
    EXPECT_EQ(nullptr, Manager::live());
    EXPECT_EQ(before, api::GetGameCycle());
}

}  // namespace
}  // namespace vireo::field::test
