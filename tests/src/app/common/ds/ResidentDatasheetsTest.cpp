/*
 * Builds small packages in memory from sheet text, hands them to the resident datasheet loader and
 * checks three results: what the DatasheetManager then holds, what the debug log says and what the
 * load returned. Tests that load follow one order: create the manager, load, inspect, unload,
 * destroy. The manager, the debug option bit and the installed file-load callback are
 * process-wide, so one test's leftovers can reach the next. The last test needs no manager, as it
 * looks up entries in raw package bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/ds/Xkq.h>
#include <app/common/ds/devutil/ResidentDatasheets.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include "KvqWriter.h"

using namespace vireo::ds;
using namespace vireo::ds::devutil;

namespace {
// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and so can't
// be used in a function that returns one. After a parse error the code carries on, and the test is
// still marked as failed.
std::vector<std::uint8_t> sheet(const std::string& text, bool older = false) {
    vireo::pack::KvqSheet s;
    std::string error;
    EXPECT_TRUE(vireo::pack::parseKvqText(text, &s, &error)) << error;
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(vireo::pack::buildKvq(s, older, &out, &error)) << error;
    return out;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

TEST(ResidentDatasheets, LoadPassMapsPackageTablesAndReportsTheRest) {
    vireo::initDebugLog();
    // The message counts below depend on this log switch being on before the load runs.
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    DatasheetManager::createInstance();
    DatasheetManager* m = DatasheetManager::instance();
    auto package = vireo::pack::buildXkq({
        {"r_vireo", sheet("sheet r_vireo\nfield fVal\nfield iVal1\nfield sResourceName\nfield fPosX\nfield fPosY\n"
                          "field fPosZ\nrow one 1 2 chr/c001 0 0 0\n")},
        {"r_loc_name", sheet("sheet r_loc_name\nversion 0x1234\nfield sLocationSimpleName\nfield fX\n"
                             "row town Westgate 3.5\n")},  // an older layout: converted
        {"r_movie", sheet("sheet r_movie\nfield uA\nfield uB\nrow m 1 2\n", true)},  // old, no descriptors
        {"r_soundfdic", sheet("sheet r_soundfdic\nfield uValue\nrow bgm 3\n")},
    });
    // Sheets are used in place inside this buffer, as the pointer range check below shows, so it
    // has to outlive them and can't be the local vector.
    std::uint8_t* owned = new std::uint8_t[package.size()];
    std::memcpy(owned, package.data(), package.size());
    plat::os::testing::DebugOutputCapture capture;
    ASSERT_EQ(0, loadResidentDatasheetsFrom(owned, std::uint32_t(package.size())));
    const std::string text = capture.Text();

    // Four sheets are in the package, but r_movie is refused for its old version, which leaves
    // three.
    EXPECT_EQ(3, m->count());
    Datasheet* vireoSheet = m->find(FixedName::fromText("r_vireo"));
    ASSERT_NE(nullptr, vireoSheet);
    EXPECT_GE(vireoSheet->body().package(), owned);  // in place inside the resident package
    EXPECT_LT(vireoSheet->body().package(), owned + package.size());
    const std::uint8_t* one = vireoSheet->findRecord(FixedName::fromText("one"));
    ASSERT_NE(nullptr, one);
    // Record words are numbered by field from 0, so word 2 is sResourceName. The word is only a
    // reference, and text() of the same sheet turns it into the string.
    EXPECT_STREQ("chr/c001", vireoSheet->text(readRecordWord(one, 2)));
    Datasheet* loc = m->find(FixedName::fromText("r_loc_name"));
    ASSERT_NE(nullptr, loc);
    const std::uint8_t* town = loc->findRecord(FixedName::fromText("town"));
    ASSERT_NE(nullptr, town);
    EXPECT_STREQ("Westgate", loc->text(readRecordWord(town, 0)));
    EXPECT_STREQ("", loc->text(readRecordWord(town, 1)));  // new field: empty default
    // The record holds the float's raw bits, so they are copied into a float instead of being
    // converted as an integer. The value was the second field in the old layout and lands in word
    // 2 after conversion.
    EXPECT_EQ(3.5f, [&] { float f; std::uint32_t w = readRecordWord(town, 2); std::memcpy(&f, &w, 4); return f; }());
    EXPECT_EQ(nullptr, m->find(FixedName::fromText("r_movie")));
    EXPECT_EQ(1u, count(text, "kvq<r_movie> のバージョンが古いですよ"));
    EXPECT_EQ(1u, count(text, "kvq<r_loc_name>のバージョンがアプリケーションとデータで異なります"));
    EXPECT_EQ(1u, count(text, "kvqリカバリーも失敗！！危険！！<r_charaspec>"));
    EXPECT_EQ(0u, count(text, "kvqリカバリーも失敗！！危険！！<r_vireo>"));
    EXPECT_EQ(0u, count(text, "kvqリカバリーも失敗！！危険！！<r_movie>"));  // in the package, only old
    // The open "<" matches the message for whichever sheet it names. The four sheets present in
    // the package never reach that message, not even the refused r_movie.
    EXPECT_EQ(kResidentSchemaCount - 4, count(text, "kvqリカバリーも失敗！！危険！！<"));

    EXPECT_EQ(0, unloadResidentDatasheets());
    EXPECT_EQ(0, m->count());
    DatasheetManager::destroyInstance();
}

namespace {
std::vector<std::string> gFileLoads;
// Stands in for loading a sheet from its own file. It records each request, then reports success
// (0) for r_charaspec alone and failure (-3) for other names. It registers no sheet, so the test
// judges by requests and log text. The list is a global because a plain function pointer can't
// carry state.
std::int32_t loadFromOwnFile(const FixedName& name, const DatasheetSchema&) {
    gFileLoads.push_back(name.c_str());
    return name == FixedName::fromText("r_charaspec") ? 0 : -3;
}
}  // namespace

TEST(ResidentDatasheets, SheetsThePackageLacksComeThroughTheInstalledFileLoad) {
    vireo::initDebugLog();
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    DatasheetManager::createInstance();
    auto package = vireo::pack::buildXkq({
        {"r_vireo", sheet("sheet r_vireo\nfield fVal\nfield iVal1\nfield sResourceName\nfield fPosX\nfield fPosY\n"
                          "field fPosZ\nrow one 1 2 chr/c001 0 0 0\n")},
    });
    std::uint8_t* owned = new std::uint8_t[package.size()];
    std::memcpy(owned, package.data(), package.size());
    gFileLoads.clear();
    setResidentSheetFileLoad(&loadFromOwnFile);
    plat::os::testing::DebugOutputCapture capture;
    ASSERT_EQ(0, loadResidentDatasheetsFrom(owned, std::uint32_t(package.size())));
    const std::string text = capture.Text();
    setResidentSheetFileLoad(nullptr);

    // Every listed sheet but the one the package holds, once each.
    EXPECT_EQ(kResidentSchemaCount - 1, gFileLoads.size());
    EXPECT_EQ(gFileLoads.end(), std::find(gFileLoads.begin(), gFileLoads.end(), "r_vireo"));
    EXPECT_EQ(1, std::count(gFileLoads.begin(), gFileLoads.end(), "r_charaspec"));
    EXPECT_EQ(0u, count(text, "kvqリカバリーも失敗！！危険！！<r_charaspec>"));
    // Two sheets escape the message: r_vireo comes from the package and r_charaspec from the
    // callback.
    EXPECT_EQ(kResidentSchemaCount - 2, count(text, "kvqリカバリーも失敗！！危険！！<"));
    EXPECT_EQ(0, unloadResidentDatasheets());
    DatasheetManager::destroyInstance();
}

// A table's splits in the package join it as sub-sheets in their number's order, up to the
// first one missing; the unload takes them out with it.
TEST(ResidentDatasheets, ATablesSplitsJoinItAsSubSheetsUpToTheFirstMissing) {
    vireo::initDebugLog();
    DatasheetManager::createInstance();
    DatasheetManager* m = DatasheetManager::instance();
    // Taking the version from the schema keeps these sheets current if that number changes; they
    // are meant to load without conversion.
    const std::string version = "version " + std::to_string(findResidentSchema("r_telepopoint")->version) + "\n";
    const std::string fields = "field iA\nfield iB\nfield iC\nfield iD\nfield iE\n";
    auto package = vireo::pack::buildXkq({
        {"r_telepopoint", sheet("sheet r_telepopoint\n" + version + fields + "row gate 1 2 3 4 5\n")},
        {"r_telepopoint_2", sheet("sheet r_telepopoint_2\n" + version + fields + "row gate 20 0 0 0 0\n")},
        {"r_telepopoint_1", sheet("sheet r_telepopoint_1\n" + version + fields + "row gate 10 0 0 0 0\n")},
        {"r_telepopoint_4", sheet("sheet r_telepopoint_4\n" + version + fields + "row gate 40 0 0 0 0\n")},
    });
    std::uint8_t* owned = new std::uint8_t[package.size()];
    std::memcpy(owned, package.data(), package.size());
    setResidentSheetFileLoad(nullptr);
    plat::os::testing::DebugOutputCapture capture;
    ASSERT_EQ(0, loadResidentDatasheetsFrom(owned, std::uint32_t(package.size())));
    Datasheet* points = m->find(FixedName::fromText("r_telepopoint"));
    ASSERT_NE(nullptr, points);
    ASSERT_NE(nullptr, points->subSheet(0));
    ASSERT_NE(nullptr, points->subSheet(1));
    EXPECT_EQ(nullptr, points->subSheet(2)) << "split 3 is missing: 4 stays out";
    // Split 2 was listed before split 1 when the package was built, yet the value 10 from split 1
    // must come first. The number in the name sets the order.
    EXPECT_EQ(10u, readRecordWord(points->subSheet(0)->getRecordById(0, false), 0));
    EXPECT_EQ(20u, readRecordWord(points->subSheet(1)->getRecordById(0, false), 0));
    // With false, the count covers the table's own single row and leaves out the rows of its two
    // sub-sheets.
    EXPECT_EQ(1, points->getCount(false));
    EXPECT_EQ(nullptr, m->find(FixedName::fromText("r_telepopoint_4")));
    FixedName name{};
    // The 13 characters of the name plus "_10" make 16, one more than r_telepopoint_4, which has
    // 15.
    EXPECT_FALSE(residentSplitName(FixedName::fromText("r_bt_abi_grow"), 10, &name)) << "16 characters";
    EXPECT_EQ(0, unloadResidentDatasheets());
    EXPECT_EQ(0, m->count());
    DatasheetManager::destroyInstance();
}

TEST(ResidentDatasheets, DamagedResidentPackageIsRefused) {
    DatasheetManager::createInstance();
    std::uint8_t* junk = new std::uint8_t[40]();
    // The length is given explicitly because the text contains zero bytes. The count is stored
    // big-endian in bytes 4 to 7, and 80 entries of 32 bytes after a 16-byte header would need
    // 2576 bytes.
    std::memcpy(junk, "XKQ\0\0\0\0\x50", 8);  // 80 entries in 40 bytes
    EXPECT_EQ(-1, loadResidentDatasheetsFrom(junk, 40));
    EXPECT_EQ(0, DatasheetManager::instance()->count());
    // Unloading must also succeed after a refused load, when there is nothing to take out.
    EXPECT_EQ(0, unloadResidentDatasheets());
    DatasheetManager::destroyInstance();
}

// Lookup answers only once the package is relocated. Before that it returns null and sets the size
// to 0, overwriting the 5 placed there to prove it.
TEST(ResidentDatasheets, FindPackageEntryScansARelocatedPackage) {
    auto package = vireo::pack::buildXkq({{"b", {1}}, {"a", {2, 3}}});
    std::uint32_t size = 5;
    EXPECT_EQ(nullptr, findPackageEntry("a", package.data(), std::uint32_t(package.size()), &size));
    EXPECT_EQ(0u, size);
    ASSERT_TRUE(XkqPackage::relocate(package.data(), std::uint32_t(package.size())));
    const std::uint8_t* a = findPackageEntry("a", package.data(), std::uint32_t(package.size()), &size);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(2u, size);
    EXPECT_EQ(3, a[1]);
}
