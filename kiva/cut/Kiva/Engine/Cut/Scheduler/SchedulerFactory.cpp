/*
 * Builds a Scheduler from an opened schedule binary in two passes: one walk over the records adds
 * up the bytes needed, then a single block of that size is filled in a fixed order. Create makes
 * the scheduler object, hands it the listener holders and an owned reference resource, and runs
 * the build; a failed build deletes the scheduler and returns null. The size walk and the
 * placement must agree to the byte, so a change to what is placed needs the matching change in
 * CalcSchedulerSize.
 */
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>

#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/TrackContainer.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Process.h>

#include <cstdio>

namespace Varn::Kiva::Engine::Cut::Scheduler {

namespace Mem = ::Varn::Kiva::Engine::Memory;
using IReferenceResource = ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource;

namespace {

constexpr const char* kLabel = "Kiva.Cut.Scheduler";

// Runs while the delegating constructor's arguments are evaluated, before the null test in its
// body, so it has to accept a null node itself.
SchedulerKind KindOf(const CutSceneResourceNode* node) {
    if (!node) return kFullSchedule;
    switch (node->GetKind()) {
    case ScheduleKind::Motion: return kMotionSchedule;
    case ScheduleKind::Action: return kActionSchedule;
    default: return kFullSchedule;
    }
}

}  // namespace

SchedulerFactory::SchedulerFactory(CutSceneResourceNode* node, ActorFactory& actors,
                                   RegistClassFactory<IClip>& clips)
    : SchedulerFactory(node ? node->GetBinary() : nullptr, KindOf(node), actors, clips) {
    // Every caller hands the node it builds from; none is a programming error, not bad data.
    if (!node) plat::os::fatal("[SchedulerFactory] a scheduler factory needs a resource node");
    // Create passes this handle to ListenTo on each finished scheduler; a factory made from a bare
    // binary passes null instead.
    block_ = node->GetBlock();
    node_ = node;
}

// A binary that is not open is stored as null, so later steps need one test only: the size comes
// out as 0 and the build refuses.
SchedulerFactory::SchedulerFactory(const ScheduleBinary* binary, SchedulerKind kind, ActorFactory& actors,
                                   RegistClassFactory<IClip>& clips)
    : binary_(binary && binary->IsOpen() ? binary : nullptr), kind_(kind), actors_(actors), clips_(clips) {}

SchedulerFactory::SchedulerFactory(CutSceneResourceNode* node, ActorFactory& actors,
                                   RegistClassFactory<IClip>& clips, const Scheduler* parent)
    : SchedulerFactory(node, actors, clips) {
    if (!parent) return;
    holders_ = parent->GetClipListenerHolders();
    // The parent's listener holders are taken even when it has no resource reference; the other
    // three pointers then stay null.
    if (const ResourceReference* reference = parent->GetResourceReference()) {
        reference_ = reference->GetReferenceResource();
        packs_ = reference->GetPackInquiry();
        parameter_ = reference->GetSchedulerParameter();
    }
}

SchedulerFactory::~SchedulerFactory() { delete owned_; }

void SchedulerFactory::SetOwnedReferenceResource(::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource* owned) {
    // Without this test, setting the same resource again would delete it and then store the dead
    // pointer.
    if (owned == owned_) return;
    delete owned_;
    owned_ = owned;
    if (owned_ && node_) owned_->AddReference(node_, 0);
    if (owned_) reference_ = owned_;
}

std::uint32_t SchedulerFactory::CalcSchedulerSize() const {
    if (!binary_) return 0;
    const ScheduleLayout& layout = binary_->Layout();
    // The sum is kept in 64 bits so the limit test at the end sees the total before it is
    // narrowed.
    std::uint64_t size = ArenaSize(sizeof(ResourceReference));
    size += ArenaSize(sizeof(ActorBase*) * layout.actorCount);
    for (std::uint32_t k = 0; k < layout.actorCount; ++k) {
        const std::uint8_t* record = binary_->Actor(k);
        std::uint32_t bytes = 0;
        if (actors_.Size(record, TypeEntry{binary_, record[2], true}, &bytes)) size += bytes;
    }
    if (layout.tracks.Present())
        size += ArenaSize(sizeof(TrackContainer)) + ArenaSize(TrackContainer::StorageSize(layout.trackCount));
    for (std::uint32_t b = 0; b < layout.blockCount; ++b) {
        const std::uint8_t* block = binary_->Block(b);
        const std::uint8_t* record = binary_->BlockClips(block);
        // The first s16 of a clip record is its length in bytes, which leads to the next record:
        // lengths 16 and 24 put the second clip at 16 and the third at 40.
        for (std::uint16_t i = binary_->BlockClipCount(block); i > 0; --i, record += ReadS16(record)) {
            std::uint32_t bytes = 0;
            if (clips_.Size(record, TypeEntry{binary_, record[2], false}, &bytes)) size += bytes;
        }
    }
    size += 2ull * ArenaSize(sizeof(ClipBase*) * layout.clipCount);
    // One byte per clip, and still one when the schedule has no clips.
    size += ArenaSize(layout.clipCount ? layout.clipCount : 1);
    // A total of 0x80000000 or more becomes 0, which CreateScheduler treats as a failure instead
    // of allocating a truncated size.
    return size > 0x7FFFFFFFu ? 0 : static_cast<std::uint32_t>(size);
}

Scheduler* SchedulerFactory::Create(std::int32_t hour) {
    Scheduler* scheduler = NewScheduler();
    scheduler->SetClipListenerHolders(holders_);
    IReferenceResource* handed = owned_;
    if (handed) {
        scheduler->AdoptReferenceResource(handed);
        // Cleared at once, so the factory's destructor does not delete what the scheduler has
        // adopted.
        owned_ = nullptr;
    }
    // reference_ must still be set during the build, which passes it to the ResourceReference; it
    // is dropped only afterwards.
    const bool built = CreateScheduler(*scheduler, hour);
    if (handed && reference_ == handed) reference_ = nullptr;  // the scheduler's from now on
    if (!built) {
        delete scheduler;
        return nullptr;
    }
    scheduler->ListenTo(block_);
    return scheduler;
}

bool SchedulerFactory::CreateScheduler(Scheduler& scheduler, std::int32_t hour) {
    if (!binary_) {
        EngineLog("can't create schedule because of CutSceneResourceNode\n", 3);
        return false;
    }
    const std::uint32_t size = CalcSchedulerSize();
    void* block = size ? Mem::GetGlobalSpace()->Allocate(size, kLabel) : nullptr;
    if (!block) {
        EngineLog("can't get malloc size of schedule.\n", 3);
        return false;
    }
    // From here the scheduler holds the block, so the failure returns below free nothing; Create
    // deletes the scheduler.
    scheduler.AdoptBlock(static_cast<std::uint8_t*>(block), size);
    if (binary_->Layout().revision < kMinimumRevision) {
        char line[128];
        std::snprintf(line, sizeof line, "[ERROR]SCBバイナリのリビジョンが違います。bin:%u != rev:%u\n",
                      binary_->Layout().revision, kMinimumRevision);
        EngineLog(line, 3);
        return false;
    }
    void* at = scheduler.Arena().Take(ArenaSize(sizeof(ResourceReference)));
    bool placed = at != nullptr;
    // Once one step fails, placed stays false and the later steps are skipped, down to the shared
    // error exit.
    if (placed) {
        auto* reference = new (at) ResourceReference(binary_, node_, reference_, packs_);
        reference->SetSchedulerParameter(parameter_);
        scheduler.SetResourceReference(reference);
        if (node_) scheduler.SetResourceData(node_->GetResourceData());
    }
    if (placed) scheduler.CreateEffectLeaf();
    if (placed) placed = scheduler.BuildActors();
    if (placed && binary_->Layout().tracks.Present()) placed = scheduler.BuildTracks(binary_->Layout().trackCount);
    if (placed) placed = scheduler.BuildClips(hour);
    // Using too little fails as well: a block of 4096 bytes with 4080 used is refused.
    if (!placed || scheduler.Arena().Used() != size) {
        EngineLog("kiva/cut/Kiva/Engine/Cut/Scheduler/SchedulerFactory(223): "
                  "[Varn::Kiva::Engine::Cut::Scheduler::SchedulerFactory::CreateScheduler]"
                  "[FATAL] クリップの生成において確保量と使用量が一致していません。クリップの使用と登録を見直してください。",
                  4);
        return false;
    }
    return true;
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
