/*
 * Keeps cutscene schedules and packs loaded for as long as someone holds a reference to them. A
 * first request reads the file on the calling thread and then has the main thread build records
 * from it, a pack in time slices and a schedule in one go; the last release tears them down on the
 * main thread. dataLock_ guards the tables of packs, schedules and aliases, while the reference
 * counts have their own lock. A schedule should be loaded before its packs, because its aliases
 * name the pack entries and its vins record is used when a b-pack arrives.
 */
#include <app/common/loader/CutSceneDataLoader.h>

#include <algorithm>
#include <cstring>

#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <app/common/ds/Xkq.h>
#include <app/common/io/FileController.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/CutSceneSchedule.h>
#include <app/common/loader/LoaderFileMemoryAllocators.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/loader/PackedResource.h>
#include <app/common/loader/TextResourceLoader.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::loader {

namespace {

constexpr std::uint32_t kRoleProgrammer = 22;
constexpr std::int32_t kFileKindEvent = 11;  // names beginning with 'e'
constexpr std::int32_t kFileKindCut = 12;
constexpr std::int32_t kCategoryBPack = 8;
constexpr std::int32_t kCategoryEvent = 9;
constexpr std::int32_t kKindVins = 9;
constexpr std::int32_t kUnloadQueueLoader = 5;

CutSceneServices gServices;

// The first letter of the cutscene name picks the file kind, and an empty pack passes a null type,
// which is how schedule files are addressed.
std::uint64_t eventFileId(const FixedName& name, const FixedName& pack, std::uint32_t number) {
    return FileIdProbe::makeFileId(name.c_str()[0] == 'e' ? kFileKindEvent : kFileKindCut, name, number,
                                   pack.isEmpty() ? nullptr : pack.c_str());
}

// Packs are counted and stored by the first three characters of their name only, so "b00x" and
// "b00y" are the same pack here.
FixedName packType(const FixedName& pack) { return FixedName::fromText(pack.c_str(), 3); }

bool isBPack(const FixedName& type) { return type == FixedName::fromText("b00") || type == FixedName::fromText("b01"); }

// The mask has to be the bucket count minus one, with a power of two as count: 7 gives buckets 0
// to 7, 127 gives 0 to 127.
std::uint32_t bucketOf(const FixedName& name, std::uint32_t mask) { return FixedName::hash(name) & mask; }

// True tells the caller to stop: the empty name has been reported and no reference may be counted
// for it.
bool refusedEmpty(const FixedName& name, const char* what) {
    if (!name.isEmpty()) return false;
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[CutScene] %s without a cutscene name", what);
    return true;
}

// Has the signature callOnMainThread needs; the budget travels as an integer in the first
// argument.
std::uintptr_t setBudgetOnMain(std::uintptr_t budget, std::uintptr_t, std::uintptr_t) {
    if (gServices.setPopulationBudget) gServices.setPopulationBudget(static_cast<PopulationBudget>(budget));
    return 0;
}

}  // namespace

// The read file and where the main-thread build has got to.
struct CutSceneDataLoader::LoadJob {
    // The job lives in loadEventData's stack frame and the main thread works on it through a
    // pointer, so its fields carry the progress from one slice to the next.
    FixedName name;
    FixedName pack;  // empty for schedule data
    std::uint8_t* package;
    std::uint32_t size;
    MovableHandle* block;
    CutScheduleContents contents;
    bool done = false;
    // Set when the pack turned out to be registered already; the block then still belongs to
    // loadEventData.
    bool discarded = false;
    // The next pack entry to build; it keeps its value between slices.
    std::uint32_t nextIndex = 0;
    PackedResourceDataContainer* container = nullptr;
    ResourceNode* scheduleNode = nullptr;
};

// With all set, name and pack are ignored. Otherwise an empty pack means the schedule together
// with its packs.
struct CutSceneDataLoader::UnloadJob {
    FixedName name;
    FixedName pack;
    bool all;
};

// The services are shared by all loaders in the process. Each hook may be null and is tested
// before it is called.
void CutSceneDataLoader::setServices(const CutSceneServices& services) { gServices = services; }

const CutSceneServices& CutSceneDataLoader::services() { return gServices; }

CutSceneDataLoader::CutSceneDataLoader(Varn::Kiva::Engine::Memory::Alternative::ISpace* space,
                                       AsyncLoaderManager* manager, TextResourceLoader* texts)
    : space_(space), manager_(manager), texts_(texts) {
    ThreadUtil::MutexEx::prepare(&dataLock_);
    ThreadUtil::MutexEx::create(&dataLock_);
}

CutSceneDataLoader::~CutSceneDataLoader() {
    ThreadUtil::MutexEx::lock(&dataLock_);
    unloadEverythingNoLock(false);  // the sound and text owners may be gone by now
    ThreadUtil::MutexEx::unlock(&dataLock_);
    ThreadUtil::MutexEx::destroy(&dataLock_);
}

// Without a frame hook 16 ms stands in for one frame at about 60 per second.
void CutSceneDataLoader::waitOneFrame() {
    if (gServices.waitFrame) {
        gServices.waitFrame();
    } else {
        plat::os::sleepMilliseconds(16);
    }
}

// A missing hook counts as ready, so the wait ends at once.
void CutSceneDataLoader::waitPopulation() {
    while (gServices.populationReady && !gServices.populationReady()) waitOneFrame();
}

void CutSceneDataLoader::waitEffectQueue() {
    while (gServices.effectQueueIdle && !gServices.effectQueueIdle()) waitOneFrame();
}

// Returns only when the population has settled to the new budget.
void CutSceneDataLoader::setPopulationBudget(bool larger) {
    callOnMainThread(&setBudgetOnMain, std::uintptr_t(larger ? PopulationBudget::Larger : PopulationBudget::Normal),
                     0);
    waitPopulation();
}

// The first holder does the loading on its own thread. A later request only adds to the count and
// returns at once, even while the first is still reading, so hasSchedule tells when the data is
// there.
void CutSceneDataLoader::requestSchedule(const FixedName& name, std::int32_t flags) {
    if (refusedEmpty(name, "schedule load")) return;
    debugPrintf("load scheduledata request <%s>\n", name.c_str());
    // A name of the wrong length is only reported; the load goes on.
    if (std::strlen(name.c_str()) != kNameLength)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "カットシーン <%s> の名前間違ってます！",
                         name.c_str());
    references_.lock();
    // Every holder counts, so the data stays until the last one lets go.
    const std::int32_t existed = references_.addReference(name, nullptr, -1);
    // The lock must be free before the load, which takes it again at its end and may wait many
    // frames.
    references_.unlock();
    if (existed) return;
    loadEventData(name, FixedName{}, flags);
    if (texts_) texts_->load(name);
}

void CutSceneDataLoader::requestPack(const FixedName& name, const FixedName& pack) {
    if (refusedEmpty(name, "pack load")) return;
    debugPrintf("load packdata request <%s/%s>\n", name.c_str(), pack.c_str());
    references_.lock();
    // The count goes by the three-character type, while the first requester's full pack name
    // decides which file is read.
    const std::int32_t existed = references_.addReference(name, packType(pack).c_str(), -1);
    references_.unlock();
    if (!existed) loadEventData(name, pack, 0);
}

// Reads one file, checks it, has it built on the main thread and waits for that. An empty pack
// selects the schedule. Ownership of the block starts here and passes to a container during the
// build, so the early returns before that point, and the discarded case, free it here.
void CutSceneDataLoader::loadEventData(const FixedName& name, const FixedName& pack, std::int32_t flags) {
    const bool schedule = pack.isEmpty();
    if (schedule) {
        // The population has to settle to the cutscene budget before the file is read.
        callOnMainThread(&setBudgetOnMain, std::uintptr_t(PopulationBudget::Cutscene), 0);
        waitPopulation();
        debugPrintf("load event sch data %s\n", name.c_str());
    } else {
        debugPrintf("load event pack data %s/%s\n", name.c_str(), pack.c_str());
    }
    LoaderFileMemoryAllocatorResource allocator(space_, "Vireo.Resource.Event");
    std::int32_t size = 0;
    auto* data = static_cast<std::uint8_t*>(io::FileController::loadById(eventFileId(name, pack, 0), &size, &allocator,
                                                                          0, -1));
    MovableHandle* block = data ? allocator.takeHandle() : nullptr;
    if (!data || !block) return;  // the reference stays taken; nothing is registered
    debugPrintf("load event data success %s\n", name.c_str());

    LoadJob job;
    job.name = name;
    job.pack = pack;
    job.package = data;
    job.size = static_cast<std::uint32_t>(size);
    job.block = block;
    // Both calls prepare the package in place and have to succeed before the build functions walk
    // through it.
    const bool readable = schedule ? readCutSchedulePackage(data, job.size, &job.contents)
                                   : ds::XkqPackage::relocate(data, job.size);
    if (!readable) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[CutScene] <%s/%s> is no package",
                         name.c_str(), pack.c_str());
        // No container has taken the block yet, so it is unlocked and freed here. The reference
        // stays counted, as with a failed read.
        block->Unlock();
        freeMovableHandle(block);
        return;
    }
    // Each round is one slice on the main thread. dataLock_ is free between rounds, so other
    // threads can query the tables during a long pack build.
    while (!job.done) callOnMainThread(&cutLoadOnMain, reinterpret_cast<std::uintptr_t>(this),
                                       reinterpret_cast<std::uintptr_t>(&job));
    if (job.discarded) {
        block->Unlock();
        freeMovableHandle(block);
        return;
    }
    // Bit 0 of the flags leaves the sound resources out. Without it the sound information is
    // required, and its absence is fatal.
    if (schedule && !(flags & 1)) {
        if (!job.contents.soundInfoValid) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                             "[CutScene] <%s>: !!cutsndrsinf missing or not SRB", name.c_str());
            plat::os::fatal("cutscene %s has no sound resource information", name.c_str());
        }
        // This comes before the unlock below, while the contents read from the block still have a
        // fixed address.
        if (gServices.loadSoundResources)
            gServices.loadSoundResources(name, job.contents.soundInfo, job.contents.soundInfoSize);
    }
    // The built records keep the block (sub-handles); it may move from now on.
    block->Unlock();
    waitEffectQueue();
    references_.lock();
    const std::uint32_t counters = references_.counterCount();
    references_.unlock();
    // Exactly kMaxCounters counters still pass; one more stops the program.
    if (counters > kMaxCounters) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[CutScene] more than %d cutscene data (%u)",
                         kMaxCounters, counters);
        plat::os::fatal("cutscene data table full (%u)", counters);
    }
}

// Runs one slice with dataLock_ held. The result goes into the job's done field, which
// loadEventData tests after each call; the return value carries nothing.
std::uintptr_t CutSceneDataLoader::cutLoadOnMain(std::uintptr_t self, std::uintptr_t job, std::uintptr_t) {
    auto* loader = reinterpret_cast<CutSceneDataLoader*>(self);
    auto& j = *reinterpret_cast<LoadJob*>(job);
    const std::uint64_t start = plat::os::microseconds();
    ThreadUtil::MutexEx::lock(&loader->dataLock_);
    if (j.pack.isEmpty()) {
        j.done = loader->buildSchedule(j);
        debugPrintf("delegateFuncCutLoad took %d[us]\n", int(plat::os::microseconds() - start));
    } else {
        j.done = loader->buildPack(j);
        debugPrintf("delegateFuncCutLoad took %d[us] count=%d/%d\n", int(plat::os::microseconds() - start),
                    int(j.nextIndex), int(ds::XkqPackage::entryCount(j.package, j.size)));
    }
    ThreadUtil::MutexEx::unlock(&loader->dataLock_);
    return 0;
}

// Finishes in a single call and always returns true. Entry types and aliases are stored first, so
// that packs built later can look up their labels.
bool CutSceneDataLoader::buildSchedule(LoadJob& job) {
    for (const CutScheduleEntry& e : job.contents.entries) {
        EntryType t{job.name, e.name, {}};
        // Only three characters are copied; the rest of the type was set to zero above.
        std::memcpy(t.type, e.type, 3);
        entryTypes_.push_back(t);
    }
    // Kind -1 marks an alias whose entry isn't built yet. buildPack fills in the real kind, and
    // unloadPackNoLock sets it back.
    for (const CutScheduleAlias& a : job.contents.aliases)
        aliases_[bucketOf(a.label, 127)].push_back({-1, job.name, a.label, a.entryName});

    ScheduleMemory memory{job.name, PackedResourceDataContainer::create("sch", job.name),
                          PackedResourceDataContainer::create("vin", job.name), false, false};
    if (!memory.schedule || !memory.vins) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[CutScene] no container for <%s>",
                         job.name.c_str());
        plat::os::fatal("packed resource containers exhausted");
    }
    // Both records are built from the same block. A missing or failed record is tolerated and
    // leaves its container empty.
    if (job.contents.vins) {
        if (PackedResourceData* r = buildPackedResourceData(job.contents.vins, job.contents.vinsSize, job.name, "vins",
                                                            job.name, job.block, nullptr,
                                                            &memory.vins->allocator(), 1))
            memory.vins->addResource(r);
    }
    if (job.contents.schedule) {
        if (PackedResourceData* r = buildPackedResourceData(job.contents.schedule, job.contents.scheduleSize, job.name,
                                                            "sch", job.name, job.block, nullptr,
                                                            &memory.schedule->allocator(), 1)) {
            job.scheduleNode = r->node();
            memory.schedule->addResource(r);
            // Set only when the schedule record exists, so hasSchedule can be false although the
            // cutscene is registered in scheduleMemory_.
            memory.scheduled = true;
        }
    }
    // The schedule's container owns the file's block from here and charges it back.
    memory.schedule->dataBlock = job.block;
    memory.schedule->dataSize = job.size;
    memory.schedule->mainCategory = kCategoryEvent;
    if (AppGameMemoryStateChecker* checker = loaderMemoryChecker())
        checker->addMainMemory(kCategoryEvent, static_cast<std::int32_t>(job.size));
    scheduleMemory_.push_back(memory);
    return true;
}

// Returns false to be called again and true when the pack is registered or discarded. The pack
// enters packTable_ at the very end, so lookups never see one half built.
bool CutSceneDataLoader::buildPack(LoadJob& job) {
    const FixedName type = packType(job.pack);
    const std::int32_t category = isBPack(type) ? kCategoryBPack : kCategoryEvent;
    // The container test matters for a pack without entries: nextIndex stays 0 there, and a second
    // call, made because the effect queue was busy, must not create another container.
    if (job.nextIndex == 0 && !job.container) {
        if (findPackNoLock(job.name, type)) {
            job.discarded = true;  // another request built it: the reader frees this read
            return true;
        }
        job.container = PackedResourceDataContainer::create(type.c_str(), job.name);
        if (!job.container) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[CutScene] no container for <%s/%s>",
                             job.name.c_str(), job.pack.c_str());
            plat::os::fatal("packed resource containers exhausted");
        }
        // From here the container answers for the block, so loadEventData only unlocks it
        // afterwards.
        job.container->dataBlock = job.block;
        job.container->dataSize = job.size;
        job.container->mainCategory = category;
        if (AppGameMemoryStateChecker* checker = loaderMemoryChecker())
            checker->addMainMemory(category, static_cast<std::int32_t>(job.size));
    }
    const std::uint64_t start = plat::os::microseconds();
    const std::uint32_t count = ds::XkqPackage::entryCount(job.package, job.size);
    while (job.nextIndex < count) {
        // The index moves on before the entry is tried, so an unreadable entry is skipped and not
        // retried in the next slice.
        const std::uint32_t index = job.nextIndex++;
        FixedName entryName;
        std::uint32_t offset = 0;
        std::uint32_t dataSize = 0;
        if (ds::XkqPackage::entryAt(job.package, job.size, index, &entryName, &offset, &dataSize)) {
            // An entry takes the pack's name unless an alias points to it, in which case the alias
            // label is used. With several matching aliases the last one in bucket order wins.
            // Aliases are bucketed by label, so finding them by entry name means a full scan.
            FixedName packageName = job.pack;
            for (const auto& bucket : aliases_)
                for (const Alias& a : bucket)
                    if (a.entryName == entryName) packageName = a.label;
            PackedResourceData* r = buildPackedResourceFromEntry(job.package, job.size, index, packageName, job.block,
                                                                 nullptr, &job.container->allocator(), 1);
            if (r) {
                // From now on findEntryName can resolve these labels, since it compares the kind.
                for (auto& bucket : aliases_)
                    for (Alias& a : bucket)
                        if (a.entryName == entryName) a.kind = r->kind();
                job.container->addResource(r);
            }
        }
        // The time is tested after an entry, so each call builds at least one. With a slice of
        // 1000 and entries of 600 microseconds, the first test sees 600 and goes on, the second
        // sees 1200 and stops: two entries per call.
        if (plat::os::microseconds() - start > getModelInitTimeSlice()) break;
    }
    if (job.nextIndex < count) return false;
    // The pack is registered only when the effect queue is idle. Until then each call comes
    // straight here, because the loop above has nothing left to build.
    if (gServices.effectQueueIdle && !gServices.effectQueueIdle()) return false;
    packTable_[job.container->getHash() & 7].push_back({job.name, type, job.container});

    if (isBPack(type)) {
        // The first b-pack of a cutscene starts the vleaf build from the schedule's vins record; a
        // second is reported and starts none. If the schedule isn't loaded, nothing happens here.
        ScheduleMemory* memory = findMemoryNoLock(job.name);
        if (memory && memory->bPackLoaded) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "bパックが複数存在します <%s>",
                             job.name.c_str());
        } else if (memory) {
            if (PackedResourceData* vins = memory->vins->findResource(kKindVins, job.name)) {
                if (gServices.pushVleafBuild) gServices.pushVleafBuild(vins->node());
            }
            memory->bPackLoaded = true;
        }
    }
    return true;
}

// The caller holds dataLock_. The pointer is good only until the bucket changes.
CutSceneDataLoader::PackSlot* CutSceneDataLoader::findPackNoLock(const FixedName& name, const FixedName& type) {
    for (PackSlot& slot : packTable_[bucketOf(name, 7)])
        if (slot.cutscene == name && slot.type == type) return &slot;
    return nullptr;
}

CutSceneDataLoader::ScheduleMemory* CutSceneDataLoader::findMemoryNoLock(const FixedName& name) {
    for (ScheduleMemory& m : scheduleMemory_)
        if (m.name == name) return &m;
    return nullptr;
}

// Returns whether the name was marked already and marks it if not, so a caller asking each frame
// reports once.
bool CutSceneDataLoader::heldReportedBefore(const FixedName& name) {
    std::lock_guard<std::mutex> hold(heldReportLock_);
    FixedName* free = nullptr;
    for (FixedName& n : heldReported_) {
        if (n == name) return true;
        if (!free && n.isEmpty()) free = &n;
    }
    // With every mark in use the report is simply said again.
    if (free) *free = name;
    return false;
}

// Clears the mark, so that a later wait for the same cutscene is reported again.
void CutSceneDataLoader::forgetHeldReport(const FixedName& name) {
    std::lock_guard<std::mutex> hold(heldReportLock_);
    for (FixedName& n : heldReported_)
        if (n == name) n = FixedName{};
}

// Waits until the cutscene has stopped playing and then releases one reference. Only the last
// release drops the sounds, the texts and the data, in that order.
void CutSceneDataLoader::unloadSchedule(const FixedName& name) {
    if (refusedEmpty(name, "schedule unload")) return;
    while (gServices.cutscenePlaying && gServices.cutscenePlaying(name)) {
        // Said once for the wait: the retry of each frame tells nothing new.
        if (!heldReportedBefore(name))
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                             "カットシーン <%s> がまだ動いているのにスケジュールデータをアンロードしようとしました。",
                             name.c_str());
        // Waiting here would block the frames that end the cutscene, so the request is queued and
        // no reference is released. The mark stays for the queued retry; without a manager there
        // is no retry, so it is cleared.
        if (ThreadUtil::isMainThread()) {
            // The cutscene advances only in frames this thread runs: a loader thread waits instead.
            if (manager_)
                manager_->loader(kUnloadQueueLoader)->requestCutsceneData(name, nullptr, nullptr, false, 0);
            else
                forgetHeldReport(name);
            return;
        }
        waitOneFrame();
    }
    forgetHeldReport(name);
    references_.lock();
    const std::int32_t last = references_.release(name, nullptr);
    references_.unlock();
    if (!last) return;
    if (gServices.unloadSoundResources) gServices.unloadSoundResources(name);
    if (texts_) texts_->unload(name);
    postCutUnload(name, FixedName{});
}

// Releases one reference of the pack's type. The data goes only with the last one.
void CutSceneDataLoader::unloadPack(const FixedName& name, const FixedName& pack) {
    if (refusedEmpty(name, "pack unload")) return;
    references_.lock();
    const std::int32_t last = references_.release(name, packType(pack).c_str());
    references_.unlock();
    if (last) postCutUnload(name, pack);
}

// Ignores the reference counts and sets them to zero along the way, so earlier holders have
// nothing left to release.
void CutSceneDataLoader::unloadAll() {
    UnloadJob job{FixedName{}, FixedName{}, true};
    callOnMainThread(&cutUnloadOnMain, reinterpret_cast<std::uintptr_t>(this), reinterpret_cast<std::uintptr_t>(&job));
    callOnMainThread(&setBudgetOnMain, std::uintptr_t(PopulationBudget::Restore), 0);
}

void CutSceneDataLoader::postCutUnload(const FixedName& name, const FixedName& pack) {
    // Effect work must be finished before the records it may use are torn down.
    waitEffectQueue();
    UnloadJob job{name, pack, false};
    callOnMainThread(&cutUnloadOnMain, reinterpret_cast<std::uintptr_t>(this), reinterpret_cast<std::uintptr_t>(&job));
    // Only a schedule changed the budget when it was loaded, so only its unload restores it.
    if (pack.isEmpty()) {
        callOnMainThread(&setBudgetOnMain, std::uintptr_t(PopulationBudget::Restore), 0);
        waitPopulation();
    }
}

// Counterpart of cutLoadOnMain: a single call does the whole unload under dataLock_. The pack name
// is cut to its type, as the table stores it.
std::uintptr_t CutSceneDataLoader::cutUnloadOnMain(std::uintptr_t self, std::uintptr_t job, std::uintptr_t) {
    auto* loader = reinterpret_cast<CutSceneDataLoader*>(self);
    const auto& j = *reinterpret_cast<const UnloadJob*>(job);
    const std::uint64_t start = plat::os::microseconds();
    ThreadUtil::MutexEx::lock(&loader->dataLock_);
    if (j.all) {
        loader->unloadEverythingNoLock(true);
    } else if (!j.pack.isEmpty()) {
        loader->unloadPackNoLock(j.name, packType(j.pack));
    } else {
        loader->unloadScheduleNoLock(j.name);
    }
    ThreadUtil::MutexEx::unlock(&loader->dataLock_);
    debugPrintf("delegateFuncCutUnLoad took %d[us]\n", int(plat::os::microseconds() - start));
    return 0;
}

// Only the records go; the container stays registered until the schedule itself is unloaded.
void CutSceneDataLoader::releaseVinsNoLock(ScheduleMemory& memory) {
    memory.vins->releaseResources();
}

// Removes everything that belongs to the cutscene, including packs that are still referenced. An
// unknown name changes nothing.
void CutSceneDataLoader::unloadScheduleNoLock(const FixedName& name) {
    entryTypes_.erase(std::remove_if(entryTypes_.begin(), entryTypes_.end(),
                                     [&](const EntryType& t) { return t.cutscene == name; }),
                      entryTypes_.end());
    for (auto& bucket : aliases_)
        bucket.erase(std::remove_if(bucket.begin(), bucket.end(), [&](const Alias& a) { return a.cutscene == name; }),
                     bucket.end());
    // The packs first: a b-pack's unload looks at the schedule's vleaf record.
    for (auto& bucket : packTable_) {
        // The types are gathered first because unloadPackNoLock erases from this same bucket,
        // which would break an iteration over it.
        std::vector<FixedName> types;
        for (const PackSlot& slot : bucket)
            if (slot.cutscene == name) types.push_back(slot.type);
        for (const FixedName& type : types) {
            // dataLock_ is already held here. This order, dataLock_ first and then the reference
            // lock, has to be kept everywhere, or two threads could block each other.
            references_.lock();
            // Drains the count: with three holders, release returns zero twice and then nonzero
            // for the last, which ends the loop.
            while (references_.hasReference(name, type.c_str()) && !references_.release(name, type.c_str())) {
            }
            references_.unlock();
            unloadPackNoLock(name, type);
        }
    }
    for (auto it = scheduleMemory_.begin(); it != scheduleMemory_.end(); ++it) {
        if (it->name != name) continue;
        // The records hold sub-handles of the schedule's block: they go before it.
        it->vins->releaseResources();
        it->vins->destroy();
        it->schedule->releaseResources();
        it->schedule->destroy();
        scheduleMemory_.erase(it);
        break;
    }
}

// Does nothing if the pack isn't registered. Otherwise outside users of the records are told
// first, then the records go, and the container last.
void CutSceneDataLoader::unloadPackNoLock(const FixedName& name, const FixedName& type) {
    auto& bucket = packTable_[bucketOf(name, 7)];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if (it->cutscene != name || it->type != type) continue;
        // The pointer is copied because erasing the slot makes the iterator invalid; for the same
        // reason the function returns without continuing the loop.
        PackedResourceDataContainer* container = it->container;
        bucket.erase(it);
        // Walks the records from the newest back through their chain indices until kPackChainNone.
        // This has to happen before releaseResources, while the records still exist.
        for (PackedResourceData* r = container->lastAdded(); r;) {
            if ((r->kind() == 1 || r->kind() == 2) && gServices.dropActorResources)
                gServices.dropActorResources(r->name());
            // A label resolves only while its entry is built.
            for (auto& aliasBucket : aliases_)
                for (Alias& a : aliasBucket)
                    if (a.entryName == r->name()) a.kind = -1;
            const std::uint32_t previous = r->chainIndex();
            r = previous == kPackChainNone ? nullptr
                                           : static_cast<PackedResourceData*>(packResourcePool().recordAt(previous));
        }
        // Clearing bPackLoaded lets a later b-pack of this cutscene be accepted without the
        // duplicate report.
        if (isBPack(type)) {
            ScheduleMemory* memory = findMemoryNoLock(name);
            if (memory && memory->bPackLoaded) {
                releaseVinsNoLock(*memory);
                memory->bPackLoaded = false;
            }
        }
        container->releaseResources();
        container->destroy();
        return;
    }
}

// The caller holds dataLock_. With tellNeighbours false, as in the destructor, the sound and text
// owners aren't called.
void CutSceneDataLoader::unloadEverythingNoLock(bool tellNeighbours) {
    for (ScheduleMemory& m : scheduleMemory_) {
        if (!tellNeighbours) break;
        if (gServices.unloadSoundResources) gServices.unloadSoundResources(m.name);
        if (texts_) texts_->unload(m.name);
    }
    for (auto& bucket : packTable_) {
        for (PackSlot& slot : bucket) {
            // Records are released before their container is destroyed, because they hold parts of
            // its block.
            slot.container->releaseResources();
            slot.container->destroy();
        }
        bucket.clear();
    }
    for (ScheduleMemory& m : scheduleMemory_) {
        m.vins->releaseResources();
        m.vins->destroy();
        m.schedule->releaseResources();
        m.schedule->destroy();
    }
    scheduleMemory_.clear();
    entryTypes_.clear();
    for (auto& bucket : aliases_) bucket.clear();
    references_.lock();
    // The tables are empty now, so the counts must be zero too; otherwise the next request would
    // find an old reference and load nothing.
    references_.setAllCounts(0);
    references_.unlock();
}

bool CutSceneDataLoader::hasSchedule(const FixedName& name) {
    ThreadUtil::MutexEx::lock(&dataLock_);
    const ScheduleMemory* m = findMemoryNoLock(name);
    const bool has = m && m->scheduled;
    ThreadUtil::MutexEx::unlock(&dataLock_);
    return has;
}

// Counts every registered cutscene, including one whose schedule record could not be built.
bool CutSceneDataLoader::hasAnySchedule() {
    ThreadUtil::MutexEx::lock(&dataLock_);
    const bool any = !scheduleMemory_.empty();
    ThreadUtil::MutexEx::unlock(&dataLock_);
    return any;
}

bool CutSceneDataLoader::hasPack(const FixedName& name, const FixedName& pack) {
    ThreadUtil::MutexEx::lock(&dataLock_);
    const bool has = findPackNoLock(name, packType(pack)) != nullptr;
    ThreadUtil::MutexEx::unlock(&dataLock_);
    return has;
}

// Returns the number of names collected, or 0 when the pack isn't registered or names is null.
std::int32_t CutSceneDataLoader::packResourceNames(const FixedName& name, const FixedName& pack,
                                                  std::vector<FixedName>* names) {
    ThreadUtil::MutexEx::lock(&dataLock_);
    const PackSlot* slot = findPackNoLock(name, packType(pack));
    const std::int32_t n = slot && slot->container && names ? slot->container->collectResourceNames(names) : 0;
    ThreadUtil::MutexEx::unlock(&dataLock_);
    return n;
}

// A schedule is looked for under number 0 only, a pack under 0 and then 1. Without a file
// controller the answer is false.
bool CutSceneDataLoader::hasEventFile(const FixedName& name, const FixedName& pack) {
    if (!io::FileController::instance()) return false;
    if (io::FileController::existsById(eventFileId(name, pack, 0), -1)) return true;
    return !pack.isEmpty() && io::FileController::existsById(eventFileId(name, pack, 1), -1);
}

// Searches one bucket only, since aliases are stored by the hash of their label. An alias whose
// entry isn't built has kind -1 and doesn't match a real kind. entryName may be null for a mere
// test.
std::int32_t CutSceneDataLoader::findEntryName(std::int32_t kind, const FixedName& label, FixedName* entryName) {
    ThreadUtil::MutexEx::lock(&dataLock_);
    std::int32_t found = 0;
    for (const Alias& a : aliases_[bucketOf(label, 127)]) {
        if (a.kind == kind && a.label == label) {
            if (entryName) *entryName = a.entryName;
            found = 1;
            break;
        }
    }
    ThreadUtil::MutexEx::unlock(&dataLock_);
    return found;
}

// The node is returned after the lock is released, so the caller needs a reference on the schedule
// for as long as it uses the node.
ResourceNode* CutSceneDataLoader::findScheduleNode(const FixedName& name) {
    constexpr std::int32_t kKindSchedule = 3;
    ThreadUtil::MutexEx::lock(&dataLock_);
    ResourceNode* node = nullptr;
    if (ScheduleMemory* m = findMemoryNoLock(name); m && m->scheduled && m->schedule) {
        if (PackedResourceData* r = m->schedule->findResource(kKindSchedule, name)) node = r->node();
    }
    ThreadUtil::MutexEx::unlock(&dataLock_);
    return node;
}

// Searches the packs of all cutscenes and returns the first match in bucket order. As with
// findScheduleNode, the lock doesn't protect the node after the return.
ResourceNode* CutSceneDataLoader::findNode(std::int32_t kind, const FixedName& name) {
    ThreadUtil::MutexEx::lock(&dataLock_);
    ResourceNode* node = nullptr;
    for (auto& bucket : packTable_) {
        for (PackSlot& slot : bucket) {
            if (PackedResourceData* r = slot.container->findResource(kind, name)) {
                node = r->node();
                break;
            }
        }
        // The break above leaves only the inner loop; this one ends the search.
        if (node) break;
    }
    ThreadUtil::MutexEx::unlock(&dataLock_);
    return node;
}

// The reverse of findEntryName, from entry to label. The kind is ignored, so aliases of unbuilt
// entries resolve too, and every bucket may be scanned because the hash covers the label.
std::int32_t CutSceneDataLoader::resolveAlias(std::int32_t, FixedName* label, const FixedName& entryName) {
    ThreadUtil::MutexEx::lock(&dataLock_);
    std::int32_t found = 0;
    for (auto& bucket : aliases_) {
        for (const Alias& a : bucket) {
            if (a.entryName == entryName) {
                if (label) *label = a.label;
                found = 1;
                break;
            }
        }
        if (found) break;
    }
    ThreadUtil::MutexEx::unlock(&dataLock_);
    return found;
}

// Appends the labels whose entry is built with this kind in some pack. labels must not be null.
// Duplicates of names already in the list are skipped, and the return value counts only the new
// ones.
std::int32_t CutSceneDataLoader::collectAliases(std::int32_t kind, std::vector<FixedName>* labels) {
    ThreadUtil::MutexEx::lock(&dataLock_);
    std::int32_t added = 0;
    for (auto& bucket : aliases_) {
        for (const Alias& a : bucket) {
            // The limit covers what the list held on entry as well: if it starts with
            // kMaxCollected - 1 names, one more is added.
            if (static_cast<std::int32_t>(labels->size()) >= kMaxCollected) break;
            bool built = false;
            for (auto& packs : packTable_)
                for (PackSlot& slot : packs)
                    if (slot.container->findResource(kind, a.entryName)) built = true;
            if (!built || std::find(labels->begin(), labels->end(), a.label) != labels->end()) continue;
            labels->push_back(a.label);
            ++added;
        }
    }
    ThreadUtil::MutexEx::unlock(&dataLock_);
    return added;
}

}  // namespace vireo::loader
