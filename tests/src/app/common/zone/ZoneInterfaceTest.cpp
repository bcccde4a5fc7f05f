// The zone interface over real sheets and archives: r_zonelist (with a sub-sheet), r_charaset
// and the zones' attribute sheets written by vireo-pack's sheet writer, loaded through the
// data-sheet loader from an archive; zone packages read by their list ids.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/loader/DatasheetLoader.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZonePackage.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugOptions.h>

#include "../io/IoFixture.h"
#include "KvqWriter.h"

namespace {

namespace z = vireo::zone;
using vireo::ds::DatasheetManager;

FixedName N(const char* text) { return FixedName::fromText(text); }

// Tests store a sheet and later ask for it through this one function, so both sides agree on the
// id. Kind 3 is used for sheets here, as kind 4 is for the lists of zone packages.
std::uint64_t sheetId(const std::string& name) { return FileIdProbe::makeFileId(3, N(name.c_str()), 0, nullptr); }

// Compiles sheet text into the binary form the loader reads. A mistake in the text is reported
// with the writer's own message but does not stop the test, which then goes on with whatever bytes
// were produced.
std::vector<std::uint8_t> kvq(const std::string& text) {
    vireo::pack::KvqSheet sheet;
    std::string error;
    EXPECT_TRUE(vireo::pack::parseKvqText(text, &sheet, &error)) << error;
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(vireo::pack::buildKvq(sheet, false, &out, &error)) << error;
    return out;
}

// Takes the column names from the program's own resident schema, so the test sheet has the columns
// the loader is asked for, in the same order. zonelistRow() relies on that order, as its values
// carry no names.
std::string zonelistFields() {
    std::string text;
    const vireo::ds::ResidentSchema* schema = vireo::ds::findResidentSchema("r_zonelist");
    for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) text += std::string("field ") + schema->descriptors[i] + "\n";
    return text;
}

// One "r_zonelist" row: the original and GUI-shared zones, the debug bit and the sub-module.
std::string zonelistRow(const std::string& name, int original, int guiShared, int debug, int subModule) {
    // Values are matched to columns by position. After the row's key, the original zone is the 7th
    // value, the GUI-shared zone the 10th, the debug bit the 30th and the sub-module the 33rd;
    // zeros fill the gaps. A column added to the schema means counting again here.
    std::string row = "row " + name + " " + name + " westgate 0 1048576 \"\" 0 " + std::to_string(original) + " 0 0 " +
                      std::to_string(guiShared);
    for (int i = 0; i < 19; ++i) row += " 0";
    return row + " " + std::to_string(debug) + " 0 0 " + std::to_string(subModule) + "\n";
}

// Writes 2 + 58 + 6 = 66 values, one for each field that charasetSheet() declares. Unused name
// places get a quoted empty text, because leaving them out would move the six numbers behind them
// into name columns.
std::string charasetRow(const std::string& name, const std::vector<std::string>& names) {
    std::string row = "row " + name + " 0 0";
    for (int i = 0; i < 58; ++i) row += " " + (i < int(names.size()) ? names[i] : std::string("\"\""));
    for (int i = 0; i < 6; ++i) row += " 0";
    return row + "\n";
}

// Declares its fields by hand, unlike the zone list, so the loop counts of 58 and 6 must stay
// equal to those in charasetRow().
std::string charasetSheet(const std::string& rows) {
    std::string text = "sheet r_charaset\nfield iMemorySizeLimit\nfield iVideoMemorySizeLimit\n";
    for (int i = 0; i < 58; ++i) text += "field sCharaSpecId" + std::to_string(i) + "\n";
    for (int i = 0; i < 6; ++i) text += "field u1PartyLoadRequestIndex" + std::to_string(i) + "\n";
    return text + rows;
}

// An attribute sheet "z%04d" from (key, base, name0, name1) rows.
struct Key {
    std::string key;
    int base;
    std::string name0;
    std::string name1;
};
// Both names are put in quotes so that an empty one still fills its column. The key is written
// bare and therefore must not contain a space.
std::string attributeSheet(const std::string& name, const std::vector<Key>& keys) {
    std::string text = "sheet " + name + "\nversion 0xC5127E56\nfield iBaseNum\nfield sName0\nfield sName1\n";
    for (const Key& k : keys) {
        text += "row " + k.key + " " + std::to_string(k.base) + " \"" + k.name0 + "\" \"" + k.name1 + "\"\n";
    }
    return text;
}

// Fills nearly every part of a description at once. Two numbers are too large on purpose: 2049
// keeps its low 11 bits and becomes 1, and 70 keeps its low 6 bits and becomes 6. The two icon
// names lie on either side of the 11-character limit, with 9 and 19 characters.
const std::vector<Key> kZone100 = {
    {"zonename", 0, "wdtown", ""},
    {"resourceset_id", 0, "chset_wd", "mapset_wd"},
    {"historyset_id", 0, "chset_wd_hist", ""},
    {"zone_code", 0, "wd01", ""},
    {"zonename_str0", 0, "$zone_wd_0", ""},
    {"zonename_str1", 0, "$zone_wd_1", ""},
    {"initsc_data_num", 1001, "", ""},
    {"loc_num", 2049, "", ""},  // 11 bits: 1
    {"use_zone_btclb", 1, "", ""},
    {"map_keyitem", 1, "", "key_wd"},
    {"denyautonld", 1, "", ""},
    {"wt_fix_hour", 70, "", ""},  // 6 bits: 6
    {"wt_fix_minute", 30, "", ""},
    {"deathzone", 1, "", ""},
    {"script_num", 100, "", ""},
    {"ai_num", 101, "", ""},
    {"btstab_num", 102, "", ""},
    {"select_num", 103, "", ""},
    {"bg_icon_link_0", 7, "icon_0012", ""},
    {"bg_icon_link_3", 9, "long_icon_name_0345", ""},
};

// The counterpart to zone 100: it has no history set, so its resource set must serve as the
// character set, and it has no icon links, so those must keep their empty values. The flags that
// zone 100 leaves unset are set here.
const std::vector<Key> kZone110 = {
    {"zonename", 0, "pttown", ""},
    {"resourceset_id", 0, "chset_pt", "mapset_pt"},
    {"initsc_data_num", 1101, "", ""},
    {"loc_num", 7, "", ""},
    {"map_keyitem", 0, "", "key_ignored"},
    {"sysmenu_skin", 1, "", ""},
    {"mem_granpa", 1, "", ""},
    {"lifedure_dec", 1, "", ""},
    {"worldtimer_dec", 1, "", ""},
    {"zone_code", 0, "pttown", ""},  // not four characters: no code
};

// Just the names, scene and location. Whether the zone is a debug zone comes from its row in the
// zone list and not from this sheet.
const std::vector<Key> kZone900 = {
    {"zonename", 0, "dbgr", ""},
    {"resourceset_id", 0, "chset_dbg", "mapset_dbg"},
    {"initsc_data_num", 9001, "", ""},
    {"loc_num", 9, "", ""},
};

// A test first collects its files with the add functions, then calls mount() once to pack,
// register and load them, and after that builds a ZoneInterface over sheets_. Files added after
// mount() would not be in the archive.
class ZoneWorld : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        DatasheetManager::createInstance();
        // The log switch is global to the process. Tests here compare logged lines, so it is
        // forced on, and the earlier setting is kept so that TearDown() can put it back for other
        // tests.
        logWasOn_ = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        // Area and language are set from a clean start before the settings are marked ready, so a
        // region left over from another test cannot influence how files are found.
        vireo::main::testing::resetRegionSettings();
        vireo::main::setArea(0);
        vireo::main::setLanguage(0);
        vireo::main::markRegionSettingsReady();
    }
    void TearDown() override {
        // Closed here as well as in the test that opens them, because a failed assertion can leave
        // that test early. The base class comes last, since the packages and sheets were set up on
        // top of what it provides.
        z::closeResidentZonePackages();
        DatasheetManager::destroyInstance();
        vireo::main::testing::resetRegionSettings();
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn_);
        ControllerFixture::TearDown();
    }

    void add(std::uint64_t id, std::vector<std::uint8_t> bytes) {
        // The number of entries so far gives each file a path of its own, for example
        // "db/zone/0.bin" for the first. The tests look files up by id, so the path just has to be
        // unique.
        const std::string path = "db/zone/" + std::to_string(entries_.size()) + ".bin";
        entries_.push_back(vireo::io::test::entry(id, std::move(bytes), true, path));
    }
    void addSheet(const std::string& name, const std::string& text) { add(sheetId(name), kvq(text)); }

    // The standard world: zones 100 and 110 in r_zonelist, the debug zone 900 in its sub-sheet
    // "a0042", a row whose name is no zone name, and zone 120 without an attribute sheet.
    void addStandardSheets() {
        // The order of the rows matters: descriptions are later visited as 100, 110 and then 900
        // from the sub-sheet. Zone 110 names zone 100 as its GUI-shared zone, which the scene
        // number queries depend on.
        addSheet("r_zonelist", "sheet r_zonelist\n" + zonelistFields() + zonelistRow("z0100", 100, 0, 0, 3) +
                                   zonelistRow("z0110", 110, 100, 0, 0) + zonelistRow("zone_misc", 0, 0, 0, 0) +
                                   zonelistRow("z0120", 120, 0, 0, 0));
        // Stored under its own name but declared as an r_zonelist inside, so it has the same
        // columns as the sheet it extends.
        addSheet("a0042", "sheet r_zonelist\n" + zonelistFields() + zonelistRow("z0900", 900, 0, 1, 0));
        // Zone 100 is found under its history set, not under "chset_wd", so no row is written for
        // the latter. Names starting with c or m are mixed in to show that they are not counted,
        // and the debug zone repeats one name so that counting it would be noticed.
        addSheet("r_charaset",
                 charasetSheet(charasetRow("chset_wd_hist", {"n001", "c001", "n002", "n003"}) +
                               charasetRow("chset_pt", {"n002", "n003", "m001", "n004"}) +
                               charasetRow("chset_dbg", {"n009", "n009", "n009"})));
        addSheet("z0100", attributeSheet("z0100", kZone100));
        addSheet("z0110", attributeSheet("z0110", kZone110));
        addSheet("z0900", attributeSheet("z0900", kZone900));
    }

    void mount() {
        // A failed assertion leaves mount() but not the test that called it, so later failures in
        // the same test may simply follow from this one.
        ASSERT_EQ(vireo::io::kAddListOk,
                  registerPack(vireo::io::test::buildOrFail(entries_), 8, "sys/zone_test_img.bin"));
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        const vireo::ds::DatasheetSchema zonelist = vireo::ds::findResidentSchema("r_zonelist")->schema();
        const vireo::ds::DatasheetSchema charaset = vireo::ds::findResidentSchema("r_charaset")->schema();
        // The sheets are loaded if the test added them, which lets one test run with no zone list
        // and the package tests run with no sheets at all.
        if (hasEntry(sheetId("r_zonelist"))) {
            ASSERT_EQ(0, loader_.loadSheet(N("r_zonelist"), FixedName{}, zonelist));
        }
        if (hasEntry(sheetId("a0042"))) {
            // The second name is the parent sheet, which ties "a0042" to r_zonelist. It is loaded
            // after the parent so that the sheet it belongs to is already there.
            ASSERT_EQ(0, loader_.loadSheet(N("a0042"), N("r_zonelist"), zonelist));
        }
        if (hasEntry(sheetId("r_charaset"))) {
            ASSERT_EQ(0, loader_.loadSheet(N("r_charaset"), FixedName{}, charaset));
        }
    }
    bool hasEntry(std::uint64_t id) const {
        for (const auto& e : entries_)
            if (e.id == id) return true;
        return false;
    }

    bool logWasOn_ = false;
    std::vector<vireo::pack::PackEntry> entries_;
    vireo::loader::DatasheetLoader loader_;
    // Works through loader_ by pointer. Being declared after it, this member is destroyed first
    // and never outlives what it points to.
    z::DatasheetZoneSheetLoader sheets_{&loader_};
};

TEST_F(ZoneWorld, DescriptionsTakeTheirFieldsFromTheZoneListAndAttributeSheets) {
    addStandardSheets();
    mount();
    z::ZoneInterface zones(&sheets_);
    // The capture has to exist before the build, because the icon lines checked further down are
    // logged while the descriptions are made.
    plat::os::testing::DebugOutputCapture capture;
    zones.buildZoneDescriptions();

    EXPECT_EQ(3, zones.descriptionCount());
    const z::ZoneDescription* wd = zones.findSlotById(100);
    ASSERT_NE(nullptr, wd);
    EXPECT_STREQ("wdtown", wd->displayName);
    EXPECT_STREQ("chset_wd", wd->resourceSet);
    EXPECT_STREQ("mapset_wd", wd->resourceSet2);
    EXPECT_STREQ("chset_wd_hist", wd->charaSet);  // the history set replaces the resource set
    EXPECT_STREQ("$zone_wd_0", wd->textId0);
    EXPECT_STREQ("$zone_wd_1", wd->textId1);
    EXPECT_EQ(100, wd->zone);
    EXPECT_EQ(1001, wd->initialScene);
    EXPECT_EQ(1u, wd->location);
    EXPECT_EQ(3, wd->subModule);
    EXPECT_FALSE(wd->debug);
    EXPECT_TRUE(wd->battleCamera);
    EXPECT_FALSE(wd->noKeyItem);
    EXPECT_TRUE(wd->denyAutoLoad);
    EXPECT_FALSE(wd->systemMenuSkin);
    EXPECT_EQ(6, wd->fixedHour);
    EXPECT_EQ(30, wd->fixedMinute);
    EXPECT_TRUE(wd->deathZone);
    const std::uint16_t sheets[4] = {100, 101, 102, 103};
    // Compares all four numbers at once, eight bytes, and so also fixes their order: script, AI,
    // battle table, select.
    EXPECT_EQ(0, std::memcmp(sheets, wd->sheetNumbers, sizeof sheets));
    EXPECT_EQ(7, wd->iconLinks[0].first);
    EXPECT_EQ(12, wd->iconLinks[0].second);
    EXPECT_EQ(9, wd->iconLinks[3].first);
    EXPECT_EQ(0x8000 | 345, wd->iconLinks[3].second);  // a name longer than 11 characters
    EXPECT_EQ(-1, wd->iconLinks[1].first);
    // An unused link is recognised by -1 and 0xFFFF together. A used one holds the number from the
    // end of the icon's name, with 0x8000 added for a long name.
    EXPECT_EQ(0xFFFF, wd->iconLinks[1].second);
    const std::string log = capture.Text();
    EXPECT_NE(log.find("BGICONUNMASKINFO[0] 0:7 1:12 (longName 0)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("BGICONUNMASKINFO[3] 0:9 1:345 (longName 1)\n"), std::string::npos) << log;

    const z::ZoneDescription* pt = zones.findSlotById(110);
    ASSERT_NE(nullptr, pt);
    EXPECT_STREQ("chset_pt", pt->charaSet);
    EXPECT_TRUE(pt->noKeyItem);  // its "map_keyitem" has base 0
    EXPECT_TRUE(pt->systemMenuSkin && pt->memory && pt->lifeDurationDecrement && pt->worldTimerDecrement);
    for (const z::ZoneIconLink& link : pt->iconLinks) {
        EXPECT_EQ(-1, link.first);
        EXPECT_EQ(0xFFFF, link.second);
    }

    const z::ZoneDescription* dbg = zones.findSlotById(900);  // from the sub-sheet
    ASSERT_NE(nullptr, dbg);
    EXPECT_TRUE(dbg->debug);

    // Zone 120 has no attribute sheet and is skipped; the attribute sheets are unloaded again.
    EXPECT_EQ(nullptr, zones.findSlotById(120));
    // Loading an attribute sheet lasts just as long as reading it into a description. Finding one
    // here would mean that the build had left it registered.
    for (const char* name : {"z0100", "z0110", "z0900"}) EXPECT_EQ(nullptr, DatasheetManager::instance()->find(N(name)));

    // The map key item of zone 100 names its own zone (no GUI-shared zone).
    ASSERT_EQ(1, zones.mapKeyItemCount());
    EXPECT_STREQ("key_wd", zones.mapKeyItem(0)->name);
    EXPECT_EQ(100, zones.findZoneByMapKeyItem("key_wd"));
    EXPECT_EQ(-1, zones.findZoneByMapKeyItem("key_ignored"));
}

// The file-id probe asking the zones for their codes, as the game answers it.
class ZoneCodeAnswers final : public IFileIdServices {
public:
    // Keeps a reference and copies nothing, so the zones must outlive this object, and
    // descriptions built later are seen as well.
    explicit ZoneCodeAnswers(const z::ZoneInterface& zones) : zones_(zones) {}
    bool zoneCodeOfSlot(std::uint32_t slot, FixedName* code) override {
        return zones_.zoneCodeOf(std::int32_t(slot), code);
    }
    std::int32_t slotOfZoneCode(const FixedName& code) override { return zones_.zoneOfCode(code); }

private:
    const z::ZoneInterface& zones_;
};

// A cutscene named "ev_<zone code>_<number>" names its schedule package through the zones'
// codes, and the package's id names the file back; a code of another length names nothing.
TEST_F(ZoneWorld, ZoneCodesNameCutsceneSchedulesBothWays) {
    addStandardSheets();
    mount();
    z::ZoneInterface zones(&sheets_);
    plat::os::testing::DebugOutputCapture capture;
    zones.buildZoneDescriptions();
    EXPECT_NE(capture.Text().find("zone code <pttown> is not four characters\n"), std::string::npos) << capture.Text();

    FixedName code{};
    ASSERT_TRUE(zones.zoneCodeOf(100, &code));
    EXPECT_EQ(N("wd01"), code);
    EXPECT_EQ(100, zones.zoneOfCode(N("wd01")));
    // A zone that exists but has no valid code gets the same answer as the unknown zone 555, so a
    // caller cannot tell the two apart by this call.
    EXPECT_FALSE(zones.zoneCodeOf(110, &code));
    EXPECT_FALSE(zones.zoneCodeOf(555, &code));
    EXPECT_EQ(-1, zones.zoneOfCode(N("pttown")));
    // "ptto" is the first four characters of the rejected "pttown". It must not be found, which
    // shows that a code of the wrong length is dropped and not shortened.
    EXPECT_EQ(-1, zones.zoneOfCode(N("ptto")));

    ZoneCodeAnswers answers(zones);
    // The probe keeps this pointer for the whole process while answers is a local object. All
    // calls that need it are made before the pointer is cleared, and the results are checked after
    // that.
    FileIdProbe::setServices(&answers);
    const std::uint64_t id = FileIdProbe::makeFileId(11, N("ev_wd01_003"), 0, nullptr);
    char path[128] = {};
    const std::int32_t written = FileIdProbe::fileIdToPath(id, path, sizeof path);
    const std::uint64_t none = FileIdProbe::makeFileId(11, N("ev_ptto_003"), 0, nullptr);
    FileIdProbe::setServices(nullptr);
    // Zone 100 is placed at bit 20 and the number 3 at bit 10. 100 << 20 is 0x6400000 and 3 << 10
    // is 0xC00, which gives 0xC006400C00 in full.
    EXPECT_EQ(0xC000000000ull | 100u << 20 | 3u << 10, id);
    ASSERT_EQ(0, written);
    EXPECT_STREQ("event/schedule/ev_wd01_003/bin/ev_wd01_003.vireo.win32.xwb", path);
    EXPECT_EQ(kNoFileId, none);
}

TEST_F(ZoneWorld, QueriesAnswerAbsentForUnknownZones) {
    addStandardSheets();
    mount();
    z::ZoneInterface zones(&sheets_);
    zones.buildZoneDescriptions();

    EXPECT_EQ(nullptr, zones.findSlotById(555));
    EXPECT_EQ(-1, zones.findZoneByLocation(555));
    // Location 1 finds zone 100 although its sheet says 2049, since the search uses the stored
    // 11-bit value.
    EXPECT_EQ(100, zones.findZoneByLocation(1));
    EXPECT_EQ(110, zones.findZoneByDescriptionName("pttown"));
    // Characters 3 to 6 of "sc_dbgr_00", counted from zero, are "dbgr", which is the display name
    // of zone 900.
    EXPECT_EQ(900, zones.findZoneByShortName("sc_dbgr_00"));
    EXPECT_EQ(-1, zones.findZoneByDescriptionName("nowhere"));
    // The index returned for "mapset_pt" is 7, the loc_num of zone 110, which carries that name as
    // its second resource set.
    EXPECT_EQ(7, zones.findBlockIndex("mapset_pt"));
    EXPECT_EQ(-1, zones.findBlockIndex("mapset_xx"));
    // The scene number follows the original and the GUI-shared zone.
    EXPECT_EQ(1101, zones.getInitialSceneNumber(110));
    // Zone 110 has two answers: its original zone is itself, with scene 1101, and its GUI-shared
    // zone is 100, with scene 1001.
    EXPECT_EQ(1001, zones.getGuiInitialSceneNumber(110));
    EXPECT_EQ(1001, zones.getGuiInitialSceneNumber(100));  // no GUI zone: the original
    EXPECT_EQ(-1, zones.getInitialSceneNumber(120));        // no description
    EXPECT_EQ(-1, zones.getInitialSceneNumber(555));

    char out[16] = "untouched";
    // Returning 0 goes with an untouched buffer, so a caller must look at the result before it
    // reads the text.
    EXPECT_EQ(0, zones.getRepmName(0, out));
    EXPECT_STREQ("untouched", out);
    EXPECT_FALSE(zones.hasFixedScriptEvents());
    EXPECT_FALSE(zones.isSlowMap("any"));

    // Inside this struct the name zones means its own vector and not the interface of the test. It
    // records the order of the visits, which a count alone would not show.
    struct Counter : z::ZoneInterface::IZoneInfoWalker {
        void visit(const z::ZoneDescription& d) override { zones.push_back(d.zone); }
        std::vector<int> zones;
    } walker;
    zones.walkZoneDescriptions(&walker);
    EXPECT_EQ((std::vector<int>{100, 110, 900}), walker.zones);
}

TEST_F(ZoneWorld, ShortNameUsesCharactersThreeToSix) {
    addStandardSheets();
    mount();
    z::ZoneInterface zones(&sheets_);
    zones.buildZoneDescriptions();
    // "wdto" is no description name; the short form matches the first four characters only.
    EXPECT_EQ(-1, zones.findZoneByShortName("xx_wdtown"));
    // A name this short has no character at position 3. The query must answer -1 and not read past
    // its end.
    EXPECT_EQ(-1, zones.findZoneByShortName("ab"));
}

TEST_F(ZoneWorld, CharaSetListCountsNpcNamesOfOrdinaryZones) {
    addStandardSheets();
    mount();
    z::ZoneInterface zones(&sheets_);
    zones.buildZoneDescriptions();
    // chset_wd_hist: n001 n002 n003; chset_pt: n002 n003 n004; the debug zone's set is left out.
    ASSERT_EQ(4, zones.charaSetCount());
    EXPECT_STREQ("n002", zones.charaSetName(0));
    EXPECT_STREQ("n003", zones.charaSetName(1));
    EXPECT_STREQ("n001", zones.charaSetName(2));
    EXPECT_STREQ("n004", zones.charaSetName(3));
    EXPECT_EQ(nullptr, zones.charaSetName(4));
}

TEST_F(ZoneWorld, RebuildOnSheetEventReplacesTheTables) {
    addStandardSheets();
    mount();
    z::ZoneInterface zones(&sheets_);
    // Runs before the sheet event, as a start of the game would do it, so that the interface is
    // initialised when the event arrives.
    zones.onInitialize();
    zones.buildZoneDescriptions();
    vireo::ds::devutil::notifyDatasheetEvent();
    // The counts are the same as after a single build. Had the second build added to the first,
    // they would read 6 descriptions and two key items.
    EXPECT_EQ(3, zones.descriptionCount());
    EXPECT_EQ(1, zones.mapKeyItemCount());
    EXPECT_EQ(4, zones.charaSetCount());
}

// An attribute sheet alone makes no zone: the zone list's rows decide which zones there are, so
// the sheet for zone 100 is not even asked about.
TEST_F(ZoneWorld, WithoutAZoneListThereAreNoZones) {
    addSheet("z0100", attributeSheet("z0100", kZone100));
    mount();
    z::ZoneInterface zones(&sheets_);
    zones.buildZoneDescriptions();
    EXPECT_EQ(0, zones.descriptionCount());
    EXPECT_EQ(0, zones.charaSetCount());
}

// Answers a fixed result for every attribute sheet, or loads a copy of one sheet under any name.
class ScriptedSheets : public z::ZoneSheetLoader {
public:
    std::int32_t load(const FixedName& name, const vireo::ds::DatasheetSchema& schema) override {
        ++loads;
        // Any result other than 0 is handed back before anything is registered, so there is
        // nothing to unload after a failure.
        if (result != 0) return result;
        // Every load registers bytes of its own, which leaves the member sheet unchanged and ready
        // to be loaded again under the next name.
        auto* copy = new std::uint8_t[sheet.size()];
        std::memcpy(copy, sheet.data(), sheet.size());
        return DatasheetManager::instance()->addSheet(name, FixedName{}, copy, std::uint32_t(sheet.size()), schema,
                                                      false);
    }
    void unload(const FixedName& name) override { DatasheetManager::instance()->removeSheet(name); }
    std::int32_t result = 0;
    std::int32_t loads = 0;
    std::vector<std::uint8_t> sheet = kvq(attributeSheet("zany", {{"zonename", 0, "any", ""}}));
};

TEST_F(ZoneWorld, AttributeLoadFailuresSkipTheRowOrStop) {
    addStandardSheets();
    mount();
    ScriptedSheets scripted;
    z::ZoneInterface zones(&scripted);
    // These four results make the build pass over the zone and go on, so all rows end up skipped
    // and the count is 0. The same interface is used each time, which also shows that a failed
    // build does not prevent another.
    for (std::int32_t result : {-1, -3, -4, -5}) {
        scripted.result = result;
        zones.buildZoneDescriptions();
        EXPECT_EQ(0, zones.descriptionCount()) << result;
    }
    scripted.result = z::kAttributeLoadFatal;
    // The fatal result stops at the first row, so the message names z0100. The death runs in a
    // child process, and the test itself continues.
    EXPECT_DEATH(zones.buildZoneDescriptions(), "attribute sheet z0100");
}

// A sheet whose file the lists name but which does not load is damaged or misfiled data: the
// start ends with status 1 and one line naming the file, instead of the zone being skipped
// and its creation stopping later. A sheet with no file at all is still skipped.
TEST_F(ZoneWorld, AnAttributeSheetThatIsThereButDoesNotLoadEndsTheStartNamingItsFile) {
    addStandardSheets();
    mount();
    class DescribedSheets : public ScriptedSheets {
    public:
        bool describeUnusable(const FixedName& name, char* out, std::size_t capacity) override {
            // True means that a file is there but cannot be used, with out holding the text for
            // the error line. With present false the base class answers instead, and the zone is
            // skipped as usual.
            if (!present) return z::ZoneSheetLoader::describeUnusable(name, out, capacity);
            std::snprintf(out, capacity, "db/zone/%s.kvq in /data/sys/vireo_img.win32.bin is damaged", name.c_str());
            return true;
        }
        bool present = true;
    } sheets;
    sheets.result = -3;
    z::ZoneInterface zones(&sheets);
    // The exit happens in a child process, so the same interface can be used again below. The
    // pattern is a regular expression, hence the escaped parentheses, and its closing $ makes sure
    // that nothing follows the line.
    EXPECT_EXIT(zones.buildZoneDescriptions(), ::testing::ExitedWithCode(1),
                "error: zone interface: the attribute sheet z0100 of zone 100 did not load \\(-3\\): "
                "db/zone/z0100.kvq in /data/sys/vireo_img.win32.bin is damaged\n$");
    sheets.present = false;
    zones.buildZoneDescriptions();
    EXPECT_EQ(0, zones.descriptionCount());
}

TEST_F(ZoneWorld, TheThirtyThirdZoneStops) {
    std::string rows;
    // There is room for 32 descriptions. The scripted loader gives every row a usable sheet, so
    // zones 1 to 32 fill the table and z0033 is the first to find no place.
    for (int zone = 1; zone <= 33; ++zone) {
        char name[16];
        std::snprintf(name, sizeof name, "z%04d", zone);
        rows += zonelistRow(name, zone, 0, 0, 0);
    }
    addSheet("r_zonelist", "sheet r_zonelist\n" + zonelistFields() + rows);
    mount();
    ScriptedSheets scripted;
    z::ZoneInterface zones(&scripted);
    EXPECT_DEATH(zones.buildZoneDescriptions(), "no free zone description for z0033");
}

TEST_F(ZoneWorld, BattleCameraSaysSoOnlyWhenAllowed) {
    // No sheet loader is needed, as the battle camera question is answered without building any
    // descriptions.
    z::ZoneInterface zones(nullptr);
    {
        plat::os::testing::DebugOutputCapture capture;
        zones.setBattleCameraDenied(true);
        EXPECT_FALSE(zones.canActivateBattleCamera());
        EXPECT_EQ(std::string::npos, capture.Text().find("canActivateBattleCamera"));
    }
    plat::os::testing::DebugOutputCapture capture;
    zones.setBattleCameraDenied(false);
    EXPECT_TRUE(zones.canActivateBattleCamera());
    EXPECT_NE(std::string::npos, capture.Text().find("[Zone] canActivateBattleCamera() success!\n"));
}

TEST_F(ZoneWorld, SavedSectionIsTheEmptyWorldStateSection) {
    z::ZoneInterface zones(nullptr);
    // Called through the base class, as the save code would see it, so the overrides are what is
    // tested.
    Gf::SaveDataSerializer& section = zones;
    FixedName name{};
    section.getName(&name);
    EXPECT_STREQ("zone", name.c_str());
    EXPECT_EQ(1, section.isWorldState());
    EXPECT_EQ(1u, section.getVersion());
    EXPECT_EQ(1u, section.getRevision());
    EXPECT_EQ(0, section.getSizeEstimate());
    EXPECT_EQ(z::STATE_NA, zones.getZoneState());
    std::int32_t ticks = 40;
    // Has no effect yet: the counter stays at -1 until startZoneTicks() is called. From then on it
    // counts from 0, and two updates of 40 make 80.
    zones.onUpdate(&ticks);
    EXPECT_EQ(-1, zones.zoneTickCounter());
    zones.startZoneTicks();
    zones.onUpdate(&ticks);
    zones.onUpdate(&ticks);
    EXPECT_EQ(80, zones.zoneTickCounter());
}

// --- Zone packages ---

constexpr std::uint64_t kInsideId = 0x0100000901;

// A package has two halves that are kept apart: its image is a file of its own in the data folder,
// while its list is an entry in the main archive. Opening a package needs both, so packages have
// to be added before mount().
class ZonePackages : public ZoneWorld {
protected:
    // A package holding one text, its list placed in the main archive by its pair id.
    void addPackage(std::int32_t zone, std::int32_t part, bool writeImage = true) {
        const std::string text = "zone " + std::to_string(zone) + " part " + std::to_string(part);
        std::vector<vireo::pack::PackEntry> inside = {
            vireo::io::test::entry(kInsideId + std::uint64_t(zone * 10 + part),
                                   std::vector<std::uint8_t>(text.begin(), text.end()), false, "zone/text.txt")};
        const vireo::pack::PackImage pack = vireo::io::test::buildOrFail(inside);
        char image[z::kZonePackageNameSize];
        char pair[z::kZoneNameSize];
        z::makeZonePackageName(zone, "", part, image);
        z::makeZonePackagePairName(zone, 0, part, pair);
        ASSERT_TRUE(plat::fs::createFolders(dataPath("zone").c_str()));
        // Leaving the image out makes a package whose list can still be found, which is the case
        // of a missing file behind a valid list.
        if (writeImage) writeData(image, pack.image);
        add(FileIdProbe::makeFileId(4, N(pair), 0, nullptr), pack.list);
    }
    // Returns an empty text when the file cannot be loaded. The packaged texts are never empty, so
    // the tests can take "" to mean that the file is not available. The data is copied into a
    // string before its memory goes back to the allocator.
    std::string read(std::uint64_t id) {
        std::int32_t size = 0;
        void* data = vireo::io::FileController::loadById(id, &size, nullptr, 0, -1);
        if (!data) return "";
        std::string text(static_cast<char*>(data), std::size_t(size));
        vireo::io::FileMemoryAllocatorDefault::instance()->release(data);
        return text;
    }
};

TEST_F(ZonePackages, PackagesRegisterUnderTheirArchiveKinds) {
    struct Case {
        std::int32_t zone, part;
        bool resident;
        std::int32_t kind;
    };
    // Part and residence together choose the kind: part 0 gives 11, or 10 when resident, and part
    // 1 gives 7, or 6 when resident.
    const Case cases[] = {{100, 0, false, 11}, {100, 1, false, 7}, {121, 0, true, 10}, {121, 1, true, 6}};
    for (const Case& c : cases) addPackage(c.zone, c.part);
    mount();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << "/" << c.part);
        const std::uint64_t id = kInsideId + std::uint64_t(c.zone * 10 + c.part);
        void* list = z::openZonePackage(c.zone, c.part, c.resident);
        ASSERT_NE(nullptr, list);
        EXPECT_EQ("zone " + std::to_string(c.zone) + " part " + std::to_string(c.part), read(id));
        // Switching off a single kind shows where the package was registered: under any other kind
        // its text could still be read.
        controller_->setGroupEnabled(c.kind, 0);  // its kind switched off, its files are gone
        EXPECT_EQ("", read(id));
        // Switched on again first, so that the empty result after closing comes from the closing
        // and not from the kind still being off.
        controller_->setGroupEnabled(c.kind, 1);
        z::closeZonePackage(list);
        EXPECT_EQ("", read(id));
    }
}

TEST_F(ZonePackages, UnreadableOrUnregistrablePackagesGiveNull) {
    addPackage(110, 0, false);  // list present, image missing
    // The zone is written in hexadecimal in this name: 0x78 is 120, so the five stray bytes become
    // the list of zone 120, part 0.
    add(FileIdProbe::makeFileId(4, N("0000078_0000000"), 0, nullptr), {1, 2, 3, 4, 5});  // damaged list
    mount();
    EXPECT_EQ(nullptr, z::openZonePackage(100, 0, false));  // no list at all
    EXPECT_EQ(nullptr, z::openZonePackage(110, 0, false));
    EXPECT_EQ(nullptr, z::openZonePackage(120, 0, true));
    // After the failed open nothing of the package may remain registered. 1100 stands for zone
    // 110, part 0.
    EXPECT_EQ("", read(kInsideId + 1100));
}

TEST_F(ZonePackages, ResidentPackagesOpenWhenPresentAndSwitchKindSevenOff) {
    addPackage(100, 0);
    addPackage(122, 0);
    addPackage(110, 1);  // a part-1 package (kind 7) registered before the resident ones
    mount();
    void* partOne = z::openZonePackage(110, 1, false);
    ASSERT_NE(nullptr, partOne);
    EXPECT_EQ("zone 110 part 1", read(kInsideId + 1101));
    // Opens the packages that are present, here those of zones 100 and 122, and passes over the
    // others without an error. It also switches kind 7 off, so the text of zone 110, part 1
    // becomes unreadable although its package is still open.
    z::openResidentZonePackages();
    EXPECT_EQ(2, z::residentZonePackagesOpen());
    EXPECT_EQ("zone 100 part 0", read(kInsideId + 1000));
    EXPECT_EQ("zone 122 part 0", read(kInsideId + 1220));
    EXPECT_EQ("", read(kInsideId + 1101));
    z::openResidentZonePackages();  // a second call does nothing
    EXPECT_EQ(2, z::residentZonePackagesOpen());
    z::closeResidentZonePackages();
    EXPECT_EQ(0, z::residentZonePackagesOpen());
    EXPECT_EQ("", read(kInsideId + 1000));
    // Closing the resident packages does not cover this one, which the test opened itself and so
    // has to close itself.
    z::closeZonePackage(partOne);
}

}  // namespace
