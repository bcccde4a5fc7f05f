// The NPCs' schedule and AI rows (the field sheets "npcsch%03d" and "npcai%03d") against what
// they name elsewhere in the data, gathered across the data folder's packages: a schedule row's
// AIs are rows of the AI sheet of its number, its talk is a line of r_talk whose texts the text
// tables hold and whose speakers are r_charaspec records, and its check script a method of the
// class of each NPC that uses the row ("en_npc_" and the NPC's index + 1001); an AI row's start,
// goal and keep places (and its target, for the AIs that walk to a point: types 4, 6, 14, 16)
// are rows of a home-position sheet ("hp%04d", "hp%04db"), its two interests rows of
// r_npcinte_def, its script a method of the class of each NPC of its sheet, its succession a
// row of r_succession and its next AI a row of its own sheet. Texts and scripts are checked
// when the data holds text tables and class packs at all, and reads them all. A row naming what the data lacks
// would keep its NPC out of the field.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vireo::pack {

struct NpcRowData {
    using Bytes = std::vector<std::uint8_t>;
    struct Sheet {
        std::string path;  // where the check line names it: "<package>:<sheet>"
        std::string name;
        Bytes bytes;
    };
    std::vector<Sheet> sheets;  // the npcsch and npcai sheets
    Bytes definitions, talk, charaSpecs, interests, successions;
    std::string interestsPath;     // where r_npcinte_def was found
    std::set<std::string> points;  // the home-position sheets' row names
    std::string pointsPath;        // the first home-position sheet
    std::deque<std::pair<std::string, Bytes>> textTables;  // stem, bytes
    // A text table or class pack the check refused (its own line names it): the texts or
    // scripts are not checked against the rest.
    bool textsFailed = false, classesFailed = false;
    bool classesSeen = false;
    std::map<std::string, std::set<std::string>> methods;  // by class name

    // Takes a sheet of a package when it is one of the above (the home positions as names).
    void take(const std::string& packagePath, const std::string& name, const std::uint8_t* data, std::uint32_t size);
    // Takes the classes of a class file (their simple names).
    void takeClass(const std::uint8_t* data, std::size_t size);
};

// The check's lines, in sheet order: (where, why), why empty for a sheet whose rows are sound;
// a sheet with bad rows gives one line for each ("row <name>: ...").
std::vector<std::pair<std::string, std::string>> checkNpcRows(const NpcRowData& data);

// The interest definitions (r_npcinte_def: name, then the slot in the low 16 bits of word 1):
// each row 8 bytes at least, its slot one of the 64 (0-63) and no other row's. The home
// positions that name AI points of the population ("mp_", "ms_" and "mi_": free, standing and
// idle points) are numbered 00-15, as no other is looked for. Lines as checkNpcRows gives them;
// none for data that holds neither.
std::vector<std::pair<std::string, std::string>> checkNpcPlaces(const NpcRowData& data);

}  // namespace vireo::pack
