#include "CheckCommand.h"
#include "CutPackCommand.h"
#include "ProbeCommand.h"
#include "ActionEffectCommand.h"
#include "RailCameraCommand.h"
#include "TrainPathCommand.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <Kiva/Engine/Dw/ResourceLoader/ResourceData.h>
#include <Kiva/Engine/Dw/ResourceLoader/SkeletonBinary.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/LoaderSheetSchemas.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/field/FieldCameraParameters.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/field/FieldStreamSchedule.h>
#include <app/common/ds/Xkq.h>
#include <app/common/ds/devutil/ResidentDatasheets.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/text/GuiTextTables.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/util/GuiCodePage.h>
#include <app/common/ds/DsBytes.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/io/DebugOptionFile.h>
#include <app/common/io/DecompressionStream.h>
#include <app/common/io/FileController.h>
#include <app/common/io/FileList.h>
#include <app/common/io/keyboard/KeyTables.h>
#include <app/common/lang/java/vm/ClassPack.h>
#include <app/common/lang/java/vm/ClassTable.h>
#include <app/common/motion_viewer/MotionViewerAdditionalFuncs.h>
#include <app/common/motion_viewer/MotionViewerEnvMapSelector.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneNavimap.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>
#include <writers/DestPointWriter.h>
#include <memory>

#include "CharacterCommands.h"
#include "EffectCommands.h"
#include "GuiCommand.h"
#include "LipSyncCommand.h"
#include "MapCommands.h"
#include "NpcRowsCheck.h"
#include "PathCommand.h"
#include "PackWriter.h"
#include "ScheduleCommand.h"
#include "SoundBankCommand.h"
#include "SaveSlotWriter.h"
#include "SceneSectionWriter.h"
#include "TotalScoreWriter.h"

namespace vireo::pack {
namespace {

constexpr std::uint32_t kStreamMemorySize = 3 * 1024 * 1024;  // the game's stream region
constexpr std::int32_t kCheckGroup = 8;

using Bytes = std::vector<std::uint8_t>;

struct Result {
    std::string kind;
    std::string error;  // empty: read
};

struct Checker {
    std::string dataDir;
    std::set<std::string> covered;  // folder-relative paths read through a list
    std::vector<std::string> failed;
    // Resources inside a package, reported after it.
    std::vector<std::pair<std::string, Result>> inner;
    // Lists found in archives (the zones' package lists, name lists): their stored path, id and
    // bytes, checked with their images.
    struct NestedList {
        std::string path;
        std::uint64_t id;
        Bytes bytes;
    };
    std::vector<NestedList> nestedLists;
    std::uint64_t currentId = 0;  // of the entry checkEntry reads
    // The resident data sheet package as the main archive holds it: the end of the save digest.
    Bytes residentPackage;
    // The ids of the save icon pictures the archives hold (a save's header names one).
    std::set<std::uint64_t> saveIcons;
    // The ground materials the layouts' faces name, by layout, and the attribute-effect sheet.
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> groundMaterials;
    Bytes attrEffect;
    // The layouts' event boxes, by layout, and the sheets their names are rows of.
    std::vector<std::pair<std::string, std::vector<LayoutEventBox>>> eventBoxes;
    Bytes scriptIds, eventFlags;
    // Each block scene pack's path blocks with the collision version its floor gave them,
    // and each mesh-to-node file's collision versions by block index.
    struct PathBlockVersion {
        std::int32_t block;
        std::uint32_t version;
    };
    std::vector<std::pair<std::string, std::vector<PathBlockVersion>>> pathBlockVersions;
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> collisionVersions;
    bool sheetsFailed = false;  // a sheet package the check refused: its own line names it
    // The NPCs' schedule and AI rows with what they name, checked once every file is read.
    NpcRowData npcRows;
    // The sound files (by name; a damaged one has its own line) and the cut sounds each
    // cutscene package plays.
    std::set<std::string> soundFiles;
    std::vector<std::pair<std::string, std::vector<CutSound>>> cutSounds;
    // The characters each cutscene package's bind clips lend.
    std::vector<std::pair<std::string, std::vector<CutCharacter>>> cutCharacters;

    void print(const std::string& path, const Result& r) {
        if (r.error.empty()) {
            std::printf("%s %s ok\n", path.c_str(), r.kind.c_str());
        } else {
            std::printf("%s %s FAILED: %s\n", path.c_str(), r.kind.c_str(), r.error.c_str());
            failed.push_back(path);
        }
    }
};

std::string extensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot + 1);
}

std::string stemOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string sheetResult(std::int32_t code) {
    switch (code) {
    case ds::kSheetNoDescriptors: return "its schema version differs and it carries no field descriptors";
    case ds::kSheetDamaged: return "the sheet reader refuses it as damaged";
    case ds::kSheetBadState: return "its field descriptors are unusable";
    default: return "the sheet reader refuses it (" + std::to_string(code) + ")";
    }
}

// One kvq sheet as the game maps it: the registry's schema where the sheet is resident,
// otherwise the data's own version.
std::string mapSheet(const std::string& name, const std::uint8_t* data, std::uint32_t size) {
    Bytes copy(data, data + size);
    const ds::ResidentSchema* resident = ds::findResidentSchema(name.c_str());
    const ds::DatasheetSchema schema = resident ? resident->schema() : ds::DatasheetSchema{0, 0, nullptr, nullptr, 0};
    ds::DatasheetBody body;
    const std::int32_t code = body.map(name.c_str(), copy.data(), std::uint32_t(copy.size()), true, schema);
    return code < 0 ? sheetResult(code) : std::string();
}

// Relocates an XKQ package in place and hands each entry to `each` as (index, name, offset,
// length); `each` answers why the entry fails, empty to go on. Why the package fails, or empty.
template <class Each>
std::string eachPackageEntry(Bytes& bytes, Each each) {
    const std::uint32_t size = std::uint32_t(bytes.size());
    if (!ds::XkqPackage::relocate(bytes.data(), size)) return "not a readable XKQ package";
    const std::uint32_t count = ds::XkqPackage::entryCount(bytes.data(), size);
    for (std::uint32_t i = 0; i < count; ++i) {
        FixedName name;
        std::uint32_t offset = 0, length = 0;
        if (!ds::XkqPackage::entryAt(bytes.data(), size, i, &name, &offset, &length))
            return "entry " + std::to_string(i) + " lies outside the package";
        const std::string why = each(i, name, offset, length);
        if (!why.empty()) return why;
    }
    return std::string();
}

// The light streaming's two sheets as the field reads them: every schedule of "r_streamsch"
// unpacks to one to eight entries in order of their hours with times of a day, one is marked
// default, and every "r_stream" row "loc%03d_m%03d" names a schedule the table holds.
std::string checkLightSchedules(Bytes blocks, Bytes schedules) {
    const ds::DatasheetSchema none{0, 0, nullptr, nullptr, 0};
    ds::DatasheetBody blockSheet, scheduleSheet;
    if (scheduleSheet.map("r_streamsch", schedules.data(), std::uint32_t(schedules.size()), true, none) < 0 ||
        blockSheet.map("r_stream", blocks.data(), std::uint32_t(blocks.size()), true, none) < 0)
        return "the sheet reader refuses them";
    bool hasDefault = false;
    for (std::int32_t row = 0; row < scheduleSheet.getRowCount(); ++row) {
        FixedName name;
        std::uint32_t size = 0;
        const std::uint8_t* record = scheduleSheet.getRowData(row, &size);
        scheduleSheet.getRowName(&name, row);
        const std::string where = std::string("schedule ") + name.c_str() + ": ";
        if (!record || size < 8) return where + "its record is shorter than two words";
        std::vector<std::uint32_t> words(size / 4);
        std::memcpy(words.data(), record, words.size() * 4);
        const std::uint32_t count = words[0] >> 1 & 0xFu;
        if (count < 1 || count > std::uint32_t(field::kStreamScheduleMaxEntries) || count + 1 > words.size())
            return where + "holds " + std::to_string(count) + " entries; 1 to 8 that fit its record are read";
        field::StreamScheduleEntry entries[field::kStreamScheduleMaxEntries];
        field::unpackStreamSchedule(words.data(), std::int32_t(words.size()), name.c_str(), entries);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::int8_t* v = entries[i].values;
            if (v[0] > 23 || v[1] > 23 || v[2] > 59 || v[3] > 23 || v[4] > 59)
                return where + "entry " + std::to_string(i) + " has a time outside a day";
            if (i > 0 && v[0] <= entries[i - 1].values[0])
                return where + "entry " + std::to_string(i) + " does not start after the one before";
        }
        hasDefault = hasDefault || field::streamScheduleIsDefault(words.data());
    }
    if (scheduleSheet.getRowCount() > 0 && !hasDefault) return "no schedule is marked default";
    for (std::int32_t row = 0; row < blockSheet.getRowCount(); ++row) {
        FixedName name;
        std::uint32_t size = 0;
        const std::uint8_t* record = blockSheet.getRowData(row, &size);
        blockSheet.getRowName(&name, row);
        int location = 0, block = 0, used = 0;
        if (std::sscanf(name.c_str(), "loc%3d_m%3d%n", &location, &block, &used) != 2 || name.c_str()[used] != 0)
            return std::string("block row ") + name.c_str() + ": not named loc%03d_m%03d";
        std::uint32_t word = 0;
        if (record && size >= 4) std::memcpy(&word, record, 4);
        const char* schedule = blockSheet.getArrayString(0, std::int32_t(word & 0x1Fu));
        if (!*schedule || !scheduleSheet.findRow(FixedName::fromText(schedule, strnlen(schedule, 15))))
            return std::string("block row ") + name.c_str() + ": schedule \"" + schedule + "\" is not in r_streamsch";
    }
    return std::string();
}

// The ground materials of the layouts against the attribute-effect sets: every material a face
// names is one of the sets' materials and at least one set gives it a foot-sound pack, or a
// character walking there finds no step sound.
std::string checkGroundMaterials(const Checker& checker) {
    constexpr std::uint32_t kMaterials = std::uint32_t(scene::SceneDataSheet::kMaterialCount);
    ds::DatasheetBody sheet;
    Bytes copy = checker.attrEffect;
    if (copy.empty()) return "no r_attreff among the resident sheets";
    if (sheet.map("r_attreff", copy.data(), std::uint32_t(copy.size()), true, {0, 0, nullptr, nullptr, 0}) < 0)
        return "the sheet reader refuses r_attreff";
    for (const auto& [layout, materials] : checker.groundMaterials)
        for (std::uint32_t material : materials) {
            const std::string where = layout + ": material " + std::to_string(material);
            if (material >= kMaterials) return where + " is none of the " + std::to_string(kMaterials) + " materials";
            bool named = false;
            for (std::int32_t row = 0; row < sheet.getRowCount() && !named; ++row) {
                std::uint32_t size = 0;
                const std::uint8_t* record = sheet.getRowData(row, &size);
                const std::uint32_t offset =
                    record && size >= 4 * (material + 1) ? ds::readRecordWord(record, material) : 0;
                const char* pack = offset != 0 ? sheet.text(offset) : nullptr;
                named = pack != nullptr && pack[0] != 0;
            }
            if (!named) return where + " has a foot-sound pack in no attribute-effect set";
        }
    return "";
}

// The layouts' event boxes against the resident sheets: the script each runs is a row of the
// script id sheet and its event flag a row of the flag sheet, or entering the box runs nothing.
std::string checkEventBoxes(const Checker& checker) {
    const ds::DatasheetSchema none{0, 0, nullptr, nullptr, 0};
    Bytes scripts = checker.scriptIds, flags = checker.eventFlags;
    ds::DatasheetBody scriptSheet, flagSheet;
    if (scripts.empty() || scriptSheet.map("r_script", scripts.data(), std::uint32_t(scripts.size()), true, none) < 0)
        return "no readable r_script among the resident sheets";
    if (flags.empty() || flagSheet.map("r_eventflag", flags.data(), std::uint32_t(flags.size()), true, none) < 0)
        return "no readable r_eventflag among the resident sheets";
    for (const auto& [layout, boxes] : checker.eventBoxes)
        for (const LayoutEventBox& box : boxes) {
            const std::string where = layout + ": the event box " + box.box;
            if (scriptSheet.findRowIndex(FixedName::fromText(box.script.c_str())) < 0)
                return where + " runs the script " + box.script + ", which r_script lacks";
            if (!box.flag.empty() && flagSheet.findRowIndex(FixedName::fromText(box.flag.c_str())) < 0)
                return where + " names the event flag " + box.flag + ", which r_eventflag lacks";
        }
    return "";
}

// The player's character as the zone's loading state asks for it: the default character set
// "chset_only_pc" names a first character spec, and the resident spec sheet holds its row.
std::string checkPlayerCharacter(Bytes charaSets, Bytes charaSpecs) {
    const ds::DatasheetSchema none{0, 0, nullptr, nullptr, 0};
    ds::DatasheetBody sets, specs;
    if (sets.map("r_charaset", charaSets.data(), std::uint32_t(charaSets.size()), true, none) < 0 ||
        specs.map("r_charaspec", charaSpecs.data(), std::uint32_t(charaSpecs.size()), true, none) < 0)
        return "the sheet reader refuses them";
    std::uint32_t size = 0;
    const std::uint8_t* row = sets.findRow(FixedName::fromText("chset_only_pc"), &size);
    if (!row) return "r_charaset has no \"chset_only_pc\" row";
    constexpr std::uint32_t kFirstSpecWord = 2;
    if (size < (kFirstSpecWord + 1) * 4) return "the \"chset_only_pc\" row is shorter than its first spec";
    const char* spec = sets.text(ds::readRecordWord(row, kFirstSpecWord));
    if (!*spec) return "the \"chset_only_pc\" row names no character spec";
    if (!specs.findRow(FixedName::fromText(spec, strnlen(spec, 15))))
        return std::string("character spec \"") + spec + "\" is not in r_charaspec";
    return std::string();
}

// The field's talk lines as the live events and the talk log read them (the field's talk
// record reader's words): each row names its speaker and its line text, which is the row's own
// text id (the talk log shows the line by it), and its next line is a row of the sheet; every
// chain ends within 128 lines.
std::string checkTalkRecords(Bytes talk) {
    const ds::DatasheetSchema none{0, 0, nullptr, nullptr, 0};
    ds::DatasheetBody sheet;
    if (sheet.map("r_talk", talk.data(), std::uint32_t(talk.size()), true, none) < 0)
        return "the sheet reader refuses r_talk";
    constexpr std::uint32_t kRecordBytes = 60, kSpeakerWord = 7, kLineWord = 10, kNextWord = 11;
    constexpr std::int32_t kSpeakerColumn = 0, kLineColumn = 5, kNextColumn = 8, kLongestChain = 128;
    auto nameOf = [&](const std::uint8_t* record, std::int32_t column) {
        std::uint32_t index = 0;
        if (column == kSpeakerColumn) index = ds::readRecordWord(record, kSpeakerWord) >> 12 & 0x1FFu;
        if (column == kLineColumn) index = ds::readRecordWord(record, kLineWord) & 0x1FFFu;
        if (column == kNextColumn) index = ds::readRecordWord(record, kNextWord) >> 16 & 0x1FFFu;
        const char* text = sheet.getArrayString(column, std::int32_t(index));
        return std::string(text ? text : "");
    };
    for (std::int32_t row = 0; row < sheet.getRowCount(); ++row) {
        FixedName name;
        std::uint32_t size = 0;
        const std::uint8_t* record = sheet.getRowData(row, &size);
        if (!record || sheet.getRowName(&name, row) != 0) return "row " + std::to_string(row) + " cannot be read";
        const std::string where = std::string("talk line ") + name.c_str();
        if (size < kRecordBytes) return where + " is shorter than the 60 bytes the game reads";
        if (nameOf(record, kSpeakerColumn).empty()) return where + " names no speaker";
        if (nameOf(record, kLineColumn) != name.c_str())
            return where + ": its line text \"" + nameOf(record, kLineColumn) + "\" is not its own text id";
        std::string next = nameOf(record, kNextColumn);
        for (std::int32_t n = 0; !next.empty(); ++n) {
            if (n >= kLongestChain) return where + ": its chain does not end within 128 lines";
            const std::uint8_t* following = sheet.findRow(FixedName::fromText(next.c_str()));
            if (!following) return where + ": next line \"" + next + "\" is not in r_talk";
            next = nameOf(following, kNextColumn);
        }
    }
    return std::string();
}

// The cinema successions: a cinema started without a row of its own takes "suc_default", and
// the cinema controller stops the program when that row is missing too.
std::string checkSuccessions(Bytes successions) {
    const ds::DatasheetSchema schema = ds::findResidentSchema("r_succession")->schema();
    ds::DatasheetBody sheet;
    if (sheet.map("r_succession", successions.data(), std::uint32_t(successions.size()), true, schema) < 0)
        return "the sheet reader refuses r_succession";
    if (!sheet.findRow(FixedName::fromText("suc_default"))) return "r_succession has no \"suc_default\" row";
    return std::string();
}

// The character families as the actors read them: each row holds the words the game reads
// (through the family kind in word 8) and a foot-sound racial type (the low six bits of word
// 2) of 0 to 5, and every character spec that names a family names a row the sheet holds.
std::string checkCharaFamilies(Bytes families, Bytes charaSpecs) {
    const ds::DatasheetSchema none{0, 0, nullptr, nullptr, 0};
    ds::DatasheetBody family, specs;
    if (family.map("r_charafamily", families.data(), std::uint32_t(families.size()), true, none) < 0 ||
        specs.map("r_charaspec", charaSpecs.data(), std::uint32_t(charaSpecs.size()), true, none) < 0)
        return "the sheet reader refuses them";
    constexpr std::uint32_t kWordsRead = 9, kRacialWord = 2, kRacialMask = 0x3f, kRacialTypes = 5;
    for (std::int32_t row = 0; row < family.getRowCount(); ++row) {
        FixedName name;
        std::uint32_t size = 0;
        const std::uint8_t* record = family.getRowData(row, &size);
        if (!record || family.getRowName(&name, row) != 0) return "row " + std::to_string(row) + " cannot be read";
        if (size < kWordsRead * 4) return std::string("row ") + name.c_str() + " is shorter than the words the game reads";
        const std::uint32_t type = ds::readRecordWord(record, kRacialWord) & kRacialMask;
        if (type > kRacialTypes)
            return std::string("row ") + name.c_str() + ": foot-sound racial type " + std::to_string(type) +
                   " is none of 0-5";
    }
    constexpr std::uint32_t kSpecFields = sizeof ds::schema::kCharaSpecFields / sizeof ds::schema::kCharaSpecFields[0];
    ds::FieldLayout fields[kSpecFields] = {};
    if (ds::parseFieldLayouts(ds::schema::kCharaSpecFields, kSpecFields, fields) <= 0) return "no r_charaspec layout";
    const ds::FieldLayout* familyField = nullptr;
    for (std::uint32_t i = 0; i < kSpecFields; ++i)
        if (std::strcmp(ds::schema::kCharaSpecFields[i], "s12FamilyResName") == 0) familyField = &fields[i];
    if (!familyField || familyField->column < 0) return "the r_charaspec layout has no family column";
    for (std::int32_t row = 0; row < specs.getRowCount(); ++row) {
        FixedName spec;
        const std::uint8_t* record = specs.getRowData(row);
        if (!record || specs.getRowName(&spec, row) != 0) continue;
        const char* named = specs.getArrayString(familyField->column, std::int32_t(ds::readFieldRaw(record, *familyField)));
        if (named && *named && !family.findRow(FixedName::fromText(named, strnlen(named, 15))))
            return std::string("character spec ") + spec.c_str() + ": family \"" + named + "\" is not in r_charafamily";
    }
    return std::string();
}

// The pieces' model specs: every spec an equipment row names (a worn garb's replaces the
// leader's, so the field makes her from it) is a row of the resident spec sheet.
std::string checkEquipmentSpecs(Bytes equipment, Bytes charaSpecs) {
    const ds::DatasheetSchema none{0, 0, nullptr, nullptr, 0};
    ds::DatasheetBody pieces, specs;
    if (pieces.map("r_itemwp", equipment.data(), std::uint32_t(equipment.size()), true, none) < 0 ||
        specs.map("r_charaspec", charaSpecs.data(), std::uint32_t(charaSpecs.size()), true, none) < 0)
        return "the sheet reader refuses them";
    constexpr std::uint32_t kFields = sizeof ds::schema::kItemWpFields / sizeof ds::schema::kItemWpFields[0];
    ds::FieldLayout fields[kFields] = {};
    if (ds::parseFieldLayouts(ds::schema::kItemWpFields, kFields, fields) <= 0) return "no r_itemwp layout";
    const ds::FieldLayout* specField = nullptr;
    for (std::uint32_t i = 0; i < kFields; ++i)
        if (std::strcmp(ds::schema::kItemWpFields[i], "sWeaponCharaSpecId") == 0) specField = &fields[i];
    if (!specField) return "the r_itemwp layout has no sWeaponCharaSpecId";
    for (std::int32_t row = 0; row < pieces.getRowCount(); ++row) {
        FixedName piece;
        std::uint32_t size = 0;
        const std::uint8_t* record = pieces.getRowData(row, &size);
        if (!record || pieces.getRowName(&piece, row) != 0) return "row " + std::to_string(row) + " cannot be read";
        if (size < 4u * (specField->word + 1u)) continue;
        const char* spec = pieces.text(ds::readRecordWord(record, specField->word));
        if (spec && *spec && !specs.findRow(FixedName::fromText(spec, strnlen(spec, 15))))
            return std::string("piece ") + piece.c_str() + ": character spec \"" + spec + "\" is not in r_charaspec";
    }
    return std::string();
}

// The workshop's pieces as the upgrade records read them: every "r_itemwp" row that names an
// upgrade stage table names a row of "r_bt_upgrade", every stage's "sNextId" a row too, and
// every material a stage names per status a row of "r_item_mat", whose
// step value the walk over the stages divides by.
std::string checkUpgradeFamilies(Bytes equipment, Bytes stages, Bytes materials) {
    const ds::DatasheetSchema none{0, 0, nullptr, nullptr, 0};
    ds::DatasheetBody pieces, upgrades, mats;
    if (pieces.map("r_itemwp", equipment.data(), std::uint32_t(equipment.size()), true, none) < 0 ||
        upgrades.map("r_bt_upgrade", stages.data(), std::uint32_t(stages.size()), true, none) < 0 ||
        (!materials.empty() && mats.map("r_item_mat", materials.data(), std::uint32_t(materials.size()), true, none) < 0))
        return "the sheet reader refuses them";
    // A text field of a record: empty when the record is short or the field absent.
    auto textOf = [](const ds::DatasheetBody& body, const std::uint8_t* record, std::uint32_t size,
                     const ds::FieldLayout* field) -> std::string {
        if (field == nullptr || size < 4u * (field->word + 1u)) return std::string();
        const char* t = body.text(ds::readRecordWord(record, field->word));
        return t != nullptr ? std::string(t, strnlen(t, 15)) : std::string();
    };
    constexpr std::uint32_t kWp = sizeof ds::schema::kItemWpFields / sizeof ds::schema::kItemWpFields[0];
    constexpr std::uint32_t kUp = sizeof ds::schema::kBtUpgradeFields / sizeof ds::schema::kBtUpgradeFields[0];
    ds::FieldLayout wpFields[kWp] = {}, upFields[kUp] = {};
    if (ds::parseFieldLayouts(ds::schema::kItemWpFields, kWp, wpFields) <= 0 ||
        ds::parseFieldLayouts(ds::schema::kBtUpgradeFields, kUp, upFields) <= 0)
        return "no r_itemwp or r_bt_upgrade layout";
    const ds::FieldLayout* upgradeId = nullptr;
    for (std::uint32_t i = 0; i < kWp; ++i)
        if (std::strcmp(ds::schema::kItemWpFields[i], "sUpgradeId") == 0) upgradeId = &wpFields[i];
    for (std::int32_t row = 0; row < pieces.getRowCount(); ++row) {
        FixedName piece;
        std::uint32_t size = 0;
        const std::uint8_t* record = pieces.getRowData(row, &size);
        if (!record || pieces.getRowName(&piece, row) != 0) return "r_itemwp row " + std::to_string(row) + " cannot be read";
        const std::string family = textOf(pieces, record, size, upgradeId);
        if (!family.empty() && !upgrades.findRow(FixedName::fromText(family.c_str())))
            return std::string("piece ") + piece.c_str() + ": stage table \"" + family + "\" is not in r_bt_upgrade";
    }
    for (std::int32_t row = 0; row < upgrades.getRowCount(); ++row) {
        FixedName stage;
        std::uint32_t size = 0;
        const std::uint8_t* record = upgrades.getRowData(row, &size);
        if (!record || upgrades.getRowName(&stage, row) != 0) return "r_bt_upgrade row " + std::to_string(row) + " cannot be read";
        for (std::uint32_t i = 0; i < kUp; ++i) {
            const std::string field = ds::schema::kBtUpgradeFields[i];
            const bool next = field == "sNextId";
            const bool material = field.size() > 6 && field.compare(field.size() - 6, 6, "ItemId") == 0;
            if (!next && !material) continue;
            const std::string named = textOf(upgrades, record, size, &upFields[i]);
            if (named.empty()) continue;
            if (next && !upgrades.findRow(FixedName::fromText(named.c_str())))
                return std::string("stage ") + stage.c_str() + ": next stage \"" + named + "\" is not in r_bt_upgrade";
            if (material && !mats.findRow(FixedName::fromText(named.c_str())))
                return std::string("stage ") + stage.c_str() + ": material \"" + named + "\" is not in r_item_mat";
        }
    }
    return std::string();
}

// The teleport points as the teleport list reads them: 20-byte records under the registry's
// layout, point numbers 0-15 each used once, at most 15 points, and the destinations' split
// (joined as the first sub-sheet) holding a row of each point's name at the point's own row
// index, with a place of numbers.
std::string checkTeleportPoints(Bytes points, Bytes places) {
    const ds::DatasheetSchema schema = ds::findResidentSchema("r_telepopoint")->schema();
    ds::DatasheetBody sheet, split;
    if (sheet.map("r_telepopoint", points.data(), std::uint32_t(points.size()), true, schema) < 0)
        return "the sheet reader refuses r_telepopoint";
    if (places.empty()) return "no destinations (r_telepopoint_1): every teleport would leave the player where she is";
    if (split.map("r_telepopoint_1", places.data(), std::uint32_t(places.size()), true, schema) < 0)
        return "the sheet reader refuses r_telepopoint_1 at r_telepopoint's version";
    constexpr std::uint32_t kRecordBytes = 20, kPointWord = 4, kMaxPoints = 15;
    if (std::uint32_t(sheet.getRowCount()) > kMaxPoints) return "more than 15 points: the list considers 15";
    std::uint32_t used = 0;
    for (std::int32_t row = 0; row < sheet.getRowCount(); ++row) {
        FixedName name, placeName;
        std::uint32_t size = 0, placeSize = 0;
        const std::uint8_t* record = sheet.getRowData(row, &size);
        if (!record || sheet.getRowName(&name, row) != 0 || size < kRecordBytes)
            return "row " + std::to_string(row) + " is no whole 20-byte record";
        const std::string where = std::string("point ") + name.c_str();
        const std::uint32_t point = ds::readRecordWord(record, kPointWord) & 0xFu;
        if (used & (1u << point)) return where + ": point number " + std::to_string(point) + " used twice";
        used |= 1u << point;
        const std::uint8_t* place = split.getRowData(row, &placeSize);
        if (!place || split.getRowName(&placeName, row) != 0 || !(placeName == name) || placeSize < 16)
            return where + ": r_telepopoint_1 has no place of its name at its row";
        for (std::uint32_t c = 0; c < 4; ++c) {
            const std::uint32_t bits = ds::readRecordWord(place, c);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            if (!std::isfinite(value)) return where + ": its place is not a number";
        }
    }
    return std::string();
}

// The field camera's parameter sets as the field reads them when a field starts: the walking
// set "fc_pc_common" (without it the game stops) and the mount's "fc_pc_gln", each a whole
// record with a positive camera radius, follow distances and a clip range that opens.
std::string checkFieldCamera(Bytes cameras) {
    ds::DatasheetBody sheet;
    if (sheet.map("r_fldcam", cameras.data(), std::uint32_t(cameras.size()), true, {0, 0, nullptr, nullptr, 0}) < 0)
        return "the sheet reader refuses r_fldcam";
    for (const char* set : {field::kFieldCameraCommonSet, field::kFieldCameraMountSet}) {
        std::uint32_t size = 0;
        const std::uint8_t* row = sheet.findRow(FixedName::fromText(set), &size);
        const std::string where = std::string("parameter set \"") + set + "\"";
        if (!row) return "r_fldcam has no " + where;
        if (size < field::kFieldCameraRecordSize)
            return where + " is shorter than a record (" + std::to_string(size) + " bytes)";
        field::FieldCameraRecord r;
        field::readFieldCameraRecord(row, &r);
        if (!(r.cameraRadius > 0.0f)) return where + " has no camera radius";
        if (!(r.distanceAtStop > 0.0f) || !(r.distanceAtMoving > 0.0f)) return where + " has no follow distance";
        if (!(r.farClip > r.nearClip) || !(r.farClip > 0.1f)) return where + " has a clip range that does not open";
    }
    return std::string();
}

// The map-block groups: each group a place may name goes on only in a group of the sheet, and
// no chain comes back on itself (the game stops reading a chain after a bounded number of
// groups).
std::string checkMapGroups(Bytes groups) {
    ds::DatasheetBody sheet;
    if (sheet.map("r_mpinf_grp", groups.data(), std::uint32_t(groups.size()), true, {0, 0, nullptr, nullptr, 0}) < 0)
        return "the sheet reader refuses r_mpinf_grp";
    constexpr std::uint32_t kFields = std::uint32_t(std::size(ds::schema::kMapInfoGroupFields));
    ds::FieldLayout f[kFields];
    if (ds::parseFieldLayouts(ds::schema::kMapInfoGroupFields, kFields, f) <= 0) return "no r_mpinf_grp layout";
    const std::int32_t rows = sheet.getRowCount();
    auto next = [&](std::int32_t row) -> std::string {
        const std::uint8_t* record = sheet.getRowData(row);
        const ds::FieldLayout& c = f[kFields - 1];
        return record ? sheet.getArrayString(c.column, std::int32_t(ds::readFieldRaw(record, c))) : "";
    };
    for (std::int32_t row = 0; row < rows; ++row) {
        FixedName name;
        sheet.getRowName(&name, row);
        std::int32_t at = row;
        for (std::int32_t followed = 0; at >= 0; ++followed) {
            if (followed > rows) return std::string("group \"") + name.c_str() + "\" comes back on itself";
            const std::string to = next(at);
            if (to.empty()) break;
            at = sheet.findRowIndex(FixedName::fromText(to.c_str()));
            if (at < 0) return std::string("group \"") + name.c_str() + "\" goes on in \"" + to + "\", no group of the sheet";
        }
    }
    return std::string();
}

// The place names as the navigation map reads them: a finite map position, a kind the map
// knows (0 and 13 name a place and make no icon; above that nothing reads the row) and, for a
// map with layers, a layer its layer sheet holds.
std::string checkPlaceNames(Bytes places, Bytes layers) {
    ds::DatasheetBody sheet, layerSheet;
    if (sheet.map("r_place_name", places.data(), std::uint32_t(places.size()), true, {0, 0, nullptr, nullptr, 0}) < 0)
        return "the sheet reader refuses r_place_name";
    const bool haveLayers =
        !layers.empty() &&
        layerSheet.map("r_map_layer", layers.data(), std::uint32_t(layers.size()), true, {0, 0, nullptr, nullptr, 0}) >= 0;
    constexpr std::uint32_t kFields = std::uint32_t(std::size(ds::schema::kPlaceNameFields));
    ds::FieldLayout f[kFields];
    if (ds::parseFieldLayouts(ds::schema::kPlaceNameFields, kFields, f) <= 0) return "no r_place_name layout";
    constexpr std::uint32_t kLayerFields = std::uint32_t(std::size(ds::schema::kMapLayerFields));
    ds::FieldLayout l[kLayerFields];
    if (ds::parseFieldLayouts(ds::schema::kMapLayerFields, kLayerFields, l) <= 0) return "no r_map_layer layout";
    auto column = [](const char* const* names, std::uint32_t count, const char* name) {
        for (std::uint32_t i = 0; i < count; ++i)
            if (std::strcmp(names[i], name) == 0) return i;
        return count;
    };
    const ds::FieldLayout& x = f[column(ds::schema::kPlaceNameFields, kFields, "fX")];
    const ds::FieldLayout& y = f[column(ds::schema::kPlaceNameFields, kFields, "fY")];
    const ds::FieldLayout& map = f[column(ds::schema::kPlaceNameFields, kFields, "u16MapNo")];
    const ds::FieldLayout& layer = f[column(ds::schema::kPlaceNameFields, kFields, "u8Layer")];
    const ds::FieldLayout& kind = f[column(ds::schema::kPlaceNameFields, kFields, "u8Category")];
    const ds::FieldLayout& scene = l[column(ds::schema::kMapLayerFields, kLayerFields, "u16Scene")];
    const ds::FieldLayout& layerNumber = l[column(ds::schema::kMapLayerFields, kLayerFields, "u8Layer")];
    for (std::int32_t row = 0; row < sheet.getRowCount(); ++row) {
        FixedName name;
        sheet.getRowName(&name, row);
        const std::string where = std::string("place \"") + name.c_str() + "\"";
        std::uint32_t size = 0;
        const std::uint8_t* record = sheet.getRowData(row, &size);
        if (!record || size < 28) return where + " is shorter than a record";
        for (const ds::FieldLayout* c : {&x, &y}) {
            const std::uint32_t bits = std::uint32_t(ds::readFieldRaw(record, *c));
            float value;
            std::memcpy(&value, &bits, sizeof value);
            if (!std::isfinite(value)) return where + ": a position that is not a number";
        }
        const std::int64_t k = ds::readFieldRaw(record, kind);
        if (k > 13) return where + ": kind " + std::to_string(k) + " outside 0-13";
        if (!haveLayers) continue;
        const std::int64_t m = ds::readFieldRaw(record, map), n = ds::readFieldRaw(record, layer);
        bool mapHasLayers = false, found = false;
        for (std::int32_t r = 0; r < layerSheet.getRowCount() && !found; ++r) {
            const std::uint8_t* lr = layerSheet.getRowData(r, nullptr);
            if (!lr || ds::readFieldRaw(lr, scene) != m) continue;
            mapHasLayers = true;
            found = ds::readFieldRaw(lr, layerNumber) == n;
        }
        if (mapHasLayers && !found)
            return where + ": layer " + std::to_string(n) + " is not a layer of map " + std::to_string(m);
    }
    return std::string();
}

// The mission destinations as the world map lists them: the point's own icon lies on the
// layer its r_map_layer row names, each sub-destination's on its r_place_name place's layer,
// and every icon on the shown layer is a row of the point's one text. A sub-destination marks
// where the way to a point on another layer leaves the shown one, so two icons of one point on
// one layer are one destination listed twice; a layer or a place the data lacks gives no icon.
std::string checkDestinationPoints(Bytes points, Bytes places, Bytes layers) {
    ds::DatasheetBody sheet, placeSheet, layerSheet;
    const ds::DatasheetSchema none{0, 0, nullptr, nullptr, 0};
    if (sheet.map("r_destpoint", points.data(), std::uint32_t(points.size()), true, none) < 0)
        return "the sheet reader refuses r_destpoint";
    if (placeSheet.map("r_place_name", places.data(), std::uint32_t(places.size()), true, none) < 0)
        return "the sheet reader refuses r_place_name";
    if (layerSheet.map("r_map_layer", layers.data(), std::uint32_t(layers.size()), true, none) < 0)
        return "the sheet reader refuses r_map_layer";
    auto layoutOf = [](const char* const* names, std::uint32_t count, const char* name, ds::FieldLayout* out) {
        std::vector<ds::FieldLayout> all(count);
        if (ds::parseFieldLayouts(names, count, all.data()) <= 0) return false;
        for (std::uint32_t i = 0; i < count; ++i)
            if (std::strcmp(names[i], name) == 0) return *out = all[i], true;
        return false;
    };
    constexpr std::uint32_t kPointFields = std::uint32_t(std::size(ds::schema::kDestPointFields));
    constexpr std::uint32_t kPlaceFields = std::uint32_t(std::size(ds::schema::kPlaceNameFields));
    constexpr std::uint32_t kLayerFields = std::uint32_t(std::size(ds::schema::kMapLayerFields));
    ds::FieldLayout layerName{}, firstSub{}, placeLayer{}, layerNumber{};
    if (!layoutOf(ds::schema::kDestPointFields, kPointFields, "sLayer", &layerName) ||
        !layoutOf(ds::schema::kDestPointFields, kPointFields, "sSubDestpoint1", &firstSub) ||
        !layoutOf(ds::schema::kPlaceNameFields, kPlaceFields, "u8Layer", &placeLayer) ||
        !layoutOf(ds::schema::kMapLayerFields, kLayerFields, "u8Layer", &layerNumber))
        return "no r_destpoint, r_place_name or r_map_layer layout";
    constexpr std::uint32_t kSubDestinations = 5;
    for (std::int32_t row = 0; row < sheet.getRowCount(); ++row) {
        FixedName name;
        sheet.getRowName(&name, row);
        const std::string where = std::string("destination \"") + name.c_str() + "\"";
        std::uint32_t size = 0;
        const std::uint8_t* record = sheet.getRowData(row, &size);
        if (!record || size < 4 * (firstSub.word + kSubDestinations)) return where + " is shorter than a record";
        const char* layer = sheet.text(std::uint32_t(ds::readFieldRaw(record, layerName)));
        const std::uint8_t* layerRecord =
            layer != nullptr && *layer ? layerSheet.findRow(FixedName::fromText(layer), &size) : nullptr;
        if (layerRecord == nullptr)
            return where + " names the layer \"" + (layer ? layer : "") + "\", which r_map_layer has no record for";
        const std::int64_t own = ds::readFieldRaw(layerRecord, layerNumber);
        std::vector<std::pair<std::int64_t, std::string>> icons{{own, "its own icon"}};
        for (std::uint32_t slot = 0; slot < kSubDestinations; ++slot) {
            const char* place = sheet.text(ds::readRecordWord(record, firstSub.word + slot));
            if (place == nullptr || *place == 0) continue;
            const std::uint8_t* placeRecord = placeSheet.findRow(FixedName::fromText(place), &size);
            if (placeRecord == nullptr)
                return where + " names the sub-destination \"" + place + "\", which r_place_name has no record for";
            const std::int64_t at = ds::readFieldRaw(placeRecord, placeLayer);
            const std::string what = std::string("the sub-destination \"") + place + "\"";
            for (const auto& [other, otherWhat] : icons)
                if (other == at)
                    return where + ": " + what + " lies on layer " + std::to_string(at) + " with " + otherWhat +
                           " (the world map lists it twice)";
            icons.emplace_back(at, what);
        }
    }
    return std::string();
}

// The script id sheet as the script machine reads its rows: a class and method text each, at
// most four integers and three strings (more stops the game when the id is called).
std::string checkScriptIds(Bytes scripts) {
    ds::DatasheetBody sheet;
    if (sheet.map("r_script", scripts.data(), std::uint32_t(scripts.size()), true, {0, 0, nullptr, nullptr, 0}) < 0)
        return "the sheet reader refuses r_script";
    constexpr std::uint32_t kRecordBytes = 44;
    for (std::int32_t row = 0; row < sheet.getRowCount(); ++row) {
        FixedName name;
        sheet.getRowName(&name, row);
        const std::string where = std::string("script id \"") + name.c_str() + "\"";
        std::uint32_t size = 0;
        const std::uint8_t* record = sheet.getRowData(row, &size);
        if (!record || size < kRecordBytes) return where + " is shorter than a record";
        if (!*sheet.text(ds::readRecordWord(record, 0)) || !*sheet.text(ds::readRecordWord(record, 1)))
            return where + " names no class or method";
        if (ds::readRecordWord(record, 2) > 4) return where + " has more than four integers";
        if (ds::readRecordWord(record, 7) > 3) return where + " has more than three strings";
    }
    return std::string();
}

// The quest-control rows as the field's quests read them: a number the field gives a slot (1-150,
// 1001-1512) or takes without one (2001-2998), and each script word (offered, condition, start,
// end, board) empty or a script id of r_script, where the game looks it up when the quest runs;
// a quest the board counts by script needs the counting scripts' ids too.
std::string checkQuestScripts(Bytes quests, Bytes scripts) {
    ds::DatasheetBody sheet, ids;
    if (sheet.map("r_quest_ctrl", quests.data(), std::uint32_t(quests.size()), true, {0, 0, nullptr, nullptr, 0}) < 0)
        return "the sheet reader refuses r_quest_ctrl";
    if (ids.map("r_script", scripts.data(), std::uint32_t(scripts.size()), true, {0, 0, nullptr, nullptr, 0}) < 0)
        return "the sheet reader refuses r_script";
    constexpr std::uint32_t kRecordBytes = 92;
    constexpr std::int32_t kFirstScriptWord = 2, kLastScriptWord = 6, kPackedWord = 21;
    for (std::int32_t row = 0; row < sheet.getRowCount(); ++row) {
        FixedName name;
        sheet.getRowName(&name, row);
        const std::string where = std::string("quest \"") + name.c_str() + "\"";
        std::uint32_t size = 0;
        const std::uint8_t* record = sheet.getRowData(row, &size);
        if (!record || size < kRecordBytes) return where + " is shorter than a record";
        const std::int32_t number = std::int32_t(ds::readRecordWord(record, 0));
        if (!((number >= 1 && number <= 150) || (number >= 1001 && number <= 1512) || (number >= 2001 && number <= 2998)))
            return where + " has the number " + std::to_string(number) + ", outside the quest ranges";
        for (std::int32_t word = kFirstScriptWord; word <= kLastScriptWord; ++word) {
            const char* script = sheet.text(ds::readRecordWord(record, word));
            if (script == nullptr || !*script) continue;
            if (std::strlen(script) > 15) return where + " names the script \"" + script + "\", longer than 15 characters";
            if (!ids.findRow(FixedName::fromText(script), &size))
                return where + " names the script \"" + script + "\", which r_script has no row for";
        }
        // A first clear item "scm_qst_item" has the board count the quest's progress by script.
        const char* item = sheet.getArrayString(0, std::int32_t(ds::readRecordWord(record, kPackedWord) >> 4 & 0x1FF));
        if (item == nullptr || std::strcmp(item, "scm_qst_item") != 0) continue;
        for (const char* script : {"scm_qst_count", "scm_qst_max", "scm_qst_item"})
            if (!ids.findRow(FixedName::fromText(script), &size))
                return where + " is counted by the script \"" + script + "\", which r_script has no row for";
    }
    return std::string();
}

// The colosseum's bouts as its board reads them (36 bytes a record): word 1 empty or the name
// of an r_bt_chspec record (the board shows its name text), word 5 empty or the first record of
// a reward chain in r_treasurebox.
std::string checkColosseumBouts(Bytes bouts, Bytes specs, Bytes chains) {
    ds::DatasheetBody sheet, opponents, rewards;
    if (sheet.map("r_tsycolosseum", bouts.data(), std::uint32_t(bouts.size()), true, {0, 0, nullptr, nullptr, 0}) < 0)
        return "the sheet reader refuses r_tsycolosseum";
    if (opponents.map("r_bt_chspec", specs.data(), std::uint32_t(specs.size()), true, {0, 0, nullptr, nullptr, 0}) < 0)
        return "the sheet reader refuses r_bt_chspec";
    const bool withChains = !chains.empty();
    if (withChains &&
        rewards.map("r_treasurebox", chains.data(), std::uint32_t(chains.size()), true, {0, 0, nullptr, nullptr, 0}) < 0)
        return "the sheet reader refuses r_treasurebox";
    constexpr std::uint32_t kRecordBytes = 36;
    for (std::int32_t row = 0; row < sheet.getRowCount(); ++row) {
        FixedName name;
        sheet.getRowName(&name, row);
        const std::string where = std::string("bout \"") + name.c_str() + "\"";
        std::uint32_t size = 0;
        const std::uint8_t* record = sheet.getRowData(row, &size);
        if (!record || size < kRecordBytes) return where + " is shorter than a record";
        const char* opponent = sheet.text(ds::readRecordWord(record, 1));
        if (opponent != nullptr && *opponent && !opponents.findRow(FixedName::fromText(opponent), &size))
            return where + " names the opponent \"" + opponent + "\", which r_bt_chspec has no record for";
        const char* prize = sheet.text(ds::readRecordWord(record, 5));
        if (withChains && prize != nullptr && *prize && !rewards.findRow(FixedName::fromText(prize), &size))
            return where + " names the prize \"" + prize + "\", which r_treasurebox has no record for";
    }
    return std::string();
}

// A name field of a record by its layout: a whole-word text or an entry of its string array.
const char* layoutName(const ds::DatasheetBody& body, const std::uint8_t* record, const ds::FieldLayout& field) {
    if (field.column >= 0) return body.getArrayString(field.column, std::int32_t(ds::readFieldRaw(record, field)));
    return body.text(ds::readRecordWord(record, field.word));
}

// The layouts of the named fields of a schema, in the order of names; false when one is missing.
template <std::size_t N>
bool namedLayouts(const char* const (&schema)[N], std::vector<ds::FieldLayout>* all,
                  const std::vector<std::string>& names, std::vector<const ds::FieldLayout*>* out) {
    all->assign(N, ds::FieldLayout{});
    if (ds::parseFieldLayouts(schema, std::uint32_t(N), all->data()) <= 0) return false;
    out->clear();
    for (const std::string& name : names) {
        const ds::FieldLayout* found = nullptr;
        for (std::size_t i = 0; i < N; ++i)
            if (name == schema[i]) found = &(*all)[i];
        if (found == nullptr) return false;
        out->push_back(found);
    }
    return true;
}

// The battle-scene tables as the encounter reads them (132 bytes a record): each slot of a
// weight above 0 (bytes 104-115, signed) names in its word (0-11) an r_bt_scene row
// "btsc%05d" that places an enemy (its first enemy field) and whose every enemy is an
// r_bt_chspec record; with the abilities and damage sources given, every ability such an enemy
// names is an r_bt_ability row whose damage source (sRtDamSrc) is an r_damagesrc row. The
// alternate and the next table (words 24 and 25, empty or not) name rows of the tables. A table
// that names a scene or an enemy the data lacks would pop a symbol that starts no battle, and
// an enemy ability without a damage source hits nothing.
std::string checkBattleSceneTables(Bytes tables, Bytes scenes, Bytes specs, Bytes abilities, Bytes damageSources) {
    ds::DatasheetBody sheet, sceneRows, enemies, abilityRows, damageRows;
    const ds::DatasheetSchema none{0, 0, nullptr, nullptr, 0};
    if (sheet.map("r_btstab", tables.data(), std::uint32_t(tables.size()), true, none) < 0)
        return "the sheet reader refuses r_btstab";
    if (sceneRows.map("r_bt_scene", scenes.data(), std::uint32_t(scenes.size()), true, none) < 0)
        return "the sheet reader refuses r_bt_scene";
    if (enemies.map("r_bt_chspec", specs.data(), std::uint32_t(specs.size()), true, none) < 0)
        return "the sheet reader refuses r_bt_chspec";
    const bool withAbilities = !abilities.empty() && !damageSources.empty();
    if (withAbilities && abilityRows.map("r_bt_ability", abilities.data(), std::uint32_t(abilities.size()), true, none) < 0)
        return "the sheet reader refuses r_bt_ability";
    if (withAbilities && damageRows.map("r_damagesrc", damageSources.data(), std::uint32_t(damageSources.size()), true, none) < 0)
        return "the sheet reader refuses r_damagesrc";
    std::vector<std::string> enemyFields = {"sEntryBtChSpec1"};
    for (int i = 2; i <= 10; ++i) enemyFields.push_back((i <= 4 ? "s10EntryBtChSpec" : "s8EntryBtChSpec") + std::to_string(i));
    std::vector<std::string> abilityFields;
    for (int i = 0; i < 32; ++i)
        abilityFields.push_back((i < 8 ? "sAbility" : i < 16 ? "s12Ability" : "s8Ability") + std::to_string(i));
    std::vector<ds::FieldLayout> sceneAll, specAll, abilityAll;
    std::vector<const ds::FieldLayout*> enemyLayouts, abilityLayouts, damageLayout;
    if (!namedLayouts(ds::schema::kBtSceneFields, &sceneAll, enemyFields, &enemyLayouts)) return "no r_bt_scene layout";
    if (!namedLayouts(ds::schema::kBtChspecFields, &specAll, abilityFields, &abilityLayouts))
        return "no r_bt_chspec layout";
    if (!namedLayouts(ds::schema::kBtAbilityFields, &abilityAll, {"sRtDamSrc"}, &damageLayout))
        return "no r_bt_ability layout";
    constexpr std::uint32_t kRecordBytes = 132, kSlots = 12, kWeightByte = 104, kAltWord = 24, kNextWord = 25;
    constexpr std::uint32_t kSceneRecordBytes = 4;
    for (std::int32_t row = 0; row < sheet.getRowCount(); ++row) {
        FixedName name;
        sheet.getRowName(&name, row);
        const std::string where = std::string("table \"") + name.c_str() + "\"";
        std::uint32_t size = 0;
        const std::uint8_t* record = sheet.getRowData(row, &size);
        if (!record || size < kRecordBytes) return where + " is shorter than a record";
        for (std::uint32_t word : {kAltWord, kNextWord}) {
            const char* other = sheet.text(ds::readRecordWord(record, word));
            if (other != nullptr && *other && !sheet.findRow(FixedName::fromText(other), &size))
                return where + " names the table \"" + other + "\", which r_btstab has no record for";
        }
        for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
            if (std::int8_t(record[kWeightByte + slot]) <= 0) continue;
            const std::int32_t scene = std::int32_t(ds::readRecordWord(record, slot));
            char sceneName[16];
            std::snprintf(sceneName, sizeof sceneName, "btsc%05d", int(scene));
            const std::string slotWhere = where + " slot " + std::to_string(slot);
            std::uint32_t sceneSize = 0;
            const std::uint8_t* sceneRecord = sceneRows.findRow(FixedName::fromText(sceneName), &sceneSize);
            if (scene < 0 || sceneRecord == nullptr)
                return slotWhere + " names the battle scene " + std::to_string(scene) +
                       ", which r_bt_scene has no record for";
            if (sceneSize < kSceneRecordBytes) return slotWhere + ": the record of " + sceneName + " is too short";
            const char* first = sceneRows.text(ds::readRecordWord(sceneRecord, 0));
            if (first == nullptr || *first == 0) return slotWhere + ": " + sceneName + " places no enemy";
            for (const ds::FieldLayout* field : enemyLayouts) {
                if (std::uint32_t(field->word) * 4 + 4 > sceneSize) continue;
                const char* enemy = layoutName(sceneRows, sceneRecord, *field);
                if (enemy == nullptr || *enemy == 0) continue;
                std::uint32_t specSize = 0;
                const std::uint8_t* spec = enemies.findRow(FixedName::fromText(enemy), &specSize);
                if (spec == nullptr)
                    return slotWhere + ": " + sceneName + " names the enemy \"" + enemy +
                           "\", which r_bt_chspec has no record for";
                for (const ds::FieldLayout* abilityField : abilityLayouts) {
                    if (!withAbilities || std::uint32_t(abilityField->word) * 4 + 4 > specSize) continue;
                    const char* ability = layoutName(enemies, spec, *abilityField);
                    if (ability == nullptr || *ability == 0) continue;
                    const std::string enemyWhere = slotWhere + ": " + sceneName + " enemy \"" + enemy + "\"";
                    std::uint32_t abilitySize = 0;
                    const std::uint8_t* abilityRecord = abilityRows.findRow(FixedName::fromText(ability), &abilitySize);
                    if (abilityRecord == nullptr)
                        return enemyWhere + " names the ability \"" + ability + "\", which r_bt_ability has no record for";
                    const char* damage = std::uint32_t(damageLayout[0]->word) * 4 + 4 <= abilitySize
                                             ? layoutName(abilityRows, abilityRecord, *damageLayout[0])
                                             : nullptr;
                    if (damage == nullptr || *damage == 0)
                        return enemyWhere + ": its ability \"" + ability + "\" names no damage source";
                    if (!damageRows.findRow(FixedName::fromText(damage), &size))
                        return enemyWhere + ": its ability \"" + ability + "\" names the damage source \"" + damage +
                               "\", which r_damagesrc has no record for";
                }
            }
        }
    }
    return std::string();
}

// The map's NPC definitions as the population reads them (52 bytes a record): word 6 empty or
// the r_charaspec record of the NPC's body; a body the data lacks would keep the NPC out.
std::string checkNpcDefinitions(Bytes definitions, Bytes charaSpecs) {
    ds::DatasheetBody sheet, specs;
    const ds::DatasheetSchema none{0, 0, nullptr, nullptr, 0};
    if (sheet.map("r_npc_def", definitions.data(), std::uint32_t(definitions.size()), true, none) < 0)
        return "the sheet reader refuses r_npc_def";
    if (specs.map("r_charaspec", charaSpecs.data(), std::uint32_t(charaSpecs.size()), true, none) < 0)
        return "the sheet reader refuses r_charaspec";
    constexpr std::uint32_t kRecordBytes = 52, kSpecWord = 6;
    for (std::int32_t row = 0; row < sheet.getRowCount(); ++row) {
        FixedName name;
        sheet.getRowName(&name, row);
        const std::string where = std::string("NPC \"") + name.c_str() + "\"";
        std::uint32_t size = 0;
        const std::uint8_t* record = sheet.getRowData(row, &size);
        if (!record || size < kRecordBytes) return where + " is shorter than a record";
        const char* spec = sheet.text(ds::readRecordWord(record, kSpecWord));
        if (spec != nullptr && *spec && !specs.findRow(FixedName::fromText(spec), &size))
            return where + " names the character \"" + spec + "\", which r_charaspec has no record for";
    }
    return std::string();
}

// The mob lists and the mob schedules as the population reads them: a list's twenty words are
// chara specs (an empty one ends it), each the r_charaspec record of a passer-by's body; a
// schedule's list columns (words 2, 4, 6, 8, 10) are empty or an r_mob_list record. A list or
// schedule naming what the data lacks would keep its mobs out.
std::string checkMobLists(Bytes lists, Bytes schedules, Bytes charaSpecs) {
    ds::DatasheetBody listSheet, scheduleSheet, specs;
    const ds::DatasheetSchema none{0, 0, nullptr, nullptr, 0};
    if (listSheet.map("r_mob_list", lists.data(), std::uint32_t(lists.size()), true, none) < 0)
        return "the sheet reader refuses r_mob_list";
    if (specs.map("r_charaspec", charaSpecs.data(), std::uint32_t(charaSpecs.size()), true, none) < 0)
        return "the sheet reader refuses r_charaspec";
    constexpr std::uint32_t kListBytes = 80, kListWords = 20, kScheduleBytes = 60;
    for (std::int32_t row = 0; row < listSheet.getRowCount(); ++row) {
        FixedName name;
        listSheet.getRowName(&name, row);
        const std::string where = std::string("mob list \"") + name.c_str() + "\"";
        std::uint32_t size = 0;
        const std::uint8_t* record = listSheet.getRowData(row, &size);
        if (!record || size < kListBytes) return where + " is shorter than a record";
        for (std::uint32_t k = 0; k < kListWords; ++k) {
            const char* spec = listSheet.text(ds::readRecordWord(record, k));
            if (spec == nullptr || !*spec) break;
            if (!specs.findRow(FixedName::fromText(spec), &size))
                return where + " names the character \"" + spec + "\", which r_charaspec has no record for";
        }
    }
    if (schedules.empty()) return std::string();
    if (scheduleSheet.map("r_mob_sch", schedules.data(), std::uint32_t(schedules.size()), true, none) < 0)
        return "the sheet reader refuses r_mob_sch";
    for (std::int32_t row = 0; row < scheduleSheet.getRowCount(); ++row) {
        FixedName name;
        scheduleSheet.getRowName(&name, row);
        const std::string where = std::string("mob schedule \"") + name.c_str() + "\"";
        std::uint32_t size = 0;
        const std::uint8_t* record = scheduleSheet.getRowData(row, &size);
        if (!record || size < kScheduleBytes) return where + " is shorter than a record";
        for (std::uint32_t word : {2u, 4u, 6u, 8u, 10u}) {
            const char* list = scheduleSheet.text(ds::readRecordWord(record, word));
            if (list != nullptr && *list && !listSheet.findRow(FixedName::fromText(list), &size))
                return where + " names the mob list \"" + list + "\", which r_mob_list has no record for";
        }
    }
    return std::string();
}

// The field objects' definitions as the population reads them (28 bytes a record): word 0 empty
// or the r_charaspec record of the object's body; word 4 empty or the r_treasurebox chain of a
// treasure, whose opened look is shown by its spec with "01" after it.
std::string checkObjectDefinitions(Bytes definitions, Bytes charaSpecs, Bytes chains) {
    ds::DatasheetBody sheet, specs, rewards;
    const ds::DatasheetSchema none{0, 0, nullptr, nullptr, 0};
    if (sheet.map("r_fao_def", definitions.data(), std::uint32_t(definitions.size()), true, none) < 0)
        return "the sheet reader refuses r_fao_def";
    if (specs.map("r_charaspec", charaSpecs.data(), std::uint32_t(charaSpecs.size()), true, none) < 0)
        return "the sheet reader refuses r_charaspec";
    const bool withChains = !chains.empty();
    if (withChains && rewards.map("r_treasurebox", chains.data(), std::uint32_t(chains.size()), true, none) < 0)
        return "the sheet reader refuses r_treasurebox";
    constexpr std::uint32_t kRecordBytes = 28, kSpecWord = 0, kTreasureWord = 4;
    for (std::int32_t row = 0; row < sheet.getRowCount(); ++row) {
        FixedName name;
        sheet.getRowName(&name, row);
        const std::string where = std::string("object \"") + name.c_str() + "\"";
        std::uint32_t size = 0;
        const std::uint8_t* record = sheet.getRowData(row, &size);
        if (!record || size < kRecordBytes) return where + " is shorter than a record";
        const char* spec = sheet.text(ds::readRecordWord(record, kSpecWord));
        const std::string body = spec != nullptr ? spec : "";
        if (!body.empty() && !specs.findRow(FixedName::fromText(body.c_str()), &size))
            return where + " names the character \"" + body + "\", which r_charaspec has no record for";
        const char* treasure = sheet.text(ds::readRecordWord(record, kTreasureWord));
        if (treasure == nullptr || !*treasure) continue;
        if (withChains && !rewards.findRow(FixedName::fromText(treasure), &size))
            return where + " names the treasure \"" + treasure + "\", which r_treasurebox has no record for";
        if (!body.empty() && !specs.findRow(FixedName::fromText((body + "01").c_str()), &size))
            return where + ": its opened look \"" + body + "01\" has no record in r_charaspec";
    }
    return std::string();
}

// A scene's placed-sound rows as the sound layout reads them: mapped with the scene loader's
// field table, every row named "sebl_%03d_%03d", and each listed instance name (up to the
// first empty one) at most 15 characters, the longest instance name a layout holds.
std::string checkPlacedSoundRows(Bytes sheet) {
    const ds::DatasheetSchema schema{0x3b4e498bu, 236, ds::schema::kSoundObjListFields, nullptr,
                                     std::uint32_t(std::size(ds::schema::kSoundObjListFields))};
    ds::DatasheetBody body;
    const std::int32_t code = body.map("sc_soundobjlist", sheet.data(), std::uint32_t(sheet.size()), true, schema);
    if (code < 0) return sheetResult(code);
    ds::FieldLayout columns[ds::schema::kSoundObjListColumns];
    if (ds::parseFieldLayouts(ds::schema::kSoundObjListFields, std::uint32_t(std::size(columns)), columns) != 59)
        return "the field table does not lay out as 59 words";
    for (std::int32_t row = 0; row < body.getRowCount(); ++row) {
        FixedName name;
        std::uint32_t size = 0;
        body.getRowName(&name, row);
        const std::uint8_t* record = body.getRowData(row, &size);
        int map = -1, block = -1, used = 0;
        if (std::sscanf(name.c_str(), "sebl_%3d_%3d%n", &map, &block, &used) != 2 || used != 12 || name.c_str()[12] != 0)
            return std::string("row ") + name.c_str() + ": not named sebl_<map>_<block>";
        if (!record || size < 236) return std::string("row ") + name.c_str() + ": its record is shorter than 236 bytes";
        for (const ds::FieldLayout& column : columns) {
            const char* text = body.getArrayString(column.column, std::int32_t(ds::readFieldRaw(record, column)));
            if (*text == 0) break;
            if (std::strlen(text) > 15)
                return std::string("row ") + name.c_str() + ": the instance name \"" + text + "\" is longer than 15";
        }
    }
    return std::string();
}

// A scene's placed-effect rows as the effects read them: mapped with the scene loader's field
// table, every row named "eblk_%03d_%03d", and each listed instance name (up to the first empty
// one) at most 15 characters, the longest instance name a layout holds.
std::string checkPlacedEffectRows(Bytes sheet) {
    const ds::DatasheetSchema schema{ds::schema::kVfxObjListSchemaId, ds::schema::kVfxObjListRecordSize,
                                     ds::schema::kVfxObjListFields, nullptr,
                                     std::uint32_t(std::size(ds::schema::kVfxObjListFields))};
    ds::DatasheetBody body;
    const std::int32_t code = body.map("sc_vfxobjlist", sheet.data(), std::uint32_t(sheet.size()), true, schema);
    if (code < 0) return sheetResult(code);
    ds::FieldLayout columns[ds::schema::kVfxObjListColumns];
    if (ds::parseFieldLayouts(ds::schema::kVfxObjListFields, std::uint32_t(std::size(columns)), columns) != 54)
        return "the field table does not lay out as 54 words";
    for (std::int32_t row = 0; row < body.getRowCount(); ++row) {
        FixedName name;
        std::uint32_t size = 0;
        body.getRowName(&name, row);
        const std::uint8_t* record = body.getRowData(row, &size);
        int location = -1, block = -1, used = 0;
        if (std::sscanf(name.c_str(), "eblk_%3d_%3d%n", &location, &block, &used) != 2 || used != 12 ||
            name.c_str()[12] != 0)
            return std::string("row ") + name.c_str() + ": not named eblk_<location>_<block>";
        if (!record || size < ds::schema::kVfxObjListRecordSize)
            return std::string("row ") + name.c_str() + ": its record is shorter than 216 bytes";
        for (const ds::FieldLayout& column : columns) {
            const char* text = body.getArrayString(column.column, std::int32_t(ds::readFieldRaw(record, column)));
            if (*text == 0) break;
            if (std::strlen(text) > 15)
                return std::string("row ") + name.c_str() + ": the instance name \"" + text + "\" is longer than 15";
        }
    }
    return std::string();
}

// A battle scene's placement sheet ("btsc" and five digits) as the battle data load registers
// it (at the battle data package's version, which it cannot convert from) and the battle
// places from it: whole 36-byte records, at least one enemy (a non-zero kind byte) and one
// party member, the party's slots 0-7 each used once, and places that are numbers.
std::string checkBattlePlacements(const std::string& name, Bytes sheet) {
    constexpr std::uint32_t kRecordBytes = 36;
    const ds::DatasheetSchema schema = ds::schema::kBattleSheet;
    ds::DatasheetBody body;
    const std::int32_t code = body.map(name.c_str(), sheet.data(), std::uint32_t(sheet.size()), true, schema);
    if (code == ds::kSheetNoDescriptors) return "its version is not the battle data package's (0xDDC6B1C1)";
    if (code < 0) return sheetResult(code);
    ds::FieldLayout columns[std::size(ds::schema::kBtPlacementFields)];
    if (ds::parseFieldLayouts(ds::schema::kBtPlacementFields, std::uint32_t(std::size(columns)), columns) != 9)
        return "the field table does not lay out as 9 words";
    std::int32_t enemies = 0;
    std::uint32_t slots = 0;
    for (std::int32_t row = 0; row < body.getRowCount(); ++row) {
        FixedName rowName;
        std::uint32_t size = 0;
        body.getRowName(&rowName, row);
        const std::uint8_t* record = body.getRowData(row, &size);
        const std::string where = std::string("row ") + rowName.c_str();
        if (!record || size < kRecordBytes) return where + ": its record is shorter than 36 bytes";
        for (std::size_t c = 1; c < std::size(columns); ++c) {
            const std::uint32_t bits = std::uint32_t(ds::readFieldRaw(record, columns[c]));
            float value;
            std::memcpy(&value, &bits, sizeof value);
            if (!std::isfinite(value)) return where + ": a place or heading that is not a number";
        }
        const std::uint32_t kind = std::uint32_t(ds::readFieldRaw(record, columns[0]));
        if ((kind & 0xFF) != 0) {
            ++enemies;
            continue;
        }
        const std::uint32_t slot = kind >> 8 & 0xF;
        if (slot >= 8) return where + ": party slot " + std::to_string(slot) + " outside 0-7";
        if (slots & (1u << slot)) return where + ": party slot " + std::to_string(slot) + " placed twice";
        slots |= 1u << slot;
    }
    if (enemies == 0) return "no enemy placed";
    if (slots == 0) return "no party member placed";
    return std::string();
}

std::string checkCutCharacters(const Checker& checker, const std::vector<CutCharacter>& characters) {
    Bytes charaSpecs = checker.npcRows.charaSpecs;
    const ds::DatasheetSchema none{0, 0, nullptr, nullptr, 0};
    ds::DatasheetBody specs;
    if (charaSpecs.empty() || specs.map("r_charaspec", charaSpecs.data(), std::uint32_t(charaSpecs.size()), true, none) < 0)
        return "no r_charaspec to find its characters in";
    std::uint32_t size = 0;
    for (const CutCharacter& c : characters)
        if (c.spec.empty() || !specs.findRow(FixedName::fromText(c.spec.c_str()), &size))
            return "a bind clip of block " + std::to_string(c.block) + " lends the character \"" + c.name +
                   "\" of spec \"" + c.spec + "\", which r_charaspec has no record for: the cut plays without it";
    return "";
}

Result checkSheetPackage(Checker& checker, const std::string& path, Bytes bytes) {
    Result r{"sheet-package", ""};
    Bytes blocks, schedules, charaSets, charaSpecs, charaFamilies, equipment, scripts, cameras, placedSounds, placedEffects;
    Bytes telepoPoints, telepoPlaces, quests, placeNames, mapLayers, bouts, battleSpecs, rewardChains, successions, talkLines;
    Bytes battleTables, battleScenes, battleAbilities, damageSources;
    Bytes mapGroups, upgradeStages, upgradeMaterials, npcDefinitions, objectDefinitions, destinations, mobLists, mobSchedules;
    std::vector<std::pair<std::string, Bytes>> placements;
    r.error = eachPackageEntry(bytes, [&](std::uint32_t, const FixedName& name, std::uint32_t offset,
                                          std::uint32_t length) {
        if (name == FixedName::fromText("navimap")) {
            // A scene pack's navigation map pictures and tiles, read as the scene loader hands them on.
            auto navimap = std::make_unique<scene::SceneNavimap>();
            const bool read = navimap->read(bytes.data() + offset, length);
            checker.inner.emplace_back(path + ":navimap",
                                       Result{"navimap", read ? std::string() : "the navigation map reader refuses it"});
            return std::string();
        }
        const std::string why = mapSheet(name.c_str(), bytes.data() + offset, length);
        if (why.empty()) checker.npcRows.take(path, name.c_str(), bytes.data() + offset, length);
        if (name == FixedName::fromText("sc_soundobjlist"))
            placedSounds.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("sc_vfxobjlist"))
            placedEffects.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_charaset"))
            charaSets.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_charaspec"))
            charaSpecs.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_charafamily"))
            charaFamilies.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_itemwp")) equipment.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_bt_upgrade"))
            upgradeStages.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_item_mat"))
            upgradeMaterials.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_succession"))
            successions.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_talk")) talkLines.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_npc_def"))
            npcDefinitions.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_mob_list")) mobLists.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_mob_sch"))
            mobSchedules.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_fao_def"))
            objectDefinitions.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_script")) scripts.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_quest_ctrl"))
            quests.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_tsycolosseum")) bouts.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_bt_chspec"))
            battleSpecs.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_btstab"))
            battleTables.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_bt_scene"))
            battleScenes.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_bt_ability"))
            battleAbilities.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_damagesrc"))
            damageSources.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_treasurebox"))
            rewardChains.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_fldcam")) cameras.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_telepopoint"))
            telepoPoints.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_telepopoint_1"))
            telepoPlaces.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_place_name"))
            placeNames.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_destpoint"))
            destinations.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_mpinf_grp"))
            mapGroups.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_map_layer"))
            mapLayers.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_stream")) blocks.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_attreff"))
            checker.attrEffect.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_script"))
            checker.scriptIds.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_eventflag"))
            checker.eventFlags.assign(bytes.data() + offset, bytes.data() + offset + length);
        if (name == FixedName::fromText("r_streamsch"))
            schedules.assign(bytes.data() + offset, bytes.data() + offset + length);
        int scene = -1, used = 0;
        if (why.empty() && std::sscanf(name.c_str(), "btsc%5d%n", &scene, &used) == 1 && used == 9 &&
            name.c_str()[9] == 0)
            placements.emplace_back(name.c_str(), Bytes(bytes.data() + offset, bytes.data() + offset + length));
        return why.empty() ? why : std::string("sheet ") + name.c_str() + ": " + why;
    });
    checker.sheetsFailed = checker.sheetsFailed || !r.error.empty();
    if (r.error.empty() && !blocks.empty() && !schedules.empty())
        checker.inner.emplace_back(path + ":r_streamsch", Result{"light-schedules", checkLightSchedules(blocks, schedules)});
    if (r.error.empty() && !charaSets.empty() && !charaSpecs.empty())
        checker.inner.emplace_back(path + ":r_charaset", Result{"player-character", checkPlayerCharacter(charaSets, charaSpecs)});
    if (r.error.empty() && !charaFamilies.empty() && !charaSpecs.empty())
        checker.inner.emplace_back(path + ":r_charafamily", Result{"character-families", checkCharaFamilies(charaFamilies, charaSpecs)});
    if (r.error.empty() && !equipment.empty() && !charaSpecs.empty())
        checker.inner.emplace_back(path + ":r_itemwp", Result{"equipment-specs", checkEquipmentSpecs(equipment, charaSpecs)});
    if (r.error.empty() && !equipment.empty() && !upgradeStages.empty())
        checker.inner.emplace_back(path + ":r_bt_upgrade",
                                   Result{"upgrade-families", checkUpgradeFamilies(equipment, upgradeStages, upgradeMaterials)});
    if (r.error.empty() && !successions.empty())
        checker.inner.emplace_back(path + ":r_succession", Result{"successions", checkSuccessions(successions)});
    if (r.error.empty() && !talkLines.empty())
        checker.inner.emplace_back(path + ":r_talk", Result{"talk-lines", checkTalkRecords(talkLines)});
    if (r.error.empty() && !npcDefinitions.empty() && !charaSpecs.empty())
        checker.inner.emplace_back(path + ":r_npc_def", Result{"npc-definitions", checkNpcDefinitions(npcDefinitions, charaSpecs)});
    if (r.error.empty() && !mobLists.empty() && !charaSpecs.empty())
        checker.inner.emplace_back(path + ":r_mob_list", Result{"mob-lists", checkMobLists(mobLists, mobSchedules, charaSpecs)});
    if (r.error.empty() && !objectDefinitions.empty() && !charaSpecs.empty())
        checker.inner.emplace_back(path + ":r_fao_def",
                                   Result{"object-definitions",
                                          checkObjectDefinitions(objectDefinitions, charaSpecs, rewardChains)});
    if (r.error.empty() && !scripts.empty())
        checker.inner.emplace_back(path + ":r_script", Result{"script-ids", checkScriptIds(scripts)});
    if (r.error.empty() && !quests.empty() && !scripts.empty())
        checker.inner.emplace_back(path + ":r_quest_ctrl", Result{"quest-scripts", checkQuestScripts(quests, scripts)});
    if (r.error.empty() && !bouts.empty() && !battleSpecs.empty())
        checker.inner.emplace_back(path + ":r_tsycolosseum",
                                   Result{"colosseum-bouts", checkColosseumBouts(bouts, battleSpecs, rewardChains)});
    if (r.error.empty() && !battleTables.empty() && !battleScenes.empty() && !battleSpecs.empty())
        checker.inner.emplace_back(path + ":r_btstab",
                                   Result{"battle-tables", checkBattleSceneTables(battleTables, battleScenes, battleSpecs,
                                                                                   battleAbilities, damageSources)});
    if (r.error.empty() && !cameras.empty())
        checker.inner.emplace_back(path + ":r_fldcam", Result{"field-camera", checkFieldCamera(cameras)});
    if (r.error.empty() && !telepoPoints.empty())
        checker.inner.emplace_back(path + ":r_telepopoint",
                                   Result{"teleport-points", checkTeleportPoints(telepoPoints, telepoPlaces)});
    if (r.error.empty() && !destinations.empty() && !placeNames.empty() && !mapLayers.empty())
        checker.inner.emplace_back(path + ":r_destpoint",
                                   Result{"destination-points", checkDestinationPoints(destinations, placeNames, mapLayers)});
    if (r.error.empty() && !placeNames.empty())
        checker.inner.emplace_back(path + ":r_place_name",
                                   Result{"place-names", checkPlaceNames(std::move(placeNames), std::move(mapLayers))});
    if (r.error.empty() && !mapGroups.empty())
        checker.inner.emplace_back(path + ":r_mpinf_grp", Result{"map-groups", checkMapGroups(std::move(mapGroups))});
    for (auto& [sheet, placement] : placements)
        if (r.error.empty())
            checker.inner.emplace_back(path + ":" + sheet,
                                       Result{"battle-placements", checkBattlePlacements(sheet, std::move(placement))});
    if (r.error.empty() && !placedSounds.empty())
        checker.inner.emplace_back(path + ":sc_soundobjlist",
                                   Result{"placed-sounds", checkPlacedSoundRows(std::move(placedSounds))});
    if (r.error.empty() && !placedEffects.empty())
        checker.inner.emplace_back(path + ":sc_vfxobjlist",
                                   Result{"placed-effects", checkPlacedEffectRows(std::move(placedEffects))});
    return r;
}

// A map block's scene pack: its path entries ("path...") are path resources the path reader
// takes; the attribute and physics entries are read where the block's own files are. In entry
// order, as the background loader walks it, a floor collision ("b_loc" with 'f' tenth) sets
// the collision version the later path blocks carry.
Result checkBlockScenePack(Checker& checker, const std::string& path, Bytes bytes) {
    Result r{"block-scene-pack", ""};
    std::vector<Checker::PathBlockVersion> blocks;
    std::uint32_t version = 0;
    r.error = eachPackageEntry(bytes, [&](std::uint32_t, const FixedName& name, std::uint32_t offset,
                                          std::uint32_t length) {
        const std::uint8_t* data = bytes.data() + offset;
        if (std::strncmp(name.c_str(), "b_loc", 5) == 0 && name.chars[9] == 'f' && length >= 7 &&
            std::memcmp(data, "VRKTPHB", 7) == 0) {
            version = floorCollisionVersionOf(data, length);
            const std::string why = checkPhb(data, length);
            return why.empty() ? why : std::string("floor ") + name.c_str() + ": " + why;
        }
        if (std::strncmp(name.c_str(), "path", 4) != 0) return std::string();
        const std::string why = checkPathResource(data, length);
        if (!why.empty()) return std::string("path ") + name.c_str() + ": " + why;
        constexpr std::uint32_t kCountAt = 18, kEntriesAt = 20, kEntrySize = 28;
        const std::uint32_t count = std::uint32_t(data[kCountAt] | data[kCountAt + 1] << 8);
        for (std::uint32_t k = 0; k < count && kEntriesAt + kEntrySize * (k + 1) <= length; ++k) {
            const std::uint8_t* entry = data + kEntriesAt + kEntrySize * k;
            const std::int32_t block = std::int32_t(std::uint32_t(entry[0]) | std::uint32_t(entry[1]) << 8 |
                                                    std::uint32_t(entry[2]) << 16 | std::uint32_t(entry[3]) << 24);
            blocks.push_back({block, version});
        }
        return std::string();
    });
    if (r.error.empty() && !blocks.empty()) checker.pathBlockVersions.emplace_back(path, std::move(blocks));
    return r;
}

// A mesh-to-node file's collision versions by block index: its count at byte 16, then big-endian
// words after the names.
std::vector<std::uint32_t> meshNodeCollisionVersions(const Bytes& bytes) {
    std::vector<std::uint32_t> versions;
    constexpr std::size_t kHeader = 32, kName = 16;
    if (bytes.size() < kHeader) return versions;
    const std::uint32_t n = std::uint32_t(bytes[16]) << 24 | std::uint32_t(bytes[17]) << 16 |
                            std::uint32_t(bytes[18]) << 8 | std::uint32_t(bytes[19]);
    if (kHeader + (kName + 4) * std::uint64_t(n) > bytes.size()) return versions;
    const std::uint8_t* at = bytes.data() + kHeader + kName * n;
    for (std::uint32_t i = 0; i < n; ++i, at += 4)
        versions.push_back(std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3]);
    return versions;
}

// Each path block's collision version against the mesh-to-node files': the path search
// drops to safe mode for a block whose version differs or is 0. Why not, or empty.
std::string checkPathCollisionVersions(const Checker& checker, const std::vector<Checker::PathBlockVersion>& blocks) {
    for (const Checker::PathBlockVersion& b : blocks) {
        if (b.version == 0)
            return "path block " + std::to_string(b.block) + " comes after no floor collision carrying a version";
        bool named = false, matched = false;
        std::uint32_t other = 0;
        for (const auto& [file, versions] : checker.collisionVersions) {
            if (b.block < 0 || std::size_t(b.block) >= versions.size()) continue;
            named = true;
            other = versions[std::size_t(b.block)];
            matched = matched || other == b.version;
        }
        if (!named) return "no mesh-to-node file names path block " + std::to_string(b.block);
        if (!matched)
            return "path block " + std::to_string(b.block) + " has collision version " + std::to_string(b.version) +
                   ", its mesh-to-node file " + std::to_string(other);
    }
    return std::string();
}

// A sound package (a resident bank file the sound loader cuts into named banks): every entry
// is a bank the bank check takes.
Result checkSoundPackage(Bytes bytes) {
    Result r{"sound-package", ""};
    r.error = eachPackageEntry(bytes, [&](std::uint32_t, const FixedName& name, std::uint32_t offset,
                                          std::uint32_t length) {
        const char* why = checkSoundBank(bytes.data() + offset, length);
        return why ? std::string("bank ") + name.c_str() + ": " + why : std::string();
    });
    return r;
}

// A picture made into a texture as the GUI makes its textures, through the render interface
// (on the tools' stand-in device): the DDS and GTEX readers take their headers and levels, and
// libpng a PNG's chunks with their checksums. Why not, or empty.
std::string checkTextureFile(const std::string& what, const std::uint8_t* file, std::uint32_t size) {
    namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
    startToolRenderDevice();
    RI::Texture* texture = RI::CreateTextureFromMemory(file, size, 0);
    if (!texture) return what + ": the render interface makes no texture of it (damaged)";
    RI::DestroyTexture(texture);
    return std::string();
}

// A GUI package: every "txbh" entry's texture file lies inside the entry and is one the
// render interface reads ("DDS ", "GTEX" or PNG); code-page tables are read by their reader,
// font metrics and extension items by the font's, resident GUI resources by the resource
// provider, metrics in the map layout of the language.
Result checkGuiPackage(Bytes bytes, std::int32_t language, std::int32_t shopSet) {
    Result r{"gui-package", ""};
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    r.error = eachPackageEntry(bytes, [&](std::uint32_t i, const FixedName& name, std::uint32_t offset,
                                          std::uint32_t length) -> std::string {
        const std::string entryName = name.c_str();
        const int page = entryName == "cp949" ? 0 : entryName == "cp936" ? 1 : entryName == "cp950" ? 2 : -1;
        if (page >= 0) {
            gui::util::CodePageTable table;
            if (!table.load(gui::util::CodePageTable::Page(page), bytes.data() + offset, length))
                return "code page " + entryName + ": the code-page reader refuses it";
            return std::string();
        }
        // Font items of the "wfnt" fonts: metrics end in "t", extensions in "tx".
        if (entryName.rfind("wfnt", 0) == 0 && entryName.size() > 5) {
            const std::uint8_t* item = bytes.data() + offset;
            gui::GuiFont font;
            if (entryName.compare(entryName.size() - 2, 2, "tx") == 0) {
                if (!gui::GuiFont::attachExtension(font, item, length))
                    return "font extension " + entryName + ": the font reader refuses it";
                return std::string();
            }
            if (entryName.back() == 't') {
                if (!gui::GuiFont::attachMetrics(font, item, length, false, language))
                    return "font metrics " + entryName + ": the font reader refuses it";
                return std::string();
            }
        }
        // A shop picture set: the pages read their parts from it.
        if (entryName == "gr_shop") {
            Bytes block(bytes.begin() + offset, bytes.begin() + offset + length);
            std::string why = checkGuiResource(block.data(), block.size());
            if (why.empty()) why = checkShopPictureSet(shopSet, block.data(), block.size());
            return why.empty() ? why : "resource gr_shop: " + why;
        }
        // The title package's two resources are read by the provider as the resident ones are.
        bool resident = entryName == "gr102" || entryName == "gr_title_parts";
        for (std::int32_t slot = 0; slot < gui::GuiManager::kResidentResourceCount; ++slot)
            resident = resident || entryName == gui::GuiManager::residentResourceName(slot);
        if (resident) {
            // A resident GUI resource: a block the resource provider takes.
            Bytes block(bytes.begin() + offset, bytes.begin() + offset + length);
            const std::string why = checkGuiResource(block.data(), block.size());
            if (!why.empty()) return "resource " + entryName + ": " + why;
            // The system message window stretches these parts of "gr103".
            if (entryName == "gr103") return checkSystemWindowParts(block.data(), block.size());
            // The shared widgets build from these.
            if (entryName == "gr_mainmenu" || entryName == "gr_btl_bar01" || entryName == "gr_cursor001") {
                const std::string parts = checkWidgetParts(entryName, block.data(), block.size());
                if (!parts.empty()) return "resource " + entryName + ": " + parts;
            }
            if (entryName == "gr_panel" || entryName == "gr_btlpanel01") {
                const std::string rows = checkChoiceMenuParts(entryName, block.data(), block.size());
                if (!rows.empty()) return "resource " + entryName + ": " + rows;
            }
            if (entryName == "gr_btlpanel01" || entryName == "gr_btl_bar01") {
                const std::string parts = checkBattleMenuParts(entryName, block.data(), block.size());
                return parts.empty() ? parts : "resource " + entryName + ": " + parts;
            }
            if (entryName == "gr_btlparts01" || entryName == "gr_cinematic") {
                std::string parts = checkHudParts(entryName, block.data(), block.size());
                // The help window builds its bar from these parts of "gr_btlparts01".
                if (parts.empty() && entryName == "gr_btlparts01") parts = checkHelpBarParts(block.data(), block.size());
                if (parts.empty() && entryName == "gr_btlparts01")
                    parts = checkMainMenuInfoParts(block.data(), block.size());
                if (parts.empty() && entryName == "gr_btlparts01")
                    parts = checkStatusFrameParts(entryName, block.data(), block.size());
                if (parts.empty() && entryName == "gr_btlparts01")
                    parts = checkStatusIconParts(block.data(), block.size());
                // The code dial and the direction board build from its parts too.
                if (parts.empty() && entryName == "gr_btlparts01")
                    parts = checkFieldBoardParts(block.data(), block.size());
                if (parts.empty() && entryName == "gr_btlparts01") parts = checkAugurParts(entryName, block.data(), block.size());
                // The talk log's panel and its faces.
                if (parts.empty() && entryName == "gr_btlparts01") parts = checkTalkLogParts(block.data(), block.size());
                if (parts.empty() && entryName == "gr_btlparts01")
                    parts = checkMissionTargetParts(block.data(), block.size());
                if (parts.empty() && entryName == "gr_btlparts01")
                    parts = checkBriefingMarkerParts(block.data(), block.size());
                if (parts.empty() && entryName == "gr_btlparts01")
                    parts = checkShutterFrameParts(block.data(), block.size());
                return parts.empty() ? parts : "resource " + entryName + ": " + parts;
            }
            if (entryName == "gr_augur") {
                const std::string parts = checkAugurParts(entryName, block.data(), block.size());
                return parts.empty() ? parts : "resource " + entryName + ": " + parts;
            }
            if (entryName == "gr302") {
                const std::string glyphs = checkCharaNumberGlyphs(block.data(), block.size());
                return glyphs.empty() ? glyphs : "resource " + entryName + ": " + glyphs;
            }
            if (entryName == "gr_controller") {
                const std::string parts = checkPadPictureParts(block.data(), block.size());
                return parts.empty() ? parts : "resource " + entryName + ": " + parts;
            }
            if (entryName == "gr_now_loading" || entryName == "gr_pause") {
                const std::string parts = entryName == "gr_pause" ? checkPauseBannerParts(block.data(), block.size())
                                                                  : checkNowLoadingParts(block.data(), block.size());
                return parts.empty() ? parts : "resource " + entryName + ": " + parts;
            }
            if (entryName == "gr_sublocation") {
                const std::string parts = checkSubLocationParts(block.data(), block.size());
                return parts.empty() ? parts : "resource " + entryName + ": " + parts;
            }
            if (entryName == "gr_mission3") {
                const std::string parts = checkMissionTitleParts(block.data(), block.size());
                return parts.empty() ? parts : "resource " + entryName + ": " + parts;
            }
            if (entryName == "gr_memchg") {
                const std::string parts = checkMemberChangeParts(block.data(), block.size());
                return parts.empty() ? parts : "resource " + entryName + ": " + parts;
            }
            if (entryName == "gr_live_trg") {
                const std::string parts = checkLiveEventSelectorParts(block.data(), block.size());
                return parts.empty() ? parts : "resource " + entryName + ": " + parts;
            }
            if (entryName == "gr_tre_open" || entryName == "gr_act_lock") {
                const std::string parts = checkActionSignParts(entryName, block.data(), block.size());
                return parts.empty() ? parts : "resource " + entryName + ": " + parts;
            }
            if (entryName == "gr_brast_clock") {
                const std::string parts = checkEncounterDialParts(block.data(), block.size());
                return parts.empty() ? parts : "resource " + entryName + ": " + parts;
            }
            if (entryName == "gr_navimap" || entryName == "gr_naviicon") {
                const std::string parts = checkNaviMapParts(entryName, block.data(), block.size());
                return parts.empty() ? parts : "resource " + entryName + ": " + parts;
            }
            if (entryName == "gr_mainmenu") {
                std::string parts = checkMainMenuBars(block.data(), block.size());
                if (parts.empty()) parts = checkItemScreenParts(block.data(), block.size());
                if (parts.empty()) parts = checkStatusFrameParts(entryName, block.data(), block.size());
                if (parts.empty()) parts = checkMonsterListParts(block.data(), block.size());
                if (parts.empty()) parts = checkConfigMenuParts(block.data(), block.size());
                if (parts.empty()) parts = checkQuestBoardParts(block.data(), block.size());
                if (parts.empty()) parts = checkTabStripParts(block.data(), block.size());
                if (parts.empty()) parts = checkArchiveParts(block.data(), block.size());
                if (parts.empty()) parts = checkQuestLogParts(block.data(), block.size());
                return parts.empty() ? parts : "resource " + entryName + ": " + parts;
            }
            return std::string();
        }
        if (std::memcmp(bytes.data() + ds::kXkqHeaderSize + i * ds::kXkqEntrySize + 24, "txbh", 4) != 0)
            return std::string();
        std::uint32_t at = 0, fileSize = 0;
        const std::uint8_t* entry = bytes.data() + offset;
        if (!gui::GuiTextureManager::locateTextureData(entry, length, &at, &fileSize))
            return std::string("texture ") + name.c_str() + ": its header points outside the entry";
        const std::uint8_t* file = entry + at;
        const bool known = fileSize >= 8 && (std::memcmp(file, "DDS ", 4) == 0 || std::memcmp(file, "GTEX", 4) == 0 ||
                                             std::memcmp(file, kPng, 8) == 0);
        if (!known) return std::string("texture ") + name.c_str() + ": not a DDS, GTEX or PNG file";
        return checkTextureFile(std::string("texture ") + name.c_str(), file, fileSize);
    });
    return r;
}

// Whether an XKQ package (its bytes as stored) has an entry of that name.
bool holdsEntry(Bytes bytes, const char* wanted) {
    bool found = false;
    eachPackageEntry(bytes, [&](std::uint32_t, const FixedName& name, std::uint32_t, std::uint32_t) {
        found = found || std::strcmp(name.c_str(), wanted) == 0;
        return std::string();
    });
    return found;
}

// The system pack's key-cap sheet "button_En", which the key glyphs of the English key layout
// (the sign's decide key, the texts' key marks) draw from: a 512 x 512 32-bit DDS picture with
// an opaque key cap in the cell of every key code the key-name table names.
std::string checkKeyGlyphSheet(Bytes bytes) {
    bool found = false;
    std::string why = eachPackageEntry(bytes, [&](std::uint32_t, const FixedName& name, std::uint32_t offset,
                                                  std::uint32_t length) -> std::string {
        if (std::string(name.c_str()) != "button_En") return std::string();
        found = true;
        std::uint32_t at = 0, fileSize = 0;
        const std::uint8_t* entry = bytes.data() + offset;
        if (!gui::GuiTextureManager::locateTextureData(entry, length, &at, &fileSize))
            return "texture button_En: its header points outside the entry";
        constexpr std::uint32_t kSize = 512, kHeader = 128;
        const std::uint8_t* file = entry + at;
        if (fileSize < kHeader || std::memcmp(file, "DDS ", 4) != 0 || ds::readLe32(file + 12) != kSize ||
            ds::readLe32(file + 16) != kSize || ds::readLe32(file + 88) != 32 || fileSize < kHeader + 4 * kSize * kSize)
            return "texture button_En: not a 512 x 512 32-bit DDS picture";
        const io::keyboard::DikName* keys = io::keyboard::dikNameTable();
        for (std::uint32_t row = 0; row < io::keyboard::kDikNameCount; ++row) {
            const gui::util::KeyCapRect cell = gui::util::keyCapTexRect(keys[row].code & 0xFF);
            // The cell's middle texel: alpha in the top byte.
            const std::uint32_t x = std::uint32_t((cell.left + cell.right) * 0.5f * float(kSize));
            const std::uint32_t y = std::uint32_t((cell.top + cell.bottom) * 0.5f * float(kSize));
            if ((ds::readLe32(file + kHeader + 4 * (y * kSize + x)) >> 24) != 255)
                return std::string("texture button_En: no key cap for ") + keys[row].name;
        }
        return std::string();
    });
    if (why.empty() && !found) why = "a button sheet without the key-cap sheet button_En";
    return why;
}

// An effect pack as the effect loader takes it (an XKQ package): every effect part, by its
// type letters as the loader reads them, is one the effects engine builds rather than its
// stand-in; entries of other kinds are left to their own readers.
Result checkEffectPack(Bytes bytes) {
    Result r{"effect-pack", ""};
    r.error = eachPackageEntry(bytes, [&](std::uint32_t i, const FixedName& name, std::uint32_t offset,
                                          std::uint32_t length) -> std::string {
        const char* letters =
            reinterpret_cast<const char*>(bytes.data() + ds::kXkqHeaderSize + i * ds::kXkqEntrySize + 24);
        const char a = letters[0], b = a ? letters[1] : 0;
        const char* type = nullptr;
        if (a == 'l' || (a == 'v' && b == 'l')) type = "leaf";
        if (a == 'v' && b == 'e') type = "veff";
        if (a == 'v' && b == 't') type = "vtex";
        if (a == 'v' && (b == 'a' || b == 'm')) type = "vmdl";
        if (a == 'v' && b == 'i') type = "vins";
        if (!type) return std::string();
        const std::string why = checkEffectResourceBinary(
            ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode(type), bytes.data() + offset, length);
        return why.empty() ? std::string() : std::string(type) + " " + name.c_str() + ": " + why;
    });
    return r;
}

// A lip-sync pack as the loader takes it (an XKQ package); every entry is one voice line's
// stream, read through the game's stream reader and reported as "pack:line".
Result checkLipSyncPack(Checker& checker, const std::string& path, Bytes bytes) {
    Result r{"lip-sync-pack", ""};
    r.error = eachPackageEntry(bytes, [&](std::uint32_t, const FixedName& name, std::uint32_t offset,
                                          std::uint32_t length) {
        checker.inner.emplace_back(path + ":" + name.c_str(),
                                   Result{"lip-sync", checkLipSyncStream(bytes.data() + offset, length)});
        return std::string();
    });
    return r;
}

Result checkClassPack(Checker& checker, Bytes bytes) {
    Result r{"class-pack", ""};
    std::vector<lang::java::detail::PackEntry> entries;
    if (!lang::java::detail::classPackEntries(bytes.data(), std::uint32_t(bytes.size()), entries))
        return r.error = "not a readable class pack", r;
    if (entries.empty()) return r.error = "holds no class", r;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        char thisName[256], superName[256];
        if (!lang::java::peekClassNames(entries[i].data, entries[i].size, thisName, sizeof thisName, superName,
                                        sizeof superName))
            return r.error = "entry " + std::to_string(i) + " is not a readable class file", r;
        // The whole reader too: code, exception and line tables, the source file's name.
        if (!lang::java::classBytesLoad(entries[i].data, entries[i].size))
            return r.error = "entry " + std::to_string(i) + " (" + thisName + ") would not load", r;
        checker.npcRows.takeClass(entries[i].data, entries[i].size);
    }
    return r;
}

// The PNG signature, then the IHDR chunk's big-endian width and height.
std::string checkFacePicture(const Bytes& bytes) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 24 || !std::equal(kSignature, kSignature + 8, bytes.begin()) ||
        !std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR"))
        return "not a PNG file";
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
               bytes[at + 3];
    };
    const std::uint32_t width = be32(16), height = be32(20);
    if (width != 256 || height != 64)
        return "a face picture is 256 x 64, not " + std::to_string(width) + " x " + std::to_string(height);
    return checkTextureFile("the picture", bytes.data(), std::uint32_t(bytes.size()));
}

Result checkFileListBytes(const Bytes& bytes) {
    Result r{"file-list", ""};
    io::FileListView view;
    if (!io::checkFileList(bytes.data(), bytes.size(), true, &view)) r.error = "the file-list reader refuses it";
    return r;
}

// The kind a check line names for a resource type the readers know.
std::string resourceKind(std::uint32_t type) {
    namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
    if (type == Res::MakeTypeCode("wrb")) return "model";
    if (type == Res::MakeTypeCode("sdrb") || type == Res::MakeTypeCode("sdw")) return "material";
    if (type == Res::MakeTypeCode("txb")) return "texture";
    if (type == Res::MakeTypeCode("skl")) return "skeleton";
    if (type == Res::MakeTypeCode("fbib")) return "ik";
    if (type == Res::MakeTypeCode("phb")) return "physics";
    if (type == Res::MakeTypeCode("bhp")) return "collision-model";
    if (type == Res::MakeTypeCode("fsb")) return "foot-sound";
    if (type == Res::MakeTypeCode("iklb")) return "ik-limits";
    if (type == Res::MakeTypeCode("acdb")) return "overlap-data";
    if (type == Res::MakeTypeCode("lyb")) return "layout";
    if (type == Res::MakeTypeCode("hxqf")) return "sound-bank";
    if (type == Res::MakeTypeCode("mtb")) return "motion";
    if (type == Res::MakeTypeCode("mcb")) return "motion-schedule";
    if (type == Res::MakeTypeCode("acb")) return "action-schedule";
    if (type == Res::MakeTypeCode("jeb")) return "joint-expression";
    if (type == Res::MakeTypeCode("veff")) return "effect";
    if (type == Res::MakeTypeCode("vtex")) return "effect-texture";
    if (type == Res::MakeTypeCode("vmdl")) return "effect-model-resource";
    if (type == Res::MakeTypeCode("leaf")) return "effect-leaf";
    if (type == Res::MakeTypeCode("vins")) return "effect-leaf-instance";
    return "resource";
}

void collectGroundMaterials(Checker& checker, const std::string& path, const std::uint8_t* data, std::uint32_t size) {
    std::vector<std::uint32_t> materials;
    std::vector<LayoutEventBox> boxes;
    if (!checkLayout(data, size, &materials, &boxes).empty()) return;
    if (!materials.empty()) checker.groundMaterials.emplace_back(path, std::move(materials));
    if (!boxes.empty()) checker.eventBoxes.emplace_back(path, std::move(boxes));
}

// Resources the game reads are each checked and reported as "package:name"; a nested package
// (a "trb" or "bin" entry, built into a tree of its own) as "package:name:inner name".
std::string checkPackageResources(Checker& checker, const std::string& path,
                                  const ::Varn::Kiva::Engine::Dw::ResourceLoader::ResourceData& data, int depth) {
    namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
    constexpr int kMaxNesting = 16;  // as deep as the game builds nested packages
    for (std::uint32_t i = 0; i < data.GetCount(); ++i) {
        const auto* at = static_cast<const std::uint8_t*>(data.GetData(i));
        const std::string name = path + ":" + data.GetEntryName(i);
        const std::uint32_t type = data.GetType(i);
        if (at && (type == Res::MakeTypeCode("trb") || type == Res::MakeTypeCode("bin"))) {
            ::Varn::Kiva::Engine::Dw::ResourceLoader::ResourceData nested(const_cast<std::uint8_t*>(at), data.GetSize(i));
            if (!nested.IsValid()) continue;  // plain data under a package's type: the game builds no tree
            if (depth + 1 >= kMaxNesting) return name + ": packages nested deeper than the game builds";
            const std::string why = checkPackageResources(checker, name, nested, depth + 1);
            if (!why.empty()) return why;
            continue;
        }
        bool known = false;
        const std::string why = at ? checkResource(type, at, data.GetSize(i), &known) : std::string();
        if (at && why.empty() && type == Res::MakeTypeCode("lyb"))
            collectGroundMaterials(checker, name, at, data.GetSize(i));
        if (known) checker.inner.emplace_back(name, Result{resourceKind(type), why});
    }
    return "";
}

// An action pack as the action loader takes it (an XKQ package named by its pack type, such as
// "act_pc.a2"): each entry carries its resource type letters, and every entry of a type the
// game reads is checked and reported as "pack:entry". An entry whose type nothing reads, or
// whose name does not begin with the pack type, would never be found by the game's lookups.
Result checkActionPack(Checker& checker, const std::string& path, Bytes bytes, const std::string& type) {
    namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
    Result r{"action-pack", ""};
    r.error = eachPackageEntry(bytes, [&](std::uint32_t i, const FixedName& name, std::uint32_t offset,
                                          std::uint32_t length) {
        const std::string entry = name.c_str();
        if (entry.compare(0, type.size(), type) != 0)
            return "entry " + entry + ": not named by the pack type " + type;
        char letters[5] = {};
        std::memcpy(letters, bytes.data() + ds::kXkqHeaderSize + i * ds::kXkqEntrySize + 24, 4);
        bool known = false;
        const std::string why = checkResource(Res::MakeTypeCode(letters), bytes.data() + offset, length, &known);
        if (!known) return "entry " + entry + ": type \"" + std::string(letters) + "\" is read by no loader";
        checker.inner.emplace_back(path + ":" + entry, Result{resourceKind(Res::MakeTypeCode(letters)), why});
        return std::string();
    });
    return r;
}

Result checkEntry(Checker& checker, const std::string& path, Bytes bytes) {
    const std::string ext = extensionOf(path);
    if (ext == "kvq") {
        Result r{"sheet", mapSheet(stemOf(path), bytes.data(), std::uint32_t(bytes.size()))};
        if (r.error.empty()) checker.npcRows.take(path, stemOf(path), bytes.data(), std::uint32_t(bytes.size()));
        return r;
    }
    if (ext == "xkq") return checkSheetPackage(checker, path, std::move(bytes));
    if (ext == "scp") return checkBlockScenePack(checker, path, std::move(bytes));
    if (ext == "lsp") {
        // An extension layout holding a block's light set: every entry is probe data.
        Result r{"light-set-pack", ""};
        r.error = eachPackageEntry(bytes, [&](std::uint32_t, const FixedName& name, std::uint32_t offset,
                                              std::uint32_t length) {
            const std::string why = checkLightSetData(bytes.data() + offset, length);
            return why.empty() ? why : std::string("light set ") + name.c_str() + ": " + why;
        });
        return r;
    }
    if (ext == "pack") {
        Result r = checkClassPack(checker, std::move(bytes));
        if (!r.error.empty()) checker.npcRows.classesFailed = true;
        return r;
    }
    if (ext == "lip") return checkLipSyncPack(checker, path, std::move(bytes));
    // Action packs carry their pack type (a letter and a digit) as the extension.
    if (ext.size() == 2 && std::isalpha(static_cast<unsigned char>(ext[0])) &&
        std::isdigit(static_cast<unsigned char>(ext[1])) &&
        ds::XkqPackage::hasMagic(bytes.data(), std::uint32_t(bytes.size())))
        return checkActionPack(checker, path, std::move(bytes), ext);
    if (ext == "eff") return checkEffectPack(std::move(bytes));
    if (ext == "lst") {
        Result r = checkFileListBytes(bytes);
        if (r.error.empty()) checker.nestedLists.push_back({path, checker.currentId, std::move(bytes)});
        return r;
    }
    if (ext == "res" || ext == "trb") {
        Result r{"resource-package", ""};
        ::Varn::Kiva::Engine::Dw::ResourceLoader::ResourceData data(bytes.data(), std::uint32_t(bytes.size()));
        if (!data.IsValid()) return r.error = "the resource-package reader refuses it", r;
        r.error = checkPackageResources(checker, path, data, 0);
        return r;
    }
    if (ext == "skl") {
        Result r{"skeleton", ""};
        ::Varn::Kiva::Engine::Dw::ResourceLoader::SkeletonLayout layout{};
        const char* failure = "";
        if (!::Varn::Kiva::Engine::Dw::ResourceLoader::CheckSkeletonBinary(bytes.data(), bytes.size(), &layout, &failure))
            r.error = std::string("the skeleton check refuses it: ") + failure;
        return r;
    }
    if (ext == "phb") return Result{"physics", checkPhb(bytes.data(), std::uint32_t(bytes.size()))};
    if (ext == "bap") return Result{"path", checkPathResource(bytes.data(), std::uint32_t(bytes.size()))};
    if (ext == "aibn") {
        Result r{"mesh-to-node", checkMeshNodeFile(bytes.data(), std::uint32_t(bytes.size()))};
        if (r.error.empty()) checker.collisionVersions.emplace_back(path, meshNodeCollisionVersions(bytes));
        return r;
    }
    if (ext == "gui") return Result{"gui-resource", checkGuiResource(bytes.data(), bytes.size())};
    if (ext == "lyb") {
        Result r{"layout", checkLayout(bytes.data(), std::uint32_t(bytes.size()))};
        if (r.error.empty()) collectGroundMaterials(checker, path, bytes.data(), std::uint32_t(bytes.size()));
        return r;
    }
    // A cutscene's schedule package, which the cutscene loader reads by the cutscene's name.
    if (ext == "xwb" && path.rfind("event/schedule/", 0) == 0) {
        std::vector<CutSound> sounds;
        std::vector<CutCharacter> characters;
        Result r{"cutscene-package", checkCutPackage(bytes.data(), std::uint32_t(bytes.size()), &sounds, &characters)};
        if (r.error.empty() && !sounds.empty()) checker.cutSounds.emplace_back(path, std::move(sounds));
        if (r.error.empty() && !characters.empty()) checker.cutCharacters.emplace_back(path, std::move(characters));
        return r;
    }
    if (ext == "scb") return Result{"schedule", checkSchedule(bytes.data(), std::uint32_t(bytes.size()))};
    if (ext == "vfxm") return Result{"effect-model", checkVfxModel(bytes.data(), std::uint32_t(bytes.size()))};
    if (ext == "leaf" || ext == "vins")
        return Result{ext == "leaf" ? "effect-leaf" : "effect-leaf-instance",
                      checkEffectResourceBinary(ext == "leaf" ? 0x6c656166u : 0x76696e73u, bytes.data(),
                                                std::uint32_t(bytes.size()))};
    if (ext == "dpt") {
        const char* why = writers::checkDestPointBlock(bytes.data(), bytes.size());
        return Result{"destination-points", why ? std::string("the block check refuses it: ") + why : std::string()};
    }
    if (ext == "tbs") {
        const char* why = checkTotalScoreSection(bytes.data(), bytes.size());
        return Result{"total-battle-score", why ? std::string("the section check refuses it: ") + why : std::string()};
    }
    if (ext == "dat" && path.find("qorvex-") != std::string::npos)
        // As the game reads a slot: its length and its cipher under the save digest of this
        // build's sections and the resident package the main archive holds.
    {
        Result r{"save-slot", checkSaveSlot(bytes.data(), bytes.size(), checker.residentPackage)};
        // The picture its tile shows: the icon id its header stores, as this edition reads it.
        if (r.error.empty()) {
            std::uint64_t icon = 0;
            for (int i = 7; i >= 0; --i) icon = icon << 8 | bytes[8 + std::size_t(i)];
            char idText[24];
            std::snprintf(idText, sizeof idText, "0x%02x%08x", unsigned(icon >> 32), unsigned(icon));
            if (!checker.saveIcons.count(icon))
                r.error = std::string("its header's icon id ") + idText +
                          " names no save icon picture in the archives: its tile shows no picture";
        }
        return r;
    }
    if (ext == "sds") {
        const char* why = scene::SceneDataSheet::checkSaveSection(bytes.data(), bytes.size());
        return Result{"scene-save", why ? std::string("the section check refuses it: ") + why : std::string()};
    }
    // One-sound stream files are QZB files too; they live in a "stream" folder.
    if (ext == "qzb" && (path.rfind("stream/", 0) == 0 || path.find("/stream/") != std::string::npos)) {
        const char* why = checkSoundStream(bytes.data(), bytes.size());
        return Result{"sound-stream", why ? std::string("the stream check refuses it: ") + why : std::string()};
    }
    if (ext == "qzb" && ds::XkqPackage::hasMagic(bytes.data(), std::uint32_t(bytes.size()))) {
        checker.soundFiles.insert(stemOf(path));
        return checkSoundPackage(std::move(bytes));
    }
    if (ext == "qzb") {
        const char* why = checkSoundBank(bytes.data(), bytes.size());
        checker.soundFiles.insert(stemOf(path));
        return Result{"sound-bank", why ? std::string("the bank check refuses it: ") + why : std::string()};
    }
    // A face picture "face%03d" (the GUI loader's face group): a PNG of 256 x 64.
    if (ext == "png" && stemOf(path).rfind("face", 0) == 0) return Result{"face-picture", checkFacePicture(bytes)};
    // A save icon "saveicon_NN": the picture of a save slot's tile, read as the GUI makes its
    // texture.
    if (ext == "png" && stemOf(path).rfind("saveicon", 0) == 0) {
        Result r{"save-icon", checkTextureFile("the picture", bytes.data(), std::uint32_t(bytes.size()))};
        if (r.error.empty()) checker.saveIcons.insert(checker.currentId);
        return r;
    }
    if (ext == "cap") return Result{"caption", checkCaption(bytes.data(), bytes.size())};
    if (ext == "aetb") return Result{"action-effect-table", checkActionEffectTableFile(bytes.data(), bytes.size())};
    if (ext == "cam") return Result{"rail-camera", checkRailCameraFile(bytes.data(), bytes.size())};
    if (ext == "trp") return Result{"train-path", checkTrainPathFile(bytes.data(), bytes.size())};
    if (ext == "txb") {
        Result r{"text-table", ""};
        gui::GuiTxtResManager tables;
        const std::int32_t code = tables.addTextData(FixedName::fromText(stemOf(path).c_str()), bytes.data(), bytes.size());
        if (code != 0) r.error = code > 0 ? "neither text-table form" : "the text-table reader refuses it";
        // The system texts hold the titles and captions drawn in glyphs.
        if (code == 0 && stemOf(path).rfind("system", 0) == 0) r.error = checkGlyphTexts(tables);
        tables.clear();
        if (code == 0) checker.npcRows.textTables.emplace_back(stemOf(path), bytes);
        if (!r.error.empty()) checker.npcRows.textsFailed = true;
        return r;
    }
    // The GUI loader reads every "gui/*.dat" as a package.
    if (ext == "dat" && (path.rfind("gui/", 0) == 0 || path.find("/gui/") != std::string::npos)) {
        if (!ds::XkqPackage::hasMagic(bytes.data(), std::uint32_t(bytes.size())))
            return Result{"gui-package", "not an XKQ package (its magic is missing)"};
        // The "font" packs of Korean and Chinese are named by their language and carry their
        // metrics in its map layout; every other pack in the Japanese and Western one.
        const std::string stem = stemOf(path);
        const std::int32_t language = stem == "font_kr" ? 8 : stem == "font_ck" ? 9 : stem == "font_ch" ? 10 : 1;
        // The shop picture sets are named "shop_NN" by their set.
        std::int32_t shopSet = -1;
        if (stem.size() == 7 && stem.rfind("shop_", 0) == 0 && std::isdigit(static_cast<unsigned char>(stem[5])) &&
            std::isdigit(static_cast<unsigned char>(stem[6])))
            shopSet = (stem[5] - '0') * 10 + (stem[6] - '0');
        Result r = checkGuiPackage(stem == "system" ? bytes : std::move(bytes), language, shopSet);
        // A system pack with the pad's button sheet carries the keyboard's key caps beside it.
        if (r.error.empty() && stem == "system" && holdsEntry(bytes, "button_set01"))
            r.error = checkKeyGlyphSheet(std::move(bytes));
        return r;
    }
    return Result{ext == "txt" || ext == "csv" ? "text" : "data", ""};
}

// An archive against its list. As the format lays it out: whole 2,048-byte sectors, every
// entry the list places inside the file, the bytes after each entry up to the next sector zero.
// As the archive writer lays it out: the entries in the list's key order, each right after the
// one before, and no sector past the last one. A record that took another entry's text (two
// records swapped, or one of another list's) names a place out of that order: the entries
// outside the longest run of places that rises with the keys are the misplaced ones.
struct ArchiveLayout {
    std::string why;               // of the archive as a whole; empty: sound
    std::vector<bool> misplaced;  // by entry index
};

ArchiveLayout checkArchiveLayout(const io::FileListView& view, const std::string& imageFile) {
    ArchiveLayout layout;
    layout.misplaced.assign(view.entryCount, false);
    const std::int64_t size = plat::fs::fileSize(imageFile.c_str());
    if (size < 0) return layout.why = "cannot be read", layout;
    io::DecompressionStream stream;
    stream.acquire();
    std::vector<char> text(io::kFileListMaxChunkSize);
    std::uint32_t inflated = ~0u;
    std::uint64_t end = 0;
    struct Tail {
        std::uint64_t from, to;
        std::string path;
    };
    std::vector<Tail> padding;                  // [from, to) of each entry's tail
    std::vector<std::uint64_t> places;          // sector of each image entry, in key order
    std::vector<std::uint32_t> placed;          // their entry indexes
    for (std::uint32_t i = 0; i < view.entryCount; ++i) {
        const io::FileListEntry e = io::fileListEntry(view, i);
        const io::FileListChunk chunk = io::fileListChunk(view, e.chunk);
        if (e.chunk != inflated) {
            stream.inflateWhole(io::fileListChunkBytes(view, chunk), chunk.storedSize, text.data(), chunk.size);
            inflated = e.chunk;
        }
        io::FileImageInfo info;
        const char* entryPath = nullptr;
        std::uint32_t pathLength = 0;
        if (io::parseImageEntryText(text.data() + e.textOffset, &info, &entryPath, &pathLength) !=
            io::EntryTextForm::Image)
            continue;
        const std::uint64_t from = std::uint64_t(info.sector) * io::kImageSectorSize;
        const std::uint64_t to = from + info.storedSize;
        const std::uint64_t sectorEnd = (to + io::kImageSectorSize - 1) / io::kImageSectorSize * io::kImageSectorSize;
        end = std::max(end, sectorEnd);
        char idText[24];
        std::snprintf(idText, sizeof idText, "0x%02x%08x", unsigned(e.idHigh), unsigned(e.idLow));
        if (to < sectorEnd) padding.push_back({to, sectorEnd, std::string(entryPath, pathLength) + " (id " + idText + ")"});
        places.push_back(info.sector);
        placed.push_back(i);
    }
    // The longest run of places that does not fall (an empty entry shares its place with the
    // next), found by patience sorting; every entry outside it is out of the key order.
    std::vector<std::size_t> tops, link(places.size(), ~std::size_t(0));
    for (std::size_t k = 0; k < places.size(); ++k) {
        std::size_t lo = 0, hi = tops.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (places[tops[mid]] <= places[k]) lo = mid + 1;
            else hi = mid;
        }
        if (lo > 0) link[k] = tops[lo - 1];
        if (lo == tops.size()) tops.push_back(k);
        else tops[lo] = k;
    }
    std::vector<bool> inRun(places.size(), false);
    for (std::size_t k = tops.empty() ? ~std::size_t(0) : tops.back(); k != ~std::size_t(0); k = link[k]) inRun[k] = true;
    for (std::size_t k = 0; k < places.size(); ++k)
        if (!inRun[k]) layout.misplaced[placed[k]] = true;
    if (std::uint64_t(size) < end)
        return layout.why = "its entries run past its end (" + std::to_string(size) +
                            " bytes; its list places entries up to byte " + std::to_string(end) + ")",
               layout;
    if (size % io::kImageSectorSize != 0)
        return layout.why = std::to_string(size) + " bytes: not a whole number of 2,048-byte sectors", layout;
    if (std::uint64_t(size) > end)
        return layout.why = std::to_string((std::uint64_t(size) - end) / io::kImageSectorSize) +
                            " sectors after its last entry that its list does not describe: another list's archive, "
                            "or one this list does not belong to",
               layout;
    plat::fs::Handle h = plat::fs::open(imageFile.c_str(), plat::fs::kOpenRead);
    if (h == plat::fs::kInvalidHandle) return layout.why = "cannot be read", layout;
    std::vector<std::uint8_t> tail(io::kImageSectorSize);
    for (const Tail& t : padding) {
        const std::int64_t length = std::int64_t(t.to - t.from);
        if (plat::fs::seek(h, std::int64_t(t.from), plat::fs::Whence::Begin) != std::int64_t(t.from) ||
            plat::fs::read(h, tail.data(), length) != length) {
            layout.why = "cannot be read";
            break;
        }
        if (std::any_of(tail.begin(), tail.begin() + length, [](std::uint8_t b) { return b != 0; })) {
            layout.why = "the bytes after the entry " + t.path + ", which ends at byte " + std::to_string(t.from) +
                         ", are not zero up to the next sector: not an archive this list describes";
            break;
        }
    }
    plat::fs::close(h);
    return layout;
}

// The category of a file id (bits 4-7 of its high word): what kind of file the game composes
// it for, and so which reader takes it.
std::uint32_t categoryOf(std::uint64_t id) { return std::uint32_t(id >> 36) & 0xFu; }

// Why an entry of this kind cannot be the file its id names, or empty. Some categories of
// the game's ids hold one family of files: 4 sheets, sheet packages, script class packs and
// name lists, 5 zone package lists, 8 GUI packages, resources and pictures, 10 sound banks and
// captions, 14 text packs; and some kinds are files of those categories alone. The other
// categories (characters, motions, map blocks, scenes, schedules...) hold binary files of many
// kinds, never a plain text. Categories 0 and 15 are none the game composes: such ids (the
// demo's own) take any kind.
std::string kindAgainstCategory(std::uint64_t id, const std::string& kind) {
    static const struct {
        std::uint32_t category;
        const char* what;
        std::vector<std::string> kinds;
    } kFamilies[] = {
        {4, "a sheet, sheet package, script class pack, name list or save icon",
         {"sheet", "sheet-package", "class-pack", "file-list", "save-icon"}},
        {5, "a zone package's file list", {"file-list"}},
        {8, "a GUI file", {"gui-package", "gui-resource", "effect-pack", "face-picture", "data"}},
        {10, "a sound file", {"sound-bank", "sound-package", "sound-stream", "caption"}},
        {14, "a text pack", {"text-table"}},
    };
    static const struct {
        const char* kind;
        std::vector<std::uint32_t> categories;
    } kOwnKinds[] = {
        {"text-table", {14}},     {"sound-bank", {10}},  {"sound-package", {10}}, {"sound-stream", {10}},
        {"caption", {10}},        {"gui-package", {8}},  {"file-list", {4, 5}},   {"class-pack", {4, 6, 11}},
        {"save-icon", {4}},
        {"text", {}},
    };
    const std::uint32_t category = categoryOf(id);
    if (category == 0 || category == 15) return std::string();
    char idText[24];
    std::snprintf(idText, sizeof idText, "0x%02x%08x", unsigned(id >> 32), unsigned(id));
    const std::string named = std::string("its id ") + idText + " (category " + std::to_string(category) + ") names ";
    for (const auto& row : kFamilies)
        if (row.category == category && std::find(row.kinds.begin(), row.kinds.end(), kind) == row.kinds.end())
            return named + row.what + ", which is no " + kind + ": the record is another entry's";
    for (const auto& row : kOwnKinds)
        if (kind == row.kind &&
            std::find(row.categories.begin(), row.categories.end(), category) == row.categories.end())
            return named + "no " + kind + " (a file of " +
                   (row.categories.empty() ? std::string("no category the game composes")
                                           : "category " + std::to_string(row.categories.front())) +
                   "): the record is another entry's";
    return std::string();
}

// The package area a path lies in ("zone/z0100/", "dlc/0000002/"), or empty: the files of a
// zone's package and of a downloadable content live in their folders.
std::string packageAreaOf(const std::string& path) {
    auto digits = [&](std::size_t from, std::size_t count) {
        if (path.size() < from + count + 1 || path[from + count] != '/') return false;
        for (std::size_t i = from; i < from + count; ++i)
            if (!std::isdigit(static_cast<unsigned char>(path[i]))) return false;
        return true;
    };
    if (path.rfind("zone/z", 0) == 0 && digits(6, 4)) return path.substr(0, 11);
    if (path.rfind("dlc/", 0) == 0 && digits(4, 7)) return path.substr(0, 12);
    return std::string();
}

// The zone of a zone package list's id (category 5: the zone in bits 8-23 of its low word),
// or -1.
std::int32_t zoneOfListId(std::uint64_t id) {
    return categoryOf(id) == 5 ? std::int32_t(std::uint32_t(id) >> 8 & 0xFFFFu) : -1;
}

// The archive the zone loader opens a zone package's list with, named from the list's id (the
// zone, the area letter of bits 0-2, the part in bits 3-7), never from the list's stored path:
// "zone/vireo_z%04d%s_img%s.win32.bin". Empty for an area index past 4.
std::string zoneImageOfListId(std::uint64_t id) {
    static const char* const kLetters[5] = {"", "u", "c", "i", "e"};
    const std::uint32_t low = std::uint32_t(id);
    const std::uint32_t area = low & 7u, part = low >> 3 & 0x1Fu;
    if (area > 4) return std::string();
    const std::string partText = part == 0 ? std::string() : std::to_string(part + 1);
    char name[96];
    std::snprintf(name, sizeof name, "zone/vireo_z%04d%s_img%s.win32.bin", int(zoneOfListId(id)), kLetters[area],
                  partText.c_str());
    return name;
}

// Registers one list with its image in a controller of its own and reads every entry back.
// nested: the list itself was already reported as an entry of another archive. area: the
// package area the list owns ("zone/z0100/", "dlc/0000001/"), empty for the base pairs: an
// entry of another package's area is misfiled here.
void checkList(Checker& checker, const std::string& listPath, const Bytes& list, const std::string& imagePath,
               bool nested, const std::string& area = std::string()) {
    io::FileListView view;
    if (!io::checkFileList(list.data(), list.size(), true, &view)) {
        checker.print(listPath, Result{"file-list", "the file-list reader refuses it"});
        return;
    }
    auto* streamMemory = static_cast<unsigned char*>(std::aligned_alloc(128, kStreamMemorySize));
    {
        const std::uint32_t third = kStreamMemorySize / 3;
        io::FileController controller(streamMemory, third, streamMemory + third, 2 * third);
        controller.setDataFolders(checker.dataDir.c_str(), 0);
        controller.setDefaultMethodIndex(io::kMethodImage);
        const std::int32_t added =
            controller.addFileList(kCheckGroup, list.data(), std::uint32_t(list.size()), imagePath.c_str(), 0, 0, 0);
        checker.covered.insert(imagePath);
        if (added == io::kAddListRefused) {
            checker.print(listPath, Result{"file-list", "the file controller refuses it"});
        } else if (added == io::kAddListImageNotOpened) {
            checker.print(listPath, Result{"file-list", "its archive " + imagePath + " cannot be opened"});
        } else {
            if (!nested) checker.print(listPath, Result{"file-list", ""});
            const ArchiveLayout layout = checkArchiveLayout(view, checker.dataDir + "/" + imagePath);
            checker.print(imagePath, Result{"archive", layout.why});
            io::DecompressionStream stream;
            stream.acquire();
            std::vector<char> text(io::kFileListMaxChunkSize);
            std::uint32_t inflated = ~0u;
            for (std::uint32_t i = 0; i < view.entryCount; ++i) {
                const io::FileListEntry e = io::fileListEntry(view, i);
                const io::FileListChunk chunk = io::fileListChunk(view, e.chunk);
                if (e.chunk != inflated) {
                    stream.inflateWhole(io::fileListChunkBytes(view, chunk), chunk.storedSize, text.data(), chunk.size);
                    inflated = e.chunk;
                }
                io::FileImageInfo info;
                const char* entryPath = nullptr;
                std::uint32_t pathLength = 0;
                const io::EntryTextForm form =
                    io::parseImageEntryText(text.data() + e.textOffset, &info, &entryPath, &pathLength);
                const std::uint64_t id = std::uint64_t(e.idHigh) << 32 | e.idLow;
                char idText[24];
                std::snprintf(idText, sizeof idText, "0x%02x%08x", unsigned(e.idHigh), unsigned(e.idLow));
                std::string path = form == io::EntryTextForm::Image && pathLength > 0
                                       ? std::string(entryPath, pathLength)
                                       : imagePath + ":" + idText;
                if (form != io::EntryTextForm::Image) {
                    checker.print(path, Result{"entry", "its list text is no archive place"});
                    continue;
                }
                std::int32_t size = 0;
                void* data = info.size == 0 ? nullptr : io::FileController::loadById(id, &size, nullptr, 0, -1);
                if (info.size != 0 && (data == nullptr || size != std::int32_t(info.size))) {
                    checker.print(path, Result{"entry", std::string("cannot be read back from the archive (id ") +
                                                            idText + ")"});
                } else {
                    const auto* begin = static_cast<const std::uint8_t*>(data);
                    if (id == ds::devutil::kResidentPackageId && checker.residentPackage.empty())
                        checker.residentPackage.assign(begin, begin + (data ? size : 0));
                    checker.currentId = id;
                    Result r = checkEntry(checker, path, Bytes(begin, begin + (data ? size : 0)));
                    // Where the entry lies and what its id names, once its own reader took it.
                    const std::string where = " in " + listPath + " (archive " + imagePath + ")";
                    if (r.error.empty() && layout.misplaced[i])
                        r.error = std::string("listed under id ") + idText + where + " at sector " +
                                  std::to_string(info.sector) +
                                  ", out of the key order the archive's entries follow: the record is another "
                                  "entry's, or one of another list's";
                    const std::string entryArea = packageAreaOf(path);
                    if (r.error.empty() && !area.empty() && !entryArea.empty() && entryArea != area)
                        r.error = "lies in " + entryArea + ", another package's area, yet is listed" + where +
                                  ", the list of " + area + ": the list or the entry belongs to another package";
                    if (r.error.empty()) r.error = kindAgainstCategory(id, r.kind);
                    if (r.error.empty() && zoneOfListId(id) >= 0) {
                        char zoneName[16];
                        std::snprintf(zoneName, sizeof zoneName, "z%04d", int(zoneOfListId(id)));
                        const std::string stem = stemOf(path);
                        if (stem.size() == 5 && stem[0] == 'z' && stem != zoneName)
                            r.error = std::string("is the list of ") + stem + ", yet its id " + idText +
                                      " names the package of " + zoneName + where;
                    }
                    checker.print(path, r);
                    // A failing entry's place, when its line does not say it.
                    if (!r.error.empty() && r.error.find(imagePath) == std::string::npos)
                        std::printf("  %s: id %s%s\n", path.c_str(), idText, where.c_str());
                    for (const auto& [name, result] : checker.inner) checker.print(name, result);
                    checker.inner.clear();
                }
                if (data) io::FileMemoryAllocatorDefault::instance()->release(data);
            }
        }
        controller.removeFileList(list.data());
    }
    std::free(streamMemory);
}

// The debug text's font as the game reads it (exactly one 1024 x 1024 bitmap), and as the font
// tool lays it out: no ink outside the 85 x 85 cells of 12 texels, nor in the cells of codes
// below '!' or of single bytes past '~', which the debug text draws blank. A flipped or
// shifted bitmap inks them.
std::string checkDebugFont(const Bytes& bytes) {
    namespace DT = ::Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText;
    std::vector<std::uint8_t> image;
    if (!DT::BuildFontImage(bytes.data(), std::uint32_t(bytes.size()), &image))
        return std::to_string(bytes.size()) + " bytes: the debug text reads a bitmap of exactly " +
               std::to_string(DT::kFontBitmapBytes);
    constexpr std::uint32_t kCell = 12, kEdge = DT::kGlyphCells * kCell;
    auto ink = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t block = y / 4 * 256 + x / 4, bit = y % 4 * 4 + x % 4;
        return (bytes[2 * block + bit / 8] >> (bit % 8) & 1u) == 0;
    };
    for (std::uint32_t y = 0; y < 1024; ++y)
        for (std::uint32_t x = 0; x < 1024; ++x) {
            if (!ink(x, y)) continue;
            const std::uint32_t cell = y / kCell * DT::kGlyphCells + x / kCell;
            if (x >= kEdge || y >= kEdge)
                return "ink at texel (" + std::to_string(x) + ", " + std::to_string(y) + "), outside every glyph cell";
            if (cell < 0x21 || (cell > 0x7E && cell < 256))
                return "ink in glyph cell " + std::to_string(cell) + ", which the debug text draws blank";
        }
    return std::string();
}

struct Walk {
    std::string root;
    std::string relative;
    std::vector<std::string>* files;
};

bool collectFile(const plat::fs::FolderEntry& entry, void* context) {
    auto* walk = static_cast<Walk*>(context);
    const std::string relative = walk->relative.empty() ? entry.name : walk->relative + "/" + entry.name;
    if (entry.isFolder) {
        Walk inner{walk->root, relative, walk->files};
        plat::fs::listFolder((walk->root + "/" + relative).c_str(), &collectFile, &inner);
    } else {
        walk->files->push_back(relative);
    }
    return true;
}

}  // namespace

int checkCommand(const char* dataDir) {
    ThreadUtil::initialize();
    initDebugLog();
    io::initDecompressionHeap();
    Checker checker;
    checker.dataDir = dataDir;
    std::vector<std::string> files;
    Walk walk{dataDir, "", &files};
    if (plat::fs::listFolder(dataDir, &collectFile, &walk) < 0) {
        std::fprintf(stderr, "vireo-pack: cannot list the data folder %s\n", dataDir);
        return 1;
    }
    // The base, second and script pairs: start-up stops without any of them, as on an empty list.
    for (const char* pair : {"", "2", "scr"}) {
        const std::string listPath = listFileName("", "win32", pair);
        const std::string imagePath = imageFileName("", "win32", pair);
        Bytes list;
        const bool present = readFileBytes(checker.dataDir + "/" + listPath, &list);
        checker.covered.insert(listPath);
        if (!present || list.empty()) {
            checker.print(listPath, Result{"file-list", present ? "empty" : "missing"});
            continue;
        }
        checkList(checker, listPath, list, imagePath, false);
    }
    // Lists found inside archives (the zones' resident packages) with their images.
    for (std::size_t i = 0; i < checker.nestedLists.size(); ++i) {
        const Checker::NestedList nested = checker.nestedLists[i];
        // A zone package's list goes with the archive its id names, as the zone loader opens
        // it; another list by id (a voice name list) has no archive of its own.
        const std::int32_t zone = zoneOfListId(nested.id);
        if (zone < 0) continue;
        const std::string imagePath = zoneImageOfListId(nested.id);
        char area[16];
        std::snprintf(area, sizeof area, "zone/z%04d/", int(zone));
        // The zone's entries are read from its archive: a list without one is a zone that
        // cannot be entered.
        if (imagePath.empty() || !plat::fs::isFile((checker.dataDir + "/" + imagePath).c_str())) {
            checker.print(imagePath.empty() ? nested.path : imagePath,
                          Result{"archive", "missing: the entries of " + nested.path + " are read from it"});
            continue;
        }
        checkList(checker, nested.path, nested.bytes, imagePath, true, area);
    }
    // The downloadable-content packages: "dlc/<folder>/filelist_p<number>..." with its archive
    // "vireo_p<number>..." beside it, as the package mount opens them.
    for (const std::string& file : files) {
        const std::size_t at = file.find("/filelist_p");
        if (file.rfind("dlc/", 0) != 0 || at == std::string::npos) continue;
        const std::string imagePath = file.substr(0, at) + "/vireo_p" + file.substr(at + 11);
        Bytes list;
        checker.covered.insert(file);
        if (!readFileBytes(checker.dataDir + "/" + file, &list) || list.empty()) {
            checker.print(file, Result{"file-list", "empty or unreadable"});
            continue;
        }
        checkList(checker, file, list, imagePath, false, file.substr(0, at + 1));
    }
    // Files beside the archives that the game reads by name, and the saved sections, which go
    // together: a folder with one of them holds all.
    const std::set<std::string> present(files.begin(), files.end());
    const char* const kDebugFont = "sys/debug/DebugFontTextureDDS.bin";
    if (!present.count(kDebugFont)) checker.print(kDebugFont, Result{"debug-font", "missing: the debug text needs it"});
    static const char* const kSavedSections[] = {"save/scenedatasheet.sds", "save/db_totalbtscore.tbs", "save/scene.ssc",
                                                 "save/destpoints.dpt"};
    for (const char* section : kSavedSections) {
        if (present.count(section)) continue;
        for (const char* other : kSavedSections)
            if (present.count(other)) {
                checker.print(section, Result{"saved-section", std::string("missing beside ") + other});
                break;
            }
    }
    for (const std::string& file : files) {
        if (checker.covered.count(file)) continue;
        if (file == kDebugFont) {
            Bytes font;
            checker.print(file, Result{"debug-font", readFileBytes(checker.dataDir + "/" + file, &font)
                                                         ? checkDebugFont(font)
                                                         : std::string("cannot be read")});
            continue;
        }
        // The demo's saved "scene" section sits beside the archives as a file of its own.
        if (extensionOf(file) == "ssc") {
            Bytes section;
            const bool readable = readFileBytes(checker.dataDir + "/" + file, &section);
            checker.print(file, Result{"scene-section", readable ? checkSceneSection(section.data(), section.size())
                                                                 : std::string("cannot be read")});
            continue;
        }
        Bytes bytes;
        const bool read = readFileBytes(checker.dataDir + "/" + file, &bytes);
        // Effect package lists are read from folders on disk by the package player.
        if (read && extensionOf(file) == "pkl") {
            checker.print(file, Result{"effect-package-list", checkPackageList(bytes.data(), bytes.size())});
            continue;
        }
        // The effect, texture and model files the package player loads beside its lists.
        const std::string ext = extensionOf(file);
        if (read && (ext == "veff" || ext == "vtex" || ext == "vmdl")) {
            const std::uint32_t type = std::uint32_t(std::uint8_t(ext[0])) << 24 |
                                       std::uint32_t(std::uint8_t(ext[1])) << 16 |
                                       std::uint32_t(std::uint8_t(ext[2])) << 8 | std::uint8_t(ext[3]);
            checker.print(file,
                          Result{resourceKind(type),
                                 checkEffectResourceBinary(type, bytes.data(), std::uint32_t(bytes.size()))});
            continue;
        }
        // The motion viewer's test list is a plain file it reads by name.
        if (read && file == motionviewer::MotionViewerAdditionalFuncs::kListPath) {
            const char* why = motionviewer::MotionViewerAdditionalFuncs::checkText(
                reinterpret_cast<const char*>(bytes.data()), std::int32_t(bytes.size()));
            checker.print(file, Result{"motion-test-list", why ? why : ""});
            continue;
        }
        // The example of the development run's debug option file, as the game reads the user's.
        if (read && file == "sys/debug/DebugOptions.ini") {
            std::vector<std::string> refused;
            io::parseDebugOptionFile(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &refused);
            checker.print(file, Result{"debug-options", refused.empty() ? std::string() : refused.front()});
            continue;
        }
        // So is its list of environment-lighting locations.
        if (read && file == "sys/gmaster/envmap/locations.csv") {
            const char* why = motionviewer::MotionViewerEnvMapSelector::checkText(
                reinterpret_cast<const char*>(bytes.data()), std::int32_t(bytes.size()));
            checker.print(file, Result{"env-map-locations", why ? why : ""});
            continue;
        }
        // Saved sections of the demo sit beside the archives as files of their own.
        if (read && (extensionOf(file) == "sds" || extensionOf(file) == "tbs" || extensionOf(file) == "dpt" ||
                     (extensionOf(file) == "dat" && file.find("qorvex-") != std::string::npos))) {
            checker.print(file, checkEntry(checker, file, std::move(bytes)));
            continue;
        }
        checker.print(file, read ? Result{"plain", ""} : Result{"plain", "cannot be read"});
    }
    if (!checker.groundMaterials.empty() && !(checker.sheetsFailed && checker.attrEffect.empty()))
        checker.print(checker.groundMaterials.front().first + ":Material",
                      Result{"ground-materials", checkGroundMaterials(checker)});
    if (!checker.eventBoxes.empty() && !checker.sheetsFailed)
        checker.print(checker.eventBoxes.front().first + ":events", Result{"event-boxes", checkEventBoxes(checker)});
    if (!checker.sheetsFailed)
        for (const auto& [where, why] : checkNpcRows(checker.npcRows)) checker.print(where, Result{"npc-rows", why});
    if (!checker.sheetsFailed)
        for (const auto& [where, why] : checkNpcPlaces(checker.npcRows)) checker.print(where, Result{"npc-places", why});
    for (const auto& [pack, blocks] : checker.pathBlockVersions)
        checker.print(pack + ":collision", Result{"path-collision", checkPathCollisionVersions(checker, blocks)});
    // A cut's sound plan loads its banks by name: each is a sound file of the data.
    for (const auto& [cut, sounds] : checker.cutSounds) {
        std::string why;
        for (const CutSound& sound : sounds)
            if (why.empty() && !checker.soundFiles.count(sound.bank))
                why = "its sound plan loads the sound bank \"" + sound.bank +
                      "\", which no sound file of the data holds: the cut plays without it";
        checker.print(cut + ":sounds", Result{"cut-sounds", why});
    }
    // A cut's bind clip lends a character of its spec: the game makes none the data lacks.
    if (!checker.sheetsFailed)
        for (const auto& [cut, characters] : checker.cutCharacters)
            checker.print(cut + ":characters", Result{"cut-characters", checkCutCharacters(checker, characters)});
    if (checker.failed.empty()) return 0;
    std::fprintf(stderr, "vireo-pack: %zu file(s) of %s fail:", checker.failed.size(), dataDir);
    for (const std::string& f : checker.failed) std::fprintf(stderr, " %s", f.c_str());
    std::fprintf(stderr, "\n");
    return 1;
}

}  // namespace vireo::pack
