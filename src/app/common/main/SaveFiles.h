// Save slot files: the save folder, slot names, the 528-byte save header, the slot list the
// save screen shows, and writing, reading, deleting and copying slot files, locally or
// through the store's cloud files when those are active. The layout is in SaveFileFormat.txt
// beside this header. File work runs on the save worker thread; the slot list is guarded by
// its owner's lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include <plat/os/Clock.h>

namespace vireo::main {

constexpr std::int32_t kSaveSlotCount = 51;   // slot numbers 0-50
constexpr std::int32_t kAutoSaveSlot = 50;
constexpr std::int32_t kSaveSlotEntries = 52;  // every slot plus the new entry
constexpr std::int32_t kSaveHeaderSize = 528;
constexpr std::uint8_t kSaveHeaderFormat = 13;
constexpr std::uint64_t kSaveIconIdBase = 0x4008002320ull;
constexpr std::int32_t kSavePackLimit = 0x1600000;
constexpr std::uint8_t kNoSlot = 255;
constexpr std::int32_t kSaveDescriptionSize = 256;

// ---- pack table ----

// The image size S of "APP.DAT" (the automatic-save creator's image size). The pack table is
// built on the first use after this; a pack larger than 0x1600000 bytes stops the program.
void setSaveImageSize(std::int32_t size);
// 528 + S, or -1 before the image size is known.
std::int32_t getSlotFileSize();
// Offset and size of "HEADER" or "APP.DAT" (whole name); false for any other name.
bool findSavePackEntry(const char* name, std::int32_t* offset, std::int32_t* size);

// ---- folder and names ----

// The folder of the slot files: the user folder + "Brisklane/Hollinfall", or, without one,
// the fallback folder + "save". False when it does not fit.
bool makeSaveFolder(char* out, std::size_t capacity);
// The base of the fallback (the file layer's base folder); "." until set.
void setSaveFallbackFolder(const char* folder);
// "qorvex-%02d.dat"; false when it does not fit.
bool makeSlotFileName(std::int32_t slot, std::size_t size, char* buffer);
// The number after "qorvex-" (one or two digits, what follows is not checked), or -1.
// limitToSlots refuses numbers above 50.
std::int32_t parseSlotFileName(const char* name, bool limitToSlots = true);
// "%04d/%02d/%02d %d:%02d:%02d" in languages 0 and 1, else "%02d/%02d/%04d %d:%02d:%02d".
void formatSaveTime(const plat::os::LocalTime& time, std::int32_t language, std::size_t size, char* buffer);
// 100 ns units since 1601 of a Unix time.
std::uint64_t fileTimeFromUnix(std::int64_t seconds);

// True when slot files go through the store's cloud files.
bool isCloudSaveActive();

// ---- header ----

// A fresh header: format 13, the icon id from the database's icon index, the description
// with the play time.
void buildSaveHeader(std::uint8_t out[kSaveHeaderSize], bool automatic);
std::uint64_t getSaveHeaderIconId(const std::uint8_t header[kSaveHeaderSize]);
// The file the icon picture is read from: the stored id for area 0 and for area 2 with
// language 0; every other edition keeps its own pictures 4096 ids further on.
std::uint64_t saveIconFileId(std::uint64_t storedId, std::int32_t area, std::int32_t language);

// ---- slot list ----

struct SaveSlotEntry {
    bool inUse = false;  // header holds the slot's header for the screen
    std::uint8_t header[kSaveHeaderSize] = {};
    // Its icon picture was asked of the loaders (under position, for iconId) and is released
    // with the header.
    bool iconRequested = false;
    std::uint8_t position = 0;
    std::uint8_t slot = kNoSlot;
    std::uint64_t iconId = 0;
    std::uint64_t fileTime = 0;  // last write, 100 ns units since 1601 UTC
    char timeText[24] = {};
    bool missing = false;
    // The file fails its checks (cut short, another format, bytes that fail the save key's
    // check): the screen shows it as damaged and it is never loaded. Known once the header
    // is loaded.
    bool damaged = false;
    // Why it is damaged (a static text), null when it is not. What the listing sees (not a
    // file, a length no save has) is known at once; a bad header or contents once the header
    // is loaded. Known damage stays with the entry while the list lasts.
    const char* damage = nullptr;
    bool named = false;  // its damage has been named (once a list)
    char path[256] = {};  // local path, or the cloud file name
};

class SaveSlotList {
public:
    SaveSlotList() = default;
    // Releases the icons still requested.
    ~SaveSlotList();
    SaveSlotList(const SaveSlotList&) = delete;
    SaveSlotList& operator=(const SaveSlotList&) = delete;

    // Finds the slot files (local folder or cloud list) and, in save mode, prepares the new
    // entry. Replaces what the list held (its icons are released first). False when the folder cannot be listed (the list
    // is then empty, and in save mode the new entry is slot 0).
    bool build(bool saveMode, std::int32_t language);
    // Oldest first; positions renumbered.
    void sort();

    std::int32_t getCount() const { return count_; }
    SaveSlotEntry* getEntry(std::int32_t position);  // null outside the found entries
    SaveSlotEntry* getNewEntry() { return newEntry_; }
    SaveSlotEntry* getAutomaticEntry() { return automaticEntry_; }
    bool isSaveMode() const { return saveMode_; }
    std::uint8_t getCursor() const { return cursor_; }
    void setCursor(std::uint8_t position) { cursor_ = position; }
    // Position of the entry holding that slot, or 255.
    std::int32_t findPosition(std::int32_t slot) const;
    bool isFree(std::int32_t slot) const;
    std::int32_t smallestFree() const;  // -1 when every number is taken

    // Writes image as the slot's "APP.DAT" with a fresh header into a temporary file that
    // then replaces the slot file, so a failed write leaves the old slot whole. On success
    // records the slot as current (and, unless automatic, as last used). True on success.
    bool writeSlot(SaveSlotEntry* entry, const std::uint8_t* image, std::int32_t size, bool automatic);
    // Saves into the new entry: on success it joins the found entries and the next new
    // entry is prepared.
    bool saveNew(const std::uint8_t* image, std::int32_t size);
    // Reads "APP.DAT" of the entry; the bytes read, or -1 (also for a damaged entry). Records
    // the slot on success.
    std::int32_t readSlot(SaveSlotEntry* entry, std::uint8_t* image, std::int32_t capacity);
    // Reads the entry's 528-byte header into the entry and checks the whole file; a file that
    // cannot be read or checked is damaged, named once on the first load, and its header left
    // zero. False only for an entry of no slot. A found entry that is not damaged also has its
    // icon picture requested through the save host (once, until released).
    bool loadHeader(SaveSlotEntry* entry);
    // Lets the header go and releases the entry's icon picture.
    void releaseHeader(SaveSlotEntry* entry);
    // Releases every icon picture the list requested (the list is dropped or built again).
    void releaseIcons();
    // Deletes the entry's file; on success its number is free again and the new entry
    // (in save mode) takes the smallest free number.
    bool deleteSlot(std::int32_t position);
    // Prepares the entry for the automatic-save slot: the new entry when one exists (its
    // number becomes 50), else an entry at the end of the list. Null when the list is full.
    SaveSlotEntry* prepareAutomaticEntry();

private:
    void requestIcon(SaveSlotEntry* entry);
    void releaseIcon(SaveSlotEntry* entry);
    SaveSlotEntry* addEntry(std::int32_t slot, const char* path, std::uint64_t fileTime, std::int32_t language);
    // Marks the entry damaged for fault (null: nothing).
    static void markDamaged(SaveSlotEntry* entry, const char* fault);
    void prepareNewEntry();
    void setEntryTime(SaveSlotEntry* entry, std::uint64_t fileTime);

    SaveSlotEntry entries_[kSaveSlotEntries];
    SaveSlotEntry* newEntry_ = nullptr;
    SaveSlotEntry* automaticEntry_ = nullptr;
    std::int32_t count_ = 0;
    std::uint8_t cursor_ = 0;
    bool freeNumbers_[kSaveSlotCount] = {};
    bool saveMode_ = false;
    std::int32_t language_ = 0;
};

// ---- single-file routines ----

// Copies one slot's file onto another's (local only: with cloud files active it stops the
// program). True on success.
bool copySlotFile(std::int32_t from, std::int32_t to);
// Number of "*.dat" names with a number after "qorvex-" (any two digits), or the cloud file
// count; -1 when the folder cannot be listed.
std::int32_t countSlotFiles();
bool slotFileExists(std::int32_t slot);
// Reads "APP.DAT" of a slot file; bytes read or -1.
std::int32_t readSlotImage(std::int32_t slot, std::uint8_t* image, std::int32_t capacity);
// Writes a slot file (header then image) through a temporary file; true on success. A failure
// is named in one line (the slot, its file and why) and kept for lastSaveWriteFailure.
bool writeSlotFile(std::int32_t slot, const std::uint8_t header[kSaveHeaderSize], const std::uint8_t* image,
                   std::int32_t size, std::uint64_t* outFileTime);

// Why a slot write failed, in the kinds the player is told of.
enum class SaveWriteCause : std::int32_t {
    kNone,
    kNoSpace,        // the volume (or the store's quota) has no room for the slot
    kDenied,         // the save folder or the slot file cannot be written
    kFolderInPlace,  // a folder stands where the slot file goes
    kDevice,         // any other failure of the device or the store
};
struct SaveWriteFailure {
    std::int32_t slot = -1;  // -1 after a write that succeeded
    SaveWriteCause cause = SaveWriteCause::kNone;
};
// The calling thread's last slot write (the save worker's): which slot failed and why.
SaveWriteFailure lastSaveWriteFailure();
void clearSaveWriteFailure();
// Records a write refused before it started (a full volume), naming it as a failed write does.
void refuseSlotWrite(std::int32_t slot, SaveWriteCause cause, const char* why);
// Free bytes on the save folder's volume; -1 when unknown.
std::int64_t saveFolderFreeSpace();

}  // namespace vireo::main
