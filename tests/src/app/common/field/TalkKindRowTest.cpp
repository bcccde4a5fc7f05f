// A talk row's four row numbers select rows of the talk sheet's four sub-sheets, written by the
// pack tool's sheet writer; an absent sub-sheet or row gives the shared empty record.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/field/TalkKindRow.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>
#include <string>

#include "KvqWriter.h"

namespace vireo::field {
namespace {

class TalkKindRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        ds::DatasheetManager::createInstance();
    }
    void TearDown() override { ds::DatasheetManager::destroyInstance(); }
    // A sheet of rows (word 0, word 1) in the seven-word layout of "r_environ", as a sub-sheet
    // of parent when one is named.
    ds::Datasheet* sheet(const char* name, const char* parent, std::initializer_list<std::pair<int, int>> rows) {
        const ds::ResidentSchema* schema = ds::findResidentSchema("r_environ");
        std::string text = std::string("sheet ") + name + "\nversion " + std::to_string(schema->version) + "\n";
        for (int i = 0; i < 7; ++i) text += "field iWord" + std::to_string(i) + "\n";
        int n = 0;
        for (const auto& r : rows)
            text += "row r" + std::to_string(n++) + " " + std::to_string(r.first) + " " + std::to_string(r.second) +
                    " 0 0 0 0 0\n";
        pack::KvqSheet parsed;
        std::string error;
        EXPECT_TRUE(pack::parseKvqText(text, &parsed, &error)) << error;
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(pack::buildKvq(parsed, false, &bytes, &error)) << error;
        auto* package = new std::uint8_t[bytes.size()];
        std::memcpy(package, bytes.data(), bytes.size());
        ds::DatasheetManager* manager = ds::DatasheetManager::instance();
        const FixedName sheetName = FixedName::fromText(name);
        EXPECT_EQ(0, manager->addSheet(sheetName, parent ? FixedName::fromText(parent) : FixedName{}, package,
                                       std::uint32_t(bytes.size()), schema->schema(),
                                       false));
        return manager->find(sheetName);
    }
    static std::int32_t word(const std::uint8_t* record, int i) {
        std::int32_t v;
        std::memcpy(&v, record + 4 * i, 4);
        return v;
    }
};

TEST_F(TalkKindRowTest, EachByteSelectsARowOfItsSubSheet) {
    ds::Datasheet* talk = sheet("t_talk", nullptr, {{0, 0}});
    // Sub-sheet k's row r carries 100 k + r in its second word; sub-sheet 3 is left out.
    sheet("t_sub0", "t_talk", {{0, 0}, {0, 1}, {0, 2}});
    sheet("t_sub1", "t_talk", {{0, 100}, {0, 101}, {0, 102}});
    sheet("t_sub2", "t_talk", {{0, 200}, {0, 201}});
    ASSERT_NE(nullptr, talk);
    ASSERT_NE(nullptr, talk->subSheet(2));
    const std::uint8_t row[4] = {2, 1, 7, 0};  // sub-sheet 2 has no row 7
    EXPECT_EQ(2, word(TalkKindRow::getRow0(*talk, row), 1));
    EXPECT_EQ(101, word(TalkKindRow::getRow1(*talk, row), 1));
    EXPECT_EQ(TalkKindRow::emptyRecord(), TalkKindRow::getRow2(*talk, row));
    EXPECT_EQ(TalkKindRow::emptyRecord(), TalkKindRow::getRow3(*talk, row));
    EXPECT_EQ(TalkKindRow::emptyRecord(), TalkKindRow::getRow0(*talk, nullptr));
    for (std::uint32_t i = 0; i < TalkKindRow::kEmptyRecordSize; ++i) ASSERT_EQ(0, TalkKindRow::emptyRecord()[i]);
}

}  // namespace
}  // namespace vireo::field
