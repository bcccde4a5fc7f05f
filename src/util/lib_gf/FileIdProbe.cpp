/*
 * Packs a kind, a name, a number and a text into a 64-bit file id, and unpacks such an id into the
 * relative path of a loose file. Bits 4-7 of the high word select the category and the low word
 * holds that category's fields, so each composer and its resolver must agree on every bit
 * position. Both directions lean on tables for skeleton folders, gate hashes and sound names,
 * which are filled through the installed services; install those before building the tables. Names
 * or ids that fit no form are mostly reported, then answered with kNoFileId or with an empty path
 * and -1.
 */
#include <util/lib_gf/FileIdProbe.h>

#include <cstdarg>
#include <cstring>
#include <new>

#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_gf/GfList.h>
#include <util/lib_gf/Md5.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

// A macro, so that the file and line reported are those of the place that uses it.
#define FILEID_REPORT(code, ...) ::vireo::reportDebugError(nullptr, __FILE__, __LINE__, code, __VA_ARGS__)

namespace vireo::io::devutil {

// One skeleton folder, keyed by character letter and number.
class SkeletonTable : public Gf::GfHashedNodeBase<SkeletonTable> {
public:
    // The folder text takes no part in equality or hashing, which lets findSkeleton search with an
    // empty one. inDebugSpace records which allocator owns the node's memory.
    SkeletonTable(std::int32_t letter, std::uint32_t number, const FixedName& folder, bool inDebugSpace)
        : letter(letter), number(number), folder(folder), inDebugSpace(inDebugSpace) {}
    bool isEqual(const SkeletonTable* key) const override { return key->letter == letter && key->number == number; }
    // The hash leaves out the letter, so c001 and m001 share a bucket and isEqual tells them
    // apart. addSkeleton and findSkeleton pick the bucket from the same number.
    std::uint32_t getHash() const override { return number; }

    std::int32_t letter;
    std::uint32_t number;
    FixedName folder;
    bool inDebugSpace;
};

}  // namespace vireo::io::devutil

namespace {

using vireo::io::devutil::SkeletonTable;
namespace Mem = Varn::Kiva::Engine::Memory;

constexpr std::uint32_t kRoleFramework = 1;
constexpr std::uint32_t kRoleSystem = 8;
constexpr std::uint32_t kRoleSoundDesigner = 37;
constexpr std::uint32_t kRoleSoundData = 38;
constexpr const char* kPlatform = "win32";
// Report texts, code page 932.
constexpr const char kMissingKvq[] = "kvq\x82\xc8\x82\xa2\x81I\x8a\xeb\x8c\xaf\x81I\x81I\x81I\x81I[%s]";  // kvq missing! danger!
// The literals are split in front of letters such as E, B and C because a hex escape takes in
// every hex digit that follows it; joined up, the letter would become part of the escape.
constexpr const char kMissingSound[] =  // sound id dictionary out of date, or sound file not found
    "\x83T\x83" "E\x83\x93\x83h: sound_fileid_dic%s.kvq \x82\xcc\x83o\x81[\x83W\x83\x87\x83\x93\x82\xaa\x88\xe1\x82\xa4\x82\xa9\x81" "A\x83T\x83" "E\x83\x93\x83h\x83t\x83@\x83" "C\x83\x8b [%s] \x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe7\x82\xc8\x82\xa2";
constexpr const char kSoundNotInArchives[] =  // the sound file of this id does not exist
    "ID %d \x82\xcc\x83T\x83" "E\x83\x93\x83h\x83t\x83@\x83" "C\x83\x8b\x82\xcd\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb9\x82\xf1\x81" "BDB\x82\xcc\x90\xae\x8d\x87\x90\xab\x82\xaa\x95\xf6\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81" "Bkuvra sound/etc db/resident\x82\xf0KUVRA\x83_\x83" "E\x83\x93\x83\x8d\x81[\x83h\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81" "B";

// The answers while the game has installed no services: nothing exists.
class AbsentServices final : public IFileIdServices {};

AbsentServices gAbsent;
// Points at a services object from the start and is never set to null, so the code below calls
// through it without a check.
IFileIdServices* gServices = &gAbsent;

struct ResidentRow {
    const char* name;
    const char* stem;
};

// The position of a row is the number stored in sheet ids, so inserting or reordering rows changes
// the meaning of existing ids. The name is what callers look up; the stem is the file name used in
// split paths.
const ResidentRow kResident[kResidentSheetCount] = {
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
    {"r_cs_cnst", "csn_cnst"},
};

// The index into this list is stored in text, scene and zone pack ids, so its order is fixed.
// kTextResourceFiles runs parallel to it: a new code needs a file name at the same index.
const char* const kLanguageCodes[] = {"jp", "us", "uk", "it", "gr", "fr", "sp", "ru", "kr", "ck", "ch"};
constexpr std::uint32_t kLanguageCount = sizeof kLanguageCodes / sizeof kLanguageCodes[0];
const char* const kTextResourceFiles[kLanguageCount] = {
    "txtres_jp.ztr", "txtres_us.ztr", "txtres_uk.ztr", "txtres_it.ztr", "txtres_gr.ztr", "txtres_fr.ztr",
    "txtres_sp.ztr", "txtres_ru.ztr", "txtres_kr.ztr", "txtres_ck.ztr", "txtres_ch.ztr"};
// Ids store the index. weatherIndex compares first letters only, so these must stay distinct.
const char* const kWeather[] = {"def", "rain", "snow"};
// Selected by the low three bits of a zone list id; index 0 is the list without a letter.
const char* const kAreaLetters[] = {"", "u", "c", "i", "e"};
// The folders scanned for skeletons. They match the named results of characterFolder, which
// pathMotion uses to build the path again.
const char* const kCharacterFolders[] = {"pc", "npc", "mon", "weapon", "fa", "summon", "exte"};

Gf::GfList gSkeletonBuckets[kSkeletonBucketCount];
std::uint32_t gSkeletonCount = 0;
// Entry i belongs to row i of r_annalis: pathGui finds a hash here and uses its index to fetch the
// row. The extra last entry stays 0.
std::uint32_t gGateHashes[kGateHashCount + 1] = {};  // zero-terminated

// Parallel arrays in strictly ascending name order, as the binary search in findSound requires.
// Only the first gSoundCount entries are valid; the arrays can be longer when rows were left out.
FixedName* gSoundNames = nullptr;
std::uint32_t* gSoundValues = nullptr;
std::uint32_t gSoundCount = 0;

vireo::ThreadUtil::MutexEx gSoundLock;
// Set once the lock exists; pathSound stops the program while it is false.
bool gSoundLockReady = false;

// Extracts bits from..to, both included, shifted down to bit 0. The full-width case is separate
// because shifting a 32-bit value by 32 is undefined. For example, bits(0x01002100, 13, 22) is 1.
std::uint32_t bits(std::uint32_t value, int from, int to) {
    return (value >> from) & ((to - from == 31) ? 0xFFFFFFFFu : ((1u << (to - from + 1)) - 1));
}

// The decimal digits of name from character index on (0 when there are none).
std::uint32_t decimalFrom(const FixedName& name, std::size_t index) {
    // Reading stops at the first character that is no digit, so "c012a" from index 1 gives 12.
    // Long digit runs wrap in 32 bits, and callers mask the result to the width of their field.
    std::uint32_t value = 0;
    for (std::size_t i = index; i < FixedName::kMaxLength && name.chars[i] >= '0' && name.chars[i] <= '9'; ++i) {
        value = value * 10 + std::uint32_t(name.chars[i] - '0');
    }
    return value;
}

// The bounded scan also copes with a name that fills all kMaxLength characters.
std::size_t nameLength(const FixedName& name) { return strnlen(name.chars, FixedName::kMaxLength); }

const char* characterFolder(std::int32_t letter) {
    switch (letter) {
        case 'c': return "pc";
        case 'e': return "exte";
        case 'f': return "fa";
        case 'm': return "mon";
        case 'n': return "npc";
        case 's': return "summon";
        case 'w': return "weapon";
        default: return "etc";
    }
}

const char* regionSuffix() {
    // Areas 0 and 2 use the plain file names. languageLetter follows a rule of its own, in which
    // area 5 has no suffix either.
    const std::int32_t area = gServices->area();
    return (area != 0 && area != 2) ? "_us" : "";
}

std::uint64_t composeId(std::uint32_t high, std::uint32_t low) { return (std::uint64_t(high) << 32) | low; }

// A name or number from data that no form holds: reported, and no id.
std::uint64_t noId(const char* what, const FixedName& name) {
    FILEID_REPORT(kRoleSystem, "[FileId] %s <%s>", what, name.c_str());
    return kNoFileId;
}

// An id with no loose-file form: reported, and an empty path.
std::int32_t noPath(char* out, std::uint32_t size, std::uint64_t id, const char* what) {
    // Emptying the buffer keeps a caller that ignores the result from using an old path.
    if (out && size > 0) out[0] = '\0';
    FILEID_REPORT(kRoleSystem, "[FileId] 0x%02x%08x: %s", unsigned(id >> 32), unsigned(id), what);
    return -1;
}

// Every resolver that succeeds ends here. A missing buffer gives -1 without a report; a negative
// length from the formatter is reported and clears the buffer, so a partial path is not handed
// out.
std::int32_t writePath(char* out, std::uint32_t size, std::uint64_t id, const char* format, ...) {
    if (!out || size == 0) return -1;
    std::va_list args;
    va_start(args, format);
    const int length = formatStringV(out, size, format, args);
    va_end(args);
    if (length < 0) return noPath(out, size, id, "path does not fit the buffer");
    return 0;
}

// Letters become 1-26, which leaves 0 to mean "not a lowercase letter"; makeBattleScene relies on
// that for its checks. FileIdProbe::letterFromCode is the inverse.
std::uint32_t letterCode(char c) { return (c >= 'a' && c <= 'z') ? std::uint32_t(c - 'a' + 1) : 0; }

// The gate hash of a name: the first four MD5 bytes, big-endian, low two bits clear.
std::uint32_t gateHashOf(const FixedName& name) {
    Gf::Md5Context context;
    std::uint8_t digest[16];
    Gf::md5Init(&context);
    Gf::md5Update(&context, name.chars, nameLength(name));
    Gf::md5Final(digest, &context);
    const std::uint32_t word = (std::uint32_t(digest[0]) << 24) | (std::uint32_t(digest[1]) << 16) |
                               (std::uint32_t(digest[2]) << 8) | digest[3];
    // The two cleared bits are where makeGui puts the file number 0-3, so one hash covers the four
    // files of a gate.
    return word & ~3u;
}

// A schedule name "pp_cccc_nnn": the zone slot of cccc and the number; false when the name
// has another shape, the number is 1000 or more, or no slot holds the zone.
bool parseScheduleName(const FixedName& name, std::uint32_t* slot, std::uint32_t* number) {
    // The length must be exactly 11, so the number always has three digits and stays at 999 or
    // less, which fits the ten bits the ids give it. The two leading characters are not checked
    // here.
    if (nameLength(name) != 11 || name.chars[2] != '_' || name.chars[7] != '_') return false;
    for (std::size_t i = 8; i < 11; ++i) {
        if (name.chars[i] < '0' || name.chars[i] > '9') return false;
    }
    const FixedName code = FixedName::fromText(name.chars + 3, 4);
    // Ids carry the slot instead of the zone code, and the resolvers ask the services to turn it
    // back. An id therefore depends on the slot assignment being the same at both ends.
    const std::int32_t found = gServices->slotOfZoneCode(code);
    if (found < 0) return false;
    *slot = std::uint32_t(found);
    *number = decimalFrom(name, 8);
    return true;
}

std::uint32_t currentLanguage() {
    // An index outside the language list falls back to 0, "jp", so the result can index the
    // language arrays directly.
    const std::int32_t language = gServices->languageIndex();
    return (language >= 0 && std::uint32_t(language) < kLanguageCount) ? std::uint32_t(language) : 0;
}

void freeSkeletonTable() {
    for (Gf::GfList& bucket : gSkeletonBuckets) {
        while (bucket.head) {
            // The list holds base pointers, so the cast goes down one level at a time to the node
            // type.
            auto* node = static_cast<SkeletonTable*>(static_cast<Gf::GfHashedNodeBase<SkeletonTable>*>(bucket.head));
            bucket.remove(bucket.head);
            // Read before the destructor runs, since the flag decides how the memory is released
            // afterwards. The node came from placement new, so destruction and release are two
            // separate steps.
            const bool inDebugSpace = node->inDebugSpace;
            node->~SkeletonTable();
            if (inDebugSpace) {
                Mem::FreeBlock(node);
            } else {
                ::operator delete(node);
            }
        }
    }
    gSkeletonCount = 0;
}

void addSkeleton(std::int32_t letter, std::uint32_t number, const FixedName& folder) {
    // Nodes go into the debug space when there is one and onto the heap otherwise; the choice is
    // stored in the node for freeSkeletonTable. When memory runs out, only this folder is left out
    // and the build goes on.
    Mem::Space* space = Mem::GetDebugSpace();
    void* memory = space ? space->Allocate(sizeof(SkeletonTable), "Vireo.Debug")
                         : ::operator new(sizeof(SkeletonTable), std::nothrow);
    if (!memory) {
        FILEID_REPORT(kRoleSystem, "[FileId] no memory for skeleton <%s>", folder.c_str());
        return;
    }
    auto* node = new (memory) SkeletonTable(letter, number, folder, space != nullptr);
    gSkeletonBuckets[number % kSkeletonBucketCount].pushBack(node);
    ++gSkeletonCount;
}

void fillGateHashes() {
    // Cleared first, so that no hash of an earlier, longer sheet survives a rebuild.
    std::memset(gGateHashes, 0, sizeof gGateHashes);
    const std::int32_t rows = gServices->sheetRowCount("r_annalis");
    if (rows < 0) {
        FILEID_REPORT(kRoleSystem, "[FileId] sheet r_annalis is not registered: no gate ids");
        return;
    }
    if (std::uint32_t(rows) > kGateHashCount) {
        FILEID_REPORT(kRoleSystem, "[FileId] r_annalis has %d rows; only the first %u are gates", rows, kGateHashCount);
    }
    // A row that cannot be read leaves its entry at 0 and does not move later hashes up, which
    // keeps index and row number equal.
    for (std::int32_t i = 0; i < rows && std::uint32_t(i) < kGateHashCount; ++i) {
        FileIdSheetRow row{};
        if (gServices->sheetRow("r_annalis", i, &row)) gGateHashes[i] = gateHashOf(row.name);
    }
}

// Searches the sheet by name; rows past kGateHashCount are ignored because they have no hash. An
// unregistered sheet has a negative row count, so the loop does not run and the result is -1.
std::int32_t gateRowOf(const FixedName& name) {
    const std::int32_t rows = gServices->sheetRowCount("r_annalis");
    for (std::int32_t i = 0; i < rows && std::uint32_t(i) < kGateHashCount; ++i) {
        FileIdSheetRow row{};
        if (gServices->sheetRow("r_annalis", i, &row) && row.name == name) return i;
    }
    return -1;
}

// --- Composition, one function per kind ---

std::uint64_t makeCharacter(const FixedName& name, std::uint32_t v, const char* text) {
    std::uint32_t sort = 1;
    if (text) {
        switch (text[0]) {
            case 'd': sort = 0; break;
            case 'e': sort = 2; break;
            case 'v': sort = 3; break;
            case 'm':
                sort = 4;
                // For this sort v arrives as a weather letter, such as 'r', and is replaced by its
                // index.
                v = std::uint32_t(FileIdProbe::weatherIndex(std::int32_t(v)));
                break;
            default: break;
        }
    }
    // Subtracting 1 and keeping five bits maps 'a' to 0 and 'c' to 2; pathCharacter adds 'a'
    // again.
    const std::uint32_t letter = (std::uint32_t(std::uint8_t(name.chars[0])) - 1) & 31;
    const std::uint32_t number = decimalFrom(name, 1) & 0x3FF;
    return composeId(0x10, letter << 23 | number << 13 | sort << 8 | (v & 0xFF));
}

// The name carries its letter at index 3 and its number from index 4, the same layout
// buildSkeletonTable reads from folder names. Text "b3" becomes 1 << 5 | 3 = 35, and a missing
// text leaves 0, which resolves as set "a0".
std::uint64_t makeMotion(const FixedName& name, const char* text) {
    std::uint32_t code = 0;
    if (text && text[0] >= 'a' && text[0] <= 'z' && text[1] >= '0' && text[1] <= '9') {
        code = (std::uint32_t(text[0] - 'a') << 5) + std::uint32_t(text[1] - '0');
    } else if (text && text[0] == 'L') {
        // A digit only reaches 9, so 10 in the low five bits is free to mark the language pack.
        code = 10;
    }
    const std::uint32_t letter = (std::uint32_t(std::uint8_t(name.chars[3])) - 1) & 31;
    const std::uint32_t number = decimalFrom(name, 4) & 0x3FF;
    return composeId(0x20, letter << 23 | number << 13 | code);
}

std::uint64_t makeLocation(const FixedName& name, std::uint32_t number, const char* text) {
    std::uint32_t location = 0, map = 0;
    FixedName::parseHexIdPair(name, &location, &map);
    std::uint32_t sort = number;
    // Weather packs take sorts 8-10, and only the exact text "m" selects them. Location 5, map 12
    // and number 'r' give sort 9 and the low word 0x00500C09, which resolves to
    // bg/loc005/m012/bin/block012_rain.win32.mpk.
    if (text && text[0] == 'm' && text[1] == '\0') sort = std::uint32_t(FileIdProbe::weatherIndex(std::int32_t(number))) + 8;
    return composeId(0x30, (location & 0x3FF) << 20 | (map & 0x3FF) << 8 | (sort & 0xFF));
}

// The first character picks the sort and with it the index at which the digits begin. Name "z0012"
// gives sort 1 and number 12, so the low word is 0x2000C and the path zone/z0012/z0012.kvq.
std::uint64_t makeSheet(const FixedName& name) {
    std::uint32_t sort;
    std::uint32_t number;
    switch (name.chars[0]) {
        case 'z': sort = 1, number = decimalFrom(name, 1); break;
        case 'S': sort = 2, number = decimalFrom(name, 4); break;
        case 'b':
            if (name.chars[1] == 't') {
                sort = 8, number = decimalFrom(name, 4);
            } else {
                sort = name.chars[1] == 'c' ? 3 : 4;
                number = decimalFrom(name, 2);
            }
            break;
        case 'a': sort = 5, number = decimalFrom(name, 4); break;
        case 'M': sort = 6, number = decimalFrom(name, 6); break;
        case 's': sort = 9, number = decimalFrom(name, 4); break;
        case 'R': {
            // "R<sheet><split>": the resident sheet named with 'r' first, split in two digits.
            const std::size_t length = nameLength(name);
            char sheet[FixedName::kSize] = {};
            // The last two characters are the split number, so only what precedes them is copied;
            // the zeroed array supplies the terminator. Shorter names skip the copy, as length - 2
            // would be zero or wrap around.
            if (length > 2) std::memcpy(sheet, name.chars, length - 2);
            sheet[0] = 'r';
            std::uint32_t row = FileIdProbe::findResidentSheet(sheet);
            // A sheet that is not in the table still gets an id, but with the row
            // kResidentSheetCount, which pathSheet refuses.
            if (length < 3 || row == kResidentSheetCount) {
                FILEID_REPORT(kRoleFramework, kMissingKvq, name.c_str());
                row = kResidentSheetCount;
            }
            const std::uint32_t split = length >= 2 ? decimalFrom(name, length - 2) : 0;
            // Sort 7 with the split in bits 8-15 and the row in bits 0-7. "R_item03" finds row 11
            // and gives 0xF030B, which resolves to db/resident/split/03/item.03.kvq.
            return composeId(0x40, 7u << 17 | 1u << 16 | (split & 0xFF) << 8 | (row & 0xFF));
        }
        case 'r': {
            std::uint32_t row = FileIdProbe::findResidentSheet(name.c_str());
            if (row == kResidentSheetCount) {
                FILEID_REPORT(kRoleFramework, kMissingKvq, name.c_str());
            }
            // A whole resident sheet has sort 0, for which pathSheet holds no loose path.
            return composeId(0x40, row);
        }
        default: return noId("no sheet file form for", name);
    }
    return composeId(0x40, sort << 17 | (number & 0x1FFFF));
}

// The sort is the position of the text's first letter in kSorts plus 1; without text it is 0, the
// scene sheet. Text "c" and number 120 give 4 << 23 | 120, which resolves to
// scene/camera/scene00120/cam.xwp.
std::uint64_t makeScene(std::uint32_t number, const char* text) {
    static const char kSorts[] = "alpcnNCVIAPwgxtFmMvT";  // sorts 1-20
    if (number > 0x7FFF) return noId("scene number above 0x7FFF in", FixedName::fromText(text ? text : ""));
    std::uint32_t sort = 0;
    // The empty text has to be caught first: strchr also matches the terminator and would yield a
    // sort past the end of the list.
    if (text && text[0] != '\0') {
        const char* at = std::strchr(kSorts, text[0]);
        if (!at) return noId("no scene sort", FixedName::fromText(text));
        sort = std::uint32_t(at - kSorts) + 1;
    }
    return composeId(0x70, sort << 23 | number);
}

std::uint64_t makeGui(const FixedName& name, std::uint32_t number) {
    // Faces store twice the number plus 1 under top byte 0x81: "face012" gives 0x81000019, and
    // pathGui reads 12 back from bits 1-14. This test comes first, so any name starting with 'f'
    // is taken as a face.
    if (name.chars[0] == 'f') return composeId(0x80, 0x81000000u + 2 * (decimalFrom(name, 4) & 0x3FFF) + 1);
    if (name.chars[0] == 'h') {
        const std::int32_t row = gateRowOf(name);
        // A gate needs both its row and a non-zero hash, because the resolver searches by the hash
        // alone.
        if (row < 0 || gGateHashes[row] == 0) return noId("no gate row in r_annalis for", name);
        return composeId(0x81, (number & 3) | gGateHashes[row]);
    }
    if (name == FixedName::fromText("system")) return composeId(0x80, 0);
    if (name == FixedName::fromText("game")) return composeId(0x80, 1);
    // Bit 24 marks the auto clip form. pathGui takes bits 1-13 plus 500 as the clip and bit 0 as
    // the file type: number 25 is autoclip512 with the imgb extension.
    return composeId(0x80, (number & 0xFFFFFF) | 1u << 24);
}

// The id comes from the sound dictionary, so buildSoundDictionary has to run first; until then
// every name is reported as missing.
std::uint64_t makeSound(const FixedName& name, std::uint32_t number) {
    std::uint32_t value = 0;
    if (!FileIdProbe::findSound(name, &value)) {
        FILEID_REPORT(kRoleSoundDesigner, kMissingSound, FileIdProbe::languageLetter(), name.c_str());
        return kNoFileId;
    }
    if ((value & 0x0FFFFFFF) >= 0x7FFFFFF) return noId("sound number out of range for", name);
    // Bits 0-26 hold the dictionary number. Bit 27 is set for number 112 only, and pathSound
    // refuses ids without it.
    return composeId(0xA0, (value & 0x7FFFFFF) | (number == 112 ? 1u << 27 : 0));
}

std::uint64_t makeBattleScene(const FixedName& name, std::uint32_t number, const char* text) {
    if (text) {
        // A lowercase letter, three digits and up to three lowercase letters.
        const std::size_t length = nameLength(name);
        // The form is checked character by character because the fields have no room for anything
        // else: letters are stored as five-bit codes, and other characters would turn into
        // different letters.
        bool ok = length >= 4 && length <= 7 && letterCode(name.chars[0]) != 0;
        for (std::size_t i = 1; ok && i < 4; ++i) ok = name.chars[i] >= '0' && name.chars[i] <= '9';
        for (std::size_t i = 4; ok && i < length; ++i) ok = letterCode(name.chars[i]) != 0;
        if (!ok) return noId("no battle-scene pack form for", name);
        // Code 31 stands for "no letter", so names with fewer than three trailing letters come
        // back unpadded.
        std::uint32_t letters[3] = {31, 31, 31};
        for (std::size_t i = 4; i < length; ++i) letters[i - 4] = letterCode(name.chars[i]);
        // For "m012ab" the codes are 13, 12, 1, 2 and 31, giving 0x6806045F. The resolver returns
        // m012ab.bin, in the clb folder when the text starts with 's' and in kvq otherwise.
        const std::uint32_t low = letterCode(name.chars[0]) << 27 | (decimalFrom(name, 1) & 0x3FF) << 15 |
                                  letters[0] << 10 | letters[1] << 5 | letters[2];
        return composeId(text[0] == 's' ? 0xB2 : 0xB1, low);
    }
    // Bit 27 separates scene entries ('C', 'W') from battle zones, and bits 16-23 or 20-23 tell
    // the forms apart. The number is stored as given, and pathBattleScene subtracts 1 from
    // entries: 'W' with number 1 resolves to btsc00000.kvq.
    switch (name.chars[0]) {
        case 'C': return composeId(0xB0, (number & 0xFFFFF) | 1u << 27 | 1u << 20);
        case 'W': return composeId(0xB0, (number & 0xFFFFF) | 1u << 27);
        case 'b': return composeId(0xB0, (number & 0xFFFF) | 1u << 16);
        default: return composeId(0xB0, number);
    }
}

std::uint64_t makeSchedule(const FixedName& name, std::uint32_t number, const char* text) {
    std::uint32_t slot = 0, scheduleNumber = 0;
    if (!parseScheduleName(name, &slot, &scheduleNumber)) return noId("no schedule form or zone slot for", name);
    std::uint32_t dataSet = 0, imageFlag = 0;
    if (text) {
        // The checks run from left to right, so a short text ends them at its terminator before
        // anything behind it is read.
        if (text[0] >= 'a' && text[0] <= 'e' && text[1] >= '0' && text[1] <= '9' && text[2] >= '0' && text[2] <= '9') {
            // Data sets start at 2, after 0 for the schedule itself and 1 for the language pack.
            // "b07" is 2 + 100 + 7 = 109; the highest, "e99", is 501 and fits the nine bits.
            dataSet = 2 + 100 * std::uint32_t(text[0] - 'a') + std::uint32_t(text[1] - '0') * 10 +
                      std::uint32_t(text[2] - '0');
        } else if (text[0] == 'L' && text[1] == '\0') {
            dataSet = 1;
        } else {
            return noId("no schedule data set text for", name);
        }
        imageFlag = number & 1;
    }
    // The category depends on the name's first letter, not on which of the two schedule kinds the
    // caller passed.
    const std::uint32_t high = name.chars[0] == 'e' ? 0xC0 : 0xD0;
    return composeId(high, (slot & 0x3FF) << 20 | scheduleNumber << 10 | dataSet << 1 | imageFlag);
}

std::uint64_t makeTextResource(const FixedName& name) {
    // The current language becomes part of the id, so the same name gives a different id after a
    // language change.
    const std::uint32_t language = currentLanguage();
    std::uint32_t kind;
    switch (name.chars[0]) {
        case 'e':
        case 'a': {
            std::uint32_t slot = 0, number = 0;
            if (!parseScheduleName(name, &slot, &number)) return noId("no event text form or zone slot for", name);
            kind = name.chars[0] == 'e' ? 3 : 4;
            // The slot fills L[10..23] and the number L[0..9], the fields the path is read from.
            return composeId(0xE0, language << 28 | kind << 24 | (slot & 0x3FFF) << 10 | number);
        }
        // For "z0012" in language 1 the low word is 0x1500000C, which resolves to
        // txtres/zone/z0012/txtres_us.ztr.
        case 'z': return composeId(0xE0, language << 28 | 5u << 24 | (decimalFrom(name, 1) & 0x3FFF));
        case 'g': kind = 2; break;
        case 'm': kind = 6; break;
        case 'b': kind = 7; break;
        case 'r': kind = 8; break;
        case 'f': kind = 9; break;
        default: kind = 1; break;
    }
    // These kinds need no number, and their language sits at bit 20 instead of bit 28;
    // pathTextResource chooses the position by kind.
    return composeId(0xE0, kind << 24 | language << 20);
}

// --- Resolution, one function per category ---

std::int32_t pathCharacter(std::uint64_t id, std::uint32_t low, char* out, std::uint32_t size) {
    const std::uint32_t sort = bits(low, 8, 12), number = bits(low, 13, 22), v = bits(low, 0, 7);
    const int letter = 'a' + int(bits(low, 23, 27));
    const char* folder = characterFolder(letter);
    switch (sort) {
        case 0: return writePath(out, size, id, "chr/%s/%c%03d/bin/%c%03d.%s.imgb", folder, letter, number, letter, number, kPlatform);
        case 1: return writePath(out, size, id, "chr/%s/%c%03d/bin/%c%03d.%s.trb", folder, letter, number, letter, number, kPlatform);
        case 2: return writePath(out, size, id, "vfx/chr/%c%03d/v%d/veffs.jp.%s.imgb", letter, number, v, kPlatform);
        case 3: return writePath(out, size, id, "vfx/chr/%c%03d/v%d/veffs.jp.%s.xfv", letter, number, v, kPlatform);
        case 4:
            // makeCharacter stores only weather 0-2 here. The check protects the array for ids
            // from elsewhere, which get an empty weather part.
            return writePath(out, size, id, "chr/%s/%c%03d/bin/%c%03d_%s.%s.mpk", folder, letter, number, letter, number,
                             v <= 2 ? kWeather[v] : "", kPlatform);
        default: return noPath(out, size, id, "no character file sort");
    }
}

std::int32_t pathMotion(std::uint64_t id, std::uint32_t low, char* out, std::uint32_t size) {
    const int letter = 'a' + int(bits(low, 23, 27));
    const std::uint32_t number = bits(low, 13, 22), code = bits(low, 0, 4);
    // The id has only the letter and the number; the rest of the folder name comes from the
    // skeleton table. Without an entry, the path is still written, with "unknown" as the folder.
    const FixedName* skeleton = FileIdProbe::findSkeleton(letter, number);
    const char* skeletonFolder = skeleton ? skeleton->c_str() : "unknown";
    if (code == 10) {
        return writePath(out, size, id, "mot/%s/%s/lsdpack%s.%s.xkq", characterFolder(letter), skeletonFolder,
                         regionSuffix(), kPlatform);
    }
    // Bits 5-11 hold the set letter and the low five bits its digit: code 35 gives "b3".
    const char set[3] = {char('a' + bits(low, 5, 11)), char('0' + code), '\0'};
    return writePath(out, size, id, "mot/%s/%s/%s.vireo.%s.bin", characterFolder(letter), skeletonFolder, set, kPlatform);
}

std::int32_t pathLocation(std::uint64_t id, std::uint32_t low, char* out, std::uint32_t size) {
    const std::uint32_t location = bits(low, 20, 29), map = bits(low, 8, 17), sort = bits(low, 0, 7);
    // Ten bits can hold 1023, but the map part of the file names has three digits.
    if (map > 999) return noPath(out, size, id, "map number above 999");
    char loc[16];
    char nextLoc[16];
    formatString(loc, sizeof loc, "loc%03d", location);
    // Field effects are stored under the next location number: sorts 2 and 3 of location 5 read
    // from vfx/field/loc006.
    formatString(nextLoc, sizeof nextLoc, "loc%03d", location + 1);
    switch (sort) {
        case 0: return writePath(out, size, id, "bg/%s/m%03d/bin/block%03d.%s.imgb", loc, map, map, kPlatform);
        case 1: return writePath(out, size, id, "bg/%s/m%03d/bin/block%03d.%s.trb", loc, map, map, kPlatform);
        case 2: return writePath(out, size, id, "vfx/field/%s/m%03d/veffs.jp.%s.imgb", nextLoc, map, kPlatform);
        case 3: return writePath(out, size, id, "vfx/field/%s/m%03d/veffs.jp.%s.xfv", nextLoc, map, kPlatform);
        case 4: return writePath(out, size, id, "bg/%s/m%03d/ext/ext%03d.%s.xwb", loc, map, map, kPlatform);
        case 5: return writePath(out, size, id, "railcam/%s/cam_m%05d.xwp", loc, map);
        case 6: return writePath(out, size, id, "bg/%s/m%03d/ext/ext%03d.%s.imgb", loc, map, map, kPlatform);
        // In this form the id's location is the scene number and its map is the part number.
        case 7:
            return writePath(out, size, id, "scene/lay/scene%05d/bin/scene%05d_p%03d.%s.wpk", location, location, map,
                             kPlatform);
        case 8:
        case 9:
        case 10:
        case 11:
            // Sorts 8-10 index kWeather. Sort 11 has no entry there and is written with an empty
            // weather part.
            return writePath(out, size, id, "bg/%s/m%03d/bin/block%03d_%s.%s.mpk", loc, map, map,
                             sort == 11 ? "" : kWeather[sort - 8], kPlatform);
        default: break;
    }
    // Two blocks of 24 numbered files each: sort 34 is ext file 02, and sort 66 is texture file
    // 02.
    if (sort >= 32 && sort <= 55) {
        return writePath(out, size, id, "bg/%s/m%03d/ext/ext%03d_%02d.%s.xwb", loc, map, map, sort - 32, kPlatform);
    }
    if (sort >= 64 && sort <= 87) {
        return writePath(out, size, id, "bg/%s/m%03d/bin/BL00TEXTURE_%02d.%s.imgb", loc, map, sort - 64, kPlatform);
    }
    return noPath(out, size, id, "no location file sort");
}

std::int32_t pathSheet(std::uint64_t id, std::uint32_t low, char* out, std::uint32_t size) {
    const std::uint32_t number = bits(low, 0, 16), sort = bits(low, 17, 27);
    switch (sort) {
        case 1: return writePath(out, size, id, "zone/z%04d/z%04d.kvq", number, number);
        case 2: return writePath(out, size, id, "db/script/script%05d.kvq", number);
        case 3: return writePath(out, size, id, "bts/bts%03d/bts%03d_chara.kvq", number, number);
        case 4: return writePath(out, size, id, "bts/bts%03d/bts%03d_props.kvq", number, number);
        case 5: return writePath(out, size, id, "db/ai/ai%04d.kvq", number);
        case 6: {
            char loc[16];
            formatString(loc, sizeof loc, "loc%03d", number);
            return writePath(out, size, id, "db/bg/mapset_%s.kvq", loc);
        }
        case 7: {
            const std::uint32_t split = bits(low, 8, 15), row = bits(low, 0, 7);
            // This is where the ids that makeSheet builds for unknown split sheets are turned
            // away.
            if (row >= kResidentSheetCount) return noPath(out, size, id, "no resident sheet row");
            return writePath(out, size, id, "db/resident/split/%02d/%s.%02d.kvq", split, kResident[row].stem, split);
        }
        case 8: return writePath(out, size, id, "db/btscenetable/btstab%05d.kvq", number);
        case 9: return writePath(out, size, id, "db/select/select%05d.kvq", number);
        default: return noPath(out, size, id, "no sheet file sort");
    }
}

std::int32_t pathZoneList(std::uint64_t id, std::uint32_t low, char* out, std::uint32_t size) {
    const std::uint32_t index = bits(low, 0, 2), part = bits(low, 3, 7);
    if (index >= sizeof kAreaLetters / sizeof kAreaLetters[0]) return noPath(out, size, id, "no area letter");
    char partText[8] = "";
    // Part 0 has no digit and the next part is called 2. Zone 5 with index 9 splits into area 1
    // and part 1, which gives zone/filelist_z0005u.win32.bin2.
    if (part != 0) formatString(partText, sizeof partText, "%d", part + 1);
    return writePath(out, size, id, "zone/filelist_z%04d%s.%s.bin%s", bits(low, 8, 23), kAreaLetters[index], kPlatform,
                     partText);
}

std::int32_t pathZonePack(std::uint64_t id, std::uint32_t low, char* out, std::uint32_t size) {
    const std::uint32_t number = bits(low, 8, 22), sub = bits(low, 0, 7);
    // The flags are tested in order: bit 27 selects the lip pack whatever bit 24 says, and a clear
    // bit 24 means a zone script. Only the remaining form treats the low byte as a language.
    if (low & (1u << 27)) return writePath(out, size, id, "zone/lip/lsdpack%04d%s.bin", number, regionSuffix());
    if (!(low & (1u << 24))) return writePath(out, size, id, "zone/z%04d/scr%03d.clb", number, sub);
    if (sub >= kLanguageCount) return noPath(out, size, id, "no language code");
    const char* code = kLanguageCodes[sub];
    // The named packs must be matched before the ranges below: 3000-3004 would otherwise become
    // quest packs and 9999 an auto_c pack. From 3100 on, the offset is the pack number, so 3107 is
    // auto_c07.
    switch (number) {
        case 9999: return writePath(out, size, id, "db/ai/npc/pack/quest_resident_%s.bin", code);
        case 3000: return writePath(out, size, id, "db/ai/npc/pack/auto_res_%s.bin", code);
        case 3001: return writePath(out, size, id, "db/ai/npc/pack/auto_cvn_%s.bin", code);
        case 3002: return writePath(out, size, id, "db/ai/npc/pack/auto_tsy_%s.bin", code);
        case 3003: return writePath(out, size, id, "db/ai/npc/pack/auto_fmc_%s.bin", code);
        case 3004: return writePath(out, size, id, "db/ai/npc/pack/auto_asf_%s.bin", code);
        default: break;
    }
    if (number < 3100) return writePath(out, size, id, "db/ai/npc/pack/quest%04d_%s.bin", number, code);
    return writePath(out, size, id, "db/ai/npc/pack/auto_c%02d_%s.bin", number - 3100, code);
}

std::int32_t pathScene(std::uint64_t id, std::uint32_t low, char* out, std::uint32_t size) {
    // The bits between s and the sort matter to sort 6 only, which keeps its language there.
    // makeScene leaves them 0, so its ids resolve to "jp".
    const std::uint32_t s = bits(low, 0, 15), sort = bits(low, 23, 27);
    const char* p = kPlatform;
    switch (sort) {
        case 0: return writePath(out, size, id, "scene/s%05d.kvq", s);
        case 1: return writePath(out, size, id, "scene/ai/scene_ai%05d.wpb", s);
        case 2: return writePath(out, size, id, "scene/lay/scene%05d/bin/scene%05d.%s.lyb", s, s, p);
        case 3: return writePath(out, size, id, "scene/lay/scene%05d/bin/floor000.%s.phb", s, p);
        case 4: return writePath(out, size, id, "scene/camera/scene%05d/cam.xwp", s);
        case 5: return writePath(out, size, id, "gui/scene/s%05d.grs", s);
        case 6: {
            const std::uint32_t language = bits(low, 19, 22);
            if (language >= kLanguageCount) return noPath(out, size, id, "no language code");
            return writePath(out, size, id, "gui/scene/s%05d_%s.grs", s, kLanguageCodes[language]);
        }
        case 7: return writePath(out, size, id, "scene/lay/scene%05d/bin/camera000.%s.phb", s, p);
        case 8:
            return writePath(out, size, id, "scene/lay/scene%05d/scene%05d_lys/VFX/VLeafIns/bin/VLeafInstance.%s.vinsbin",
                             s, s, p);
        case 9: return writePath(out, size, id, "scene/lay/scene%05d/bin/ik000.%s.phb", s, p);
        case 10: return writePath(out, size, id, "scene/lay/scene%05d/bin/bganiminfo.bin", s);
        case 11: return writePath(out, size, id, "db/ai/party/interestpoint/partyinterestpoint%05d.kvq", s);
        case 12: return writePath(out, size, id, "scene/lay/scene%05d/bin/wall000.%s.phb", s, p);
        case 13: return writePath(out, size, id, "scene/lay/scene%05d/bin/glance000.%s.phb", s, p);
        case 14: return writePath(out, size, id, "scene/lay/scene%05d/bin/scene%05d.%s.xwp", s, s, p);
        case 15: return writePath(out, size, id, "scene/talk/talk%05d.kvq", s);
        case 16: return writePath(out, size, id, "scene/lay/scene%05d/bin/floorex000.%s.phb", s, p);
        case 17: return writePath(out, size, id, "gui/scene/s%05d.%s.xgr", s, p);
        case 18: return writePath(out, size, id, "gui/scene/s%05d.%s.imgb", s, p);
        case 19: return writePath(out, size, id, "db/ai/party/voice/partyvoice%05d.kvq", s);
        case 20: return writePath(out, size, id, "db/ai/party/talk/partytalk%05d.kvq", s);
        default: return noPath(out, size, id, "no scene file sort");
    }
}

std::int32_t pathGui(std::uint64_t id, std::uint32_t high, std::uint32_t low, char* out, std::uint32_t size) {
    // The top byte of the low word separates the forms within this category; whatever matches none
    // of the tests falls through to the zone file at the end.
    if (high == 0x80 && bits(low, 24, 31) == 0x81) {
        return writePath(out, size, id, "gui/resident/face/face%03d.%s.imgb", bits(low, 1, 14), kPlatform);
    }
    if (high == 0x80 && bits(low, 24, 31) == 0x01) {
        return writePath(out, size, id, "gui/resident/autoclip/autoclip%03d.%s.%s", bits(low, 1, 13) + 500, kPlatform,
                         (low & 1) ? "imgb" : "xgr");
    }
    if (high == 0x81) {
        const std::uint32_t hash = low & ~3u;
        // The first zero entry ends the search, and a zero hash is never looked up because it
        // would match no gate. The index found is also the sheet row, whose text supplies the
        // folder.
        for (std::uint32_t i = 0; hash != 0 && i < kGateHashCount && gGateHashes[i] != 0; ++i) {
            if (gGateHashes[i] != hash) continue;
            FileIdSheetRow row{};
            if (!gServices->sheetRow("r_annalis", std::int32_t(i), &row) || !row.text) break;
            static const char* const kGateForms[4] = {"%s/veffs.jp.%s.xfv", "%s/veffs.jp.%s.imgb", "%s/hc.%s.xgr",
                                                      "%s/hc.%s.imgb"};
            // The two low bits that the hash leaves free choose the file: 0 and 1 are the effect
            // files, 2 and 3 the hc files.
            return writePath(out, size, id, kGateForms[low & 3], row.text, kPlatform);
        }
        return noPath(out, size, id, "no gate row with this hash");
    }
    return writePath(out, size, id, "gui/zone/z%04d.grs", bits(low, 0, 11));
}

std::int32_t pathSound(std::uint64_t id, std::uint32_t low, char* out, std::uint32_t size) {
    if (!(low & (1u << 27))) return noPath(out, size, id, "sound id without bit 27");
    const std::uint32_t number = bits(low, 0, 26);
    // When sounds come from archives, an id the file controller does not know ends here, before
    // the lock or the sheet is touched.
    if (gServices->soundFilesInArchives() && !gServices->fileControllerHasId(id)) {
        if (out && size > 0) out[0] = '\0';
        FILEID_REPORT(kRoleSoundData, kSoundNotInArchives, int(number));
        return -1;
    }
    if (!gSoundLockReady) plat::os::fatal("FileIdProbe: sound path before initSoundLookupLock");
    char sheet[32];
    formatString(sheet, sizeof sheet, "r_soundfname%s", FileIdProbe::languageLetter());
    char rowName[16];
    // The row is named by all 27 bits, including the flag bits 25 and 26, while the folder is
    // formed without them.
    formatString(rowName, sizeof rowName, "%d", int(number));
    // Nothing may return between lock and unlock, so the branches below store their result. The
    // path is composed under the lock because it reads row.text.
    vireo::ThreadUtil::MutexEx::lock(&gSoundLock);
    FileIdSheetRow row{};
    const bool found = gServices->findSheetRow(sheet, FixedName::fromText(rowName), &row) && row.text;
    std::int32_t result;
    if (!found) {
        result = noPath(out, size, id, "no row in the sound file-name sheet");
    } else if (low & (1u << 25)) {
        result = writePath(out, size, id, "sound/pack/caption/%s.cap", row.text);
    } else {
        const bool pack = (low & (1u << 26)) != 0;
        char folder[16];
        // Plain sounds are grouped by thousands, so 12345 lies in folder 0012. A pack has a folder
        // of its own: bit 26 with number 12 has the row name 67108876 and also uses folder 0012.
        formatString(folder, sizeof folder, "%04d", pack ? bits(low, 0, 23) : bits(low, 0, 23) / 1000);
        result = writePath(out, size, id, "sound/pack/%s/%s.%s.%s", folder, row.text, kPlatform, pack ? "xkq" : "qzb");
    }
    vireo::ThreadUtil::MutexEx::unlock(&gSoundLock);
    return result;
}

std::int32_t pathBattleScene(std::uint64_t id, std::uint32_t high, std::uint32_t low, char* out, std::uint32_t size) {
    const std::uint32_t sub = high & 0xF;
    if (sub != 0) {
        const std::int32_t first = FileIdProbe::letterFromCode(bits(low, 27, 31));
        // The first letter is mandatory, so the "no letter" result 0 is refused along with invalid
        // codes.
        if (first <= 0) return noPath(out, size, id, "no pack letter");
        char letters[4] = {};
        std::size_t count = 0;
        // High field to low, the order in which makeBattleScene stored the letters. Empty slots
        // are skipped, and the zeroed fourth character ends the text.
        for (int shift : {10, 5, 0}) {
            const std::int32_t letter = FileIdProbe::letterFromCode(bits(low, shift, shift + 4));
            if (letter < 0) return noPath(out, size, id, "bad pack letter code");
            if (letter > 0) letters[count++] = char(letter);
        }
        return writePath(out, size, id, "btscene/pack/%s/%c%03d%s.bin", sub == 1 ? "kvq" : "clb", first,
                         bits(low, 15, 24), letters);
    }
    if (!(low & (1u << 27))) {
        const std::uint32_t number = bits(low, 0, 15);
        switch (bits(low, 16, 23)) {
            case 0: return writePath(out, size, id, "bzone/bzone%04d/bzone%04d_clb.bin", number, number);
            case 1: return writePath(out, size, id, "bzone/bzone%04d/bzone%04d_kvq.bin", number, number);
            default: return noPath(out, size, id, "no battle-zone form");
        }
    }
    const std::uint32_t n = bits(low, 0, 19);
    // The subtraction below would wrap for entry 0.
    if (n == 0) return noPath(out, size, id, "battle-scene entry 0");
    // Both entry forms store the entry number plus 1.
    switch (bits(low, 20, 23)) {
        case 0: return writePath(out, size, id, "btscene/kvq/entry/btsc%05d.kvq", n - 1);
        case 1: return writePath(out, size, id, "btscene/clb/entry/fsmpack%05d.clb", n - 1);
        default: return noPath(out, size, id, "no battle-scene entry form");
    }
}

std::int32_t pathSchedule(std::uint64_t id, std::uint32_t category, std::uint32_t low, char* out, std::uint32_t size) {
    const char* folder = category == 12 ? "event" : "ac";
    const char* prefix = category == 12 ? "ev" : "ac";
    FixedName code{};
    // The slot must be assigned at the time of the call, as the zone code in the path comes only
    // from the services.
    if (!gServices->zoneCodeOfSlot(bits(low, 20, 29), &code)) return noPath(out, size, id, "no zone in this slot");
    const std::uint32_t number = bits(low, 10, 19);
    if (number > 999) return noPath(out, size, id, "schedule number above 999");
    char name[32];
    formatString(name, sizeof name, "%s_%c%c%c%c_%03d", prefix, code.chars[0], code.chars[1], code.chars[2],
                 code.chars[3], number);
    const std::uint32_t dataSet = bits(low, 1, 9);
    if (dataSet == 0) return writePath(out, size, id, "%s/schedule/%s/bin/%s.vireo.%s.xwb", folder, name, name, kPlatform);
    if (dataSet == 1) return writePath(out, size, id, "%s/schedule/%s/bin/lsdpack%s.bin", folder, name, regionSuffix());
    // Undoes the offset in makeSchedule: 109 becomes 107, thus letter 'b' and number 07. Image
    // files have no region suffix, the data files do.
    const std::uint32_t d = dataSet - 2;
    const bool image = (low & 1) != 0;
    return writePath(out, size, id, "%s/schedule/%s/DataSet/%c%02d%s.vireo.%s.%s", folder, name, int('a' + d / 100),
                     d % 100, image ? "" : regionSuffix(), kPlatform, image ? "imgb" : "bin");
}

std::int32_t pathTextResource(std::uint64_t id, std::uint32_t low, char* out, std::uint32_t size) {
    const std::uint32_t sort = bits(low, 24, 27);
    // Event, ac and zone texts keep their language in L[28..31], the resident kinds in
    // L[20..23]: each is read where it was put.
    const std::uint32_t language = (sort >= 3 && sort <= 5) ? bits(low, 28, 31) : bits(low, 20, 23);
    if (language >= kLanguageCount) return noPath(out, size, id, "no text resource language");
    const char* file = kTextResourceFiles[language];
    switch (sort) {
        case 1: return writePath(out, size, id, "txtres/resident/system/%s", file);
        case 2: return writePath(out, size, id, "txtres/resident/game/%s", file);
        case 3:
        case 4: {
            FixedName code{};
            if (!gServices->zoneCodeOfSlot(bits(low, 10, 23), &code)) return noPath(out, size, id, "no zone in this slot");
            return writePath(out, size, id, sort == 3 ? "txtres/event/ev_%c%c%c%c_%03d/%s" : "txtres/ac/ac_%c%c%c%c_%03d/%s",
                             code.chars[0], code.chars[1], code.chars[2], code.chars[3], bits(low, 0, 9), file);
        }
        case 5: return writePath(out, size, id, "txtres/zone/z%04d/%s", bits(low, 0, 13), file);
        case 6: return writePath(out, size, id, "txtres/resident/mission/%s", file);
        case 7: return writePath(out, size, id, "txtres/resident/book/%s", file);
        case 8: return writePath(out, size, id, "txtres/resident/review/%s", file);
        case 9: return writePath(out, size, id, "txtres/resident/fragmenmt/%s", file);
        default: return noPath(out, size, id, "no text resource sort");
    }
}

}  // namespace

// Passing null returns to the built-in services, so gServices stays valid. The tables are not
// rebuilt here and keep the contents they got from the earlier services.
void FileIdProbe::setServices(IFileIdServices* services) { gServices = services ? services : &gAbsent; }

// Has to be called before the first sound path is resolved. Further calls do nothing, and the flag
// is set last, after the lock has been created.
void FileIdProbe::initSoundLookupLock() {
    if (gSoundLockReady) return;
    vireo::ThreadUtil::MutexEx::prepare(&gSoundLock);
    vireo::ThreadUtil::MutexEx::create(&gSoundLock);
    gSoundLockReady = true;
}

// The kind is not the category in the id: kinds 5, 14 and 15 all produce zone pack ids, and
// schedules cover two categories. number and text mean something different for each kind, and
// several kinds ignore them.
std::uint64_t FileIdProbe::makeFileId(std::int32_t kind, const FixedName& name, std::uint32_t number, const char* text) {
    switch (kind) {
        case 0: return makeCharacter(name, number, text);
        case 1: return makeMotion(name, text);
        case 2: return makeLocation(name, number, text);
        case 3: return makeSheet(name);
        case 4: {
            std::uint32_t zone = 0, index = 0;
            FixedName::parseHexIdPair(name, &zone, &index);
            return composeId(0x50, (zone & 0x1FFFF) << 8 | (index & 0xFF));
        }
        case 5: {
            std::uint32_t value = 0, index = 0;
            FixedName::parseHexIdPair(name, &value, &index);
            // The upper eight bits of value move into the high word because the shift pushes them
            // out of the low one. Value 18 and index 3 give 0x1203, which resolves to
            // zone/z0018/scr003.clb.
            return composeId(0x60 | (value >> 24), value << 8 | (index & 0xFF));
        }
        case 6: return makeScene(number, text);
        case 7: return makeGui(name, number);
        case 8: {
            std::uint32_t a = 0, b = 0;
            FixedName::parseHexIdPair(name, &a, &b);
            return composeId(0x90, (number & 0x7FFF) | (b & 0xFF) << 15 | (a & 0xFF) << 22);
        }
        case 9: return makeSound(name, number);
        case 10: return makeBattleScene(name, number, text);
        case 11:
        case 12: return makeSchedule(name, number, text);
        case 13: return makeTextResource(name);
        // Bit 27 makes this a lip pack: number 12 resolves to zone/lip/lsdpack0012 plus the region
        // suffix.
        case 14: return composeId(0x60, (number & 0x7FFF) << 8 | 1u << 27);
        case 15: {
            std::uint32_t value = 0, language = 0;
            FixedName::parseHexIdPair(name, &value, &language);
            // Bit 24 selects the per-language packs: value 3107 with language 1 is
            // auto_c07_us.bin.
            return composeId(0x60, (value & 0x7FFF) << 8 | (language & 0xFF) | 1u << 24);
        }
        default: return noId("no file id kind for", name);
    }
}

std::int32_t FileIdProbe::fileIdToPath(std::uint64_t id, char* out, std::uint32_t size) {
    const std::uint32_t high = std::uint32_t(id >> 32), low = std::uint32_t(id);
    // Only four bits are examined, so the low digit of the high word is left for subforms such as
    // 0xB1 and 0xB2.
    switch ((high >> 4) & 0xF) {
        case 1: return pathCharacter(id, low, out, size);
        case 2: return pathMotion(id, low, out, size);
        case 3: return pathLocation(id, low, out, size);
        case 4: return pathSheet(id, low, out, size);
        case 5: return pathZoneList(id, low, out, size);
        case 6: return pathZonePack(id, low, out, size);
        case 7: return pathScene(id, low, out, size);
        case 8: return pathGui(id, high, low, out, size);
        case 9:
            return writePath(out, size, id, "scene/lay/scene%05d/bin/scene%05d_%02x_split_%02x.%s.imgb", bits(low, 0, 14),
                             bits(low, 0, 14), bits(low, 22, 27), bits(low, 15, 21), kPlatform);
        case 10: return pathSound(id, low, out, size);
        case 11: return pathBattleScene(id, high, low, out, size);
        case 12:
        case 13: return pathSchedule(id, (high >> 4) & 0xF, low, out, size);
        case 14: return pathTextResource(id, low, out, size);
        default: return noPath(out, size, id, "no file category");
    }
}

// Takes the halves low word first, the reverse of composeId, and turns the 0 or -1 result into
// true or false.
bool FileIdProbe::buildPathForController(std::uint32_t idLow, std::uint32_t idHigh, char* name, std::int32_t capacity) {
    if (!name || capacity <= 0) return false;
    return fileIdToPath(composeId(idHigh, idLow), name, std::uint32_t(capacity)) == 0;
}

void FileIdProbe::buildSkeletonTable() {
    // The table is rebuilt from nothing, so repeated calls do not pile up nodes.
    freeSkeletonTable();
    if (!gServices->skeletonTableDisabled()) {
        // One static buffer serves every folder and every call, so each listing is consumed before
        // the next and two builds must not overlap.
        static FixedName entries[kSkeletonFolderEntries];
        for (const char* folder : kCharacterFolders) {
            char path[32];
            formatString(path, sizeof path, "mot/%s", folder);
            const std::int32_t count = gServices->listFolder(path, entries, std::int32_t(kSkeletonFolderEntries));
            if (count < 0) {
                FILEID_REPORT(kRoleSystem, "[FileId] cannot list %s", path);
                continue;
            }
            // The second bound protects the buffer if the services report more entries than it
            // holds.
            for (std::int32_t i = 0; i < count && std::uint32_t(i) < kSkeletonFolderEntries; ++i) {
                const FixedName& entry = entries[i];
                // An entry needs its letter at index 3 and its number from index 4, so shorter
                // names are skipped, as are names starting with a dot.
                if (entry.chars[0] == '.' || nameLength(entry) <= 4) continue;
                addSkeleton(std::uint8_t(entry.chars[3]), decimalFrom(entry, 4), entry);
            }
        }
    }
    // Outside the condition: gate hashes are filled even when the skeleton table is disabled.
    fillGateHashes();
}

void FileIdProbe::buildSoundDictionary() {
    // The old dictionary goes first, so each early return below leaves an empty one, in which
    // findSound finds nothing.
    delete[] gSoundNames;
    delete[] gSoundValues;
    gSoundNames = nullptr;
    gSoundValues = nullptr;
    gSoundCount = 0;
    char sheet[32];
    formatString(sheet, sizeof sheet, "r_soundfdic%s", languageLetter());
    const std::int32_t rows = gServices->sheetRowCount(sheet);
    // An empty sheet is accepted silently; a negative count means the sheet is not registered and
    // is reported.
    if (rows <= 0) {
        if (rows < 0) FILEID_REPORT(kRoleSoundDesigner, "[FileId] sheet %s is not registered: no sound ids", sheet);
        return;
    }
    gSoundNames = new (std::nothrow) FixedName[rows];
    gSoundValues = new (std::nothrow) std::uint32_t[rows];
    if (!gSoundNames || !gSoundValues) {
        // One of the two allocations may have succeeded; deleting the null one does nothing. Both
        // pointers are cleared, so later calls do not free them again.
        delete[] gSoundNames;
        delete[] gSoundValues;
        gSoundNames = nullptr;
        gSoundValues = nullptr;
        FILEID_REPORT(kRoleSystem, "[FileId] no memory for %d sound names", rows);
        return;
    }
    for (std::int32_t i = 0; i < rows; ++i) {
        FileIdSheetRow row{};
        if (!gServices->sheetRow(sheet, i, &row)) continue;
        // Lookups are binary searches: a row out of order would hide names after it.
        if (gSoundCount > 0 && FixedName::compare(gSoundNames[gSoundCount - 1], row.name) >= 0) {
            FILEID_REPORT(kRoleSoundDesigner, "[FileId] %s row %d <%s> is out of order: left out", sheet, i,
                          row.name.c_str());
            // Equal names are dropped here too, so the first of several duplicates wins.
            continue;
        }
        gSoundNames[gSoundCount] = row.name;
        // Clears bits 28-30 of the number and keeps bit 31.
        gSoundValues[gSoundCount] = row.number & 0x8FFFFFFFu;
        ++gSoundCount;
    }
}

// Releases all three tables but leaves the services and the sound lock in place, so the build
// functions can run again. Pointers obtained from findSkeleton are invalid afterwards.
void FileIdProbe::clearTables() {
    freeSkeletonTable();
    std::memset(gGateHashes, 0, sizeof gGateHashes);
    delete[] gSoundNames;
    delete[] gSoundValues;
    gSoundNames = nullptr;
    gSoundValues = nullptr;
    gSoundCount = 0;
}

// c is a character code, 'd', 'r' or 's'. Anything else counts as 0, the default weather.
std::int32_t FileIdProbe::weatherIndex(std::int32_t c) {
    for (std::int32_t i = 0; i < 3; ++i) {
        if (kWeather[i][0] == c) return i;
    }
    return 0;
}

const char* FileIdProbe::languageLetter(std::int32_t area) {
    // A negative area means the current one, which is asked from the services on each call.
    if (area < 0) area = gServices->area();
    return (area == 0 || area == 2 || area == 5) ? "" : "u";
}

std::int32_t FileIdProbe::letterFromCode(std::uint32_t code) {
    if (code >= 1 && code <= 26) return std::int32_t('a' + code - 1);
    // Zero and -1 are kept apart: 0 marks a slot deliberately left empty, -1 a code that stands
    // for no letter at all, such as 0 or 27.
    if (code == 31) return 0;
    return -1;
}

const char* FileIdProbe::residentSheetName(std::uint32_t row) {
    return row < kResidentSheetCount ? kResident[row].name : nullptr;
}

const char* FileIdProbe::residentSheetStem(std::uint32_t row) {
    return row < kResidentSheetCount ? kResident[row].stem : nullptr;
}

// kResidentSheetCount serves as "not found", for a null name as well, so callers must compare with
// it before using the result as an index.
std::uint32_t FileIdProbe::findResidentSheet(const char* name) {
    if (!name) return kResidentSheetCount;
    for (std::uint32_t i = 0; i < kResidentSheetCount; ++i) {
        if (std::strcmp(kResident[i].name, name) == 0) return i;
    }
    return kResidentSheetCount;
}

// Builds a temporary key and compares it with the nodes of one bucket. The result points into the
// node, so it is valid only until the table is rebuilt or cleared.
const FixedName* FileIdProbe::findSkeleton(std::int32_t letter, std::uint32_t number) {
    const SkeletonTable key(letter, number, FixedName{}, false);
    const SkeletonTable* node = Gf::findInBucket(gSkeletonBuckets[number % kSkeletonBucketCount], &key);
    return node ? &node->folder : nullptr;
}

std::uint32_t FileIdProbe::skeletonCount() { return gSkeletonCount; }

std::uint32_t FileIdProbe::gateHash(std::uint32_t row) { return row < kGateHashCount ? gGateHashes[row] : 0; }

bool FileIdProbe::findSound(const FixedName& name, std::uint32_t* value) {
    // The range lo..hi excludes hi, so an empty dictionary skips the loop. When the name is
    // missing, *value is left untouched and the caller must test the result.
    std::uint32_t lo = 0, hi = gSoundCount;
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        const std::int32_t order = FixedName::compare(gSoundNames[mid], name);
        if (order == 0) {
            *value = gSoundValues[mid];
            return true;
        }
        if (order < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return false;
}
