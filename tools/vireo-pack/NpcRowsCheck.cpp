/*
 * Gathers selected sheets, text tables and script classes from data packages, then cross-checks
 * the names that NPC schedule and AI rows refer to. Collection must be complete before a check
 * starts, since a row may name something that a later package supplies. The row check maps each
 * reference sheet once, walks the schedule and AI sheets, and collects the complaints of a row
 * into one line. A second check looks at interest slots and numbered AI points. Both give pairs of
 * place and reason, where an empty reason means that nothing was found wrong.
 */
#include "NpcRowsCheck.h"

#include <app/common/ds/Datasheet.h>
#include <app/common/gui/text/GuiTextTables.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "ClassPackWriter.h"

namespace vireo::pack {
namespace {

using Bytes = NpcRowData::Bytes;

// Passed to each map call here; the code below then picks columns by word number, shift and mask
// and not through a schema.
const ds::DatasheetSchema kNoSchema{0, 0, nullptr, nullptr, 0};

// The number of a sheet named prefix and three digits, or -1.
int sheetNumber(const std::string& name, const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    // The exact length matters: "npcai007" gives 7, while "npcai07" and "npcai0071" both give -1.
    if (name.size() != length + 3 || name.compare(0, length, prefix) != 0) return -1;
    int number = 0;
    for (std::size_t i = length; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// Accepts "hp" and four digits, with an optional closing "b": "hp0012" and "hp0012b" pass, "hp012"
// and "hp0012c" do not. The length is settled first, so the digit loop can index up to 5.
bool isHomePositionSheet(const std::string& name) {
    if (name.size() != 6 && !(name.size() == 7 && name[6] == 'b')) return false;
    if (name.compare(0, 2, "hp") != 0) return false;
    for (std::size_t i = 2; i < 6; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// A sheet mapped over its own copy.
struct Mapped {
    // Declared before body so that it outlives it: members are destroyed in reverse order, and
    // body is mapped over this buffer. The buffer must not be resized after the constructor.
    Bytes bytes;
    ds::DatasheetBody body;
    bool ok = false;
    Mapped(const char* name, const Bytes& from) : bytes(from) {
        // The empty test comes first, so a sheet that was not found in the data is simply not ok
        // and the reader is not called for it.
        ok = !bytes.empty() && body.map(name, bytes.data(), std::uint32_t(bytes.size()), true, kNoSchema) >= 0;
    }
    // False for a sheet that did not map, so a name looked up in an absent sheet counts as
    // missing.
    bool has(const std::string& row) const { return ok && body.findRow(FixedName::fromText(row.c_str())) != nullptr; }
    // The text of a whole-word text column, "" for none.
    std::string word(const std::uint8_t* record, std::uint32_t w) const {
        // The record word is the text's reference in the sheet, and the body resolves it. The
        // caller must have checked that the record is long enough to hold word w.
        const char* text = body.text(ds::readRecordWord(record, w));
        return text != nullptr ? text : "";
    }
};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// An NPC definition as far as its rows go: its name (the schedule row it reads), its index
// and the number of its schedule and AI sheets.
struct Npc {
    std::string name;
    int index = 0, sheet = 0;
};

std::vector<Npc> readNpcs(const Mapped& definitions) {
    std::vector<Npc> npcs;
    if (!definitions.ok) return npcs;
    // The highest word read is 9, which ends at byte 40, so the size test below covers both reads.
    constexpr std::uint32_t kNameWord = 5, kIndexWord = 9, kRecordBytes = 40;
    for (std::int32_t row = 0; row < definitions.body.getRowCount(); ++row) {
        std::uint32_t size = 0;
        const std::uint8_t* record = definitions.body.getRowData(row, &size);
        // A record too short to read is passed over here without a complaint; its NPC then takes
        // no part in the script checks.
        if (record == nullptr || size < kRecordBytes) continue;
        const std::uint32_t word = ds::readRecordWord(record, kIndexWord);
        Npc npc;
        npc.name = definitions.word(record, kNameWord);
        // The low 11 bits, so an index runs from 0 to 2047.
        npc.index = int(word & 0x7FFu);
        // The schedule number: signed 12 bits at bit 11; a negative one is the NPC's index.
        int schedule = int((word >> 11) & 0xFFFu);
        // Extends the sign of the 12-bit field: 0xFFF is 4095, and 4095 - 4096 gives -1.
        if (schedule & 0x800) schedule -= 0x1000;
        // Sheet numbers start at one: schedule 4 reads sheet 5, "npcsch005", while a schedule of
        // -1 with index 12 reads sheet 13.
        npc.sheet = (schedule < 0 ? npc.index : schedule) + 1;
        npcs.push_back(npc);
    }
    return npcs;
}

// Index 0 gives "en_npc_1001" and index 25 gives "en_npc_1026". The result must match the simple
// names that takeClass uses as keys.
std::string npcClass(int index) {
    return "en_npc_" + std::to_string(index + 1001);
}

// Holds the reference sheets mapped for the length of one check. Each public method appends its
// complaints to the caller's list and adds nothing when the name is empty, since an empty column
// names nothing.
class RowChecker {
public:
    explicit RowChecker(const NpcRowData& data)
        : data_(data),
          definitions_("r_npc_def", data.definitions),
          talk_("r_talk", data.talk),
          specs_("r_charaspec", data.charaSpecs),
          interests_("r_npcinte_def", data.interests),
          successions_("r_succession", data.successions),
          npcs_(readNpcs(definitions_)) {
        // One table that loads is enough to turn the text checks on; with none, each text would be
        // reported as missing.
        for (const auto& [stem, bytes] : data.textTables)
            if (texts_.addTextData(FixedName::fromText(stem.c_str()), bytes.data(), bytes.size()) == 0) hasTexts_ = true;
    }
    ~RowChecker() { texts_.clear(); }

    // A method of the class of each NPC of the sheet (of the row, when row is not empty).
    void script(std::vector<std::string>& out, int sheet, const std::string& row, const std::string& method) {
        // Without any class the check has nothing to compare with, and after a refused class pack
        // a method could be missing merely because its pack was not read. Both cases stay silent.
        if (method.empty() || !data_.classesSeen || data_.classesFailed) return;
        for (const Npc& npc : npcs_) {
            // A schedule row passes its own name and so reaches only the NPCs that use it; an AI
            // row passes an empty name and reaches each NPC of the sheet.
            if (npc.sheet != sheet || (!row.empty() && npc.name != row)) continue;
            const std::string cls = npcClass(npc.index);
            const auto found = data_.methods.find(cls);
            if (found == data_.methods.end())
                out.push_back("names the script " + quoted(method) + ", but the scripts hold no class " + cls);
            else if (found->second.count(method) == 0)
                out.push_back("names the script " + quoted(method) + ", which the class " + cls + " does not hold");
        }
    }

    // The talk's lines along their chain: each a row of r_talk, its text in the text tables
    // and its speaker a character record.
    void talk(std::vector<std::string>& out, const std::string& id) {
        if (id.empty()) return;
        constexpr std::uint32_t kRecordBytes = 60;
        // Bounds the walk, since lines that name each other in a ring would otherwise never end
        // it.
        constexpr int kLongestChain = 128;
        std::string line = id;
        for (int n = 0; !line.empty() && n < kLongestChain; ++n) {
            std::uint32_t size = 0;
            // When r_talk itself is absent the record stays null, so any talk named is reported as
            // having no line.
            const std::uint8_t* record =
                talk_.ok ? talk_.body.findRow(FixedName::fromText(line.c_str()), &size) : nullptr;
            const std::string which = line == id ? "the talk " + quoted(id) : "the line " + quoted(line) + " of the talk " + quoted(id);
            if (record == nullptr) {
                out.push_back("names " + which + ", which r_talk has no line for");
                return;
            }
            // The columns below reach up to word 11, well inside 60 bytes; the test must stand
            // before the first talkColumn call.
            if (size < kRecordBytes) {
                out.push_back(which + " is shorter than a talk line");
                return;
            }
            // The speaker index sits in bits 12-20 of word 7, the text index in bits 0-12 of word
            // 10, and the next line's index in bits 16-28 of word 11. Each indexes the string pool
            // of its own column.
            const std::string speaker = talkColumn(record, 0, 7, 12, 0x1FFu);
            const std::string text = talkColumn(record, 5, 10, 0, 0x1FFFu);
            if (!speaker.empty() && !specs_.has(speaker))
                out.push_back(which + " is spoken by " + quoted(speaker) + ", which r_charaspec has no record for");
            // Reported only when a table was loaded and none was refused, as a refused table might
            // have held this text.
            if (hasTexts_ && !data_.textsFailed && !text.empty() && !hasText(text))
                out.push_back(which + " shows the text " + quoted(text) + ", which no text table holds");
            // Follows the chain; an empty name ends the loop.
            line = talkColumn(record, 8, 11, 16, 0x1FFFu);
        }
    }

    void point(std::vector<std::string>& out, const std::string& name) {
        if (!name.empty() && data_.points.count(name) == 0)
            out.push_back("names the point " + quoted(name) + ", which no home-position sheet holds");
    }
    void interest(std::vector<std::string>& out, const std::string& name) {
        if (!name.empty() && !interests_.has(name))
            out.push_back("names the interest " + quoted(name) + ", which r_npcinte_def has no row for");
    }
    void succession(std::vector<std::string>& out, const std::string& name) {
        if (!name.empty() && !successions_.has(name))
            out.push_back("names the succession " + quoted(name) + ", which r_succession has no row for");
    }

private:
    // A pooled text column of a talk line (the talk records' packed words).
    std::string talkColumn(const std::uint8_t* record, std::int32_t column, std::uint32_t word, std::uint32_t shift,
                           std::uint32_t mask) const {
        // The shift binds tighter than the mask, so this is (word >> shift) & mask. A word of
        // 0x00005000 with shift 12 and mask 0x1FF gives index 5.
        const std::uint32_t index = ds::readRecordWord(record, word) >> shift & mask;
        const char* text = talk_.body.getArrayString(column, std::int32_t(index));
        return text != nullptr ? text : "";
    }
    // Looks for a direct entry first, then tries to decode the text. Only the sign of the decoding
    // result counts, so the small buffer is dropped afterwards.
    bool hasText(const std::string& id) {
        if (texts_.findEntry(id.c_str()) != nullptr) return true;
        char buffer[8];
        return texts_.decodeTextInto(id.c_str(), buffer, sizeof buffer) > 0;
    }

    // A reference, not a copy: the gathered data must outlive the checker.
    const NpcRowData& data_;
    // Must stay above npcs_, because members are initialised in declaration order and npcs_ is
    // read out of definitions_.
    Mapped definitions_, talk_, specs_, interests_, successions_;
    std::vector<Npc> npcs_;
    gui::GuiTxtResManager texts_;
    bool hasTexts_ = false;
};

// Two parts give "a; b" and no parts give "", which the result lines use as the mark of a sound
// sheet.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : "; ") + p;
    return text;
}

}  // namespace

void NpcRowData::take(const std::string& packagePath, const std::string& name, const std::uint8_t* data,
                      std::uint32_t size) {
    // The data is copied, so the caller may release its package buffer after the call.
    const Bytes bytes(data, data + size);
    // Schedule and AI sheets accumulate, each with its own path, so the same sheet name from two
    // packages is checked twice. The single sheets below are replaced instead: the last one taken
    // wins.
    if (sheetNumber(name, "npcsch") >= 0 || sheetNumber(name, "npcai") >= 0) sheets.push_back({packagePath + ":" + name, name, bytes});
    if (name == "r_npc_def") definitions = bytes;
    if (name == "r_talk") talk = bytes;
    if (name == "r_charaspec") charaSpecs = bytes;
    if (name == "r_npcinte_def") {
        interests = bytes;
        interestsPath = packagePath + ":" + name;
    }
    if (name == "r_succession") successions = bytes;
    if (isHomePositionSheet(name)) {
        // Names from all home-position sheets go into one set, but only the first sheet's path is
        // kept as the place to report.
        if (pointsPath.empty()) pointsPath = packagePath + ":" + name;
        // The mapping lives only for this block; the row names are copied into the set and the
        // sheet itself is not kept.
        Mapped sheet(name.c_str(), bytes);
        for (std::int32_t row = 0; sheet.ok && row < sheet.body.getRowCount(); ++row) {
            FixedName rowName;
            if (sheet.body.getRowName(&rowName, row) == 0) points.insert(rowName.c_str());
        }
    }
}

void NpcRowData::takeClass(const std::uint8_t* data, std::size_t size) {
    std::string name;
    std::vector<std::string> names;
    // A class that cannot be read leaves classesSeen and the method table as they were.
    if (!classMethodNames(data, size, &name, &names)) return;
    classesSeen = true;
    const std::size_t slash = name.find_last_of('/');
    // The key is the part after the last slash: "a/b/en_npc_1001" is stored as "en_npc_1001".
    // Classes that share a simple name pool their methods.
    std::set<std::string>& held = methods[slash == std::string::npos ? name : name.substr(slash + 1)];
    held.insert(names.begin(), names.end());
}

std::vector<std::pair<std::string, std::string>> checkNpcRows(const NpcRowData& data) {
    std::vector<std::pair<std::string, std::string>> lines;
    // With no schedule or AI sheet there is nothing to report, and the reference sheets need not
    // be mapped.
    if (data.sheets.empty()) return lines;
    RowChecker check(data);
    // Finds the first AI sheet of that number; null when the data has none, which the schedule
    // rows then report for each AI they name.
    auto aiSheet = [&](int number) -> const NpcRowData::Sheet* {
        for (const NpcRowData::Sheet& s : data.sheets)
            if (sheetNumber(s.name, "npcai") == number) return &s;
        return nullptr;
    };
    // 48 bytes are 12 words and 52 bytes are 13. The highest words read below are 10 for a
    // schedule row and 12 for an AI row, so both limits cover the reads.
    constexpr std::uint32_t kScheduleBytes = 48, kAiBytes = 52;
    for (const NpcRowData::Sheet& sheet : data.sheets) {
        Mapped rows(sheet.name.c_str(), sheet.bytes);
        const int schedule = sheetNumber(sheet.name, "npcsch");
        // take stores only the two kinds of sheet, so one that is not a schedule is an AI sheet.
        const int number = schedule >= 0 ? schedule : sheetNumber(sheet.name, "npcai");
        if (!rows.ok) {
            lines.emplace_back(sheet.path, "the sheet reader refuses it");
            continue;
        }
        const NpcRowData::Sheet* ais = schedule >= 0 ? aiSheet(number) : nullptr;
        // Mapped once per schedule sheet and shared by its rows. It stays null for an AI sheet and
        // for a schedule without a partner.
        std::unique_ptr<Mapped> aiRows;
        if (ais != nullptr) aiRows = std::make_unique<Mapped>(ais->name.c_str(), ais->bytes);
        char aiName[24];
        std::snprintf(aiName, sizeof aiName, "npcai%03d", number % 1000);
        // Remembered so that the end of the loop can tell whether this sheet added any line.
        const std::size_t before = lines.size();
        for (std::int32_t row = 0; row < rows.body.getRowCount(); ++row) {
            FixedName name;
            rows.body.getRowName(&name, row);
            std::uint32_t size = 0;
            const std::uint8_t* record = rows.body.getRowData(row, &size);
            std::vector<std::string> missing;
            // Must precede all the word reads; a short row gets this one complaint and no others.
            if (record == nullptr || size < (schedule >= 0 ? kScheduleBytes : kAiBytes)) {
                missing.push_back("shorter than a record");
            } else if (schedule >= 0) {
                // Talk, base AI, argument, check script, then each window's AI and argument.
                check.talk(missing, rows.word(record, 0));
                // The words that hold AI names; 5, 7 and 9 between them are arguments and are not
                // looked up.
                for (std::uint32_t w : {1u, 4u, 6u, 8u, 10u}) {
                    const std::string ai = rows.word(record, w);
                    if (ai.empty()) continue;
                    if (aiRows == nullptr || !aiRows->ok)
                        missing.push_back("names the AI " + quoted(ai) + ", but its AI sheet " + aiName + " is not in the data");
                    else if (!aiRows->has(ai))
                        missing.push_back("names the AI " + quoted(ai) + ", which " + aiName + " has no row for");
                }
                // Passing the row name limits the script check to the NPCs whose definition names
                // this row.
                check.script(missing, number, name.c_str(), rows.word(record, 3));
            } else {
                // Start, goal, target, keep place, two interests, script, two cinemas,
                // succession, the exit minutes, the next AI; the AI type at bits 3-10 of word 12.
                const std::uint32_t type = ds::readRecordWord(record, 12) >> 3 & 0xFFu;
                check.point(missing, rows.word(record, 0));
                check.point(missing, rows.word(record, 1));
                // For the other types word 2 is not tested as a point name, so they may hold
                // anything there.
                if (type == 4 || type == 6 || type == 14 || type == 16) check.point(missing, rows.word(record, 2));
                check.point(missing, rows.word(record, 3));
                check.interest(missing, rows.word(record, 4));
                check.interest(missing, rows.word(record, 5));
                // The empty row name makes this cover each NPC that reads the sheet.
                check.script(missing, number, std::string(), rows.word(record, 6));
                check.succession(missing, rows.word(record, 9));
                // Looked up in the sheet being checked, since a following AI is a row of the same
                // sheet.
                const std::string next = rows.word(record, 11);
                if (!next.empty() && !rows.has(next))
                    missing.push_back("names the next AI " + quoted(next) + ", which " + sheet.name + " has no row for");
            }
            if (!missing.empty()) lines.emplace_back(sheet.path, std::string("row ") + name.c_str() + ": " + joined(missing));
        }
        // A sheet that added no line gets one with an empty reason, so the caller can still list
        // it as checked.
        if (lines.size() == before) lines.emplace_back(sheet.path, std::string());
    }
    return lines;
}

std::vector<std::pair<std::string, std::string>> checkNpcPlaces(const NpcRowData& data) {
    std::vector<std::pair<std::string, std::string>> lines;
    if (!data.interests.empty()) {
        constexpr std::uint32_t kRowBytes = 8, kSlots = 64;
        Mapped rows("r_npcinte_def", data.interests);
        std::vector<std::string> bad;
        // Slot to the name of the row that claimed it first.
        std::map<std::uint32_t, std::string> slots;
        for (std::int32_t row = 0; rows.ok && row < rows.body.getRowCount(); ++row) {
            FixedName name;
            rows.body.getRowName(&name, row);
            std::uint32_t size = 0;
            const std::uint8_t* record = rows.body.getRowData(row, &size);
            const std::string which = std::string("row ") + name.c_str() + ": ";
            if (record == nullptr || size < kRowBytes) {
                bad.push_back(which + "shorter than its " + std::to_string(kRowBytes) + " bytes");
                continue;
            }
            const std::uint32_t slot = ds::readRecordWord(record, 1) & 0xFFFFu;
            // Tested before the slot is claimed, so an out-of-range slot is reported once and not
            // also as a duplicate.
            if (slot >= kSlots) {
                bad.push_back(which + "its slot " + std::to_string(slot) + " lies past the 64 interest slots (0-63)");
            } else if (!slots.emplace(slot, name.c_str()).second) {
                // A failed emplace keeps the earlier owner, so the message names it: if rows a and
                // b both hold slot 5, b is reported with "is row a's too".
                bad.push_back(which + "its slot " + std::to_string(slot) + " is row " + slots[slot] + "'s too");
            }
        }
        lines.emplace_back(data.interestsPath, rows.ok ? joined(bad) : "the sheet reader refuses it");
    }
    if (!data.pointsPath.empty()) {
        std::vector<std::string> bad;
        for (const std::string& name : data.points) {
            // The length test guards name[2]. Names without one of the three prefixes are ordinary
            // points and are skipped.
            if (name.size() < 3 || name[2] != '_' || (name.compare(0, 2, "mp") != 0 && name.compare(0, 2, "ms") != 0 &&
                                                      name.compare(0, 2, "mi") != 0))
                continue;
            // "mp_15" passes, as 1 * 10 + 5 is below 16; "mp_16" fails on the sum and "mp_7" on
            // the length.
            const bool numbered = name.size() == 5 && name[3] >= '0' && name[3] <= '1' && name[4] >= '0' &&
                                  name[4] <= '9' && (name[3] - '0') * 10 + (name[4] - '0') < 16;
            if (!numbered) bad.push_back("the AI point " + quoted(name) + " is not numbered 00-15");
        }
        // Added even when nothing is wrong, with an empty reason, as for the interest sheet above.
        lines.emplace_back(data.pointsPath, joined(bad));
    }
    return lines;
}

}  // namespace vireo::pack
