/*
 * Runs the main creator's slot saves and loads, with the key, work memory, notices and auto-save
 * icon they use. The creator's polled steps go through stepJob, which posts runSaveJob to the host
 * or, without a host, runs it on the spot. Slot jobs reach runSlotFlow, which builds the slot list
 * and hands it to serveScreen; there a loop serves the screen's request word against the list
 * under slotListLock_. The key comes from the digest, so buildDigest must run before an image is
 * enciphered or checked.
 */
#include <app/common/main/SaveDataCreators.h>

#include <cstdio>
#include <cstring>
#include <new>

#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/io/FileController.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/main/SaveScreenControl.h>
#include <app/common/main/SaveWorkLocal.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <util/lib_gf/Md5.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/GlobalNew.h>
#include <util/lib_sys/LockedHeap.h>

namespace vireo::main {
namespace {

std::atomic<ISaveDataHost*> gHost{nullptr};
std::atomic<std::uint64_t> gDigestSeed{0};
// Lets the free icon functions reach the creator from code that has no pointer to it. Null while
// no main creator exists, and they then do nothing.
std::atomic<SaveDataCreator*> gMainCreator{nullptr};

constexpr const char* kEnumerationWindow = "enumeration";
// The notice of a save or load that failed, which the player puts away.
constexpr const char* kNoticeWindow = "savenotice";

// The text id of a failed write's cause, as the notices put it in.
const char* causeTextId(SaveWriteCause cause) {
    switch (cause) {
    case SaveWriteCause::kNoSpace: return "$save_why_space";
    case SaveWriteCause::kDenied: return "$save_why_denied";
    case SaveWriteCause::kFolderInPlace: return "$save_why_folder";
    default: return "$save_why_device";
    }
}

// Writes the highest byte first whatever the machine's own order, so the digest input is the same
// everywhere: 0x01020304 becomes 01 02 03 04.
void putBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

// Feeds each section's name, version and size estimate into the digest. Changing one of these, or
// the order of the sections, changes the key, and slot files written before then fail their check.
// The revision is logged but not digested, so it can change without that effect.
class SaveSerializerWalkerToBuildDigest : public Gf::SaveDataCreator::IWalker {
public:
    explicit SaveSerializerWalkerToBuildDigest(Gf::Md5* md5) : md5_(md5) {}
    void visit(Gf::SaveDataSerializer* s) override {
        FixedName name;
        FixedName::clear(name);
        s->getName(&name);
        // Hashes the name only up to its terminator, and strnlen keeps a name that fills all its
        // bytes from being read past the end.
        md5_->update(name.chars, strnlen(name.chars, FixedName::kSize));
        debugPrintf("[SaveData] digest section <%.16s> version %u revision %u size %d\n", name.chars,
                    s->getVersion(), s->getRevision(), s->getSizeEstimate());
        std::uint8_t word[4];
        putBe32(word, s->getVersion());
        md5_->update(word, 4);
        putBe32(word, std::uint32_t(s->getSizeEstimate()));
        md5_->update(word, 4);
    }

private:
    Gf::Md5* md5_;
};

}  // namespace

// ---- host ----

void ISaveDataHost::waitFrame() { plat::os::sleepMilliseconds(16); }

// The host is borrowed, not owned: it has to outlive its use here or be replaced by null first.
// With null, waits become plain sleeps and jobs run on the calling thread.
void setSaveDataHost(ISaveDataHost* host) { gHost.store(host); }
ISaveDataHost* getSaveDataHost() { return gHost.load(); }

void waitFrame() {
    if (ISaveDataHost* host = getSaveDataHost())
        host->waitFrame();
    else
        plat::os::sleepMilliseconds(16);
}

// Without a host this is never true, so the loops that test it then end only by their own
// condition.
bool isQuitting() {
    ISaveDataHost* host = getSaveDataHost();
    return host && host->isQuitting();
}

// The clock is read, not the sleeps counted: on a loaded machine a sleep of 10 ms takes longer.
void waitUnpaused(std::uint32_t milliseconds) {
    // Counts only the steps that began unpaused, and returns early when the host is quitting. With
    // three steps of 10 ms and a pause during the second, 20 ms are counted.
    std::uint32_t counted = 0, last = plat::os::milliseconds();
    while (counted <= milliseconds) {
        ISaveDataHost* host = getSaveDataHost();
        const bool paused = host && host->isPaused();
        plat::os::sleepMilliseconds(10);
        const std::uint32_t now = plat::os::milliseconds();
        if (!paused) counted += now - last;
        // Moved on during a pause too; otherwise the first unpaused step would add the whole
        // length of the pause.
        last = now;
        if (isQuitting()) return;
    }
}

namespace {

// Shows a notice and waits, frame by frame, until the player has put it away.
void showNotice(SaveScreenControl* gui, const char* textId, const char* first, const char* second) {
    // If the notice cannot be opened there is nothing to put away, so the call returns at once
    // instead of waiting.
    if (!gui->openSystemNotice(kNoticeWindow, textId, first, second)) return;
    while (gui->isSystemMessageOpen(kNoticeWindow) && !isQuitting()) waitFrame();
}

// The notice of the save that failed: the slot as the screen names it and the cause of its
// write; a save refused before anything was written says so alone.
void noticeFailedSaveOn(SaveScreenControl* gui) {
    const SaveWriteFailure failure = lastSaveWriteFailure();
    // A negative slot means that no write has recorded a failure since the last clear.
    if (failure.slot < 0) return showNotice(gui, "$save_fail_01", nullptr, nullptr);
    if (failure.slot == kAutoSaveSlot) return showNotice(gui, "$wautosave_01", causeTextId(failure.cause), nullptr);
    char number[16];
    // Slots count from 0 and the screen from 1: slot 4 is shown as "5".
    std::snprintf(number, sizeof number, "%d", int(failure.slot) + 1);
    showNotice(gui, "$save_fail_00", number, causeTextId(failure.cause));
}

}  // namespace

void noticeFailedSave() { noticeFailedSaveOn(getSaveScreenControl()); }

namespace {

// The slot flow runs while the application is paused (the creator pauses it, and a save
// from the pause menu finds it paused already): unpaused time would never pass there.
void waitPlain(std::uint32_t milliseconds) {
    // The unsigned difference stays right when the millisecond counter wraps round.
    const std::uint32_t start = plat::os::milliseconds();
    while (plat::os::milliseconds() - start < milliseconds && !isQuitting()) plat::os::sleepMilliseconds(10);
}

}  // namespace

// Starts a job on the first call and is then called again until the return is not 0. State 0 is
// idle, 1 posted or running, 2 finished. Arguments are stored only in state 0, so those of later
// polls are ignored, and the first call's image and owner must stay valid until the job has
// finished.
std::int32_t stepJob(SaveJob& job, std::int32_t kind, std::uint8_t* image, std::int32_t size, void* owner) {
    std::int32_t state = job.state.load();
    if (state == 0) {
        job.kind = kind;
        job.image = image;
        job.size = size;
        job.owner = owner;
        job.result = 0;
        // Stored after the other fields and before posting, so the worker finds a complete job and
        // a quick finish cannot be overwritten with 1.
        job.state.store(1);
        ISaveDataHost* host = getSaveDataHost();
        if (!host) {
            runSaveJob(&job);
        } else if (!host->postSaveWork(runSaveJob, &job)) {
            // A refused post returns the job to idle, so the next call can start again instead of
            // polling a job nobody runs.
            job.state.store(0);
            return -1;
        }
        // Read again because a job run on the spot is already at 2, and its result then goes back
        // in this same call.
        state = job.state.load();
    }
    if (state != 2) return 0;
    // Back to idle once the result is collected, so the next call starts a new job.
    job.state.store(0);
    // 0 would read as "still running" to the machine.
    return job.result == 0 ? -1 : job.result;
}

// Runs on the thread the host chooses and blocks until the job is over. The slot kinds cast the
// owner back to SaveDataCreator, so it must have been passed as exactly that type; the automatic
// kinds do not read it. An unknown kind ends with -1, so the poller is not left waiting.
void runSaveJob(void* argument) {
    auto* job = static_cast<SaveJob*>(argument);
    std::int32_t result = -1;
    switch (job->kind) {
    case kJobSlotSave:
    case kJobSlotLoad:
        result = static_cast<SaveDataCreator*>(job->owner)->runSlotFlow(job->kind == kJobSlotSave, job->image, job->size);
        break;
    case kJobSlotCheck:
        result = static_cast<SaveDataCreator*>(job->owner)->runCheck();
        break;
    case kJobAutoWrite:
        result = AutoSaveDataCreator::writeAutomatic(job->image, job->size);
        break;
    case kJobAutoRead:
        result = AutoSaveDataCreator::readAutomatic(job->image, job->size);
        break;
    case kJobAutoCheck:
        result = AutoSaveDataCreator::checkAutomatic();
        break;
    default:
        break;
    }
    // The result goes in before state 2, since the poller reads it as soon as it sees that state.
    job->result = result;
    job->state.store(2);
}

// ---- digest and key ----

Gf::SaveCipherKey buildSaveKey() {
    // Splits the seed with the high half first: 0x0102030405060708 gives the words 0x01020304 and
    // 0x05060708.
    const std::uint64_t seed = gDigestSeed.load();
    return Gf::SaveCipherKey{{std::uint32_t(seed >> 32), std::uint32_t(seed)}};
}

// Digests the registered sections in walk order and then the bytes of the given file, if there is
// one. Sections registered later do not affect the key until this runs again. A file id of 0 skips
// the file.
void SaveDataCreator::buildDigest(std::uint64_t residentFileId) {
    Gf::Md5 md5;
    SaveSerializerWalkerToBuildDigest walker(&md5);
    walk(&walker);
    // Without a file controller the file counts as missing.
    if (residentFileId != 0 && io::FileController::instance()) {
        std::int32_t size = 0;
        void* data = io::FileController::loadById(residentFileId, &size, nullptr, 0, -1);
        // A missing file leaves the digest to the section list alone.
        if (data) {
            if (size > 0) md5.update(data, std::size_t(size));
            io::FileMemoryAllocatorDefault::instance()->release(data);
        }
    }
    std::uint8_t digest[16];
    md5.final(digest);
    std::uint64_t seed = 0;
    // Takes the first 8 of the 16 digest bytes, the first one ending up highest.
    for (int i = 0; i < 8; ++i) seed = seed << 8 | digest[i];
    gDigestSeed.store(seed);
}

// ---- work memory ----

SaveWorkMemory::~SaveWorkMemory() {
    // The block goes before the lock, which is destroyed only if an allocate call ever made it.
    release();
    if (lockMade_) ThreadUtil::MutexEx::destroy(&lock_);
}

bool SaveWorkMemory::allocate(const char* label) {
    // The lock is made once and survives release, so the memory can be allocated and released
    // again for each save or load.
    if (!lockMade_) {
        ThreadUtil::MutexEx::create(&lock_);
        lockMade_ = true;
    }
    // A second call without a release keeps the existing block and its first label.
    if (block_) return true;
    // A failed block is not reported: the machine's buffer request then fails.
    block_ = allocateTagged(kSize, label);
    heap_ = block_ ? LockedHeap::create(block_, kSize, -1, false) : nullptr;
    return block_ != nullptr;
}

// Frees the whole block at once, so every pointer handed out from its heap ends here. Calling it
// twice, or before a block exists, does nothing.
void SaveWorkMemory::release() {
    if (block_) ::operator delete(block_);
    block_ = nullptr;
    heap_ = nullptr;
}

void* SaveWorkMemory::allocate(std::int32_t size) {
    // Without a heap the request fails with null, which is how a failed block allocation reaches
    // the caller.
    if (!heap_) return nullptr;
    ThreadUtil::MutexEx::lock(&lock_);
    void* p = heap_->allocate(size);
    ThreadUtil::MutexEx::unlock(&lock_);
    return p;
}

void SaveWorkMemory::free(void* block) {
    if (!heap_ || !block) return;
    ThreadUtil::MutexEx::lock(&lock_);
    heap_->free(block);
    ThreadUtil::MutexEx::unlock(&lock_);
}

// ---- the main creator ----

SaveDataCreator::SaveDataCreator() {
    ThreadUtil::MutexEx::create(&creatorLock_);
    ThreadUtil::MutexEx::create(&slotListLock_);
    gMainCreator.store(this);
}

SaveDataCreator::~SaveDataCreator() {
    // A held lock means that some thread is still inside a slot list call, and destroying the
    // mutex under it would break that thread.
    if (slotListLock_.lockCount != 0)
        plat::os::fatal("[SaveDataCreator] destroyed while its slot list is in use");
    SaveDataCreator* self = this;
    // Clears the global pointer only if it still names this object, so a creator constructed later
    // stays registered.
    gMainCreator.compare_exchange_strong(self, nullptr);
    // The base's destructor still takes the lock while it unregisters the sections.
    while (getSectionCount() > 0) {
        struct First : IWalker {
            Gf::SaveDataSerializer* first = nullptr;
            void visit(Gf::SaveDataSerializer* s) override {
                if (!first) first = s;
            }
        } w;
        walk(&w);
        // Ends the loop if the walk visits nothing although the count is above zero; it would
        // otherwise never end.
        if (!w.first) break;
        unregisterSerializer(w.first);
    }
    ThreadUtil::MutexEx::destroy(&slotListLock_);
    ThreadUtil::MutexEx::destroy(&creatorLock_);
}

void SaveDataCreator::setSkipWorldStateOnLoad(SaveDataCreator* creator) {
    if (creator) creator->skipWorldState = 1;
}

void SaveDataCreator::lock() { ThreadUtil::MutexEx::lock(&creatorLock_, 1); }
void SaveDataCreator::unlock() { ThreadUtil::MutexEx::unlock(&creatorLock_); }

void SaveDataCreator::log(const char* text) { debugPrintf("SaveDataCreator: <%s>\n", text); }

void SaveDataCreator::onBegin() {
    ISaveDataHost* host = getSaveDataHost();
    if (host) {
        // A save from the pause menu finds the game paused already: that pause is not the
        // creator's to end, so it pauses (and later resumes) only a running game.
        pausedHere_ = !quietSave_ && !host->isPaused();
        if (pausedHere_) host->setPause(true);
        host->pushFrameRateMode(0);
    }
    work_.allocate("Vireo.SaveDataCreator");
}

void SaveDataCreator::onEnd() {
    work_.release();
    ISaveDataHost* host = getSaveDataHost();
    if (host) {
        // Ends only a pause that onBegin made. The frame-rate mode was pushed whether or not it
        // paused, so it is popped in both cases.
        if (pausedHere_) host->setPause(false);
        pausedHere_ = false;
        host->popFrameRateMode();
    }
}

// Clears the status of an earlier load, so a refusal seen afterwards belongs to this one.
void SaveDataCreator::onBeforeLoad() { loadStatus_ = 0; }

void* SaveDataCreator::allocateBuffer(std::int32_t size) { return work_.allocate(size); }
void SaveDataCreator::freeBuffer(void* pointer) { work_.free(pointer); }

// Limits the base's wish to what the work block can still hold beside totalSize bytes and the
// margin, but never goes below totalSize.
std::int32_t SaveDataCreator::getLoadCapacity(std::int32_t totalSize) {
    // A margin for the heap's own records and alignment.
    constexpr std::int64_t kMargin = 64 * 1024;
    const std::int64_t left = std::int64_t(SaveWorkMemory::kSize) - std::int64_t(totalSize) - kMargin;
    const std::int32_t wanted = Gf::SaveDataCreator::getLoadCapacity(totalSize);
    // With a total of 300 and a wish of 600, 500 left gives 500, while 200 left gives 300.
    return left < wanted ? std::int32_t(left > totalSize ? left : totalSize) : wanted;
}

// A host that cannot wake its trophy thread gives 0; without a host the request is accepted at
// once.
std::int32_t SaveDataCreator::acceptRequest() {
    ISaveDataHost* host = getSaveDataHost();
    return !host || host->wakeTrophyThread() ? 1 : 0;
}

void SaveDataCreator::beginWrite(std::uint8_t* buffer, std::int32_t size) {
    Gf::encipherSaveData(buildSaveKey(), buffer, buffer, size - 8);
}

// The buffer must still be plain here, because restoreWorldState finds its sections by the names
// and lengths in their headers. Without an automatic creator the image stays as it was serialized.
void SaveDataCreator::onSerialized(std::uint8_t* buffer, std::int32_t size) {
    if (autoCreator_) autoCreator_->restoreWorldState(buffer, size);
}

// A refused image names its slot and why; the slot file itself is never touched by a load.
std::int32_t SaveDataCreator::verifyData(std::uint8_t* buffer, std::int32_t length) {
    const std::int32_t slot = db::getCurrentSaveSlot();
    const std::int32_t expected = getTotalSize();
    // Checked before deciphering, so a file cut short is logged as such and not as one with
    // damaged contents.
    if (length < expected) {
        debugPrintf("[SaveData] slot %d (qorvex-%02d.dat) is refused: it is cut short (%d of its %d bytes of save data)\n",
                    int(slot), int(slot), int(length), int(expected));
        loadStatus_ = -1;
        return -1;
    }
    const std::int32_t r = Gf::decipherSaveData(buildSaveKey(), buffer, buffer, length);
    if (r < 0) {
        debugPrintf("[SaveData] slot %d (qorvex-%02d.dat) is refused: its contents fail their check (the file is "
                    "damaged, or was saved by a game with other save data)\n",
                    int(slot), int(slot));
        // Set only on a refusal; a good image leaves the 0 that onBeforeLoad stored.
        loadStatus_ = r;
    }
    return r;
}

std::int32_t SaveDataCreator::waitWrite(std::uint8_t* buffer, std::int32_t size) {
    return stepJob(job_, kJobSlotSave, buffer, size, this);
}

std::int32_t SaveDataCreator::readData(std::uint8_t* buffer, std::int32_t size) {
    return stepJob(job_, kJobSlotLoad, buffer, size, this);
}

std::int32_t SaveDataCreator::pollRequest() { return stepJob(job_, kJobSlotCheck, nullptr, 0, this); }

// The count goes into checkCount_ and to the host, while the return is a fixed 1, so finding no
// files is not taken for a failed check. The folder text is only for the log.
std::int32_t SaveDataCreator::runCheck() {
    const std::int32_t n = countSlotFiles();
    checkCount_ = n > 0 ? n : 0;
    char folder[256] = {};
    if (isCloudSaveActive())
        std::snprintf(folder, sizeof folder, "the store's cloud files");
    else if (!makeSaveFolder(folder, sizeof folder))
        std::snprintf(folder, sizeof folder, "no save folder");
    debugPrintf("[SaveData] slot check: %d slot files (%s)\n", int(checkCount_), folder);
    if (ISaveDataHost* host = getSaveDataHost()) host->setTitleStorageState(checkCount_ > 0 ? 1 : 2);
    return 1;
}

// ---- request word ----

bool SaveDataCreator::request(std::uint8_t code) {
    // Takes one request per screen. The lock set here is not lifted when the request has been
    // served but when serveScreen next opens, so a second press is refused in between.
    if (request_.load() != kRequestNone) return false;
    if (requestLocked_.load() != 0) {
        debugPrintf("############### save/load request locked! code=%d ###############\n", code);
        return false;
    }
    served_.store(false);
    requestLocked_.store(1);
    // Stored last: the worker's loop acts as soon as it sees a code, and by then served_ must be
    // cleared.
    request_.store(code);
    return true;
}

bool SaveDataCreator::requestSaveOver(std::uint8_t position) {
    // When a request is pending or locked the argument stays untouched, as the worker may still
    // read it for that request. The call to request then gives the refusal and its log line.
    if (request_.load() != kRequestNone || requestLocked_.load() != 0) return request(kRequestSaveOver);
    requestArgument_.store(position);
    return request(kRequestSaveOver);
}

bool SaveDataCreator::requestLoad(std::uint8_t position) {
    if (request_.load() != kRequestNone || requestLocked_.load() != 0) return request(kRequestLoad);
    // Stored before the code, because serveScreen reads the argument only after it has seen the
    // code.
    requestArgument_.store(position);
    return request(kRequestLoad);
}

// ---- slot list access for the screen ----

bool SaveDataCreator::deleteSlot(std::uint8_t position) {
    // The list exists only while serveScreen runs, so every access from the screen takes this lock
    // and checks for null. Outside that time the deletion fails.
    ThreadUtil::MutexEx::lock(&slotListLock_, 1);
    const bool ok = slotList_ && slotList_->deleteSlot(position);
    ThreadUtil::MutexEx::unlock(&slotListLock_);
    // Called after the lock is released, so a refresh that asks for slot records does not run
    // while this call holds the list.
    if (ok) getSaveScreenControl()->refreshSaveScreen(position);
    return ok;
}

void SaveDataCreator::setSlotCursor(std::uint8_t position) {
    ThreadUtil::MutexEx::lock(&slotListLock_, 1);
    if (slotList_) slotList_->setCursor(position);
    ThreadUtil::MutexEx::unlock(&slotListLock_);
}

std::int32_t SaveDataCreator::findSlotPosition(std::int32_t slot) {
    ThreadUtil::MutexEx::lock(&slotListLock_, 1);
    const std::int32_t p = slotList_ ? slotList_->findPosition(slot) : kNoSlot;
    ThreadUtil::MutexEx::unlock(&slotListLock_);
    return p;
}

// Turns the last used slot into its position in the list and kNoSlot into -1. The parameter is not
// used.
std::int32_t SaveDataCreator::lastUsedSlot(std::int32_t) {
    const std::int32_t p = findSlotPosition(db::getLastSaveSlot());
    return p == kNoSlot ? -1 : p;
}

void SaveDataCreator::prepareThumbnail(std::int32_t position) {
    // Only moves the cursor; the header itself is loaded by the worker's next keepHeadersNear.
    // Positions outside 0 to 255 are ignored, as the cast to a byte would turn 256 into 0.
    if (position >= 0 && position < 256) setSlotCursor(std::uint8_t(position));
}

namespace {

void fillRecord(const SaveSlotEntry& e, SaveSlotRecord* out) {
    *out = SaveSlotRecord{};
    out->number = e.slot < kSaveSlotCount ? e.slot : -1;
    // A missing file is marked damaged for the screen, but gets neither time nor detail text.
    out->damaged = e.missing || e.damaged;
    if (!e.missing) std::snprintf(out->timeText, sizeof out->timeText, "%s", e.timeText);
    // The precision limits how many header bytes are read, so the text there needs no terminator.
    if (!e.missing && e.inUse)
        std::snprintf(out->detail, sizeof out->detail, "%.*s", int(sizeof out->detail - 1),
                      reinterpret_cast<const char*>(e.header + 16));
}

}  // namespace

// Hands out a copy made under the lock, so the screen keeps no pointer into a list that the worker
// deletes later. False leaves the record as the caller had it.
bool SaveDataCreator::slotRecord(std::int32_t position, SaveSlotRecord* out) {
    if (!out) return false;
    ThreadUtil::MutexEx::lock(&slotListLock_, 1);
    const SaveSlotEntry* e = slotList_ ? slotList_->getEntry(position) : nullptr;
    if (e) fillRecord(*e, out);
    ThreadUtil::MutexEx::unlock(&slotListLock_);
    return e != nullptr;
}

bool SaveDataCreator::newSlotRecord(SaveSlotRecord* out) {
    if (!out) return false;
    ThreadUtil::MutexEx::lock(&slotListLock_, 1);
    const SaveSlotEntry* e = slotList_ ? slotList_->getNewEntry() : nullptr;
    if (e) fillRecord(*e, out);
    ThreadUtil::MutexEx::unlock(&slotListLock_);
    return e != nullptr;
}

std::int32_t SaveDataCreator::slotCount() {
    ThreadUtil::MutexEx::lock(&slotListLock_, 1);
    const std::int32_t n = slotList_ ? slotList_->getCount() : 0;
    ThreadUtil::MutexEx::unlock(&slotListLock_);
    return n;
}

std::uint32_t SaveDataCreator::bytesNeeded() {
    const std::int32_t size = getSlotFileSize();
    // A negative file size means it is not known, and the header plus the sections' total size is
    // used in its place.
    return size < 0 ? std::uint32_t(kSaveHeaderSize + getTotalSize()) : std::uint32_t(size);
}

bool SaveDataCreator::isSpaceShort() {
    const std::int64_t space = saveFolderFreeSpace();
    // Negative free space means it could not be told, and that does not count as short.
    return space >= 0 && space < std::int64_t(bytesNeeded());
}

std::int32_t SaveDataCreator::currentGameSlot() { return db::getCurrentSaveSlot(); }

// ---- auto-save icon ----

void SaveDataCreator::showAutoSaveIcon() {
    // The icon functions only leave a wish, 1 for show and -1 for hide; updateAutoSaveIcon carries
    // it out and sets 0. A new show replaces a hide that is still waiting, so saves in quick
    // succession keep the icon up.
    autoSaveIcon_.dueTime.store(plat::os::milliseconds());
    autoSaveIcon_.state.store(1);
}

void SaveDataCreator::hideAutoSaveIcon() {
    // The time is stored before the state, so an update that sees -1 already has the new time: 3
    // seconds from now.
    autoSaveIcon_.dueTime.store(plat::os::milliseconds() + 3000);
    autoSaveIcon_.state.store(-1);
}

// The signed difference keeps the hide right when the counter wraps. A hide asked for at
// 0xFFFFFF00 is due at 0x00000AB8; at 0xFFFFFF10 the difference is negative and the icon stays, at
// 0x00000AC8 it is 16 and the icon goes.
void SaveDataCreator::updateAutoSaveIcon() {
    const std::int32_t state = autoSaveIcon_.state.load();
    if (state == 1) {
        getSaveScreenControl()->showAutoSaveIcon();
        autoSaveIcon_.state.store(0);
    } else if (state == -1 && std::int32_t(plat::os::milliseconds() - autoSaveIcon_.dueTime.load()) >= 0) {
        getSaveScreenControl()->hideAutoSaveIcon();
        autoSaveIcon_.state.store(0);
    }
}

void showAutoSaveIcon() {
    if (SaveDataCreator* c = gMainCreator.load()) c->showAutoSaveIcon();
}

void hideAutoSaveIcon() {
    if (SaveDataCreator* c = gMainCreator.load()) c->hideAutoSaveIcon();
}

// ---- the worker's save and load flow ----

void SaveDataCreator::keepHeadersNear(std::int32_t cursor) {
    ThreadUtil::MutexEx::lock(&slotListLock_, 1);
    if (slotList_) {
        for (std::int32_t i = 0; i < slotList_->getCount(); ++i) {
            SaveSlotEntry* e = slotList_->getEntry(i);
            if (e->missing) continue;
            // With the cursor at 10, positions 6 to 14 keep their headers and the others give
            // theirs back, so the memory in use does not grow with the number of slots.
            if (i >= cursor - 4 && i <= cursor + 4)
                slotList_->loadHeader(e);
            else
                slotList_->releaseHeader(e);
        }
    }
    ThreadUtil::MutexEx::unlock(&slotListLock_);
}

// Carries out one request while holding the list lock, so the screen's list calls wait until the
// file work is over. A code that does not fit the mode, such as a load on the save screen, changes
// no slot and gives false.
bool SaveDataCreator::serveRequest(std::uint8_t code, std::uint8_t argument, bool save, std::uint8_t* image,
                                   std::int32_t size, std::int32_t* bytesRead, RequestOutcome* outcome) {
    ThreadUtil::MutexEx::lock(&slotListLock_, 1);
    bool ok = false;
    SaveSlotList* list = slotList_;
    // Nothing written yet: a refusal before a write is no earlier write's failure.
    if (save) clearSaveWriteFailure();
    if (!list) {
        ok = false;
    } else if (code == kRequestSaveNew && save) {
        // A full disk fails a save into a new slot: the write checks the space it needs first.
        ok = list->saveNew(image, size);
    } else if (code == kRequestSaveOver && save) {
        SaveSlotEntry* e = list->getEntry(argument);
        ok = e && !e->missing && list->writeSlot(e, image, size, false);
        // The header held from before the write is dropped even if the write failed;
        // keepHeadersNear loads it again after a success.
        if (e) list->releaseHeader(e);
    } else if (code == kRequestLoad && !save) {
        SaveSlotEntry* e = list->getEntry(argument);
        const std::int32_t got = e && !e->missing ? list->readSlot(e, image, size) : -1;
        // A read of 0 bytes counts as a failure, like a negative one.
        ok = got > 0;
        // A damaged slot is refused before its image is read: the status tells the game why.
        if (e && e->damaged) loadStatus_ = -1;
        if (bytesRead) *bytesRead = got;
        if (outcome && e) {
            // Filled whenever the entry exists, so serveScreen can name the slot in its notice;
            // the slot stays negative only when there was nothing to name.
            outcome->slot = e->slot;
            outcome->damaged = e->damaged;
        }
    }
    ThreadUtil::MutexEx::unlock(&slotListLock_);
    return ok;
}

// Opens the screen on the list and serves one request. Returns the image size for a save, the
// bytes read for a load, and -1 when the player leaves without a request, the request fails or the
// screen does not open.
std::int32_t SaveDataCreator::serveScreen(SaveSlotList* list, bool save, std::uint8_t* image, std::int32_t size) {
    SaveScreenControl* gui = getSaveScreenControl();
    const std::int32_t automaticPosition = list->findPosition(kAutoSaveSlot);
    SaveSlotEntry* automatic = list->getEntry(automaticPosition);
    // For a load the flag depends on the automatic slot's header, which runSlotFlow must have
    // loaded before this call.
    const bool flag = save ? true : (automatic && automatic->inUse && automatic->header[1] != 0);
    ThreadUtil::MutexEx::lock(&slotListLock_, 1);
    // From here the screen's calls can see the list, so it is published before requests are
    // unlocked below.
    slotList_ = list;
    ThreadUtil::MutexEx::unlock(&slotListLock_);
    served_.store(false);
    // Clears a code left from an earlier screen before the lock opens, so it is not served against
    // this list.
    request_.store(kRequestNone);
    requestLocked_.store(0);
    std::int32_t result = -1;
    if (gui->openSaveScreen(save, list->getCount(), flag, automatic ? automaticPosition : -1)) {
        while (gui->isSaveScreenOpen() && !isQuitting()) {
            // Run on every pass, so headers follow the cursor while the player scrolls.
            keepHeadersNear(list->getCursor());
            const std::uint8_t code = request_.load();
            if (code == kRequestNone) {
                waitFrame();
                continue;
            }
            std::int32_t got = -1;
            RequestOutcome outcome;
            const bool ok = serveRequest(code, requestArgument_.load(), save, image, size, &got, &outcome);
            request_.store(kRequestNone);
            if (ok) {
                // A plain wait: the creator's own machine holds the application paused here,
                // so a wait counting only unpaused time would never end.
                plat::os::sleepMilliseconds(30);
                keepHeadersNear(list->getCursor());
                result = save ? size : got;
            }
            served_.store(true);
            gui->reportSaveResult(ok);
            while (!gui->isSaveResultDone() && !isQuitting()) waitFrame();
            // Closed only after the result has been shown, and before the failure notice opens.
            gui->closeSaveScreen();
            // What failed is told before the game goes on (the pause comes back, or the title).
            if (!ok && save) {
                noticeFailedSaveOn(gui);
            } else if (!ok && outcome.slot >= 0) {
                char number[16];
                std::snprintf(number, sizeof number, "%d", int(outcome.slot) + 1);
                showNotice(gui, outcome.damaged ? "$load_fail_00" : "$load_fail_01", number, nullptr);
            }
            break;
        }
    }
    // Taken back before the caller deletes the list; a screen call arriving later finds null and
    // gets its empty answer.
    ThreadUtil::MutexEx::lock(&slotListLock_, 1);
    slotList_ = nullptr;
    ThreadUtil::MutexEx::unlock(&slotListLock_);
    return result;
}

// The body of a slot job. It builds the list and, for a save without an automatic slot, first
// creates that slot from the same image, then goes round again to list it. Returns what
// serveScreen gives, or -1 when the automatic slot could not be made.
std::int32_t SaveDataCreator::runSlotFlow(bool save, std::uint8_t* image, std::int32_t size) {
    SaveScreenControl* gui = getSaveScreenControl();
    SaveSlotList* list = new (std::nothrow) SaveSlotList();
    if (!list) return -1;
    // The slot files' size follows from this build's sections: the list's checks tell a file
    // cut short from one whose bytes fail their check.
    setSaveImageSize(getTotalSize());
    std::int32_t result = -1;
    bool creationTried = false;
    for (;;) {
        gui->openSystemMessage(kEnumerationWindow, "$trc_mes_07");
        list->build(save, getLanguage());
        gui->closeSystemMessage(kEnumerationWindow);
        while (gui->isSystemMessageOpen(kEnumerationWindow) && !isQuitting()) waitFrame();
        list->sort();
        const std::int32_t automaticPosition = list->findPosition(kAutoSaveSlot);
        // Loaded ahead of the screen, because serveScreen looks into this header before its own
        // loop loads any.
        if (automaticPosition != kNoSlot) list->loadHeader(list->getEntry(automaticPosition));
        // A load has no encoded image to create the automatic slot from: its screen opens
        // without the automatic entry instead.
        if (automaticPosition != kNoSlot || !save) {
            result = serveScreen(list, save, image, size);
            break;
        }
        debugPrintf("AutoSaveData Not Exist!\n");
        // Asks for twice a slot file's size plus a fixed 458752 bytes. With a header and image of
        // 1000000 bytes together that is 2458752.
        const std::int64_t need = 2 * (std::int64_t(kSaveHeaderSize) + size) + 458752;
        const std::int64_t space = saveFolderFreeSpace();
        clearSaveWriteFailure();
        // Unknown free space (negative) does not stop the attempt, since the write reports its own
        // failure. Only one attempt is made, so a slot that still does not show up after the write
        // cannot keep the loop going.
        if ((space < 0 || space >= need) && !creationTried) {
            creationTried = true;
            gui->openSystemMessage(kEnumerationWindow, "$xautosave_04");
            SaveSlotEntry* entry = list->prepareAutomaticEntry();
            const bool ok = entry && list->writeSlot(entry, image, size, true);
            gui->closeSystemMessage(kEnumerationWindow);
            while (gui->isSystemMessageOpen(kEnumerationWindow) && !isQuitting()) waitFrame();
            if (ok) {
                waitPlain(1000);
                // The list is built anew, so the created slot is found like the others and the
                // screen opens on the next pass.
                continue;
            }
        } else if (!creationTried) {
            char why[128];
            std::snprintf(why, sizeof why, "the folder has %lld bytes free of the %lld the first save needs",
                          (long long)space, (long long)need);
            // Records the cause without a write, so the notice below can name the missing space.
            refuseSlotWrite(kAutoSaveSlot, SaveWriteCause::kNoSpace, why);
        }
        // The automatic slot cannot be made: the player is told why, and nothing is saved.
        noticeFailedSaveOn(gui);
        break;
    }
    // serveScreen has already cleared slotList_ on its way out, so no screen call can still reach
    // this list.
    delete list;
    return result;
}

}  // namespace vireo::main
