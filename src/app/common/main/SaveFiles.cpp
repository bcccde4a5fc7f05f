/*
 * Reads, writes, copies, counts and deletes slot files, in the store's cloud files when the
 * started client has them enabled and in a local folder otherwise, and keeps the list of slots
 * behind the save screen. A slot file is a fixed header followed by the image, and its exact
 * length can be checked only after setSaveImageSize has run. SaveSlotList::build judges files by
 * name, kind and length; loadHeader later reads and deciphers a whole file, and readSlot goes
 * through it before handing out an image. The free-number table, the entry count and the new entry
 * just past that count must change together. The cause of a failed write is kept per thread, so it
 * has to be asked for on the thread that wrote.
 */
#include <app/common/main/SaveFiles.h>

#include <app/common/main/RegionSettings.h>
#include <app/common/main/SaveDataCreators.h>
#include <util/lib_gf/SaveCipher.h>

#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Solution/StoreClient.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/os/Process.h>

namespace vireo::main {
namespace {

using Remote = Varn::Kiva::Engine::Solution::Steam::RemoteStorageContext;

// Seven characters long: parseSlotFileName compares and skips exactly 7, and makeSlotFileName
// spells the same prefix in its format string, so the three change together.
constexpr const char* kSlotPrefix = "qorvex-";
// Seconds from the start of 1601, where Windows file times begin, to the Unix epoch.
constexpr std::int64_t kUnixToFileTimeSeconds = 11644473600;

// -1 until setSaveImageSize runs. While it is negative, getSlotFileSize answers -1 and APP.DAT is
// not found in the pack table.
std::atomic<std::int32_t> gImageSize{-1};
// Guards gFallbackFolder, which makeSaveFolder copies out while another thread could be setting
// it.
std::mutex gFallbackLock;
char gFallbackFolder[256] = ".";

void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line longer than 511 characters is cut, not refused.
void logf(const char* format, ...) {
    char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Varn::Kiva::Engine::EngineLog(text, 2);
}

// Every file operation is bracketed for the database's content-list refresh.
struct FileWork {
    // Held as a local object so that each early return of a file operation also closes the
    // bracket.
    FileWork() { db::beginSave(); }
    ~FileWork() { db::endSave(); }
    FileWork(const FileWork&) = delete;
    FileWork& operator=(const FileWork&) = delete;
};

// Null means local files. The state is asked for again by each operation, so nothing here
// remembers which storage an earlier call used.
Remote* remoteStorage() {
    auto* client = Varn::Kiva::Engine::Solution::GetStartedStoreClient();
    Remote* remote = client ? client->getRemoteStorage() : nullptr;
    return remote && remote->isCloudEnabled() ? remote : nullptr;
}

// Writes the lowest byte first whatever the machine's byte order, so that getLe64 reads the same
// value back.
void putLe64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

std::uint64_t getLe64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// On false the buffer may hold nothing or a truncated path and must not be used.
bool slotPath(std::int32_t slot, char* out, std::size_t capacity) {
    char folder[256], name[32];
    if (!makeSaveFolder(folder, sizeof folder) || !makeSlotFileName(slot, sizeof name, name)) return false;
    int n = std::snprintf(out, capacity, "%s/%s", folder, name);
    return n > 0 && std::size_t(n) < capacity;
}

bool endsWithDat(const char* name) {
    std::size_t n = std::strlen(name);
    if (n < 4) return false;
    const char* e = name + n - 4;
    // Setting bit 0x20 folds ASCII capitals to small letters ('D' 0x44 becomes 'd' 0x64), so
    // ".DAT" and ".dat" both match.
    return e[0] == '.' && (e[1] | 0x20) == 'd' && (e[2] | 0x20) == 'a' && (e[3] | 0x20) == 't';
}

std::uint64_t localFileTime(const char* path) {
    std::int64_t t = plat::fs::lastWriteTime(path);
    // A time that cannot be read becomes 0, which sort places before every real time.
    return t < 0 ? 0 : fileTimeFromUnix(t);
}

// The local path of the entry's slot file, or its cloud name.
void setEntryPath(SaveSlotEntry* e) {
    char path[512];
    // The bare file name also stands in when the local path does not fit.
    if (remoteStorage() || !slotPath(e->slot, path, sizeof path)) makeSlotFileName(e->slot, sizeof path, path);
    std::snprintf(e->path, sizeof e->path, "%.255s", path);
}

// A write that was cut off (a kill, a power cut) leaves "<slot file>.tmp" behind. Nothing else
// writes that name, and file work is serial, so one found outside a write is stale.
void removeStaleTemp(const char* temp) {
    // Testing first keeps the ordinary case, no leftover file, out of the log.
    if (plat::fs::isFile(temp) && !plat::fs::remove(temp))
        logf("[SaveFile] cannot remove the stale %s (%s)\n", temp, plat::fs::errorName(plat::fs::lastError()));
}

// The damage a slot file can have, as its line names it.
constexpr const char* kCutShort = "it is cut short";
constexpr const char* kLongerThanASave = "it is longer than a save";
constexpr const char* kLongerThanAnySave = "it is larger than any save can be";
constexpr const char* kNotAFile = "it is not a file (a FIFO, a device or a socket stands in its place)";
constexpr const char* kUnreadable = "it cannot be read";

// The fault of a slot file of that length (-1: it cannot be measured), or null: shorter than
// its header, longer than the largest pack, or of another length than this build's saves.
const char* listedLengthFault(std::int64_t length) {
    // The fixed bounds come before the exact length, so they hold even while the image size is
    // unknown.
    if (length < 0) return kUnreadable;
    if (length < kSaveHeaderSize) return kCutShort;
    if (length > kSavePackLimit) return kLongerThanAnySave;
    const std::int32_t whole = getSlotFileSize();
    // With a known size only one length passes: one byte less is reported as cut short, one byte
    // more as longer than a save.
    if (whole >= 0 && length != whole) return length < whole ? kCutShort : kLongerThanASave;
    return nullptr;
}

// The fault of a local slot file that is no regular file or cannot be opened: something else
// stands there (a FIFO, a device), or it is gone or unreadable.
const char* localKindFault(const char* path) {
    // A regular file that could not be opened, or a path with no readable time, counts as
    // unreadable; what remains exists but is something other than a file.
    if (plat::fs::isFile(path) || plat::fs::lastWriteTime(path) < 0) return kUnreadable;
    return kNotAFile;
}

// After the rename: without this a power cut can bring the previous file back.
bool flushSaveFolder(const char* folder) {
    if (plat::fs::flushFolder(folder)) return true;
    logf("[SaveFile] cannot make %s durable (%s)\n", folder, plat::fs::errorName(plat::fs::lastError()));
    return false;
}

// The whole pack in memory, for a cloud write.
std::vector<std::uint8_t> buildPack(const std::uint8_t* header, const std::uint8_t* image, std::int32_t size) {
    std::vector<std::uint8_t> pack(std::size_t(kSaveHeaderSize) + std::size_t(size));
    std::memcpy(pack.data(), header, kSaveHeaderSize);
    // With size 0 the image pointer may be null, so it is not handed to memcpy.
    if (size > 0) std::memcpy(pack.data() + kSaveHeaderSize, image, std::size_t(size));
    return pack;
}

// One record per thread: a save running on the worker does not disturb what another thread reads
// through lastSaveWriteFailure.
thread_local SaveWriteFailure tWriteFailure;

// Names a failed slot write in one line and keeps its cause; returns false for the caller.
bool failWrite(std::int32_t slot, const char* where, SaveWriteCause cause, const char* why,
               const char* outcome = "the slot keeps its previous save") {
    // The default outcome text is true for failures before the new file replaces the old one; a
    // caller failing after that point has to pass its own.
    tWriteFailure = SaveWriteFailure{slot, cause};
    reportDataProblem("[SaveFile] cannot save slot %d (%s): %s: %s", int(slot), where, why, outcome);
    return false;
}

SaveWriteCause causeOf(plat::fs::Error error) {
    switch (error) {
    case plat::fs::Error::NoSpace: return SaveWriteCause::kNoSpace;
    case plat::fs::Error::Denied: return SaveWriteCause::kDenied;
    // Every other error counts as a device failure, so a new error value needs its own case only
    // if it should be told apart.
    default: return SaveWriteCause::kDevice;
    }
}

SaveWriteCause causeOf(plat::store::FileFailure failure) {
    using plat::store::FileFailure;
    switch (failure) {
    // A full quota and a full disk are reported as one cause.
    case FileFailure::kQuota:
    case FileFailure::kNoSpace: return SaveWriteCause::kNoSpace;
    case FileFailure::kDenied: return SaveWriteCause::kDenied;
    case FileFailure::kFolderInPlace: return SaveWriteCause::kFolderInPlace;
    default: return SaveWriteCause::kDevice;
    }
}

}  // namespace

SaveWriteFailure lastSaveWriteFailure() { return tWriteFailure; }

void clearSaveWriteFailure() { tWriteFailure = SaveWriteFailure{}; }

// Records a refusal decided before any file work, in the same form as a failed write, so that
// lastSaveWriteFailure answers for both.
void refuseSlotWrite(std::int32_t slot, SaveWriteCause cause, const char* why) {
    char where[64];
    if (!makeSlotFileName(slot, sizeof where, where)) std::snprintf(where, sizeof where, "no file");
    failWrite(slot, where, cause, why ? why : "it was refused");
}

// ---- pack table ----

void setSaveImageSize(std::int32_t size) {
    // The sum is made in 64 bits, because a size near the 32-bit maximum would overflow once the
    // header is added.
    if (size < 0 || std::int64_t(size) + kSaveHeaderSize > kSavePackLimit)
        plat::os::fatal("[SaveFile] a slot file of %lld bytes passes the pack limit of %d",
                        (long long)size + kSaveHeaderSize, kSavePackLimit);
    gImageSize.store(size);
}

std::int32_t getSlotFileSize() {
    std::int32_t s = gImageSize.load();
    // The sum fits in 32 bits because setSaveImageSize has checked it against the pack limit.
    return s < 0 ? -1 : s + kSaveHeaderSize;
}

// Describes the layout that writeSlotFile produces: the header at offset 0 and the image straight
// after it. Either output pointer may be null.
bool findSavePackEntry(const char* name, std::int32_t* offset, std::int32_t* size) {
    if (!name) return false;
    if (std::strcmp(name, "HEADER") == 0) {
        if (offset) *offset = 0;
        if (size) *size = kSaveHeaderSize;
        return true;
    }
    // The image has no known length before setSaveImageSize, so until then the name is reported as
    // not found.
    if (std::strcmp(name, "APP.DAT") == 0 && gImageSize.load() >= 0) {
        if (offset) *offset = kSaveHeaderSize;
        if (size) *size = gImageSize.load();
        return true;
    }
    return false;
}

// ---- folder and names ----

void setSaveFallbackFolder(const char* folder) {
    std::lock_guard<std::mutex> hold(gFallbackLock);
    std::snprintf(gFallbackFolder, sizeof gFallbackFolder, "%s", folder ? folder : ".");
}

// Tries the application data folder, then the documents folder, then the fallback. The first two
// get the tail "Brisklane/Hollinfall", the fallback gets "save", so the default fallback "."
// yields "./save". The folder is only named here; writeSlotFile creates it.
bool makeSaveFolder(char* out, std::size_t capacity) {
    char user[256];
    const char* tail = "Brisklane/Hollinfall";
    bool found = plat::fs::userFolder(plat::fs::UserFolder::ApplicationData, user, sizeof user) ||
                 plat::fs::userFolder(plat::fs::UserFolder::Documents, user, sizeof user);
    if (!found) {
        std::lock_guard<std::mutex> hold(gFallbackLock);
        // Copied under the lock, so the formatting below works on a string that cannot change.
        std::snprintf(user, sizeof user, "%s", gFallbackFolder);
        tail = "save";
    }
    int n = std::snprintf(out, capacity, "%s/%s", user, tail);
    // A truncated path would name another folder, so it is refused.
    if (n <= 0 || std::size_t(n) >= capacity) return false;
    // The rest of the code joins with '/' and saveFolderFreeSpace cuts at '/', so backslashes from
    // the platform are turned round here.
    for (char* c = out; *c; ++c)
        if (*c == '\\') *c = '/';
    return true;
}

// Pads to two digits: slot 7 gives "qorvex-07.dat". The slot's range is not checked here, and the
// size comes before the buffer in the arguments.
bool makeSlotFileName(std::int32_t slot, std::size_t size, char* buffer) {
    int n = std::snprintf(buffer, size, "qorvex-%02d.dat", slot);
    return n > 0 && std::size_t(n) < size;
}

// Returns the number after the prefix, or -1. Both "qorvex-7.dat" and "qorvex-07.dat" give 7, so
// callers that fill a list must handle two names for one slot. With limitToSlots a number above
// kAutoSaveSlot also gives -1, which lets build use the result as a table index.
std::int32_t parseSlotFileName(const char* name, bool limitToSlots) {
    if (!name || std::strncmp(name, kSlotPrefix, 7) != 0) return -1;
    const char* p = name + 7;
    if (p[0] < '0' || p[0] > '9') return -1;
    std::int32_t number = p[0] - '0';
    // Reading p[1] stays inside the string: p[0] was a digit, so at worst p[1] is the terminator.
    if (p[1] >= '0' && p[1] <= '9') number = number * 10 + (p[1] - '0');
    if (limitToSlots && number > kAutoSaveSlot) return -1;
    return number;
}

// Languages 0 and 1 put the year first, the others the day. The hour is not padded, so four
// minutes past seven starts "7:04".
void formatSaveTime(const plat::os::LocalTime& t, std::int32_t language, std::size_t size, char* buffer) {
    if (language == 0 || language == 1)
        std::snprintf(buffer, size, "%04d/%02d/%02d %d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    else
        std::snprintf(buffer, size, "%02d/%02d/%04d %d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute, t.second);
}

// File times count units of 100 ns, ten million to the second: Unix time 0 becomes
// 116444736000000000. setEntryTime does the reverse.
std::uint64_t fileTimeFromUnix(std::int64_t seconds) {
    return std::uint64_t(seconds + kUnixToFileTimeSeconds) * 10000000ull;
}

bool isCloudSaveActive() { return remoteStorage() != nullptr; }

// ---- header ----

void buildSaveHeader(std::uint8_t out[kSaveHeaderSize], bool automatic) {
    // Bytes not set below stay zero, so equal inputs give equal headers.
    std::memset(out, 0, kSaveHeaderSize);
    out[0] = kSaveHeaderFormat;
    const std::int32_t icon = db::getSaveIconIndex(automatic);
    // Icon ids lie 16 apart, so index 3 is the base plus 48. The cast through 32 bits keeps a
    // negative index from being sign-extended to 64.
    putLe64(out + 8, kSaveIconIdBase + 16ull * std::uint64_t(std::uint32_t(icon)));
    // Play time runs at 300,000 ticks a second: 1,117,500,000 ticks are 3,725 seconds, written as
    // "001:02:05".
    std::uint64_t seconds = db::getPlayTimeTicks() / 300000u;
    // Caps the time at 999:59:59, the largest value the three-digit hour field holds.
    if (seconds > 3599999) seconds = 3599999;
    // The text system that would put this into "$ps3svstr0" does not exist yet; the play
    // time alone is what the description carries.
    std::snprintf(reinterpret_cast<char*>(out + 16), kSaveDescriptionSize, "%03d:%02d:%02d", int(seconds / 3600),
                  int(seconds / 60 % 60), int(seconds % 60));
}

std::uint64_t getSaveHeaderIconId(const std::uint8_t header[kSaveHeaderSize]) { return getLe64(header + 8); }

// Headers store the id without regard to the edition; the shift is applied only when an icon is
// asked for. Area 0, and area 2 with language 0, use the stored id as it is; every other pair adds
// 4096.
std::uint64_t saveIconFileId(std::uint64_t storedId, std::int32_t area, std::int32_t language) {
    constexpr std::uint64_t kOtherEdition = 4096;
    return area == 0 || (area == 2 && language == 0) ? storedId : storedId + kOtherEdition;
}

// ---- single files ----

std::int64_t saveFolderFreeSpace() {
    char folder[256];
    if (!makeSaveFolder(folder, sizeof folder)) return -1;
    // The folder may not exist yet: ask for the nearest existing parent.
    std::int64_t space = plat::fs::freeSpace(folder);
    // Cuts one folder at a time from the end until a parent answers. If neither "Brisklane" nor
    // "Hollinfall" exists, the third question is about the user folder itself. The walk stops
    // before the root, and -1 remains when nothing answered.
    for (char* slash = std::strrchr(folder, '/'); space < 0 && slash && slash != folder; slash = std::strrchr(folder, '/')) {
        *slash = 0;
        space = plat::fs::freeSpace(folder);
    }
    return space;
}

// Returns true only once the pack is stored; locally that means written whole, flushed, moved over
// the old file and the folder flushed. The image is stored exactly as given, so any enciphering
// must already be done. outFileTime may be null and is set only on success.
bool writeSlotFile(std::int32_t slot, const std::uint8_t header[kSaveHeaderSize], const std::uint8_t* image,
                   std::int32_t size, std::uint64_t* outFileTime) {
    FileWork work;
    // Clearing first means that after a success lastSaveWriteFailure reports no old cause.
    tWriteFailure = SaveWriteFailure{};
    char name[32];
    if (size < 0 || !makeSlotFileName(slot, sizeof name, name))
        return failWrite(slot, "no file", SaveWriteCause::kDevice, "it has no slot file of its own");
    if (Remote* remote = remoteStorage()) {
        char where[96];
        std::snprintf(where, sizeof where, "%s in the store's cloud files", name);
        // The store takes a file in one call, so header and image are joined in memory first.
        std::vector<std::uint8_t> pack = buildPack(header, image, size);
        if (!remote->writeFile(name, pack.data(), std::int32_t(pack.size()))) {
            const char* why = nullptr;
            const plat::store::FileFailure failure = remote->getLastFailure(&why);
            // The store's own reason is preferred; the general text covers a null or empty one.
            return failWrite(slot, where, causeOf(failure), why && *why ? why : "the store refused the write");
        }
        if (outFileTime) *outFileTime = fileTimeFromUnix(remote->getFileTimestamp(name));
        return true;
    }
    // temp is 8 bytes larger than path, so the 4 characters of ".tmp" always fit.
    char folder[256], path[512], temp[520], why[768];
    if (!makeSaveFolder(folder, sizeof folder) || !slotPath(slot, path, sizeof path))
        return failWrite(slot, name, SaveWriteCause::kDevice, "the save folder's path is too long");
    std::snprintf(temp, sizeof temp, "%s.tmp", path);
    logf("CreateWriteFileSafe : %s\n", path);
    removeStaleTemp(temp);  // before the free-space check: it may hold a whole slot's bytes
    // No rename replaces a folder: nothing is written beside one.
    if (plat::fs::isFolder(path))
        return failWrite(slot, path, SaveWriteCause::kFolderInPlace, "a folder stands where its file goes");
    const std::int64_t required = std::int64_t(kSaveHeaderSize) + size;
    const std::int64_t space = saveFolderFreeSpace();
    // A negative space means it could not be measured; the save then goes ahead and the write
    // itself shows whether there is room.
    if (space >= 0 && space < required) {
        logf("CreateWriteFileSafe : %s needs %lld bytes, %lld free\n", path, (long long)required, (long long)space);
        std::snprintf(why, sizeof why, "the folder has %lld bytes free of the %lld needed", (long long)space,
                      (long long)required);
        return failWrite(slot, path, SaveWriteCause::kNoSpace, why);
    }
    // Comes after the space check, which copes with a missing folder, so a full disk does not
    // leave new empty folders behind.
    if (!plat::fs::createFolders(folder)) {
        const plat::fs::Error error = plat::fs::lastError();
        std::snprintf(why, sizeof why, "the folder %s cannot be made (%s)", folder, plat::fs::errorName(error));
        return failWrite(slot, path, causeOf(error), why);
    }
    // The old slot stays whole until the new file is complete and replaces it.
    plat::fs::Handle h = plat::fs::open(temp, plat::fs::kOpenWrite | plat::fs::kOpenCreate | plat::fs::kOpenTruncate);
    if (h == plat::fs::kInvalidHandle) {
        const plat::fs::Error error = plat::fs::lastError();
        std::snprintf(why, sizeof why, "%s cannot be written (%s)", temp, plat::fs::errorName(error));
        return failWrite(slot, path, causeOf(error), why);
    }
    std::int64_t done = plat::fs::write(h, header, kSaveHeaderSize);
    logf("WritePackFile : file=%s offset=%d byte=%d/%lld\n", "HEADER", 0, kSaveHeaderSize, (long long)done);
    // A short header write skips the image, and the failure path below removes the partial file.
    bool ok = done == kSaveHeaderSize;
    if (ok && size > 0) {
        done = plat::fs::write(h, image, size);
        logf("WritePackFile : file=%s offset=%d byte=%d/%lld\n", "APP.DAT", kSaveHeaderSize, size, (long long)done);
        ok = done == size;
    }
    // Taken at once, because the flush and the close that follow could overwrite the last error.
    plat::fs::Error error = plat::fs::lastError();
    // The data must reach the disk before the rename. Otherwise a power cut could leave the slot's
    // name on a file whose contents were not yet stored.
    if (ok && !plat::fs::flush(h)) {
        ok = false;
        error = plat::fs::lastError();
    }
    // Closed before the replacement, since Windows normally refuses to rename a file that is still
    // open.
    plat::fs::close(h);
    // Remembers which stage was reached, so the message can tell an incomplete file from a failed
    // replacement.
    const bool written = ok;
    if (ok && !plat::fs::replaceFile(temp, path)) {
        ok = false;
        error = plat::fs::lastError();
    }
    if (!ok) {
        // Only the temporary file is removed; the slot file has not been touched on this path.
        plat::fs::remove(temp);
        std::snprintf(why, sizeof why, "%s (%s)",
                      written ? "the new file cannot replace it" : "the new file cannot be written whole",
                      plat::fs::errorName(error));
        return failWrite(slot, path, causeOf(error), why);
    }
    // The new file already stands in place here, so the outcome text differs from the default. The
    // call still returns false and outFileTime stays unset.
    if (!plat::fs::flushFolder(folder)) {
        std::snprintf(why, sizeof why, "the folder %s cannot be made durable (%s)", folder,
                      plat::fs::errorName(plat::fs::lastError()));
        return failWrite(slot, path, SaveWriteCause::kDevice, why, "the new save may not outlast a power cut");
    }
    if (outFileTime) *outFileTime = localFileTime(path);
    return true;
}

// Copies the image part without its header and returns its length, or -1. The bytes are still
// enciphered, and no contents are checked; SaveSlotList::readSlot does the checks before it calls
// this.
std::int32_t readSlotImage(std::int32_t slot, std::uint8_t* image, std::int32_t capacity) {
    FileWork work;
    char name[32];
    if (!image || capacity <= 0 || !makeSlotFileName(slot, sizeof name, name)) return -1;
    if (Remote* remote = remoteStorage()) {
        const std::int32_t whole = remote->getFileSize(name);
        // The length is compared with the capacity before anything is copied, so an image that is
        // too large is refused, not truncated.
        if (whole < kSaveHeaderSize || whole - kSaveHeaderSize > capacity) return -1;
        // The store reads from the start of the file, so the whole pack goes into a temporary
        // buffer and the header is dropped afterwards.
        std::vector<std::uint8_t> pack(static_cast<std::size_t>(whole));
        if (!remote->readFile(name, pack.data(), whole)) return -1;
        std::memcpy(image, pack.data() + kSaveHeaderSize, std::size_t(whole - kSaveHeaderSize));
        return whole - kSaveHeaderSize;
    }
    char path[512];
    if (!slotPath(slot, path, sizeof path)) return -1;
    logf("CreateReadFileSafe : %s\n", path);
    plat::fs::Handle h = plat::fs::open(path, plat::fs::kOpenRead);
    if (h == plat::fs::kInvalidHandle) return -1;
    const std::int64_t whole = plat::fs::size(h);
    std::int32_t result = -1;
    // The seek has to land exactly behind the header; otherwise header bytes would be read as
    // image.
    if (whole > kSaveHeaderSize && whole - kSaveHeaderSize <= capacity &&
        plat::fs::seek(h, kSaveHeaderSize, plat::fs::Whence::Begin) == kSaveHeaderSize) {
        const std::int64_t want = whole - kSaveHeaderSize;
        const std::int64_t got = plat::fs::read(h, image, want);
        logf("ReadPackFile : file=%s offset=%d byte=%lld/%lld\n", "APP.DAT", kSaveHeaderSize, (long long)want, (long long)got);
        // A short read counts as a failure, though the buffer may already be partly overwritten by
        // then.
        if (got == want) result = std::int32_t(got);
    }
    plat::fs::close(h);
    return result;
}

// Copies the bytes as they stand, header included, without checking or deciphering them. The
// target is replaced through a temporary file, as in writeSlotFile.
bool copySlotFile(std::int32_t from, std::int32_t to) {
    if (remoteStorage()) plat::os::fatal("[SaveFile] slot files cannot be copied while cloud files are active");
    FileWork work;
    char source[512], target[512], temp[520];
    if (!slotPath(from, source, sizeof source) || !slotPath(to, target, sizeof target)) return false;
    const std::int64_t size = plat::fs::fileSize(source);
    // The length sets the size of the allocation below, so it is bounded first.
    if (size < 0 || size > kSavePackLimit) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    plat::fs::Handle in = plat::fs::open(source, plat::fs::kOpenRead);
    if (in == plat::fs::kInvalidHandle) return false;
    const bool read = size == 0 || plat::fs::read(in, bytes.data(), size) == size;
    plat::fs::close(in);
    if (!read) return false;
    std::snprintf(temp, sizeof temp, "%s.tmp", target);
    removeStaleTemp(temp);
    plat::fs::Handle out = plat::fs::open(temp, plat::fs::kOpenWrite | plat::fs::kOpenCreate | plat::fs::kOpenTruncate);
    if (out == plat::fs::kInvalidHandle) return false;
    bool ok = size == 0 || plat::fs::write(out, bytes.data(), size) == size;
    // The flush runs even after a failed write; failure of either one prevents the replacement.
    ok = plat::fs::flush(out) && ok;
    plat::fs::close(out);
    if (!ok || !plat::fs::replaceFile(temp, target)) {
        plat::fs::remove(temp);
        return false;
    }
    char folder[256];
    // False here can also mean that the copy is in place but the folder could not be flushed.
    return makeSaveFolder(folder, sizeof folder) && flushSaveFolder(folder);
}

namespace {

struct CountContext {
    std::int32_t count = 0;
};

// Counts names, not slots: "qorvex-7.dat" and "qorvex-07.dat" add two, and numbers above the slot
// range count as well.
bool countVisit(const plat::fs::FolderEntry& e, void* context) {
    if (!e.isFolder && endsWithDat(e.name) && parseSlotFileName(e.name, false) >= 0)
        ++static_cast<CountContext*>(context)->count;
    return true;
}

}  // namespace

// Returns -1 when the local folder cannot be named or listed. The cloud answer is the store's own
// count of its files, without a look at their names.
std::int32_t countSlotFiles() {
    FileWork work;
    if (Remote* remote = remoteStorage()) return remote->getFileCount();
    char folder[256];
    if (!makeSaveFolder(folder, sizeof folder)) return -1;
    CountContext context;
    // No folder yet means no saves yet, which is 0 and not an error.
    if (!plat::fs::isFolder(folder)) return 0;
    if (plat::fs::listFolder(folder, countVisit, &context) < 0) return -1;
    return context.count;
}

// Tells only whether a file is there; a damaged one exists too.
bool slotFileExists(std::int32_t slot) {
    FileWork work;
    char name[32];
    if (!makeSlotFileName(slot, sizeof name, name)) return false;
    if (Remote* remote = remoteStorage()) return remote->getFileSize(name) >= 0;
    char path[512];
    return slotPath(slot, path, sizeof path) && plat::fs::isFile(path);
}

// ---- slot list ----

SaveSlotList::~SaveSlotList() { releaseIcons(); }

// Rebuilds the list from storage in listing order; call sort afterwards for order by time. Returns
// false when the local folder cannot be named or listed, and entries found before that failure
// stay in the list.
bool SaveSlotList::build(bool saveMode, std::int32_t language) {
    // Must come first: a release needs the old entries' icon ids and positions and the old
    // language_, all of which are overwritten below.
    releaseIcons();
    FileWork work;
    for (SaveSlotEntry& e : entries_) e = SaveSlotEntry{};
    newEntry_ = automaticEntry_ = nullptr;
    count_ = 0;
    cursor_ = 0;
    saveMode_ = saveMode;
    language_ = language;
    for (bool& f : freeNumbers_) f = true;
    bool listed = true;
    if (Remote* remote = remoteStorage()) {
        const std::int32_t files = remote->getFileCount();
        for (std::int32_t i = 0; i < files && count_ < kSaveSlotCount; ++i) {
            char name[256];
            if (!remote->getFileNameAndSize(i, name, sizeof name)) continue;
            const std::int32_t slot = parseSlotFileName(name);
            // Skips foreign names and a second file for a slot already listed. The negative test
            // has to come first, because the number then indexes the table.
            if (slot < 0 || !freeNumbers_[slot]) continue;
            SaveSlotEntry* e = addEntry(slot, name, fileTimeFromUnix(remote->getFileTimestamp(name)), language);
            const std::int32_t size = remote->getFileSize(name);
            if (size >= 0) {
                // A sound length yields null, which markDamaged ignores.
                markDamaged(e, listedLengthFault(size));
            } else {
                // Listed, so it is there: a size the store cannot give is a file it cannot read.
                const plat::store::FileFailure failure = remote->getLastFailure();
                markDamaged(e, failure == plat::store::FileFailure::kNotAFile ? kNotAFile
                               : failure == plat::store::FileFailure::kTooLarge ? kLongerThanAnySave
                                                                                 : kUnreadable);
            }
        }
    } else {
        char folder[256];
        struct Found {
            std::int32_t slot;
            char name[256];
        };
        // The visitor only collects names. Stale files are removed and the found ones measured
        // after the listing, so the folder does not change while it is being walked.
        struct Listing {
            std::vector<Found> slots;
            std::vector<std::string> staleTemps;
        } listing;
        auto visit = [](const plat::fs::FolderEntry& e, void* context) {
            auto* list = static_cast<Listing*>(context);
            if (e.isFolder) return true;
            const std::size_t n = std::strlen(e.name);
            // Dropping ".tmp" from "qorvex-07.dat.tmp" leaves a slot file's name, so it is
            // collected; temporary files of other names are left alone. This test precedes the
            // limit on slots, so leftovers are still found once that is reached.
            if (n > 4 && std::strcmp(e.name + n - 4, ".tmp") == 0) {
                const std::string slotName(e.name, n - 4);
                if (endsWithDat(slotName.c_str()) && parseSlotFileName(slotName.c_str(), false) >= 0)
                    list->staleTemps.push_back(e.name);
                return true;
            }
            if (!endsWithDat(e.name) || list->slots.size() >= std::size_t(kSaveSlotCount)) return true;
            const std::int32_t slot = parseSlotFileName(e.name);
            if (slot < 0) return true;
            Found f{slot, {}};
            std::snprintf(f.name, sizeof f.name, "%s", e.name);
            list->slots.push_back(f);
            return true;
        };
        // A missing folder is an empty list and a success. If the folder cannot be named, both
        // collections stay empty and the loops below do not touch its buffer.
        listed = makeSaveFolder(folder, sizeof folder) &&
                 (!plat::fs::isFolder(folder) || plat::fs::listFolder(folder, visit, &listing) >= 0);
        for (const std::string& name : listing.staleTemps) {
            char path[512];
            std::snprintf(path, sizeof path, "%s/%s", folder, name.c_str());
            removeStaleTemp(path);
        }
        const std::vector<Found>& found = listing.slots;
        for (const Found& f : found) {
            // "qorvex-7.dat" and "qorvex-07.dat" name one slot; the first one listed counts.
            if (!freeNumbers_[f.slot]) continue;
            char path[512];
            std::snprintf(path, sizeof path, "%s/%s", folder, f.name);
            SaveSlotEntry* e = addEntry(f.slot, path, localFileTime(path), language);
            // By its kind and length alone, before anything of it is read: a FIFO is never
            // opened, a file of gigabytes never read.
            markDamaged(e, plat::fs::isFile(path) ? listedLengthFault(plat::fs::fileSize(path)) : localKindFault(path));
        }
    }
    // Done last, because the choice of the smallest free number needs every used one marked.
    if (saveMode_) prepareNewEntry();
    return listed;
}

// Keeps the raw time for sorting and its text for the screen in step, so change the time through
// here. It formats with language_, which build sets before it adds entries.
void SaveSlotList::setEntryTime(SaveSlotEntry* e, std::uint64_t fileTime) {
    e->fileTime = fileTime;
    const std::int64_t unix = std::int64_t(fileTime / 10000000ull) - kUnixToFileTimeSeconds;
    formatSaveTime(plat::os::localTimeOf(unix), language_, sizeof e->timeText, e->timeText);
}

// The caller must have checked that the slot is in range and still free and that there is room.
// The entry's position equals its index, which getEntry relies on.
SaveSlotEntry* SaveSlotList::addEntry(std::int32_t slot, const char* path, std::uint64_t fileTime, std::int32_t) {
    SaveSlotEntry& e = entries_[count_];
    e = SaveSlotEntry{};
    e.position = std::uint8_t(count_);
    e.slot = std::uint8_t(slot);
    std::snprintf(e.path, sizeof e.path, "%s", path);
    setEntryTime(&e, fileTime);
    freeNumbers_[slot] = false;
    ++count_;
    return &e;
}

std::int32_t SaveSlotList::smallestFree() const {
    for (std::int32_t i = 0; i < kSaveSlotCount; ++i)
        if (freeNumbers_[i]) return i;
    return -1;
}

bool SaveSlotList::isFree(std::int32_t slot) const { return slot >= 0 && slot < kSaveSlotCount && freeNumbers_[slot]; }

// Puts the entry for a new save just past the listed ones without counting it, so getEntry does
// not return it before saveNew raises the count. newEntry_ stays null when there is no place or no
// free number.
void SaveSlotList::prepareNewEntry() {
    newEntry_ = nullptr;
    const std::int32_t slot = smallestFree();
    // After a deletion the deleted entry keeps its place, so the new one may be the 52nd.
    if (count_ >= kSaveSlotEntries || slot < 0) return;
    SaveSlotEntry& e = entries_[count_];
    e = SaveSlotEntry{};
    e.position = std::uint8_t(count_);
    e.slot = std::uint8_t(slot);
    buildSaveHeader(e.header, false);
    // The header was built in memory, so the entry is marked as loaded and loadHeader does not
    // look for a file.
    e.inUse = true;
    setEntryPath(&e);
    newEntry_ = &e;
}

// Oldest first; equal times go by the lower slot number. Positions are numbered again because they
// must equal the indexes, so positions taken before a sort no longer hold. The new entry lies past
// the count and is not moved.
void SaveSlotList::sort() {
    std::stable_sort(entries_, entries_ + count_, [](const SaveSlotEntry& a, const SaveSlotEntry& b) {
        return a.fileTime != b.fileTime ? a.fileTime < b.fileTime : a.slot < b.slot;
    });
    for (std::int32_t i = 0; i < count_; ++i) entries_[i].position = std::uint8_t(i);
}

// A deleted entry is still returned, with missing set; null means the position is out of range.
SaveSlotEntry* SaveSlotList::getEntry(std::int32_t position) {
    return position >= 0 && position < count_ ? &entries_[position] : nullptr;
}

std::int32_t SaveSlotList::findPosition(std::int32_t slot) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (entries_[i].slot == slot) return i;
    return kNoSlot;
}

// Apart from the rebuilt header, the entry and the current slot change only after the file was
// written. The free-number table and the count are left to saveNew, since this also overwrites
// slots already listed.
bool SaveSlotList::writeSlot(SaveSlotEntry* entry, const std::uint8_t* image, std::int32_t size, bool automatic) {
    if (!entry || entry->slot >= kSaveSlotCount) return false;
    buildSaveHeader(entry->header, automatic);
    std::uint64_t fileTime = 0;
    if (!writeSlotFile(entry->slot, entry->header, image, size, &fileTime)) return false;
    entry->missing = false;
    // The new file replaces whatever was damaged, so the entry becomes loadable again.
    entry->damaged = entry->named = false;
    entry->damage = nullptr;
    entry->inUse = true;
    setEntryTime(entry, fileTime);
    db::setCurrentSaveSlot(entry->slot);
    // The automatic slot becomes the current one but does not displace the last slot used.
    if (entry->slot != kAutoSaveSlot) db::setLastSaveSlot(entry->slot);
    return true;
}

// Returns false when there is no new entry or the write failed, and then leaves the list and the
// count as they were.
bool SaveSlotList::saveNew(const std::uint8_t* image, std::int32_t size) {
    SaveSlotEntry* e = newEntry_;
    if (!e || !writeSlot(e, image, size, false)) return false;
    // The number and the count must be taken before the next entry is prepared. With slots 0 to 2
    // listed, the save fills index 3 as slot 3 and the next entry goes to index 4 as slot 4;
    // prepared too early, it would overwrite the entry just saved.
    freeNumbers_[e->slot] = false;
    ++count_;
    if (saveMode_) prepareNewEntry();
    return true;
}

// Returns the length of the stored image, still enciphered, or -1 with the reason in the log.
std::int32_t SaveSlotList::readSlot(SaveSlotEntry* entry, std::uint8_t* image, std::int32_t capacity) {
    if (!entry || entry->slot >= kSaveSlotCount) return -1;
    // A slot of a newer format is never read: this build cannot tell its bytes apart.
    if (!loadHeader(entry)) return -1;
    // Tested before the damage mark: a newer file is marked damaged as well, and this order lets
    // the log name its format.
    if (entry->header[0] > kSaveHeaderFormat) {
        debugPrintf("[SaveData] slot %d (qorvex-%02d.dat) is refused: it was written by a newer version of the game "
                    "(save format %d; this one reads %d)\n",
                    int(entry->slot), int(entry->slot), int(entry->header[0]), int(kSaveHeaderFormat));
        return -1;
    }
    // loadHeader returns true for damaged entries too, so its result alone does not allow a load.
    if (entry->damaged) {
        debugPrintf("[SaveData] slot %d (qorvex-%02d.dat) is refused: %s\n", int(entry->slot), int(entry->slot),
                    entry->damage ? entry->damage : "it is damaged");
        return -1;
    }
    const std::int32_t got = readSlotImage(entry->slot, image, capacity);
    if (got < 0) {
        debugPrintf("[SaveData] slot %d (qorvex-%02d.dat) is refused: it cannot be read whole\n", int(entry->slot),
                    int(entry->slot));
        return -1;
    }
    // Set only after a whole read, so a refused load leaves the current slot unchanged.
    db::setCurrentSaveSlot(entry->slot);
    db::setLastSaveSlot(entry->slot);
    return got;
}

namespace {

// Why a slot file (the header and image as stored) is not one whole save of this build, or
// null when it is.
const char* slotFileFault(const std::uint8_t* pack, std::int64_t length) {
    // Runs from the cheapest check to the dearest, and the length check ensures that pack[0]
    // exists.
    if (const char* fault = listedLengthFault(length)) return fault;
    if (pack[0] > kSaveHeaderFormat) return "it was written by a newer version of the game";
    const std::int64_t image = length - kSaveHeaderSize;
    // Deciphering is tried only on a non-empty image of whole 8-byte units: 24 bytes go on, 20 are
    // called cut short.
    if (image <= 0 || image % 8 != 0) return kCutShort;
    // Deciphers a copy, so the caller's pack keeps its stored bytes.
    std::vector<std::uint8_t> plain(pack + kSaveHeaderSize, pack + length);
    // The key comes from the save digest, so a verdict is meaningful only after buildDigest has
    // run.
    if (Gf::decipherSaveData(buildSaveKey(), plain.data(), plain.data(), std::int32_t(image)) < 0)
        return "its contents fail their check";
    return nullptr;
}

// The whole slot file (at most a save's length, known from the listing) into pack; the fault
// when it cannot be read whole.
const char* readWholeSlot(std::int32_t slot, std::vector<std::uint8_t>* pack) {
    char name[32];
    makeSlotFileName(slot, sizeof name, name);
    if (Remote* remote = remoteStorage()) {
        const std::int32_t whole = remote->getFileSize(name);
        if (whole < 0) return kUnreadable;
        // The length is judged before the buffer is sized, so an oversized file costs no memory.
        if (const char* fault = listedLengthFault(whole)) return fault;
        pack->resize(static_cast<std::size_t>(whole));
        return remote->readFile(name, pack->data(), whole) ? nullptr : kUnreadable;
    }
    char path[512];
    if (!slotPath(slot, path, sizeof path)) return kUnreadable;
    logf("CreateReadFileSafe : %s\n", path);
    plat::fs::Handle h = plat::fs::open(path, plat::fs::kOpenRead);
    if (h == plat::fs::kInvalidHandle) return localKindFault(path);
    // Measured again on the open handle, since the file may have changed after it was listed.
    const std::int64_t whole = plat::fs::size(h);
    const char* fault = whole < 0 ? kUnreadable : listedLengthFault(whole);
    if (!fault) {
        pack->resize(static_cast<std::size_t>(whole));
        const std::int64_t got = plat::fs::read(h, pack->data(), whole);
        logf("ReadPackFile : file=%s offset=%d byte=%d/%lld\n", "HEADER", 0, kSaveHeaderSize, (long long)got);
        // Fewer bytes than the measured length mean a cut-off file; a negative count is a read
        // error.
        if (got != whole) fault = got >= 0 && got < whole ? kCutShort : kUnreadable;
    }
    plat::fs::close(h);
    return fault;
}

}  // namespace

// A null fault changes nothing, so the result of a check can be passed straight in; it does not
// clear an earlier mark. The text is kept by pointer and must outlive the entry, as the literals
// used here do.
void SaveSlotList::markDamaged(SaveSlotEntry* entry, const char* fault) {
    if (!entry || !fault) return;
    entry->damaged = true;
    entry->damage = fault;
}

void SaveSlotList::requestIcon(SaveSlotEntry* entry) {
    // The new entry stands for no file yet; a damaged one has no header to trust.
    if (entry->iconRequested || entry == newEntry_ || entry->damaged || entry->missing || !entry->inUse) return;
    const std::uint64_t stored = getSaveHeaderIconId(entry->header);
    ISaveDataHost* host = getSaveDataHost();
    if (stored == 0 || !host) return;
    const std::int32_t area = peekArea() < 0 ? 0 : peekArea();
    // When the host could not queue the request the flag stays clear, so the next loadHeader asks
    // again.
    if (!host->requestSaveIcon(saveIconFileId(stored, area, language_), entry->position, true)) return;
    entry->iconId = stored;
    entry->iconRequested = true;
}

// Pairs each accepted request with one release. The flag is cleared first, so a second call does
// nothing.
void SaveSlotList::releaseIcon(SaveSlotEntry* entry) {
    if (!entry->iconRequested) return;
    entry->iconRequested = false;
    if (ISaveDataHost* host = getSaveDataHost()) {
        const std::int32_t area = peekArea() < 0 ? 0 : peekArea();
        host->requestSaveIcon(saveIconFileId(entry->iconId, area, language_), entry->position, false);
    }
}

void SaveSlotList::releaseIcons() {
    // Goes over the whole array and not just the counted part; entries without a request are
    // skipped.
    for (SaveSlotEntry& e : entries_) releaseIcon(&e);
}

// True means the entry can be shown, not that it can be loaded: a damaged one returns true as
// well. False is left for a null entry or a slot out of range.
bool SaveSlotList::loadHeader(SaveSlotEntry* entry) {
    if (!entry || entry->slot >= kSaveSlotCount) return false;
    if (entry->inUse) {
        // A header written here (a new slot saved) has its icon asked for on its next load.
        requestIcon(entry);
        return true;
    }
    // An entry already marked by the listing is not opened at all.
    if (!entry->damaged) {
        FileWork work;
        std::vector<std::uint8_t> pack;
        const char* fault = readWholeSlot(entry->slot, &pack);
        if (!fault) {
            // Copied before the contents are judged, so readSlot can still see the format byte of
            // a refused file.
            std::memcpy(entry->header, pack.data(), kSaveHeaderSize);
            fault = slotFileFault(pack.data(), std::int64_t(pack.size()));
        }
        markDamaged(entry, fault);
    }
    // A damaged entry is named once while the list lasts (its header stays zero unless one
    // was read).
    if (entry->damaged) {
        if (!entry->named) {
            entry->named = true;
            reportDataProblem("[SaveFile] slot %d (qorvex-%02d.dat) is damaged: %s: it is shown as damaged and never "
                              "loaded",
                              int(entry->slot), int(entry->slot), entry->damage);
        }
    }
    // Set for damaged entries too. It keeps the file from being read and deciphered again until
    // releaseHeader clears it.
    entry->inUse = true;
    entry->iconId = getSaveHeaderIconId(entry->header);
    requestIcon(entry);
    return true;
}

// The next loadHeader reads the file afresh unless the entry is damaged. The new entry is left
// alone, because its header exists only in memory.
void SaveSlotList::releaseHeader(SaveSlotEntry* entry) {
    if (!entry || entry == newEntry_) return;
    releaseIcon(entry);
    entry->inUse = false;
}

// Takes a position in the list, not a slot number. The list changes only after the file has been
// deleted.
bool SaveSlotList::deleteSlot(std::int32_t position) {
    SaveSlotEntry* e = getEntry(position);
    if (!e || e->slot >= kSaveSlotCount) return false;
    FileWork work;
    bool ok;
    char name[32];
    makeSlotFileName(e->slot, sizeof name, name);
    if (Remote* remote = remoteStorage()) {
        ok = remote->deleteFile(name);
    } else {
        char path[512];
        ok = slotPath(e->slot, path, sizeof path) && plat::fs::remove(path);
    }
    if (!ok) return false;
    // Frees the number for a later save, although the old entry still shows it.
    freeNumbers_[e->slot] = true;
    releaseIcon(e);
    e->inUse = false;
    e->missing = true;
    // The entry keeps its place so the screen's positions stay valid.
    if (saveMode_ && !newEntry_) {
        // With every number taken there was no new entry; the one just freed makes it possible.
        prepareNewEntry();
    } else if (saveMode_) {
        // The freed number may be lower than the one prepared: with slot 5 waiting, deleting slot
        // 2 moves the new entry to 2. A free number is certain here, since one was just released.
        const std::int32_t slot = smallestFree();
        newEntry_->slot = std::uint8_t(slot);
        buildSaveHeader(newEntry_->header, false);
        setEntryPath(newEntry_);
    }
    return true;
}

// Takes over the new entry's place, or the one just past the count, without raising the count.
// Returns null when neither is available. The header is not filled in here; writeSlot builds it.
SaveSlotEntry* SaveSlotList::prepareAutomaticEntry() {
    SaveSlotEntry* e = newEntry_;
    if (!e) {
        if (count_ >= kSaveSlotEntries - 1) return nullptr;
        e = &entries_[count_];
        *e = SaveSlotEntry{};
        e->position = std::uint8_t(count_);
    }
    // The place now belongs to the automatic save, so saveNew fails until prepareNewEntry has run
    // again.
    newEntry_ = nullptr;
    e->slot = kAutoSaveSlot;
    automaticEntry_ = e;
    return e;
}

}  // namespace vireo::main
