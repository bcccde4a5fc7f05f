// File ids: 64-bit names of game files. makeFileId composes an id from a resource name,
// a number and a text; fileIdToPath turns an id back into the file's relative path under the
// data folder, for files that no file list holds. The category (bits 4-7 of the high word,
// 1-14) selects the form. Ids and names come from data: a value no form can hold is reported
// and gives kNoFileId or an empty path, never a stop.
// The probe reads the area and language settings, zone slots, data sheets, the file
// controller and folder listings through IFileIdServices, which the application installs;
// until then every such question is answered "absent" (area 0, language 0, no zones, no
// sheets, no files). Tables are built once at start-up, then only read: any thread may call.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>

constexpr std::uint64_t kNoFileId = 0xFFFFFFFFu;  // category 0: no file
constexpr std::uint32_t kResidentSheetCount = 94;
constexpr std::uint32_t kSkeletonBucketCount = 256;
constexpr std::uint32_t kSkeletonFolderEntries = 512;  // listed per character folder
constexpr std::uint32_t kGateHashCount = 4;

// One data-sheet row as the probe needs it: its name, its number column and one text
// column (null when the sheet has none). The text stays valid while the sheet is loaded.
struct FileIdSheetRow {
    FixedName name;
    std::uint32_t number;
    const char* text;
};

// What the probe asks of the game. Each answer defaults to "absent"; the owners of the
// settings, zones, sheets and files override what they can answer.
class IFileIdServices {
public:
    // Area setting (0 when unset) and language index (0-10).
    virtual std::int32_t area() { return 0; }
    virtual std::int32_t languageIndex() { return 0; }
    // The zone code (4 characters) of a zone slot, false when the slot holds none; and the
    // slot of a zone code, -1 when none.
    virtual bool zoneCodeOfSlot(std::uint32_t slot, FixedName* code) { return false; }
    virtual std::int32_t slotOfZoneCode(const FixedName& code) { return -1; }
    // Rows of a registered sheet: the count (-1 when the sheet is not registered), a row by
    // index and a row by name (false when absent).
    virtual std::int32_t sheetRowCount(const char* sheet) { return -1; }
    virtual bool sheetRow(const char* sheet, std::int32_t row, FileIdSheetRow* out) { return false; }
    virtual bool findSheetRow(const char* sheet, const FixedName& name, FileIdSheetRow* out) { return false; }
    // Sound files come from the archives (then the file controller must hold their ids).
    virtual bool soundFilesInArchives() { return false; }
    virtual bool fileControllerHasId(std::uint64_t id) { return false; }
    // Lists the entry names of a folder under the data folder into names (at most max);
    // the count, or -1 when it cannot be listed.
    virtual std::int32_t listFolder(const char* path, FixedName* names, std::int32_t max) { return -1; }
    // The run flag that keeps the skeleton table empty.
    virtual bool skeletonTableDisabled() { return false; }

    virtual ~IFileIdServices() = default;
};

class FileIdProbe {
public:
    // Installs the game's services (null restores the absent answers). Call before the
    // tables are built; the services must outlive every later call.
    static void setServices(IFileIdServices* services);
    // Creates the lock held while sound paths are built; once, at application start.
    static void initSoundLookupLock();

    // kind 0-15; name, number and text as each kind reads them (text may be null).
    // kNoFileId, with a report, when the inputs fit no form.
    static std::uint64_t makeFileId(std::int32_t kind, const FixedName& name, std::uint32_t number,
                                     const char* text);
    // Writes the relative path of id into out (size bytes with the terminator). 0 on
    // success; -1 with out empty when the id has no loose-file form or the path does not fit.
    static std::int32_t fileIdToPath(std::uint64_t id, char* out, std::uint32_t size);
    // fileIdToPath in the shape the file controller calls for ids no list holds.
    static bool buildPathForController(std::uint32_t idLow, std::uint32_t idHigh, char* name, std::int32_t capacity);

    // Start-up tables. The skeleton table lists "mot/<folder>" for each character folder
    // (unless disabled), then the gate hash list is filled from the sheet "r_annalis".
    // Building again replaces what an earlier build made.
    static void buildSkeletonTable();
    // Reads every row of "r_soundfdic" plus the area letter; rows must be in FixedName
    // sort-key order. A missing sheet leaves the dictionary empty, with a report.
    static void buildSoundDictionary();
    // Frees the skeleton table and the dictionary (application shutdown, tests).
    static void clearTables();

    // Index of the weather text ("def", "rain", "snow") whose first character is c, else 0.
    static std::int32_t weatherIndex(std::int32_t c);
    // "" for areas 0, 2 and 5, "u" for any other (the current area when area is -1).
    static const char* languageLetter(std::int32_t area = -1);
    // 'a'-'z' for codes 1-26, 0 for 31 (no letter); -1 for 0 and 27-30.
    static std::int32_t letterFromCode(std::uint32_t code);

    // Rows of the built-in resident sheet table: name and file stem.
    static const char* residentSheetName(std::uint32_t row);
    static const char* residentSheetStem(std::uint32_t row);
    // Row of a resident sheet name, or kResidentSheetCount.
    static std::uint32_t findResidentSheet(const char* name);

    // The skeleton folder of (letter, number), or null.
    static const FixedName* findSkeleton(std::int32_t letter, std::uint32_t number);
    static std::uint32_t skeletonCount();
    // The gate hash of row (0 past the list's end).
    static std::uint32_t gateHash(std::uint32_t row);
    // The dictionary value of a sound name, false when absent.
    static bool findSound(const FixedName& name, std::uint32_t* value);
};
