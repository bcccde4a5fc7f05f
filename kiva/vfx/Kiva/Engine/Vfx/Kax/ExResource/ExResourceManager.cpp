/*
 * Keeps track of a context's resources in intrusive lists and works off their pending builds in
 * queue order. The constructor sizes two pools from one memory budget and places each in its own
 * block, which the destructor releases. Resources enter and leave the type lists and the queue
 * through their own tags, and the counters beside the lists must change in step with them. Update
 * takes the queue head, lets it build, and removes it only once it reports completion, asking
 * between resources whether to go on. The random scale and global shader vector helpers at the end
 * share no state with the manager.
 */
#include <Kiva/Engine/Vfx/Common/EffectRandom.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Pool/UsIntPool.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Pool/UnitInstancePool.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <plat/os/Clock.h>

#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

// Not owned through this pointer; the destructor clears it if it still points at the dying
// manager, so GetDefault does not return a dead object.
ExResourceManager* gDefault = nullptr;

}  // namespace

// The mask clears the low four bits, giving a multiple of 16: a budget of 10000 gives 999, masked
// to 992. At 169 the result is 15, masked to 0; 170 gives the first usable value, 16.
std::uint32_t ExResourceManager::EntriesOfBudget(std::uint32_t budget) {
    if (budget < 10) return 0;  // the formula would wrap
    return (budget / 10 - 1) & 0x7FFFFFF0u;
}

ExResourceManager::ExResourceManager(Context* context, std::uint32_t budget) : context_(context) {
    if (budget < 10) Common::Io::StopProgram("[ExResourceManager] memory budget below 10 bytes.");
    entries_ = EntriesOfBudget(budget);
    if (entries_ == 0) Common::Io::StopProgram("[ExResourceManager] memory budget too small: no pool entries.");
    // One 32-bit cell and one pointer-wide value per reference entry, after the pool header.
    const std::uint64_t blockSize = Common::Pool::BasePool::kHeaderSize +
                                    std::uint64_t(GetReferencePoolEntries()) * (4 + sizeof(Common::Pool::UsIntPool::Value));
    // The size is computed in 64 bits so that an oversized budget is caught here, before the casts
    // to 32 bits. The entry count cannot wrap: n is at most 429,496,720, and six times that still
    // fits in 32 bits.
    if (blockSize > 0xFFFFFFF0u) Common::Io::StopProgram("[ExResourceManager] memory budget too large.");
    void* block = Common::Memory::Malloc(std::size_t(blockSize), Common::Memory::kCategoryMustFix, 16,
                                         "Varn::Kiva::Engine::Vfx::Kax::ExResource::ExResourceManager", __FILE__,
                                         __LINE__);
    if (!block) Common::Io::StopProgram("[ExResourceManager] no memory for the reference pool.");
    // The pool object is constructed at the start of the block it manages and is told the whole
    // block size, header included.
    referencePool_ = new (block) Common::Pool::UsIntPool(std::uint32_t(blockSize));
    // Same layout and limit as above, with four entries per n instead of six and this pool's own
    // item type.
    const std::uint64_t instanceBlockSize =
        Common::Pool::BasePool::kHeaderSize +
        std::uint64_t(GetUnitInstancePoolEntries()) * (4 + sizeof(Pool::UnitInstancePool::Item));
    if (instanceBlockSize > 0xFFFFFFF0u) Common::Io::StopProgram("[ExResourceManager] memory budget too large.");
    void* instanceBlock = Common::Memory::Malloc(std::size_t(instanceBlockSize), Common::Memory::kCategoryMustFix, 16,
                                                 "Varn::Kiva::Engine::Vfx::Kax::ExResource::ExResourceManager",
                                                 __FILE__, __LINE__);
    if (!instanceBlock) Common::Io::StopProgram("[ExResourceManager] no memory for the unit-instance pool.");
    unitInstancePool_ = new (instanceBlock) Pool::UnitInstancePool(std::uint32_t(instanceBlockSize));
}

ExResourceManager::~ExResourceManager() {
    if (gDefault == this) gDefault = nullptr;
    // The lists are emptied but the resources themselves are not deleted here.
    for (ResourceList& list : typeLists_) list.Clear();
    queue_.Clear();
    if (referencePool_) {
        // Placement new calls for an explicit destructor call, then a Free of the block; delete
        // would not match the Malloc.
        referencePool_->~UsIntPool();
        Common::Memory::Free(referencePool_);
    }
    if (unitInstancePool_) {
        unitInstancePool_->~UnitInstancePool();
        Common::Memory::Free(unitInstancePool_);
    }
}

ExResourceManager* ExResourceManager::GetDefault() { return gDefault; }

void ExResourceManager::SetDefault(ExResourceManager* manager) { gDefault = manager; }

// Maps a type code to its place in typeLists_ and typeCounts_. No type maps to 4, and unrecognised
// codes share list 6.
std::uint32_t ExResourceManager::GetTypeIndex(std::uint32_t type) {
    switch (type) {
    case IVfxObject::kResourceTypeVins: return 0;
    case IVfxObject::kResourceTypeLeaf: return 1;
    case IVfxObject::kResourceTypeVeff: return 2;
    case IVfxObject::kResourceTypeVmdl: return 3;
    case IVfxObject::kResourceTypeVtex: return 5;
    default: return 6;
    }
}

// The flag is 1 shifted by the GetTypeIndex result, 5 giving 32 for example, so the two switches
// must be kept in step.
std::uint32_t ExResourceManager::GetTypeFlag(std::uint32_t type) {
    switch (type) {
    case IVfxObject::kResourceTypeVins: return 1;
    case IVfxObject::kResourceTypeLeaf: return 2;
    case IVfxObject::kResourceTypeVeff: return 4;
    case IVfxObject::kResourceTypeVmdl: return 8;
    case IVfxObject::kResourceTypeVtex: return 32;
    default: return 64;
    }
}

namespace {

// Linear search by tag identity, so a removal costs time proportional to the list length.
bool Contains(const ResourceList& list, const ResourceTag* tag) {
    for (const ResourceTag* t = list.Head(); t; t = t->next)
        if (t == tag) return true;
    return false;
}

}  // namespace

void ExResourceManager::AddToTypeList(std::uint32_t type, ExBaseResource* resource) {
    const std::uint32_t index = GetTypeIndex(type);
    // Lets the count reach 65,535, the largest value its 16 bits hold, and stops before the next
    // increment would wrap it to 0.
    if (typeCounts_[index] > kMaxListCount) Common::Io::StopProgram("[ExResourceManager] buffer over.");
    // A resource has one type tag and so sits in at most one type list; adding it again changes
    // neither list nor count.
    if (resource->TypeTag()->IsListed()) return;
    typeLists_[index].PushBack(resource->TypeTag());
    ++typeCounts_[index];
}

// The type must be the one used when adding. If the chosen list is empty the program stops; if it
// merely lacks the resource, the call does nothing.
void ExResourceManager::RemoveFromTypeList(std::uint32_t type, ExBaseResource* resource) {
    const std::uint32_t index = GetTypeIndex(type);
    if (typeCounts_[index] == 0) Common::Io::StopProgram("[ExResourceManager] buffer under.");
    if (!Contains(typeLists_[index], resource->TypeTag())) return;
    typeLists_[index].Remove(resource->TypeTag());
    --typeCounts_[index];
}

void ExResourceManager::QueueUpdate(ExBaseResource* resource) {
    // Stricter than AddToTypeList: a repeated call stops the program instead of being ignored.
    if (resource->QueueTag()->IsListed()) Common::Io::StopProgram("[ExResourceManager] queued twice.");
    if (queueCount_ > kMaxListCount) Common::Io::StopProgram("[ExResourceManager] buffer over.");
    queue_.PushBack(resource->QueueTag());
    ++queueCount_;
}

void ExResourceManager::Dequeue(ExBaseResource* resource) {
    // Update holds the queue head while its resource builds and pops it afterwards, so removals
    // during a pass would upset that. The test comes first, so even a resource that is not queued
    // stops the program here.
    if (mode_ & kModeRunning) Common::Io::StopProgram("[ExResourceManager] access error.");
    if (!resource->QueueTag()->IsListed()) return;
    if (queueCount_ == 0) Common::Io::StopProgram("[ExResourceManager] buffer under.");
    queue_.Remove(resource->QueueTag());
    --queueCount_;
}

void ExResourceManager::SetLimitMode(std::uint32_t limitLow, std::uint32_t limitHigh) {
    // Limit and checker mode exclude each other, so setting one clears the other; the remaining
    // mode bits are kept.
    mode_ = std::uint8_t((mode_ | kModeLimit) & ~kModeChecker);
    // The two halves form one 64-bit count of microseconds: low 5000 and high 0 mean 5 ms.
    limit_ = std::uint64_t(limitHigh) << 32 | limitLow;
}

void ExResourceManager::SetCheckerMode(bool (*callback)(IVfxObject::IResourceManager* manager)) {
    mode_ = std::uint8_t((mode_ | kModeChecker) & ~kModeLimit);
    checker_ = callback;
}

// Decides between resources whether the pass goes on, and optionally reports the time. Without a
// mode bit the answer is yes.
bool ExResourceManager::ShouldContinue(std::uint64_t* now) {
    bool go = true;
    std::uint64_t time = 0;
    bool timed = false;
    if (mode_ & kModeLimit) {
        // A limit of 0 means no limit, not an immediate stop.
        if (limit_ != 0) {
            time = plat::os::microseconds();
            timed = true;
            // Measured from start_, which Update sets. With a limit of 2000, 1999 elapsed
            // microseconds go on and 2000 end the pass.
            go = time - start_ < limit_;
        }
    } else if (mode_ & kModeChecker) {
        // Checker mode with a null callback goes on as if the callback agreed.
        go = checker_ ? checker_(this) : true;
    }
    // Reuses the reading taken for the limit test, and reads the clock only if there was none.
    if (now) *now = timed ? time : plat::os::microseconds();
    return go;
}

bool ExResourceManager::Update() {
    if (queue_.IsEmpty()) return true;
    Common::Io::Printer* out = Out();
    if (mode_ & kModeLimit)
        out->Print(4, "[ExResourceManager] update ... start. limit mode. limiter(%d).", int(limit_));
    else if (mode_ & kModeChecker)
        out->Print(4, "[ExResourceManager] update ... start. checker mode.");
    else
        out->Print(4, "[ExResourceManager] update ... start. full mode.");
    // Remembered so that the loop after the pass can bring the printer back to this level, even if
    // builds left it deeper.
    const std::uint32_t indent = out->GetIndent();
    out->IncreaseIndent();
    mode_ |= kModeRunning;
    start_ = plat::os::microseconds();
    // Read once, before the loop: a mode set while a full pass is running does not shorten that
    // pass.
    const bool full = !(mode_ & (kModeLimit | kModeChecker));
    bool completed = true;
    // The head is fetched afresh each round, so a resource queued during the pass goes to the back
    // and can still be handled in it.
    while (ResourceTag* tag = queue_.Head()) {
        ExBaseResource* resource = tag->owner;
        // An unfinished resource stays at the head and also holds back those behind it.
        if (!resource->AsynchronousUpdate(this)) {
            completed = false;
            break;
        }
        queue_.PopFront();
        --queueCount_;
        // Called after the pop, so the queue and its count no longer include the resource at this
        // point.
        resource->OnAsynchronousBuildDequeued();
        std::uint64_t now = 0;
        // Asked only after a resource has finished, so one long build can overrun the time limit.
        if (!full && !ShouldContinue(&now)) {
            // Stopping after the last queued resource still counts as completed.
            completed = queue_.IsEmpty();
            break;
        }
    }
    mode_ &= std::uint8_t(~kModeRunning);
    while (out->GetIndent() > indent) out->DecreaseIndent();
    const int elapsed = int(plat::os::microseconds() - start_);
    if (!completed) {
        out->Print(4, "[ExResourceManager] update ... uncompleted. %d-usec.", elapsed);
        return false;
    }
    out->Print(4, "[ExResourceManager] update ... completed. %d-usec.", elapsed);
    return true;
}

// Stops only if a Manager exists and has its automatic resource flag set; without a Manager the
// pass runs.
bool ExResourceManager::ManualUpdate() {
    Manager* manager = Manager::GetInstance();
    if (manager && (manager->GetFlags() & Manager::kFlagExResource))
        Common::Io::StopProgram(
            "[ExResourceManager] can't manual update. 自動更新モードになっているので停止してください.");
    return Update();
}

// Looks at the type lists, not the queue, so a resource that is in no type list does not affect
// the answer.
bool ExResourceManager::IsAllIdle() const {
    for (const ResourceList& list : typeLists_)
        for (const ResourceTag* t = list.Head(); t; t = t->next)
            if (!t->owner->IsIdle()) return false;
    return true;
}

namespace {

std::uint8_t gGlobalVectorSlot = VfxResourceModel::Material::DataTableMap::kNoSlot;

}  // namespace

float RandomScale(float value) {
    Common::EffectRandom* random = GetEffectRandom();
    if (!random) {
        Common::Io::Printer::GetInstance()->Print(2, "[RandomScale] no random generator: no default context.");
        return 0.0f;
    }
    // 24 bits: every r is a float below 1.
    const float r = float(random->Next() >> 8) * (1.0f / 16777216.0f);
    // A raw value of 0x80000000 gives 8388608 / 16777216 = 0.5, so a value of 4 becomes 2. A
    // negative value gives a result between it and 0.
    return value * r;
}

void SetGlobalShaderVectorSlot(std::uint8_t slot) { gGlobalVectorSlot = slot; }

std::uint8_t GetGlobalShaderVectorSlot() { return gGlobalVectorSlot; }

void SetGlobalShaderVector(const Math::Vector* vector) {
    namespace Material = VfxResourceModel::Material;
    Material::DataTableMap* table = Material::GetMaterialParameterTable();
    // The slot must be tested before GetValue, since kNoSlot stands for no slot at all.
    if (gGlobalVectorSlot == Material::DataTableMap::kNoSlot || !table) return;
    float* value = table->GetValue(gGlobalVectorSlot);
    // A null vector overwrites the slot with zeros rather than leaving the previous value.
    const Math::Vector v = vector ? *vector : Math::Vector(0, 0, 0, 0);
    value[0] = v.x, value[1] = v.y, value[2] = v.z, value[3] = v.w;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ExResource
