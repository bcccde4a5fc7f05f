/*
 * Loads static packs and the battle data, and registers the sheets inside them with the datasheet
 * manager. BattlePackLoader counts references by name and kind; the first reference reads the
 * file, attaches its entries on the main thread and links a record into a list guarded by
 * packLock_. Records leave through deferredReleaseBatch(), and releaseNow() unregisters their
 * sheets before it frees the bytes those sheets point into. BattleDataLoader holds one battle
 * package and two sets of script handles, and forwards static pack requests to its pack loader.
 * The script services are one table shared by the whole program, so they must be set before a
 * script bundle can be loaded.
 */
#include <app/common/loader/BattleDataLoader.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/LoaderSheetSchemas.h>
#include <app/common/ds/Xkq.h>
#include <app/common/io/FileController.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/DatasheetLoader.h>
#include <app/common/loader/JavaResourceAllocator.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/LoaderLocal.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/loader/SheetPackage.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::loader {

namespace {

constexpr std::uint32_t kRoleProgrammer = 22;
constexpr std::int32_t kFileKindStaticPack = 10;

// Either function may be missing. loadBattleData checks loadBundle before it goes to the main
// thread, and releaseHandlesOnMain checks releaseHandles itself.
BattleScriptServices gScripts;
Varn::Kiva::Engine::SaidOnce gNoScriptMachine;

// Looks at the first letter only: "chr" gives 0, while "" and null give 1.
std::uint32_t kindOf(const char* kind) { return kind && kind[0] == 'c' ? 0 : 1; }

// Finds a registered top-level sheet by its display name.
class BattleDatasheetParentFinder : public ds::DatasheetManager::IDatasheetObjectWalker {
public:
    // Keeps the pointer without copying the text, so the text must outlive the walk. Null is
    // acceptable only for a finder that is never walked, since visit hands it to strcmp.
    explicit BattleDatasheetParentFinder(const char* wanted) : wanted_(wanted) {}
    void visit(ds::Datasheet* sheet) override {
        // Sheets that have parents are passed over, so a sub-sheet with the same display name is
        // never taken as the parent.
        if (sheet->hasParents()) return;
        const char* text = sheet->displayName();
        if (!text || std::strcmp(text, wanted_) != 0) return;
        // The walk is not stopped by a match, so if two top-level sheets share the display name
        // the one visited last wins.
        name = sheet->getName();
        schema = sheet->schema();
        found = true;
    }
    ~BattleDatasheetParentFinder() override = default;

    bool found = false;
    FixedName name{};
    ds::DatasheetSchema schema{};

private:
    const char* wanted_;
};

// The display name of an entry's sheet, or null; the entry is relocated in place.
const char* sheetDisplayName(std::uint8_t* sheet, std::uint32_t size) {
    // The lookup below needs a relocated sheet, so a failure here ends the search.
    if (!ds::XkqPackage::relocate(sheet, size)) return nullptr;
    std::uint32_t textSize = 0;
    const std::uint8_t* text = ds::XkqPackage::findEntryByText(sheet, size, "!!sheetname", &textSize);
    // The terminator must lie inside the entry, because callers treat the result as a C string:
    // "abc" with a textSize of 3 is refused, with 4 and a closing zero it passes. The returned
    // pointer leads into the sheet and lives no longer than its bytes.
    if (!text || textSize == 0 || !std::memchr(text, 0, textSize) || text[0] == 0) return nullptr;
    return reinterpret_cast<const char*>(text);
}

// Lives on the stack of the loading thread, so the main-thread call has to finish before the
// caller goes on. The sheets vector is filled when sheets are added and left untouched when they
// are replaced.
struct AttachJob {
    std::uint8_t* data;
    std::uint32_t size;
    bool replace;
    std::vector<FixedName>* sheets;
};

// Main thread: each entry with data becomes (or, replacing, refills) a sub-sheet of the
// registered sheet whose display name it carries.
std::uintptr_t attachOnMain(std::uintptr_t job, std::uintptr_t, std::uintptr_t) {
    auto& j = *reinterpret_cast<AttachJob*>(job);
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (!manager || !ds::XkqPackage::relocate(j.data, j.size)) return 0;
    const std::uint32_t count = ds::XkqPackage::entryCount(j.data, j.size);
    for (std::uint32_t i = 0; i < count; ++i) {
        FixedName name;
        std::uint32_t offset = 0;
        std::uint32_t dataSize = 0;
        if (!ds::XkqPackage::entryAt(j.data, j.size, i, &name, &offset, &dataSize) || dataSize == 0) continue;
        std::uint8_t* sheet = j.data + offset;
        // Stays empty when the entry has no display name or no sheet matches it; the entry is then
        // still passed on, with an empty parent name and a default schema.
        BattleDatasheetParentFinder finder(nullptr);
        if (const char* parentText = sheetDisplayName(sheet, dataSize)) {
            BattleDatasheetParentFinder named(parentText);
            manager->walk(&named);
            // The results are copied out because named ends with this block, while the calls below
            // need them.
            finder.found = named.found;
            finder.name = named.name;
            finder.schema = named.schema;
        }
        // A replacement finds its sheet by the entry name and needs no parent name; only an added
        // sheet is hung below finder.name. Both use the schema of the parent.
        const std::int32_t result = j.replace
                                        ? manager->replaceSheet(name, sheet, dataSize, finder.schema, true)
                                        : manager->addSheet(name, finder.name, sheet, dataSize, finder.schema, true);
        // A refusal costs only this entry; the rest of the package is still attached.
        if (result < 0) {
            VIREO_LOADER_REPORT(kRoleProgrammer, "[Loader] static pack sheet <%s> refused (%d)", name.c_str(), result);
            continue;
        }
        // Only added sheets are listed. A replaced sheet is already named in the list of the
        // record that first attached it.
        if (!j.replace) j.sheets->push_back(name);
    }
    return 0;
}

// Only unregisters. The vector and the package bytes stay with the caller, who frees the bytes
// afterwards.
std::uintptr_t detachOnMain(std::uintptr_t names, std::uintptr_t, std::uintptr_t) {
    unregisterSheets(*reinterpret_cast<const std::vector<FixedName>*>(names));
    return 0;
}

std::uintptr_t registerBattleOnMain(std::uintptr_t package, std::uintptr_t size, std::uintptr_t names) {
    registerSheetPackage(reinterpret_cast<std::uint8_t*>(package), std::uint32_t(size), ds::schema::kBattleSheet,
                         reinterpret_cast<std::vector<FixedName>*>(names));
    return 0;
}

// The three-argument main-thread call with a third word.
std::uintptr_t callOnMain3(std::uintptr_t (*fn)(std::uintptr_t, std::uintptr_t, std::uintptr_t), std::uintptr_t a1,
                           std::uintptr_t a2, std::uintptr_t a3) {
    // callOnMainThread passes two words, so the function and its three arguments travel in a
    // struct on this stack, with its address as the first word. That works because the call gives
    // back the result of the function and so cannot return before it has run.
    struct Args {
        std::uintptr_t (*fn)(std::uintptr_t, std::uintptr_t, std::uintptr_t);
        std::uintptr_t a1, a2, a3;
    } args{fn, a1, a2, a3};
    return callOnMainThread(
        [](std::uintptr_t p, std::uintptr_t, std::uintptr_t) -> std::uintptr_t {
            const auto& a = *reinterpret_cast<const Args*>(p);
            return a.fn(a.a1, a.a2, a.a3);
        },
        reinterpret_cast<std::uintptr_t>(&args), 0);
}

std::uintptr_t loadBundleOnMain(std::uintptr_t data, std::uintptr_t size, std::uintptr_t handles) {
    // Called without a check here: loadBattleData gets this far only when loadBundle is set.
    gScripts.loadBundle(reinterpret_cast<std::uint8_t*>(data), std::uint32_t(size),
                        reinterpret_cast<ScriptClassHandle*>(handles), kBattleScriptHandles);
    return 0;
}

std::uintptr_t releaseHandlesOnMain(std::uintptr_t handles, std::uintptr_t count, std::uintptr_t) {
    // Checked here because unloadBattleData and releaseExtraScripts make this call whether or not
    // a script machine is present.
    if (gScripts.releaseHandles)
        gScripts.releaseHandles(reinterpret_cast<ScriptClassHandle*>(handles), static_cast<std::int32_t>(count));
    return 0;
}

}  // namespace

// --- BattlePackLoader ---

namespace {
using StaticPackPool = RecordPool<sizeof(StaticPackRecord), alignof(StaticPackRecord), kStaticPackPoolSize>;
StaticPackPool gStaticPackPool;
}  // namespace

RecordPoolBase& staticPackPool() { return gStaticPackPool; }

BattlePackLoader::BattlePackLoader() {
    ThreadUtil::MutexEx::prepare(&packLock_);
    ThreadUtil::MutexEx::create(&packLock_);
}

BattlePackLoader::~BattlePackLoader() {
    // Two sweeps cover both kinds: "chr" maps to 0 and the empty string to 1. Forcing them takes
    // the resident packs too.
    unloadStaticPacks("chr", true);
    unloadStaticPacks("", true);
    // Records of this loader still waiting in the batch must not outlive it.
    deferredReleaseBatch().flush();
    references_.lock();
    // The sweeps release references only for names with a listed record; this clears whatever else
    // is still counted.
    references_.setAllCounts(0);
    references_.unlock();
    ThreadUtil::MutexEx::destroy(&packLock_);
}

// Returns null with a size of 0 when there is no file controller or the read fails. Must be called
// without packLock_ held, because it takes the registration lock, which comes before the list
// lock. The bytes are allocated through this loader and go back through release().
std::uint8_t* BattlePackLoader::readPack(const FixedName& name, std::uint32_t* size) {
    *size = 0;
    if (!io::FileController::instance()) return nullptr;
    const std::uint64_t id = FileIdProbe::makeFileId(kFileKindStaticPack, name, 0, "kvq");
    std::int32_t read = 0;
    if (registrationLock_) ThreadUtil::MutexEx::lock(registrationLock_);
    auto* data = static_cast<std::uint8_t*>(io::FileController::loadById(id, &read, this, 0, -1));
    if (registrationLock_) ThreadUtil::MutexEx::unlock(registrationLock_);
    if (data) *size = static_cast<std::uint32_t>(read);
    return data;
}

BattlePackLoader::Record* BattlePackLoader::makeRecord(const FixedName& name, std::uint32_t kind,
                                                      std::uint32_t flags) {
    void* memory = staticPackPool().allocate();
    if (!memory) {
        VIREO_LOADER_REPORT(kRoleProgrammer, "[Loader] static pack <%s>: no free static-pack record", name.c_str());
        return nullptr;
    }
    // The values are given by position, so a change in the order of the record's fields has to be
    // repeated here. The last one, the owner, is how releaseStaticPackRecord finds its way back to
    // this loader.
    auto* record = new (memory) Record{nullptr, nullptr, nullptr, kind, {}, name, flags, 0, {}, this};
    return record;
}

// The caller holds packLock_, and the record must not be in the list already.
void BattlePackLoader::appendNoLock(Record* record) {
    record->next = nullptr;
    record->prev = tail_;
    if (tail_)
        tail_->next = record;
    else
        head_ = record;
    tail_ = record;
    ++count_;
}

void BattlePackLoader::unlinkNoLock(Record* record) {
    if (record->prev)
        record->prev->next = record->next;
    else
        head_ = record->next;
    if (record->next)
        record->next->prev = record->prev;
    else
        tail_ = record->prev;
    // Clearing the links means a caller walking the list must read next before it unlinks. Taking
    // out the only record leaves head_ and tail_ both null.
    record->next = record->prev = nullptr;
    --count_;
}

// Compares addresses and never reads through the argument, so it may be asked about a record that
// has been destroyed in the meantime.
bool BattlePackLoader::listedNoLock(const Record* record) const {
    for (const Record* r = head_; r; r = r->next)
        if (r == record) return true;
    return false;
}

void BattlePackLoader::loadStaticPack(const FixedName& name, const char* kind, bool resident) {
    ThreadUtil::MutexEx::lock(&packLock_);
    references_.lock();
    const std::int32_t existed = references_.addReference(name, kind, -1);
    references_.unlock();
    ThreadUtil::MutexEx::unlock(&packLock_);
    // The reference is counted before the file is read, so a second load of the same name returns
    // here even while the first is still reading. The resident argument of that second call has no
    // effect.
    if (existed) return;

    Record* record = makeRecord(name, kindOf(kind), resident ? 1u : 0u);
    if (!record) {
        // Nothing is attached: the reference goes again so that a later load can retry.
        ThreadUtil::MutexEx::lock(&packLock_);
        references_.release(name, kind);
        ThreadUtil::MutexEx::unlock(&packLock_);
        return;
    }
    record->data = readPack(name, &record->size);
    // A record whose file is missing is listed all the same, without data: an unload can then find
    // it, and a reload can attach the file later.
    if (record->data) {
        AttachJob job{record->data, record->size, false, &record->sheets};
        callOnMainThread(&attachOnMain, reinterpret_cast<std::uintptr_t>(&job), 0);
    }
    ThreadUtil::MutexEx::lock(&packLock_);
    appendNoLock(record);
    ThreadUtil::MutexEx::unlock(&packLock_);
}

BattlePackLoader::Record* BattlePackLoader::findNoLock(const FixedName& name, std::uint32_t kind, bool force,
                                                       const char* verb) {
    for (Record* r = head_; r; r = r->next) {
        if (r->kind != kind || r->name != name) continue;
        // Bit 0 marks a resident pack. Without force it is passed over and the search goes on;
        // with force it is logged and returned.
        if (r->flags & 1) {
            if (!force) continue;
            debugPrintf("[Loader] static pack %s <%s>\n", verb, name.c_str());
        }
        return r;
    }
    return nullptr;
}

// Leaves the reference count as it is. The new package is read into a temporary record, and the
// bytes are swapped once the sheets point to the new data.
void BattlePackLoader::reloadStaticPack(const FixedName& name, const char* kind, bool force) {
    references_.lock();
    const bool held = references_.hasReference(name, kind);
    references_.unlock();
    if (!held) return;
    // The record is found before anything is read: without one the sheets stay as they are.
    ThreadUtil::MutexEx::lock(&packLock_);
    Record* record = findNoLock(name, kindOf(kind), force, "reload");
    // Noted under the lock, because it decides later whether the sheets are replaced or added and
    // which record owns the list of names.
    const bool attached = record && record->data;
    ThreadUtil::MutexEx::unlock(&packLock_);
    if (!record) return;
    Record* temporary = makeRecord(name, kindOf(kind), 0);
    if (!temporary) return;
    // The read runs outside the list lock: the registration lock comes first in every loader.
    temporary->data = readPack(name, &temporary->size);
    // After a failed read the old bytes and sheets stay in use.
    if (!temporary->data) {
        destroy(temporary);
        return;
    }
    // A record whose file was missing at its load attaches the new read as a load would.
    AttachJob job{temporary->data, temporary->size, attached, &temporary->sheets};
    callOnMainThread(&attachOnMain, reinterpret_cast<std::uintptr_t>(&job), 0);
    ThreadUtil::MutexEx::lock(&packLock_);
    // The lock was open during the read, so the record may have been unloaded and freed. It must
    // not be touched until the list confirms it.
    const bool listed = listedNoLock(record);
    if (listed) {
        std::swap(record->data, temporary->data);
        std::swap(record->size, temporary->size);
        // After a first attach the names are in the temporary record and have to move, or the
        // later unload would not unregister them. After a replacement the listed record already
        // has them.
        if (!attached) std::swap(record->sheets, temporary->sheets);
    }
    ThreadUtil::MutexEx::unlock(&packLock_);
    // If the record is gone and the sheets were newly added, the temporary record keeps their
    // names, so destroying it unregisters them.
    if (!listed) {
        // Unloaded meanwhile: its sheets went with it, and nothing points into the new read.
        if (attached) temporary->sheets.clear();
    } else {
        // The temporary record now holds the old package, whose sheets were refilled in place.
        temporary->sheets.clear();
    }
    destroy(temporary);
}

void BattlePackLoader::unloadStaticPack(const FixedName& name, const char* kind, bool force) {
    ThreadUtil::MutexEx::lock(&packLock_);
    references_.lock();
    // Nonzero only when the last reference goes: after two loads the first unload just lowers the
    // count and the second reaches the record. Where both locks are held, packLock_ is taken
    // first.
    const std::int32_t last = references_.release(name, kind);
    references_.unlock();
    Record* record = nullptr;
    if (last) {
        record = findNoLock(name, kindOf(kind), force, "unload");
        if (record) unlinkNoLock(record);
    }
    ThreadUtil::MutexEx::unlock(&packLock_);
    // Done after packLock_ is released, since giving up a record can lead to a main-thread call.
    if (record) destroy(record);
}

// Takes at most kSweepLimit records in one call, gathered in a stack array so that they are
// destroyed outside the lock.
void BattlePackLoader::unloadStaticPacks(const char* kind, bool force) {
    const std::uint32_t k = kindOf(kind);
    Record* taken[kSweepLimit];
    std::int32_t count = 0;
    ThreadUtil::MutexEx::lock(&packLock_);
    for (Record* r = head_; r && count < kSweepLimit;) {
        // Read now because unlinkNoLock clears the links of the record.
        Record* next = r->next;
        if (r->kind != k || ((r->flags & 1) && !force)) {
            r = next;
            continue;
        }
        if (r->flags & 1) debugPrintf("[Loader] static pack unload <%s>\n", r->name.c_str());
        const char* type = k == 0 ? "chr" : kind;
        references_.lock();
        // Drops the references one by one until release reports the last: with three held, two
        // calls return zero and the third ends the loop.
        while (references_.hasReference(r->name, type) && !references_.release(r->name, type)) {
        }
        references_.unlock();
        unlinkNoLock(r);
        taken[count++] = r;
        r = next;
    }
    ThreadUtil::MutexEx::unlock(&packLock_);
    for (std::int32_t i = 0; i < count; ++i) destroy(taken[i]);
}

void BattlePackLoader::destroy(Record* record) {
    // The batch decides when the record is freed, so the caller must not use it after this.
    deferredReleaseBatch().handIn(record);
}

void releaseStaticPackRecord(StaticPackRecord* record) {
    record->owner->releaseNow(record);
}

void BattlePackLoader::releaseNow(Record* record) {
    if (record->data) {
        // The sheets point into the data, so they are unregistered before the bytes go. An empty
        // list saves the trip to the main thread.
        if (!record->sheets.empty())
            callOnMainThread(&detachOnMain, reinterpret_cast<std::uintptr_t>(&record->sheets), 0);
        release(record->data);
    }
    // The record was built with placement new in pool memory, so it is destroyed by hand and its
    // memory goes back to the pool.
    record->~Record();
    staticPackPool().free(record);
}

// Counts resident packs and records without data too, but not records already handed to the batch.
std::int32_t BattlePackLoader::recordCount() {
    ThreadUtil::MutexEx::lock(&packLock_);
    const auto n = static_cast<std::int32_t>(count_);
    ThreadUtil::MutexEx::unlock(&packLock_);
    return n;
}

// Gives null when no record matches or its file was missing. The pointer is borrowed: an unload or
// a reload of the pack ends its life.
const std::uint8_t* BattlePackLoader::packData(const FixedName& name, const char* kind) {
    ThreadUtil::MutexEx::lock(&packLock_);
    const std::uint8_t* data = nullptr;
    for (Record* r = head_; r; r = r->next)
        if (r->kind == kindOf(kind) && r->name == name) data = r->data;
    ThreadUtil::MutexEx::unlock(&packLock_);
    return data;
}

// --- BattleDataLoader ---

void BattleDataLoader::setScriptServices(const BattleScriptServices& services) { gScripts = services; }

const BattleScriptServices& BattleDataLoader::scriptServices() { return gScripts; }

BattleDataLoader::~BattleDataLoader() {
    if (battlePack_) {
        // The sheets go first, as they refer to the package bytes freed on the next line.
        unregisterSheets(battleSheets_);
        release(battlePack_);
        battlePack_ = nullptr;
    }
}

void BattleDataLoader::onInitialize() {
    std::memset(scriptHandles_, 0, sizeof scriptHandles_);
    std::memset(extraScriptHandles_, 0, sizeof extraScriptHandles_);
}

void BattleDataLoader::loadBattleData() {
    // A held package means the data is already loaded. If its file could not be read, the pointer
    // stays null and the next call tries again.
    if (battlePack_) return;
    debugPrintf("battle data load\n");
    if (!io::FileController::instance()) return;
    std::int32_t size = 0;
    auto* data = static_cast<std::uint8_t*>(io::FileController::loadById(kBattleDataFileId, &size, this, 0, -1));
    if (data) {
        battlePack_ = data;
        battlePackSize_ = static_cast<std::uint32_t>(size);
        callOnMain3(&registerBattleOnMain, reinterpret_cast<std::uintptr_t>(data), battlePackSize_,
                    reinterpret_cast<std::uintptr_t>(&battleSheets_));
    }
    // The handles start at zero, so they stay zero when the bundle is missing or cannot be loaded.
    // A missing battle package does not keep the scripts from loading.
    std::memset(scriptHandles_, 0, sizeof scriptHandles_);
    std::int32_t bundleSize = 0;
    void* bundle = io::FileController::loadById(kBattleScriptBundleFileId, &bundleSize, JavaResourceAllocator::instance(),
                                                0, -1);
    if (!bundle) return;
    if (!gScripts.loadBundle) {
        if (gNoScriptMachine.First()) debugPrintf("[Loader] battle script bundle: no script machine to load it\n");
    } else {
        callOnMain3(&loadBundleOnMain, reinterpret_cast<std::uintptr_t>(bundle), std::uint32_t(bundleSize),
                    reinterpret_cast<std::uintptr_t>(scriptHandles_));
    }
    // The bundle is needed only during the load call. It goes back to the allocator that was
    // passed to loadById, whether or not a script machine took it.
    JavaResourceAllocator::instance()->release(bundle);
}

void BattleDataLoader::unloadBattleData() {
    debugPrintf("unload battle data\n");
    if (battlePack_) {
        callOnMainThread(&detachOnMain, reinterpret_cast<std::uintptr_t>(&battleSheets_), 0);
        // Emptied so that the next load starts with a fresh list of names.
        battleSheets_.clear();
        release(battlePack_);
        battlePack_ = nullptr;
        battlePackSize_ = 0;
    }
    // Stands outside the test above because scripts can be loaded even when the package was not.
    // Zeroing the handles afterwards keeps a second unload from passing the same ones again.
    callOnMainThread(&releaseHandlesOnMain, reinterpret_cast<std::uintptr_t>(scriptHandles_), kBattleScriptHandles);
    std::memset(scriptHandles_, 0, sizeof scriptHandles_);
}

// Works on its own array and count, so the battle scripts and the package stay loaded.
void BattleDataLoader::releaseExtraScripts() {
    callOnMainThread(&releaseHandlesOnMain, reinterpret_cast<std::uintptr_t>(extraScriptHandles_),
                     kBattleExtraScriptHandles);
    std::memset(extraScriptHandles_, 0, sizeof extraScriptHandles_);
}

void BattleDataLoader::requestStaticPack(const FixedName& name, bool load, bool chr, std::int32_t flag, bool reload) {
    // Only the chr kind is accepted; a request without it is reported and treated as fatal.
    if (!chr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Loader] static pack <%s> of no known kind",
                         name.c_str());
        plat::os::fatal("static pack request without the chr kind");
    }
    // Reload wins over load: with both true the pack is reloaded. The flag means resident for a
    // load, and for a reload or an unload it means force, which lets them reach resident packs.
    if (reload) {
        packLoader_.reloadStaticPack(name, "chr", flag != 0);
    } else if (load) {
        packLoader_.loadStaticPack(name, "chr", flag != 0);
    } else {
        packLoader_.unloadStaticPack(name, "chr", flag != 0);
    }
}

}  // namespace vireo::loader
