/*
 * Loads the field's sheets and keeps reference-counted quest packs, with a bounded cache for packs
 * whose count has dropped to zero. A quest load checks the record under questLock_, reads the file
 * without that lock, then has questDelegate attach the data on the main thread. A release takes
 * the same route and either parks the pack in the cache or destroys it. A pack is in activeList_
 * while its count is above zero and in cacheList_ at zero, and the two byte totals follow the
 * lists. Methods ending in NoLock expect questLock_ to be held.
 */
#include <app/common/loader/FieldDataLoader.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <app/common/ds/Datasheet.h>
#include <app/common/ds/LoaderSheetSchemas.h>
#include <app/common/ds/Xkq.h>
#include <app/common/io/FileController.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/LoaderLocal.h>
#include <app/common/loader/SheetPackage.h>
#include <app/common/loader/TextResourceLoader.h>
#include <app/common/main/RegionSettings.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/GlobalNew.h>

namespace vireo::loader {

namespace {

constexpr std::uint32_t kRoleProgrammer = 22;
constexpr std::int32_t kFileKindQuest = 15;
constexpr std::int32_t kAreaTalkFirst = 3001;
constexpr std::int32_t kAreaTalkLast = 3099;
// Used on two scales: request numbers below it are shifted up by 1001, and file numbers below it
// are shifted back down. Numbers from 3000 up to the exclusive kFileLimit stand for themselves.
constexpr std::int32_t kNumberedLimit = 3000;
constexpr std::int32_t kFileLimit = 3500;
constexpr const char* kQuestLabel = "Vireo.Quest";
constexpr std::uint32_t kReportWork = 512;

bool isAreaTalkFile(std::int32_t file) { return file >= kAreaTalkFirst && file <= kAreaTalkLast; }

template <class F>
void withLock(ThreadUtil::MutexEx* lock, F work) {
    // A return inside the work leaves just the lambda, so the unlock still runs; the early exits
    // in loadQuestPack rely on this.
    ThreadUtil::MutexEx::lock(lock);
    work();
    ThreadUtil::MutexEx::unlock(lock);
}

}  // namespace

// Request 5 gives file 1006, request 3010 stays 3010, and 9999 passes straight through. Request
// 3500 or a negative one gives -1, which callers test before they look for a record.
std::int32_t questFileNumber(std::int32_t request) {
    if (request == kAreaTalkPackNumber) return request;
    if (request < 0) return -1;
    const std::int32_t file = request < kNumberedLimit ? request + 1001 : request;
    return file < kFileLimit ? file : -1;
}

// File 1006 gives slot 5 and file 3010 gives slot 1510. 9999 lies beyond kFileLimit and gives -1,
// so callers sort it out before they index questSlots_ or missingBits_.
std::int32_t questSlotOfFile(std::int32_t file) {
    if (file < 1001 || file >= kFileLimit) return -1;
    return file < kNumberedLimit ? file - 1001 : file - 1500;
}

FieldDataLoader::FieldDataLoader(Varn::Kiva::Engine::Memory::Space* volatileSpace,
                                 Varn::Kiva::Engine::Memory::Space* talkSpace)
    : volatileSpace_(volatileSpace), talkSpace_(talkSpace) {
    ThreadUtil::MutexEx::prepare(&questLock_);
    ThreadUtil::MutexEx::create(&questLock_);
}

FieldDataLoader::~FieldDataLoader() {
    // destroyNoLock leaves the lists alone, so a pack is popped before it is destroyed. The lambda
    // ends before unloadFieldData, which takes questLock_ itself.
    withLock(&questLock_, [&] {
        while (!activeList_.empty()) {
            QuestPack* pack = activeList_.back();
            activeList_.pop_back();
            destroyNoLock(pack);
        }
        while (!cacheList_.empty()) {
            QuestPack* pack = cacheList_.back();
            cacheList_.pop_back();
            destroyNoLock(pack);
        }
    });
    // The area-talk buffer is freed after the packs, because destroyNoLock still unregisters
    // sheets that lie in it.
    unloadFieldData();
    ::operator delete(areaTalkBuffer_);
    ThreadUtil::MutexEx::destroy(&questLock_);
}

// --- Field data ---

void FieldDataLoader::loadPackageFile(std::uint64_t id, const ds::DatasheetSchema& schema, Package* out) {
    AiDataAllocator allocator;
    allocator.setSpaces(volatileSpace_, talkSpace_);
    allocator.setMode(0);
    std::int32_t size = 0;
    auto* data = static_cast<std::uint8_t*>(io::FileController::loadById(id, &size, &allocator, 0, -1));
    if (!data) return;
    out->data = data;
    out->size = static_cast<std::uint32_t>(size);
    // The buffer stays in the package even when registration fails, and freePackage later frees it
    // together with the sheets that were listed. A file that could not be read has left the
    // package empty, without a report.
    if (registerSheetPackage(data, out->size, schema, &out->sheets) < 0)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Loader] field package 0x%010llx is damaged",
                         static_cast<unsigned long long>(id));
}

// For a file that is one bare sheet, registered under the name given here. The name enters
// out->sheets only when addSheet returns 0, so freePackage does not try to unregister a sheet that
// was refused.
void FieldDataLoader::loadSheetFile(std::uint64_t id, const char* name, const ds::DatasheetSchema& schema,
                                    Package* out) {
    AiDataAllocator allocator;
    allocator.setSpaces(volatileSpace_, talkSpace_);
    allocator.setMode(0);
    std::int32_t size = 0;
    auto* data = static_cast<std::uint8_t*>(io::FileController::loadById(id, &size, &allocator, 0, -1));
    if (!data) return;
    out->data = data;
    out->size = static_cast<std::uint32_t>(size);
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const FixedName sheet = FixedName::fromText(name);
    if (manager && manager->addSheet(sheet, FixedName{}, data, out->size, schema, true) == 0) out->sheets.push_back(sheet);
}

void FieldDataLoader::freePackage(Package* package) {
    // The sheets go before their memory, since they were registered on it. With the fields
    // emptied, a second call finds nothing to free and loadFieldData may run again.
    unregisterSheets(package->sheets);
    package->sheets.clear();
    ::operator delete(package->data);
    package->data = nullptr;
    package->size = 0;
}

void FieldDataLoader::loadFieldData() {
    // Either package counts as loaded, the same test as isFieldDataLoaded, so a repeated call does
    // nothing until unloadFieldData has run.
    if (fieldPackA_.data || fieldPackB_.data) return;
    debugPrintf("field data load\n");
    if (!io::FileController::instance()) return;
    loadPackageFile(kFieldPackAFileId, ds::schema::kFieldSheetA, &fieldPackA_);
    loadPackageFile(kFieldPackBFileId, ds::schema::kFieldSheetB, &fieldPackB_);
    loadSheetFile(kCharaSizeFileId, "charasize", ds::schema::kCharaSize, &charaSize_);
    loadSheetFile(kCharaMotSizeFileId, "charamotsize", ds::schema::kCharaMotSize, &charaMotSize_);
    loadSheetFile(kCharaVfxSizeFileId, "charavfxsize", ds::schema::kCharaVfxSize, &charaVfxSize_);
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const struct {
        const char* name;
        std::uint64_t id;
    } sizeSheets[] = {{"charasize", kCharaSizeFileId},
                      {"charamotsize", kCharaMotSizeFileId},
                      {"charavfxsize", kCharaVfxSizeFileId}};
    // Asks the manager and not the Package, which catches a file that was not read as well as a
    // sheet that was refused. Without a manager all three sheets are reported.
    for (const auto& sheet : sizeSheets) {
        if (manager && manager->find(FixedName::fromText(sheet.name))) continue;
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Loader] size sheet %s is not registered",
                         sheet.name);
        // Missing or damaged data, no fault of the program: the line names the file.
        char why[600];
        io::FileController::instance()->describeUnusableEntry(sheet.id, why, sizeof why);
        plat::os::dataError("field data loader: the size sheet %s %s", sheet.name, why);
    }
}

void FieldDataLoader::unloadFieldData() {
    debugPrintf("unload field data\n");
    // Drops the cached quest packs too; active ones keep their references and stay. The total is
    // lowered before destroyNoLock, because that call deletes the pack whose size is read here.
    withLock(&questLock_, [&] {
        while (!cacheList_.empty()) {
            QuestPack* pack = cacheList_.front();
            cacheList_.erase(cacheList_.begin());
            cachedBytes_ -= pack->size;
            destroyNoLock(pack);
        }
    });
    freePackage(&fieldPackA_);
    freePackage(&fieldPackB_);
    freePackage(&charaSize_);
    freePackage(&charaMotSize_);
    freePackage(&charaVfxSize_);
}

// --- Quest packs ---

FieldDataLoader::QuestPack*& FieldDataLoader::recordOf(std::int32_t file) {
    // 9999 must be caught first, as it has no slot. The number has to come from questFileNumber,
    // because the index below is not checked. Callers fill or clear the record through the
    // returned reference.
    if (file == kAreaTalkPackNumber) return areaTalkPack_;
    return questSlots_[questSlotOfFile(file)];
}

void FieldDataLoader::requestResident(std::int32_t number) {
    debugPrintf("field data resident request <%d>\n", number);
    loadQuestPack(number, true);
}

// Takes one reference on the pack, reading the file first when there is no record. The decision is
// made under questLock_, but the read is not, so other callers are not held up by it. Two threads
// may therefore read the same pack; attachNoLock settles that.
void FieldDataLoader::loadQuestPack(std::int32_t number, bool lockRegistration) {
    const std::int32_t file = questFileNumber(number);
    if (file < 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Loader] quest pack %d has no slot", number);
        return;
    }
    bool settled = false;
    bool refused = false;
    withLock(&questLock_, [&] {
        if (QuestPack* pack = recordOf(file)) {
            // A count of zero means that the pack waits in the cache: it moves back to the active
            // list with its bytes and nothing is read. A pack that is already active just gains a
            // reference.
            if (pack->references++ == 0) {
                cacheList_.erase(std::find(cacheList_.begin(), cacheList_.end(), pack));
                cachedBytes_ -= pack->size;
                activeList_.push_back(pack);
                activeBytes_ += pack->size;
            }
            settled = true;
            return;
        }
        const std::int32_t slot = questSlotOfFile(file);
        // Slot 37 is bit 5 of word 1. A set bit records a failed read and ends the request here;
        // no method clears the bits, so the file is not tried again.
        settled = file == kAreaTalkPackNumber ? areaTalkMissing_ : (missingBits_[slot / 32] >> (slot % 32)) & 1;
        if (settled || !isAreaTalkFile(file)) return;
        // One area-talk buffer: a second area-talk pack would overwrite the sheets of the first.
        bool busy = areaTalkReading_ != 0;
        for (QuestPack* p : activeList_) busy = busy || p->inAreaTalkBuffer;
        if (busy) {
            refused = true;
            return;
        }
        // Claims the buffer before the lock is dropped, so an area-talk load that starts during
        // the read is refused. The claim is given back at the very end, after the attach, when the
        // active pack's inAreaTalkBuffer has taken over.
        areaTalkReading_ = file;
    });
    if (settled) return;
    if (refused) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                         "[Loader] area talk pack %d refused: another one holds the area talk buffer", file);
        return;
    }

    const FixedName fileName = FixedName::formatHexIdPair(std::uint32_t(file), std::uint32_t(main::getLanguage()));
    const std::uint64_t id = FileIdProbe::makeFileId(kFileKindQuest, fileName, 0, nullptr);
    AiDataAllocator allocator;
    allocator.setSpaces(volatileSpace_, talkSpace_);
    allocator.setMode(file == kAreaTalkPackNumber ? 0 : 1);
    allocator.setQuestPackFreer(nullptr);
    if (isAreaTalkFile(file)) {
        const std::int64_t size = io::FileController::instance() ? io::FileController::sizeById(id) : 0;
        // Checked before the read: the buffer holds 262144 bytes, so a file of 262145 stops here.
        if (size > std::int64_t(kAreaTalkBufferSize)) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "AreaTalk Over");
            plat::os::fatal("AreaTalk Over (%lld bytes)", static_cast<long long>(size));
        }
        // Made on first use and kept until the destructor. attachNoLock recognises area-talk data
        // by comparing its pointer with this address.
        if (!areaTalkBuffer_) areaTalkBuffer_ = static_cast<std::uint8_t*>(allocateTagged(kAreaTalkBufferSize, kQuestLabel));
        allocator.setPreset(areaTalkBuffer_, kAreaTalkBufferSize);
    }
    if (lockRegistration && registrationLock_) ThreadUtil::MutexEx::lock(registrationLock_);
    std::int32_t size = 0;
    auto* data = io::FileController::instance()
                     ? static_cast<std::uint8_t*>(io::FileController::loadById(id, &size, &allocator, 0, -1))
                     : nullptr;
    // Given back before the hand-over below, so this lock is not held while the main thread does
    // the attach.
    if (lockRegistration && registrationLock_) ThreadUtil::MutexEx::unlock(registrationLock_);
    if (data) {
        // The job lives on this stack, so callOnMainThread must not return before questDelegate is
        // done with it.
        QuestJob job{this, data, file, static_cast<std::uint32_t>(size)};
        callOnMainThread(&questDelegate, reinterpret_cast<std::uintptr_t>(&job), 0);
    } else {
        withLock(&questLock_, [&] {
            if (file == kAreaTalkPackNumber) {
                areaTalkMissing_ = true;
            } else {
                const std::int32_t slot = questSlotOfFile(file);
                missingBits_[slot / 32] |= 1u << (slot % 32);
            }
        });
    }
    if (isAreaTalkFile(file)) withLock(&questLock_, [&] { areaTalkReading_ = 0; });
}

void FieldDataLoader::unloadQuestPack(std::int32_t number) {
    const std::int32_t file = questFileNumber(number);
    if (file < 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Loader] quest pack %d has no slot", number);
        return;
    }
    // The null data pointer is what makes questDelegate release the pack instead of attaching one.
    QuestJob job{this, nullptr, file, 0};
    callOnMainThread(&questDelegate, reinterpret_cast<std::uintptr_t>(&job), 0);
}

std::uintptr_t FieldDataLoader::questDelegate(std::uintptr_t job, std::uintptr_t, std::uintptr_t) {
    const auto& j = *reinterpret_cast<const QuestJob*>(job);
    FieldDataLoader* self = j.self;
    withLock(&self->questLock_, [&] {
        // The scene's talk sheet is looked up again whenever the zone's pack comes or goes, so
        // findRecord does not go on with an older pointer.
        if (j.fileNumber == kAreaTalkPackNumber) self->refreshTalkSheetNoLock();
        if (j.data) {
            self->attachNoLock(j);
        } else {
            self->releaseNoLock(j.fileNumber);
        }
    });
    return 0;
}

void FieldDataLoader::attachNoLock(const QuestJob& job) {
    const bool inBuffer = job.data == areaTalkBuffer_ && areaTalkBuffer_;
    QuestPack*& slot = recordOf(job.fileNumber);
    if (slot) {
        // Two loads raced to an empty slot: the first record stays and counts this one.
        if (slot->references++ == 0) {
            cacheList_.erase(std::find(cacheList_.begin(), cacheList_.end(), slot));
            cachedBytes_ -= slot->size;
            activeList_.push_back(slot);
            activeBytes_ += slot->size;
        }
        // The shared buffer is not freed here, as it belongs to the loader and not to the job.
        if (!inBuffer) ::operator delete(job.data);
        return;
    }
    const std::int32_t slotNumber = job.fileNumber == kAreaTalkPackNumber ? 0 : questSlotOfFile(job.fileNumber);
    auto* pack = new QuestPack{job.data, nullptr, 1, job.fileNumber, job.size, inBuffer, {}, {}};
    // The record is entered before relocate can fail. A damaged pack thus still holds its
    // reference, and the matching unload finds it, frees its data and keeps the totals right.
    slot = pack;
    activeList_.push_back(pack);
    activeBytes_ += pack->size;
    if (!ds::XkqPackage::relocate(job.data, job.size)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Loader] quest pack %d is damaged",
                         job.fileNumber);
        return;
    }
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const TextRegistry& texts = textRegistry();
    const std::uint32_t count = ds::XkqPackage::entryCount(job.data, job.size);
    for (std::uint32_t i = 0; i < count; ++i) {
        FixedName name;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        if (!ds::XkqPackage::entryAt(job.data, job.size, i, &name, &offset, &size) || size == 0) continue;
        std::uint8_t* data = job.data + offset;
        // An entry without the magic is a text, one with it a talk sheet. A name is listed only
        // when it was accepted, so destroyNoLock removes just what this pack added.
        if (!ds::XkqPackage::hasMagic(data, size)) {
            if (texts.add && texts.add(name, data, size) >= 0) {
                pack->texts.push_back(name);
            } else {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "Quest-Text-Resに不具合<en_npc_%04d>",
                                 slotNumber + 1001);
            }
            continue;
        }
        // This is a report only; the entry is still registered below.
        if (std::strncmp(name.c_str(), "dum", 3) == 0)
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                             "未使用のQuestPackが読まれています。npcdefを確認してください<en_npc_%04d>",
                             slotNumber + 1001);
        // Registered under the slot's name, so the unload finds it whatever the entry is called;
        // the zone's area talk pack has a name of its own, apart from quest 0.
        char text[16];
        std::snprintf(text, sizeof text, "quest%04d",
                      job.fileNumber == kAreaTalkPackNumber ? kAreaTalkPackNumber : slotNumber);
        const FixedName sheetName = FixedName::fromText(text);
        if (!manager || manager->addSheet(sheetName, FixedName{}, data, size, ds::schema::kQuestTalk, true) < 0) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Loader] quest talk sheet %s refused",
                             text);
            continue;
        }
        pack->sheets.push_back(sheetName);
        // With several accepted sheets the last one stays in talk, and that is the one findRecord
        // searches.
        pack->talk = manager->find(sheetName);
    }
}

void FieldDataLoader::releaseNoLock(std::int32_t file) {
    QuestPack* pack = recordOf(file);
    if (!pack) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "Quest-Data 存在しない<en_npc_%04d>",
                         (file == kAreaTalkPackNumber ? 0 : questSlotOfFile(file)) + 1001);
        return;
    }
    // A pack at zero is already in the cache, so a surplus release changes nothing. Otherwise the
    // pack moves on only when the last reference goes.
    if (pack->references <= 0 || --pack->references > 0) return;
    activeList_.erase(std::find(activeList_.begin(), activeList_.end(), pack));
    activeBytes_ -= pack->size;
    // Area-talk data lives in the shared buffer, which the next area-talk read overwrites.
    if (pack->size <= kQuestCacheablePackBytes && !pack->inAreaTalkBuffer) {
        // Makes room, oldest first, so that the total stays below 262144 after the push. For a
        // pack of 32768 bytes it evicts until less than 229376 is cached. The size test above
        // keeps the subtraction from wrapping.
        while (!cacheList_.empty() && cachedBytes_ >= kQuestCacheBytes - pack->size) {
            QuestPack* oldest = cacheList_.front();
            cacheList_.erase(cacheList_.begin());
            cachedBytes_ -= oldest->size;
            destroyNoLock(oldest);
        }
        cacheList_.push_back(pack);
        cachedBytes_ += pack->size;
        return;
    }
    destroyNoLock(pack);
}

// The caller holds questLock_ and has already taken the pack out of its list. Texts and sheets are
// unregistered before the data under them is freed, and the record is cleared last so that a later
// load reads the file afresh.
void FieldDataLoader::destroyNoLock(QuestPack* pack) {
    const TextRegistry& texts = textRegistry();
    for (const FixedName& name : pack->texts)
        if (texts.remove) texts.remove(name);
    unregisterSheets(pack->sheets);
    if (!pack->inAreaTalkBuffer) ::operator delete(pack->data);
    QuestPack*& slot = recordOf(pack->fileNumber);
    if (slot == pack) slot = nullptr;
    delete pack;
}

bool FieldDataLoader::isQuestPackSettled(std::int32_t number) {
    const std::int32_t file = questFileNumber(number);
    if (file < 0) return false;
    bool settled = false;
    withLock(&questLock_, [&] {
        if (QuestPack* pack = recordOf(file)) {
            // A cached pack is not settled: it has to be loaded again to gain a reference. A pack
            // known to be missing is settled, so that a caller waiting for it can go on.
            settled = pack->references > 0;
        } else if (file == kAreaTalkPackNumber) {
            settled = areaTalkMissing_;
        } else {
            const std::int32_t slot = questSlotOfFile(file);
            settled = (missingBits_[slot / 32] >> (slot % 32)) & 1;
        }
    });
    return settled;
}

std::int32_t FieldDataLoader::freeCachedQuestPacks(std::int32_t count) {
    std::int32_t freed = 0;
    withLock(&questLock_, [&] {
        // Stops at the count or at an empty cache, whichever comes first; a count of zero or less
        // frees nothing.
        while (freed < count && !cacheList_.empty()) {
            QuestPack* oldest = cacheList_.front();
            cacheList_.erase(cacheList_.begin());
            cachedBytes_ -= oldest->size;
            destroyNoLock(oldest);
            ++freed;
        }
    });
    return freed;
}

const std::uint8_t* FieldDataLoader::findRecord(const FixedName& key) {
    const std::uint8_t* record = nullptr;
    withLock(&questLock_, [&] {
        // The scene's sheet wins over the packs, and among those the one activated earliest.
        // Cached packs are not searched, so a released pack's records are no longer found.
        if (talkSheet_) record = talkSheet_->findRecord(key);
        for (auto it = activeList_.begin(); !record && it != activeList_.end(); ++it)
            if ((*it)->talk) record = (*it)->talk->findRecord(key);
    });
    return record;
}

void FieldDataLoader::refreshTalkSheetNoLock() {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    // Keeps the bare pointer between lookups, so this has to run again after "r_talk" is
    // registered or removed.
    talkSheet_ = manager ? manager->find(FixedName::fromText("r_talk")) : nullptr;
}

void FieldDataLoader::refreshTalkSheet() {
    withLock(&questLock_, [&] { refreshTalkSheetNoLock(); });
}

void FieldDataLoader::formatQuestReport(char* buffer, std::uint32_t size) {
    if (!buffer || size == 0) return;
    char work[kReportWork];
    withLock(&questLock_, [&] {
        std::snprintf(work, sizeof work, "Q(%03.02fK / %03.02fK)   ", activeBytes_ / 1024.0, cachedBytes_ / 1024.0);
        // Cuts the padding so that the numbers start in a steady column. 102400 active and 204800
        // cached bytes print as "Q(100.00K / 200.00K)", 20 characters and three blanks, and the
        // list starts at 21 after one blank.
        std::size_t at = std::min<std::size_t>(std::strlen(work), 21);
        for (QuestPack* pack : activeList_) {
            if (pack->references <= 0 || pack->fileNumber == kAreaTalkPackNumber) continue;
            const std::int32_t slot = questSlotOfFile(pack->fileNumber);
            const int written = std::snprintf(work + at, sizeof work - at, "%04d ", slot < 1500 ? slot : slot + 1500);
            // A number that does not fit leaves the position where it was, so the terminator below
            // wipes out its cut-off digits.
            if (written < 0 || at + std::size_t(written) >= sizeof work) break;
            at += std::size_t(written);
        }
        work[std::min<std::size_t>(at, sizeof work - 1)] = 0;
    });
    std::snprintf(buffer, size, "%s", work);
}

std::int32_t FieldDataLoader::questReferences(std::int32_t number) {
    const std::int32_t file = questFileNumber(number);
    if (file < 0) return -1;
    // Stays -1 when there is no record; 0 means cached and a higher number active.
    std::int32_t references = -1;
    withLock(&questLock_, [&] {
        if (QuestPack* pack = recordOf(file)) references = pack->references;
    });
    return references;
}

std::uint32_t FieldDataLoader::activeBytes() {
    std::uint32_t n = 0;
    withLock(&questLock_, [&] { n = activeBytes_; });
    return n;
}

std::uint32_t FieldDataLoader::cachedBytes() {
    std::uint32_t n = 0;
    withLock(&questLock_, [&] { n = cachedBytes_; });
    return n;
}

std::int32_t FieldDataLoader::cachedCount() {
    std::int32_t n = 0;
    withLock(&questLock_, [&] { n = static_cast<std::int32_t>(cacheList_.size()); });
    return n;
}

}  // namespace vireo::loader
