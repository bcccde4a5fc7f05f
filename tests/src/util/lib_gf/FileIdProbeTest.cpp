/*
 * Checks the translation between game file names and 64-bit file ids in both directions.
 * makeFileId() packs a kind, a name, a number and a short text into an id, and fileIdToPath()
 * turns an id back into a relative path. Both rely on process-wide tables that are built from an
 * IFileIdServices object, so the fixture installs a fake one, builds the tables, and removes both
 * after each test. Changing the fake's sheets or folders shows up in the tables only after they
 * are built again, while area, language and archive settings are changed without a rebuild. Two
 * further groups cover running without services and the fixed resident sheet table.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

namespace {

FixedName N(const char* text) { return FixedName::fromText(text); }
// Carries two numbers in the single name argument, for kinds that need both. pair(3, 12) for a
// location ends up as 3 in the bits from 20 and 12 in the bits from 8, as in 0x00300C00.
FixedName pair(std::uint32_t a, std::uint32_t b) { return FixedName::formatHexIdPair(a, b); }

// One row of a fake sheet. An empty text stands for a row without text and is handed out as null.
struct Row {
    std::string name;
    std::uint32_t number;
    std::string text;
};

// The game's side as the tests need it: zones, sheets, folder listings, the file controller.
class FakeServices : public IFileIdServices {
public:
    std::int32_t area() override { return areaSetting; }
    std::int32_t languageIndex() override { return language; }
    // Leaves *code untouched when the slot has no zone, so a caller may use it only after true.
    bool zoneCodeOfSlot(std::uint32_t slot, FixedName* code) override {
        auto it = zones.find(slot);
        if (it == zones.end()) return false;
        *code = N(it->second.c_str());
        return true;
    }
    // Reverse of zoneCodeOfSlot() by linear search. Slot numbers may have gaps, and -1 means that
    // no slot has this code.
    std::int32_t slotOfZoneCode(const FixedName& code) override {
        for (const auto& [slot, name] : zones) {
            if (N(name.c_str()) == code) return std::int32_t(slot);
        }
        return -1;
    }
    // Tells a missing sheet (-1) from an empty one (0).
    std::int32_t sheetRowCount(const char* sheet) override {
        auto it = sheets.find(sheet);
        return it == sheets.end() ? -1 : std::int32_t(it->second.size());
    }
    bool sheetRow(const char* sheet, std::int32_t row, FileIdSheetRow* out) override {
        auto it = sheets.find(sheet);
        if (it == sheets.end() || row < 0 || std::size_t(row) >= it->second.size()) return false;
        fill(it->second[std::size_t(row)], out);
        return true;
    }
    // Returns the first row with the name. Both sides are compared as FixedName, so the row's text
    // goes through the same conversion as the name searched for.
    bool findSheetRow(const char* sheet, const FixedName& name, FileIdSheetRow* out) override {
        auto it = sheets.find(sheet);
        if (it == sheets.end()) return false;
        for (const Row& r : it->second) {
            if (N(r.name.c_str()) == name) {
                fill(r, out);
                return true;
            }
        }
        return false;
    }
    bool soundFilesInArchives() override { return inArchives; }
    // Compares the whole 64-bit id, category included, and not just the sound number in its low
    // word.
    bool fileControllerHasId(std::uint64_t id) override {
        for (std::uint64_t held : archiveIds) {
            if (held == id) return true;
        }
        return false;
    }
    // Returns the number of names written, never more than max, or -1 for a folder that is not in
    // the map. Entries are passed on unfiltered, "." and ".." too, so the caller has to sort them
    // out.
    std::int32_t listFolder(const char* path, FixedName* names, std::int32_t max) override {
        auto it = folders.find(path);
        if (it == folders.end()) return -1;
        std::int32_t n = 0;
        for (const std::string& entry : it->second) {
            if (n == max) break;
            names[n++] = N(entry.c_str());
        }
        return n;
    }
    bool skeletonTableDisabled() override { return skeletonOff; }

    std::int32_t areaSetting = 0;
    std::int32_t language = 0;
    std::map<std::uint32_t, std::string> zones;
    // Keyed by sheet name. Rows keep the order given here, which matters for the sound dictionary
    // and for the gate list.
    std::map<std::string, std::vector<Row>> sheets;
    std::map<std::string, std::vector<std::string>> folders;
    std::vector<std::uint64_t> archiveIds;
    bool inArchives = false;
    bool skeletonOff = false;

private:
    // out->text points into the Row's own string. It is valid only as long as that row is neither
    // changed, moved nor removed.
    static void fill(const Row& r, FileIdSheetRow* out) {
        out->name = N(r.name.c_str());
        out->number = r.number;
        out->text = r.text.empty() ? nullptr : r.text.c_str();
    }
};

// The low two bits of the hash are cleared, 7 becoming 4 in the last digit. That leaves room for a
// small number: gate file 2 has the low word kGate1 | 2.
constexpr std::uint32_t kGate1 = 0xd7c3f234;  // md5sum of "h_gate01": d7c3f237...

class FileIds : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        FileIdProbe::initSoundLookupLock();
        // The slot and not the code goes into schedule and event text ids: "ab01" becomes 5 and
        // "zz99" becomes 700. All other codes and slots are unknown to the tests.
        services.zones = {{5, "ab01"}, {700, "zz99"}};
        services.sheets["r_annalis"] = {{"h_gate01", 0, "vfx/gate/g01"}, {"h_gate02", 0, "vfx/gate/g02"}};
        // Maps a sound name to its number. The rows are in ascending name order because the
        // dictionary leaves out a row that breaks it.
        services.sheets["r_soundfdic"] = {
            {"bgm_title", 0x04000123, ""},  // bit 26: a sound pack
            {"cap_intro", 0x02000456, ""},  // bit 25: a caption
            {"se_hit", 12345, ""},
        };
        // The reverse sheet is keyed by the sound number written in decimal, flag bits included:
        // 0x04000123 is 67108864 + 291, hence "67109155".
        services.sheets["r_soundfname"] = {
            {"67109155", 0, "bgm_title"}, {"33555542", 0, "cap_intro"}, {"12345", 0, "se_hit"}};
        services.folders["mot/pc"] = {".", "..", "pc_c001", "pc_c012", "abc"};
        services.folders["mot/mon"] = {"mo_m120"};
        // The sheets and folders above must be filled and the services installed before the two
        // build calls, since those read them to fill the tables.
        FileIdProbe::setServices(&services);
        FileIdProbe::buildSkeletonTable();
        FileIdProbe::buildSoundDictionary();
    }
    // The services object is a member of the fixture and dies with it, so the global pointer has
    // to be taken back here. Otherwise the next user of FileIdProbe would reach a destroyed
    // object.
    void TearDown() override {
        FileIdProbe::clearTables();
        FileIdProbe::setServices(nullptr);
    }

    static std::string path(std::uint64_t id, std::int32_t* result = nullptr) {
        char out[256];
        // The buffer starts out non-empty, so an empty result shows that fileIdToPath() itself
        // cleared it on failure.
        std::snprintf(out, sizeof out, "garbage");
        const std::int32_t r = FileIdProbe::fileIdToPath(id, out, sizeof out);
        if (result) *result = r;
        return out;
    }

    FakeServices services;
};

// Builds an id from its two halves. The upper four bits of the high byte are the category, as in
// 0x30 for locations, and some categories use the lower four as a sub-kind, as in 0x81 for gates.
std::uint64_t id(std::uint32_t high, std::uint32_t low) { return std::uint64_t(high) << 32 | low; }

}  // namespace

// Each case is checked in both directions: the arguments must give exactly the expected id, and
// that id must give the expected path. Ids are compared bit for bit, so a moved field fails here
// even if both directions still agree with each other.
TEST_F(FileIds, ComposedIdsResolveToTheirPaths) {
    struct Case {
        const char* what;
        // Kinds 0 to 13 go to category kind + 1, so kind 3 gives 0x40. Kinds 14 and 15 share
        // category 6 with kind 5 and are told apart by the byte at bit 24: 8 for lip sync, 1 for
        // npc packs and 0 for zone scripts.
        std::int32_t kind;
        FixedName name;
        std::uint32_t number;
        const char* text;
        // Field layouts can be read off the values. Character "m120" with weather 'r' is 6 << 24 |
        // 120 << 13 | 4 << 8 | 1 = 0x060F0401. Scene split (0x12, 0x34) of scene 77 is 0x12 << 22
        // | 0x34 << 15 | 77 = 0x049A004D.
        std::uint64_t expectedId;
        const char* expectedPath;
    };
    // Battle-scene pack names store letters as five-bit codes with 'a' as 1 and 31 for an unused
    // place: "k123ab" is 11 << 27 | 123 << 15 | 1 << 10 | 2 << 5 | 31 = 0x583D845F. Entry ids
    // count from 1 while their files count from 0, so number 5 names btsc00004. In the schedule
    // data sets, "a00" with number 0 ends in 4, and "b07" with number 1 ends in 4 + 2 * 107 + 1 =
    // 219, or 0xDB.
    const Case cases[] = {
        {"character model", 0, N("c001"), 0, "d", id(0x10, 0x01002000), "chr/pc/c001/bin/c001.win32.imgb"},
        {"character weather pack", 0, N("m120"), 'r', "m", id(0x10, 0x060F0401), "chr/mon/m120/bin/m120_rain.win32.mpk"},
        {"character effects", 0, N("w007"), 2, "v", id(0x10, 0x0B00E302), "vfx/chr/w007/v2/veffs.jp.win32.xfv"},
        {"motion set", 1, N("pc_c012"), 0, "a5", id(0x20, 0x01018005), "mot/pc/pc_c012/a5.vireo.win32.bin"},
        {"motion of an unknown skeleton", 1, N("pc_c099"), 0, "b3", id(0x20, 0x010C6023),
         "mot/pc/unknown/b3.vireo.win32.bin"},
        {"location block by weather", 2, pair(3, 12), 0, "m", id(0x30, 0x00300C08),
         "bg/loc003/m012/bin/block012_def.win32.mpk"},
        {"location effects use the next location", 2, pair(3, 12), 2, nullptr, id(0x30, 0x00300C02),
         "vfx/field/loc004/m012/veffs.jp.win32.imgb"},
        {"location ext split", 2, pair(41, 7), 40, nullptr, id(0x30, 0x02900728), "bg/loc041/m007/ext/ext007_08.win32.xwb"},
        {"location texture", 2, pair(41, 7), 65, nullptr, id(0x30, 0x02900741),
         "bg/loc041/m007/bin/BL00TEXTURE_01.win32.imgb"},
        {"rail camera", 2, pair(2, 5), 5, nullptr, id(0x30, 0x00200505), "railcam/loc002/cam_m00005.xwp"},
        {"zone sheet", 3, N("z0012"), 0, nullptr, id(0x40, 0x0002000C), "zone/z0012/z0012.kvq"},
        {"script sheet", 3, N("Scr_00042"), 0, nullptr, id(0x40, 0x0004002A), "db/script/script00042.kvq"},
        {"battle-scene table", 3, N("bts_00007"), 0, nullptr, id(0x40, 0x00100007), "db/btscenetable/btstab00007.kvq"},
        {"battle-scene characters", 3, N("bc031"), 0, nullptr, id(0x40, 0x0006001F), "bts/bts031/bts031_chara.kvq"},
        {"map set", 3, N("Mapset012"), 0, nullptr, id(0x40, 0x000C000C), "db/bg/mapset_loc012.kvq"},
        {"resident split", 3, N("R_bt_ability03"), 0, nullptr, id(0x40, 0x000F0305),
         "db/resident/split/03/bt_ability.03.kvq"},
        {"zone file list", 4, pair(12, 9), 0, nullptr, id(0x50, 0x00000C09), "zone/filelist_z0012u.win32.bin2"},
        {"zone file list, first part", 4, pair(12, 0), 0, nullptr, id(0x50, 0x00000C00), "zone/filelist_z0012.win32.bin"},
        {"zone script pack", 5, pair(12, 7), 0, nullptr, id(0x60, 0x00000C07), "zone/z0012/scr007.clb"},
        {"npc quest pack", 15, pair(42, 10), 0, nullptr, id(0x60, 0x01002A0A), "db/ai/npc/pack/quest0042_ch.bin"},
        {"npc auto pack", 15, pair(3001, 1), 0, nullptr, id(0x60, 0x010BB901), "db/ai/npc/pack/auto_cvn_us.bin"},
        {"npc numbered auto pack", 15, pair(3150, 0), 0, nullptr, id(0x60, 0x010C4E00), "db/ai/npc/pack/auto_c50_jp.bin"},
        {"npc resident quests", 15, pair(9999, 3), 0, nullptr, id(0x60, 0x01270F03), "db/ai/npc/pack/quest_resident_it.bin"},
        {"lip sync pack", 14, N(""), 12, nullptr, id(0x60, 0x08000C00), "zone/lip/lsdpack0012.bin"},
        {"scene party talk", 6, N(""), 77, "T", id(0x70, 0x0A00004D), "db/ai/party/talk/partytalk00077.kvq"},
        {"scene sheet", 6, N(""), 77, nullptr, id(0x70, 0x0000004D), "scene/s00077.kvq"},
        {"scene sheet, empty sort text", 6, N(""), 77, "", id(0x70, 0x0000004D), "scene/s00077.kvq"},
        {"scene layout", 6, N(""), 77, "l", id(0x70, 0x0100004D), "scene/lay/scene00077/bin/scene00077.win32.lyb"},
        {"face", 7, N("face012"), 0, nullptr, id(0x80, 0x81000019), "gui/resident/face/face012.win32.imgb"},
        {"autoclip", 7, N("clip"), 7, nullptr, id(0x80, 0x01000007), "gui/resident/autoclip/autoclip503.win32.imgb"},
        {"system gui", 7, N("system"), 0, nullptr, id(0x80, 0), "gui/zone/z0000.grs"},
        {"gate", 7, N("h_gate01"), 2, nullptr, id(0x81, kGate1 | 2), "vfx/gate/g01/hc.win32.xgr"},
        {"scene split", 8, pair(0x12, 0x34), 77, nullptr, id(0x90, 0x049A004D),
         "scene/lay/scene00077/bin/scene00077_12_split_34.win32.imgb"},
        {"sound pack", 9, N("bgm_title"), 112, nullptr, id(0xA0, 0x0C000123), "sound/pack/0291/bgm_title.win32.xkq"},
        {"caption", 9, N("cap_intro"), 112, nullptr, id(0xA0, 0x0A000456), "sound/pack/caption/cap_intro.cap"},
        {"sound bank", 9, N("se_hit"), 112, nullptr, id(0xA0, 0x08003039), "sound/pack/0012/se_hit.win32.qzb"},
        {"battle-scene clb pack", 10, N("k123ab"), 0, "s", id(0xB2, 0x583D845F), "btscene/pack/clb/k123ab.bin"},
        {"battle-scene kvq pack", 10, N("a001"), 0, "k", id(0xB1, 0x0800FFFF), "btscene/pack/kvq/a001.bin"},
        {"battle-scene entry", 10, N("W"), 5, nullptr, id(0xB0, 0x08000005), "btscene/kvq/entry/btsc00004.kvq"},
        {"battle-scene state pack", 10, N("C"), 5, nullptr, id(0xB0, 0x08100005), "btscene/clb/entry/fsmpack00004.clb"},
        {"battle zone kvq", 10, N("b"), 7, nullptr, id(0xB0, 0x00010007), "bzone/bzone0007/bzone0007_kvq.bin"},
        {"battle zone clb", 10, N("x"), 7, nullptr, id(0xB0, 0x00000007), "bzone/bzone0007/bzone0007_clb.bin"},
        {"event schedule", 11, N("ev_ab01_012"), 0, nullptr, id(0xC0, 0x00503000),
         "event/schedule/ev_ab01_012/bin/ev_ab01_012.vireo.win32.xwb"},
        {"ac data set image", 12, N("ac_zz99_003"), 1, "b07", id(0xD0, 0x2BC00CDB),
         "ac/schedule/ac_zz99_003/DataSet/b07.vireo.win32.imgb"},
        {"event data set", 11, N("ev_ab01_012"), 0, "a00", id(0xC0, 0x00503004),
         "event/schedule/ev_ab01_012/DataSet/a00.vireo.win32.bin"},
        {"event text", 13, N("ev_ab01_012"), 0, nullptr, id(0xE0, 0x0300140C), "txtres/event/ev_ab01_012/txtres_jp.ztr"},
        {"ac text", 13, N("ac_zz99_003"), 0, nullptr, id(0xE0, 0x040AF003), "txtres/ac/ac_zz99_003/txtres_jp.ztr"},
        {"zone text", 13, N("z0042"), 0, nullptr, id(0xE0, 0x0500002A), "txtres/zone/z0042/txtres_jp.ztr"},
        {"game text", 13, N("game"), 0, nullptr, id(0xE0, 0x02000000), "txtres/resident/game/txtres_jp.ztr"},
        {"fragment text", 13, N("fragment"), 0, nullptr, id(0xE0, 0x09000000), "txtres/resident/fragmenmt/txtres_jp.ztr"},
        {"system text", 13, N("other"), 0, nullptr, id(0xE0, 0x01000000), "txtres/resident/system/txtres_jp.ztr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t made = FileIdProbe::makeFileId(c.kind, c.name, c.number, c.text);
        EXPECT_EQ(c.expectedId, made) << std::hex << made;
        // Starts at 1, a value the function does not return in these tests, so that a result that
        // was never written cannot pass for success.
        std::int32_t result = 1;
        EXPECT_EQ(c.expectedPath, path(made, &result));
        EXPECT_EQ(0, result);
    }
}

// The same names as in the composed cases give other paths once the settings change. The tables
// are not rebuilt, so the settings must be looked up while ids and paths are made.
TEST_F(FileIds, RegionAndLanguageSettingsReachThePaths) {
    services.areaSetting = 1;
    services.language = 4;
    EXPECT_EQ("mot/pc/pc_c001/lsdpack_us.win32.xkq", path(FileIdProbe::makeFileId(1, N("pc_c001"), 0, "L")));
    EXPECT_EQ("zone/lip/lsdpack0012_us.bin", path(FileIdProbe::makeFileId(14, N(""), 12, nullptr)));
    EXPECT_EQ("event/schedule/ev_ab01_012/bin/lsdpack_us.bin", path(FileIdProbe::makeFileId(11, N("ev_ab01_012"), 0, "L")));
    EXPECT_EQ("event/schedule/ev_ab01_012/DataSet/c99_us.vireo.win32.bin",
              path(FileIdProbe::makeFileId(11, N("ev_ab01_012"), 0, "c99")));
    // The text file takes "gr" here, while the lip sync and data set files above take "us" under
    // the same two settings.
    EXPECT_EQ("txtres/zone/z0042/txtres_gr.ztr", path(FileIdProbe::makeFileId(13, N("z0042"), 0, nullptr)));
    // Resident texts keep their language elsewhere in the id; the path still names it.
    EXPECT_EQ("txtres/resident/book/txtres_gr.ztr", path(FileIdProbe::makeFileId(13, N("book"), 0, nullptr)));
    EXPECT_STREQ("u", FileIdProbe::languageLetter());
    // Passing the area explicitly bypasses the setting, which is still 1 at this point and would
    // give "u".
    for (std::int32_t area : {0, 2, 5}) EXPECT_STREQ("", FileIdProbe::languageLetter(area));
}

// A name or number that cannot be encoded must yield kNoFileId and leave a message, never an id
// with a cut-off or overflowing field.
TEST_F(FileIds, NamesAndNumbersNoFormHoldsAreReportedAndGiveNoId) {
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    struct Case {
        const char* what;
        std::int32_t kind;
        FixedName name;
        std::uint32_t number;
        const char* text;
        const char* report;
    };
    // Some limits follow from the id layout: scene numbers end at 0x7FFF, and a battle-scene pack
    // name has three places for trailing letters, so "k123abcd" with four is refused. Others
    // follow from the tables, such as "qq00", which has no zone slot, or "h_gate09", which has no
    // row.
    const Case cases[] = {
        {"kind out of range", 16, N("x"), 0, nullptr, "no file id kind"},
        {"negative kind", -1, N("x"), 0, nullptr, "no file id kind"},
        {"sheet name beginning with t", 3, N("table"), 0, nullptr, "no sheet file form"},
        {"scene number above 0x7FFF", 6, N(""), 0x8000, nullptr, "above 0x7FFF"},
        {"unknown scene sort", 6, N(""), 1, "?", "no scene sort"},
        {"unknown sound", 9, N("nothing"), 0, nullptr, "[nothing]"},
        {"gate not in r_annalis", 7, N("h_gate09"), 0, nullptr, "no gate row"},
        {"battle-scene pack name", 10, N("K12"), 0, "k", "battle-scene pack form"},
        {"battle-scene pack letters", 10, N("k123abcd"), 0, "k", "battle-scene pack form"},
        {"schedule of an unknown zone", 11, N("ev_qq00_001"), 0, nullptr, "zone slot"},
        {"schedule of another shape", 11, N("ev_ab01_12"), 0, nullptr, "zone slot"},
        {"schedule data set text", 11, N("ev_ab01_012"), 0, "f00", "data set"},
        {"event text of an unknown zone", 13, N("ev_qq00_001"), 0, nullptr, "zone slot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so that a report from an earlier case cannot satisfy this
        // one.
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_EQ(kNoFileId, FileIdProbe::makeFileId(c.kind, c.name, c.number, c.text));
        EXPECT_NE(std::string::npos, capture.Text().find(c.report)) << capture.Text();
        // The failure value is itself a valid argument: it maps to no path, even with no buffer to
        // write to.
        EXPECT_EQ(-1, FileIdProbe::fileIdToPath(kNoFileId, nullptr, 0));
    }
}

// Unlike other unknown names, an unknown resident sheet still gets an id. findResidentSheet()
// answers kResidentSheetCount for it, and that number goes into the row field.
TEST_F(FileIds, ResidentSheetsMissingFromTheTableCarryTheTableSize) {
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    plat::os::testing::DebugOutputCapture capture;
    const std::uint64_t split = FileIdProbe::makeFileId(3, N("R_nosuch01"), 0, nullptr);
    // The last two digits of the name are the part number and land in the bits from 8. With 94
    // sheets the low word is 0x000F0100 | 0x5E = 0x000F015E.
    EXPECT_EQ(id(0x40, 0x000F0100 | kResidentSheetCount), split);
    // The escaped bytes belong to the report's own text and have to match byte for byte.
    EXPECT_NE(std::string::npos, capture.Text().find("kvq\x82\xc8\x82\xa2")) << capture.Text();
    EXPECT_NE(std::string::npos, capture.Text().find("[R_nosuch01]"));
    EXPECT_EQ(id(0x40, kResidentSheetCount), FileIdProbe::makeFileId(3, N("r_nosuch"), 0, nullptr));
    // A whole resident sheet is named by its row; such ids live in the resident package only.
    EXPECT_EQ(id(0x40, 18), FileIdProbe::makeFileId(3, N("r_party"), 0, nullptr));
    std::int32_t result = 0;
    EXPECT_EQ("", path(id(0x40, 18), &result));
    EXPECT_EQ(-1, result);
    // Row 94 lies one past the end of the table, so there is no stem to build a file name from and
    // the path is refused.
    EXPECT_EQ("", path(split, &result));
    EXPECT_EQ(-1, result);
}

TEST_F(FileIds, SplitsOfSheetsWithoutAStemHaveAnEmptyBaseName) {
    // Rows 62 to 67 are the sheets r_crpt0 to r_crpt5, whose stem is an empty string. That is
    // different from a row outside the table, whose stem is null: an empty stem still gives a
    // path, with nothing before ".01.kvq".
    for (std::uint32_t row = 62; row <= 67; ++row) {
        // The first digit belongs to the sheet name and the last two are the part: row 62 gives
        // "R_crpt001", which is sheet r_crpt0, part 01.
        const std::string name = "R_crpt" + std::to_string(row - 62) + "01";
        const std::uint64_t split = FileIdProbe::makeFileId(3, N(name.c_str()), 0, nullptr);
        EXPECT_EQ(id(0x40, 0x000F0100 | row), split) << name;
        EXPECT_EQ("db/resident/split/01/.01.kvq", path(split)) << name;
    }
}

// These ids are put together by hand, because makeFileId() is not the only source an id can come
// from. fileIdToPath() has to check each field by itself instead of relying on the composer's
// limits.
TEST_F(FileIds, IdsWithNoLooseFileFormGiveMinusOneAndAnEmptyPath) {
    struct Case {
        const char* what;
        std::uint64_t id;
    };
    // Many cases go just past a limit or hit a gap. Number 1000 would need four digits where
    // schedule names have three. Entry 0 has no file because file numbers are one lower than the
    // id. Gate hash 0 must not match the unused places of the gate list, which also read 0. Sound
    // 12345 does have a name row and fails only for want of bit 27.
    const Case cases[] = {
        {"category 0", id(0x00, 1)},
        {"category 15", id(0xF0, 1)},
        {"character sort 5", id(0x10, 5u << 8)},
        {"map 1000", id(0x30, 1000u << 8)},
        {"location sort 12", id(0x30, 12)},
        {"location sort 88", id(0x30, 88)},
        {"sheet sort 0", id(0x40, 0)},
        {"sheet sort 10", id(0x40, 10u << 17)},
        {"zone list area index 5", id(0x50, 5)},
        {"npc pack language 11", id(0x60, 1u << 24 | 11)},
        {"scene sort 21", id(0x70, 21u << 23 | 77)},
        {"scene language 11", id(0x70, 6u << 23 | 11u << 19)},
        {"gate hash of no row", id(0x81, 0x12345670)},
        {"gate hash 0", id(0x81, 0)},
        {"sound without bit 27", id(0xA0, 12345)},
        {"sound with no name row", id(0xA0, 1u << 27 | 999)},
        {"pack letter code 0", id(0xB1, 0)},
        {"pack letter code 27", id(0xB1, 27u << 27)},
        {"pack inner letter code 28", id(0xB1, 1u << 27 | 28u << 5)},
        {"battle zone form 2", id(0xB0, 2u << 16)},
        {"battle-scene entry 0", id(0xB0, 1u << 27)},
        {"battle-scene entry form 2", id(0xB0, 1u << 27 | 2u << 20 | 1)},
        {"schedule of an empty slot", id(0xC0, 6u << 20)},
        {"schedule number 1000", id(0xC0, 5u << 20 | 1000u << 10)},
        {"text sort 10", id(0xE0, 10u << 24)},
        {"text sort 0", id(0xE0, 0)},
        {"text language 11", id(0xE0, 11u << 28 | 5u << 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Preset to the success value, so that the check for -1 below cannot pass by accident.
        std::int32_t result = 0;
        EXPECT_EQ("", path(c.id, &result));
        EXPECT_EQ(-1, result);
    }
}

TEST_F(FileIds, PathThatDoesNotFitGivesMinusOneAndAnEmptyBuffer) {
    const std::uint64_t made = FileIdProbe::makeFileId(0, N("c001"), 0, "d");
    // One byte short: the 31 characters fit, but the terminating zero does not. The result must
    // then be empty and not a shortened path, which could name another file.
    char out[31];  // "chr/pc/c001/bin/c001.win32.imgb" needs 32 bytes
    EXPECT_EQ(-1, FileIdProbe::fileIdToPath(made, out, sizeof out));
    EXPECT_STREQ("", out);
    char fits[32];
    EXPECT_EQ(0, FileIdProbe::fileIdToPath(made, fits, sizeof fits));
    EXPECT_STREQ("chr/pc/c001/bin/c001.win32.imgb", fits);
    EXPECT_EQ(-1, FileIdProbe::fileIdToPath(made, nullptr, 0));
}

// Skeletons are found by the letter and number at the end of the folder name: "pc_c012" answers to
// ('c', 12), whatever its prefix.
TEST_F(FileIds, SkeletonTableTakesFolderNamesLongerThanFourCharacters) {
    EXPECT_EQ(3u, FileIdProbe::skeletonCount());  // ".", ".." and "abc" are left out
    ASSERT_NE(nullptr, FileIdProbe::findSkeleton('c', 12));
    EXPECT_STREQ("pc_c012", FileIdProbe::findSkeleton('c', 12)->c_str());
    EXPECT_STREQ("mo_m120", FileIdProbe::findSkeleton('m', 120)->c_str());
    // Number 12 exists only with the letter 'c', so a match on the number alone is not enough.
    EXPECT_EQ(nullptr, FileIdProbe::findSkeleton('m', 12));
    // Same number, other letter: the bucket holds both apart.
    services.folders["mot/npc"] = {"np_n012"};
    // A rebuild replaces the table and does not add to it: the count goes from 3 to 4, not to 7.
    FileIdProbe::buildSkeletonTable();
    EXPECT_EQ(4u, FileIdProbe::skeletonCount());
    EXPECT_STREQ("np_n012", FileIdProbe::findSkeleton('n', 12)->c_str());
    EXPECT_STREQ("pc_c012", FileIdProbe::findSkeleton('c', 12)->c_str());
    // The prefix "xx" matches no folder, yet the path names np_n012. The id holds just letter and
    // number, and the folder name comes from the table.
    EXPECT_EQ("mot/npc/np_n012/a0.vireo.win32.bin", path(FileIdProbe::makeFileId(1, N("xx_n012"), 0, "a0")));

    // Switching the skeleton table off empties it on the next build, but the same build call also
    // fills the gate list, so it must not return early.
    services.skeletonOff = true;
    FileIdProbe::buildSkeletonTable();
    EXPECT_EQ(0u, FileIdProbe::skeletonCount());
    EXPECT_EQ(kGate1, FileIdProbe::gateHash(0));  // the gate list is filled either way
}

// The list has four places. Sheet rows beyond that are reported and left out, and unused places
// read 0.
TEST_F(FileIds, GateListHoldsTheFirstFourRowsAndReportsMore) {
    EXPECT_EQ(kGate1, FileIdProbe::gateHash(0));
    EXPECT_EQ(0xe4118664u, FileIdProbe::gateHash(1));  // md5sum of "h_gate02": e4118665...
    EXPECT_EQ(0u, FileIdProbe::gateHash(2));
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    std::vector<Row>& rows = services.sheets["r_annalis"];
    // Together with the two rows from the fixture this makes five, one more than the list holds.
    for (const char* name : {"h_gate03", "h_gate04", "h_gate05"}) rows.push_back({name, 0, "vfx/gate/more"});
    plat::os::testing::DebugOutputCapture capture;
    FileIdProbe::buildSkeletonTable();
    EXPECT_NE(std::string::npos, capture.Text().find("r_annalis has 5 rows"));
    EXPECT_NE(0u, FileIdProbe::gateHash(3));
    EXPECT_EQ(0u, FileIdProbe::gateHash(4));
    // The fifth gate has a row in the sheet, but it is not in the list and so gets no id.
    EXPECT_EQ(kNoFileId, FileIdProbe::makeFileId(7, N("h_gate05"), 0, nullptr));
    EXPECT_EQ("vfx/gate/g01/veffs.jp.win32.imgb", path(FileIdProbe::makeFileId(7, N("h_gate01"), 1, nullptr)));
}

TEST_F(FileIds, SoundDictionaryFollowsTheAreaAndSkipsRowsOutOfOrder) {
    services.areaSetting = 3;
    // Area 3 reads the sheet whose name ends in "u". Row 1 breaks the ascending order, since "a"
    // comes after "b", and is skipped. "c" is compared with what was kept and goes in, so one bad
    // row does not end the build.
    services.sheets["r_soundfdicu"] = {{"b", 1, ""}, {"a", 2, ""}, {"c", 0x80000003, ""}};
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    plat::os::testing::DebugOutputCapture capture;
    FileIdProbe::buildSoundDictionary();
    EXPECT_NE(std::string::npos, capture.Text().find("r_soundfdicu row 1 <a> is out of order"));
    std::uint32_t value = 0;
    EXPECT_TRUE(FileIdProbe::findSound(N("b"), &value));
    EXPECT_EQ(1u, value);
    EXPECT_FALSE(FileIdProbe::findSound(N("a"), &value));
    EXPECT_TRUE(FileIdProbe::findSound(N("c"), &value));
    EXPECT_EQ(0x80000003u, value);  // bit 31 is kept
    EXPECT_FALSE(FileIdProbe::findSound(N("bgm_title"), &value));  // the other area's sheet
    // The dictionary keeps bit 31, but the id does not: 0x80000003 becomes 3. With number 0 bit 27
    // is not set either, unlike the ids made with 112 elsewhere.
    EXPECT_EQ(id(0xA0, 3), FileIdProbe::makeFileId(9, N("c"), 0, nullptr));

    services.sheets["r_soundfdicu"] = {{"big", 0x07FFFFFF, ""}};
    FileIdProbe::buildSoundDictionary();
    // 0x07FFFFFF has all bits below bit 27 set, and a sound with this value is given no id.
    EXPECT_EQ(kNoFileId, FileIdProbe::makeFileId(9, N("big"), 0, nullptr));
    // Without the sheet the rebuild has to leave an empty dictionary. If the old entries stayed,
    // names from the earlier area would still resolve.
    services.sheets.erase("r_soundfdicu");
    FileIdProbe::buildSoundDictionary();
    EXPECT_EQ(kNoFileId, FileIdProbe::makeFileId(9, N("c"), 0, nullptr));
}

// With sounds in archives, a name row is not enough for a path: the file controller must also hold
// the very same id. The first lookup fails for that reason alone, and the second succeeds once the
// id has been added.
TEST_F(FileIds, SoundFromTheArchivesNeedsTheFileControllersId) {
    const std::uint64_t bank = FileIdProbe::makeFileId(9, N("se_hit"), 112, nullptr);
    services.inArchives = true;
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    plat::os::testing::DebugOutputCapture capture;
    std::int32_t result = 0;
    EXPECT_EQ("", path(bank, &result));
    EXPECT_EQ(-1, result);
    // The report gives the sound number without its flag bits: 12345, and not the low word
    // 0x08003039.
    EXPECT_NE(std::string::npos, capture.Text().find("ID 12345 \x82\xcc")) << capture.Text();
    services.archiveIds.push_back(bank);
    EXPECT_EQ("sound/pack/0012/se_hit.win32.qzb", path(bank, &result));
    EXPECT_EQ(0, result);
}

// Uses no fixture, so it has to set the state itself. Building tables with no services must leave
// them empty instead of failing.
TEST(FileIdsAbsent, WithoutTheGamesServicesEveryQuestionIsAnsweredAbsent) {
    vireo::initDebugLog();
    FileIdProbe::setServices(nullptr);
    FileIdProbe::buildSkeletonTable();
    FileIdProbe::buildSoundDictionary();
    EXPECT_EQ(0u, FileIdProbe::skeletonCount());
    EXPECT_EQ(0u, FileIdProbe::gateHash(0));
    EXPECT_EQ(kNoFileId, FileIdProbe::makeFileId(9, N("se_hit"), 112, nullptr));
    EXPECT_EQ(kNoFileId, FileIdProbe::makeFileId(11, N("ev_ab01_012"), 0, nullptr));
    char out[64];
    // A motion id holds letter and number directly, so it can be made without any table. Just the
    // folder name is missing, and "unknown" takes its place, so the call still succeeds. Sounds
    // and schedules need a table or a zone slot and get no id.
    EXPECT_EQ(0, FileIdProbe::fileIdToPath(FileIdProbe::makeFileId(1, N("pc_c001"), 0, "a1"), out, sizeof out));
    EXPECT_STREQ("mot/pc/unknown/a1.vireo.win32.bin", out);
    // The id is well formed and names slot 5, but without services nobody can turn the slot into a
    // zone code.
    EXPECT_EQ(-1, FileIdProbe::fileIdToPath(id(0xC0, 5u << 20), out, sizeof out));
    EXPECT_STREQ("", out);
}

// The whole table, row by row: the index is the sheet's number in every resident file id.
TEST(FileIdsTables, ResidentTableHoldsTheNinetyFourSheetsInOrder) {
    // The position in this list is part of the ids: "r_bt_ability" at row 5 is the 05 at the end
    // of 0x000F0305. Inserting, removing or swapping a row would change the meaning of every id
    // that holds a later row.
    const struct {
        const char* name;
        const char* stem;
    } rows[] = {
        {"r_vireo", "vireo"},
        {"r_charaspec", "charaspec"},
        {"r_script", "script"},
        {"r_actionstate", "actionstate"},
        {"r_actionset", "actionset"},
        {"r_bt_ability", "bt_ability"},
        {"r_bt_chspec", "bt_chara_spec"},
        {"r_bt_script", "bt_script"},
        {"r_bt_const", "bt_constants"},
        {"r_damagesrc", "damagesrc"},
        {"r_charafamily", "charafamily"},
        {"r_item", "item"},
        {"r_status_eff", "status_effect"},
        {"r_debug", "debug"},
        {"r_ai", "ai"},
        {"r_succession", "succession"},
        {"r_mapset", "mapset"},
        {"r_charaset", "charaset"},
        {"r_party", "party"},
        {"r_eventlist", "eventlist"},
        {"r_charamdllst", "charamodellist"},
        {"r_bt_meta_abl", "bt_meta_ability"},
        {"r_bt_magic", "bt_magic"},
        {"r_bt_smplcls", "bt_simple_collision"},
        {"r_soundfdic", "sound_fileid_dic"},
        {"r_bt_wander", "bt_wandering"},
        {"r_bt_summon", "bt_summon"},
        {"r_bt_scene", "bt_scene"},
        {"r_attreff", "attreffect"},
        {"r_btcamartsct", "bt_camarts_cut"},
        {"r_btcamartssq", "bt_camarts_seq"},
        {"r_eventflag", "eventflag"},
        {"r_treasurebox", "treasurebox"},
        {"r_savepoint", "savepoint"},
        {"r_soundfname", "sound_filename_dic"},
        {"r_reserved0", "reserved0"},
        {"r_reserved1", "reserved1"},
        {"r_reserved2", "reserved2"},
        {"r_reserved3", "reserved3"},
        {"r_reserved4", "reserved4"},
        {"r_reserved5", "reserved5"},
        {"r_reserved6", "reserved6"},
        {"r_movie", "movie"},
        {"r_attrstate", "attreffectstate"},
        {"r_itemwp", "item_weapon"},
        {"r_reserved7", "reserved7"},
        {"r_state_snd", "StateSound"},
        {"r_item_cnsm", "item_consume"},
        {"r_movitems", "movie_items"},
        {"r_mission", "mission"},
        {"r_autotalk", "autotalk"},
        {"r_soundfdicu", "sound_fileid_dic_us"},
        {"r_soundfnameu", "sound_filename_dic_us"},
        {"r_bt_chprp", "bt_chara_prop"},
        {"r_bt_dmgt", "bt_dammottbl"},
        {"r_acteff", "actioneffect"},
        {"r_btautoablty", "bt_auto_ability"},
        {"r_fldcam", "fieldcamera"},
        {"r_characrest", "characrest"},
        {"r_mvitms_jp", "mvitm_jp"},
        {"r_mvitms_us", "mvitm_us"},
        {"r_shop", "shop"},
        {"r_crpt0", ""},
        {"r_crpt1", ""},
        {"r_crpt2", ""},
        {"r_crpt3", ""},
        {"r_crpt4", ""},
        {"r_crpt5", ""},
        {"r_resmoke", "reservesmoke"},
        {"r_ptrank", "partyrank"},
        {"r_evoice", "emotion_voice"},
        {"r_atclip", "auto_clip"},
        {"r_spablty", "special_ability"},
        {"r_btchbns", "bt_chainbonus"},
        {"r_monsbk", "monster_book"},
        {"r_zonelist", "zonelist"},
        {"r_btstab", "bt_scene_table"},
        {"r_gatetab", "gatetable"},
        {"r_annalis", "annaliscross"},
        {"r_searchitem", "searchitem"},
        {"r_weather", "weather"},
        {"r_sceneattri", "sceneattri"},
        {"r_eventtest", "eventtest"},
        {"r_cr_global", "cr_global"},
        {"r_cr_race", "cr_race"},
        {"r_cr_rival", "cr_rival"},
        {"r_cr_title", "cr_title"},
        {"r_quiz", "quiz"},
        {"r_cr_skill", "cr_skill"},
        {"r_cs_ch_spec", "csn_ch_spec"},
        {"r_cs_ai", "csn_ai"},
        {"r_cs_bh", "csn_ai_bhvr"},
        {"r_cs_tk", "csn_ai_talk"},
        {"r_cs_cnst", "csn_cnst"}};
    // Must be an ASSERT: the loop below indexes rows up to kResidentSheetCount and would read past
    // the array if the two sizes differed.
    ASSERT_EQ(std::size(rows), std::size_t(kResidentSheetCount));
    for (std::uint32_t i = 0; i < kResidentSheetCount; ++i) {
        EXPECT_STREQ(rows[i].name, FileIdProbe::residentSheetName(i)) << i;
        ASSERT_NE(nullptr, FileIdProbe::residentSheetStem(i)) << i << ": an empty stem, never null";
        EXPECT_STREQ(rows[i].stem, FileIdProbe::residentSheetStem(i)) << i;
        EXPECT_EQ(i, FileIdProbe::findResidentSheet(rows[i].name)) << rows[i].name;
        // Names such as "r_soundfnameu" reach this limit exactly.
        EXPECT_LE(std::strlen(rows[i].name), 13u);
    }
    EXPECT_EQ(75u, FileIdProbe::findResidentSheet("r_zonelist"));
    EXPECT_EQ(93u, FileIdProbe::findResidentSheet("r_cs_cnst"));
    // The search compares whole names, so a known name with one more letter is unknown. The answer
    // is the table size, which is never a valid row.
    EXPECT_EQ(kResidentSheetCount, FileIdProbe::findResidentSheet("r_zonelistx")) << "no index for an unknown name";
    // The first value is exactly what findResidentSheet() returns for a miss, so passing its
    // result straight on gives null and no read past the table.
    for (std::uint32_t past : {kResidentSheetCount, kResidentSheetCount + 1, 255u}) {
        EXPECT_EQ(nullptr, FileIdProbe::residentSheetName(past)) << past;
        EXPECT_EQ(nullptr, FileIdProbe::residentSheetStem(past)) << past;
    }
}

TEST(FileIdsTables, ResidentTableAndLetterHelpers) {
    EXPECT_STREQ("r_vireo", FileIdProbe::residentSheetName(0));
    EXPECT_STREQ("r_cs_cnst", FileIdProbe::residentSheetName(kResidentSheetCount - 1));
    EXPECT_STREQ("csn_cnst", FileIdProbe::residentSheetStem(kResidentSheetCount - 1));
    // The reserved r_crpt rows have names but an empty stem, so callers must not take an empty
    // stem for a missing sheet.
    EXPECT_STREQ("", FileIdProbe::residentSheetStem(FileIdProbe::findResidentSheet("r_crpt3")));
    EXPECT_EQ(nullptr, FileIdProbe::residentSheetName(kResidentSheetCount));
    EXPECT_EQ(24u, FileIdProbe::findResidentSheet("r_soundfdic"));
    EXPECT_EQ(78u, FileIdProbe::findResidentSheet("r_annalis"));
    EXPECT_EQ(kResidentSheetCount, FileIdProbe::findResidentSheet(nullptr));
    for (std::uint32_t i = 0; i < kResidentSheetCount; ++i) {
        // Going from index to name and back finds the first match. A duplicate name would give the
        // lower index and fail here.
        EXPECT_EQ(i, FileIdProbe::findResidentSheet(FileIdProbe::residentSheetName(i)));  // names are unique
    }
    EXPECT_EQ('a', FileIdProbe::letterFromCode(1));
    EXPECT_EQ('z', FileIdProbe::letterFromCode(26));
    // Code 31 marks an unused letter place and gives 0, which ends a string early. The other codes
    // outside 1 to 26 give -1, so a caller must tell "no letter" from "bad code".
    EXPECT_EQ(0, FileIdProbe::letterFromCode(31));
    for (std::uint32_t code : {0u, 27u, 28u, 29u, 30u, 32u}) EXPECT_EQ(-1, FileIdProbe::letterFromCode(code));
    EXPECT_EQ(0, FileIdProbe::weatherIndex('d'));
    EXPECT_EQ(1, FileIdProbe::weatherIndex('r'));
    EXPECT_EQ(2, FileIdProbe::weatherIndex('s'));
    // A letter that is no weather falls back to 0, the same as 'd', and is not reported as an
    // error.
    EXPECT_EQ(0, FileIdProbe::weatherIndex('x'));
}

// Feeds 20000 ids to fileIdToPath() with no regard to whether they make sense. Whatever comes in,
// the answer must be 0 with a path or -1 with an empty buffer.
TEST_F(FileIds, RandomIdsGiveAPathOrMinusOneWithAnEmptyBuffer) {
    // The seed is fixed, so each run tests the same ids and a failure can be repeated. The three
    // shifts below are a xorshift step, which never leaves zero, so the seed must not be 0.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Categories 0-15 with every sub-kind; low words of every shape.
        const std::uint64_t randomId = (state & 0xFF00000000ull) | (state >> 32 & 0xFFFFFFFFu);
        char out[64];
        // Filled without a terminator: if the function wrote none, strnlen() would return the full
        // 64 and the check below would fail.
        std::memset(out, 'x', sizeof out);
        const std::int32_t result = FileIdProbe::fileIdToPath(randomId, out, sizeof out);
        ASSERT_TRUE(result == 0 || result == -1) << std::hex << randomId;
        const std::size_t length = strnlen(out, sizeof out);
        ASSERT_LT(length, sizeof out) << std::hex << randomId;  // always terminated
        if (result == 0) {
            EXPECT_GT(length, 0u) << std::hex << randomId;
        } else {
            // This also covers ids whose path is too long for 64 bytes, which must come back empty
            // and not cut off.
            EXPECT_EQ(0u, length) << std::hex << randomId;
        }
    }
}
