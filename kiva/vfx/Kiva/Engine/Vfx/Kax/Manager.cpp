/*
 * Builds and tears down the one manager of the process and turns each frame phase into a call on
 * the current context, timing several of them for the debug table. The root phase stores the frame
 * time that the graph, calc and ended phases read afterwards, so it has to come first in a frame.
 * Two pointer queues record effects waiting for deletion and effects that have ended; both share a
 * walk cursor into the list of all effects, which lets a walker survive a deletion made during its
 * walk. Failed preconditions stop the program instead of returning an error.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Debug/PerformanceLog.h>
#include <Kiva/Engine/Vfx/Kax/Debug/StateManager.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <plat/os/Clock.h>

#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax {

namespace {

namespace Memory = Common::Memory;
Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

// Set at the start of construction and cleared late in destruction, so code called from either can
// still reach the manager through GetInstance.
Manager* gManager = nullptr;

}  // namespace

EffectVector::~EffectVector() { Release(); }

// Only grows: a capacity at or below the present one changes nothing. Growth moves the array, so a
// pointer into the old one dies here.
void EffectVector::Reserve(std::uint32_t capacity) {
    if (capacity <= capacity_) return;
    auto** items = static_cast<BaseUpdatableEffect**>(Memory::Malloc(sizeof(void*) * capacity, Memory::kCategoryStl, 16,
                                                                     "Varn::Kiva::Engine::Vfx::Kax::EffectVector::Reserve",
                                                                     __FILE__, __LINE__));
    if (!items) Common::Io::StopProgram("[vfx] effect queue: no memory");
    if (size_) std::memcpy(items, items_, sizeof(void*) * size_);
    if (items_) Memory::Free(items_);
    items_ = items;
    capacity_ = capacity;
}

void EffectVector::PushBack(BaseUpdatableEffect* effect) {
    // Grows by half, but by at least 1 so that a capacity of 0 or 1 still grows: 0 becomes 1, 1
    // becomes 2, 16 becomes 24, 24 becomes 36.
    if (size_ == capacity_) Reserve(capacity_ + (capacity_ / 2 ? capacity_ / 2 : 1));
    items_[size_++] = effect;
}

bool EffectVector::Contains(const BaseUpdatableEffect* effect) const {
    for (std::uint32_t i = 0; i < size_; ++i)
        if (items_[i] == effect) return true;
    return false;
}

bool EffectVector::Remove(const BaseUpdatableEffect* effect) {
    for (std::uint32_t i = 0; i < size_; ++i) {
        if (items_[i] != effect) continue;
        // Closes the gap and keeps the order: removing index 1 of 5 moves 3 pointers down. Only
        // the first match goes, which is enough because both queues refuse duplicates.
        std::memmove(items_ + i, items_ + i + 1, sizeof(void*) * (size_ - i - 1));
        --size_;
        return true;
    }
    return false;
}

// Leaves an empty vector that can be used again; a second call, such as the destructor's after an
// explicit one, does nothing.
void EffectVector::Release() {
    if (items_) Memory::Free(items_);
    items_ = nullptr;
    size_ = capacity_ = 0;
}

Manager::Manager(const ManagerSettings* settings) {
    if (gManager) Common::Io::StopProgram("[Manager] a second effects manager");
    gManager = this;
    Initialize_(settings);
    Debug::StateManager::InstallGpuTimer(true);
}

Manager* Manager::GetInstance() { return gManager; }

void Manager::Initialize_(const ManagerSettings* settings) {
    Common::Io::Printer::GetInstance();
    const ManagerSettings defaults;
    // Starts from the defaults and overwrites only the groups whose mask bit the caller set; the
    // other fields of the caller's settings are ignored.
    settings_ = defaults;
    if (settings) {
        if (settings->mask & ManagerSettings::kThreadsGiven) settings_.threads = settings->threads;
        if (settings->mask & ManagerSettings::kTemporalGiven) settings_.temporal = settings->temporal;
        if (settings->mask & ManagerSettings::kResourceGiven) settings_.resource = settings->resource;
    }
    settings_.mask = ManagerSettings::kAllGiven;
    flags_ = 0;
    cleared_ = nullptr;
    current_ = default_ = nullptr;
    movableData_ = 1;
    // The pad records, then the state manager that reads them (disabled, no context yet).
    if (void* block = Memory::Malloc(sizeof(Debug::DebugPadArray), Memory::kCategoryMustFix, 16,
                                     "Varn::Kiva::Engine::Vfx::Kax::Manager::Initialize_", __FILE__, __LINE__))
        pads_ = new (block) Debug::DebugPadArray();
    // Either allocation may fail without stopping the manager, so every later use of the state
    // manager checks it for null.
    if (void* block = Memory::Malloc(sizeof(Debug::StateManager), Memory::kCategoryMustFix, 16,
                                     "Varn::Kiva::Engine::Vfx::Kax::Manager::Initialize_", __FILE__, __LINE__))
        stateManager_ = new (block) Debug::StateManager(pads_ ? &pads_->GetViewerPad() : nullptr);
    if (!pads_ || !stateManager_) Out()->Print(1, "[Manager] no memory for the debug state manager");
    Debug::PerformanceLog::Get();
    deleteQueue_.Reserve(kQueueReserve);
    endedQueue_.Reserve(kQueueReserve);
    walkCursor_ = nullptr;
    resourceUpdateLimit_ = 5000;
    resourceLimiter_ = 0;
    // The minimum applies only to a buffer allocated here. A buffer given by the host keeps its
    // stated size and is used without the ownership flag, so the destructor does not free it.
    const std::uint32_t size =
        settings_.temporal.size > ManagerSettings::kMinTemporalSize ? settings_.temporal.size : ManagerSettings::kMinTemporalSize;
    if (settings_.temporal.buffer) {
        temporal_ = settings_.temporal.buffer;
        temporalSize_ = settings_.temporal.size;
        Memory::SetTemporalBuffer(temporal_, temporalSize_);
    } else {
        CreateTemporalBuffer(size);
    }
}

Manager::~Manager() {
    if (flags_ & kFlagDrawing) {
        Out()->Print(0, "[Manager] destruct warning. on drawing time.");
        flags_ &= ~kFlagDrawing;
    }
    // The effects go first, while the state manager, the queues and the default context still
    // exist. A virtual call from a destructor runs this class's own version, not an override.
    Terminate();
    Debug::StateManager::InstallGpuTimer(false);
    // The pads first, then the state manager (which leaves every effect it listens to).
    if (pads_) {
        pads_->~DebugPadArray();
        Memory::Free(pads_);
        pads_ = nullptr;
    }
    if (stateManager_) {
        stateManager_->~StateManager();
        Memory::Free(stateManager_);
        stateManager_ = nullptr;
    }
    Debug::PerformanceLog::Destroy();
    if (default_) {
        Context* context = default_;
        // Both pointers are cleared before the context is destroyed, so nothing called from its
        // destructor can get it back from the manager.
        default_ = nullptr;
        current_ = nullptr;
        context->~Context();
        Memory::Free(context);
    }
    current_ = nullptr;
    if ((flags_ & kFlagOwnsTemporal) && temporal_) Memory::Free(temporal_);
    temporal_ = nullptr;
    temporalSize_ = 0;
    flags_ &= ~kFlagOwnsTemporal;
    Memory::ClearTemporalBuffer();
    if (gManager == this) gManager = nullptr;
    Out()->Print(4, "shutdown vfx manager.");
    Common::Io::Printer::Terminate();
    deleteQueue_.Release();
    endedQueue_.Release();
}

Draw::ScreenManager* Manager::GetScreenManager() { return current_ ? current_->GetScreenManager() : nullptr; }

// Asks the default context, whichever context is current; the screens above come from the current
// one.
void* Manager::GetExResourceManager() { return default_ ? default_->GetExResourceManager() : nullptr; }

void Manager::CreateDefaultContext() {
    if (default_) return;
    void* block = Memory::Malloc(sizeof(DefaultContext), Memory::kCategoryMustFix, 16,
                                 "Varn::Kiva::Engine::Vfx::Kax::Manager::CreateDefaultContext", __FILE__, __LINE__);
    if (!block) Common::Io::StopProgram("[Manager] no memory for the default context");
    default_ = new (block) DefaultContext(this);
    SetCurrentContext(default_);
}

// Empties the default context only, whereas DestroyAllEffects empties the current one; the two
// differ once another context has been made current.
void Manager::Terminate() {
    if (default_) default_->DestroyAllEffects();
}

void Manager::DestroyAllEffects() {
    if (current_) current_->DestroyAllEffects();
}

void Manager::SetCurrentContext(Context* context) {
    if (!context) Common::Io::StopProgram("NULL で初期化はできない");
    current_ = context;
    if (stateManager_) stateManager_->SetContext(context);
}

// Replaces an owned buffer and leaves a borrowed one to its owner; size 0 keeps the present
// buffer. Pointers into a replaced owned buffer become invalid.
void Manager::CreateTemporalBuffer(std::uint32_t size) {
    if (size == 0) return;
    if ((flags_ & kFlagOwnsTemporal) && temporal_) Memory::Free(temporal_);
    temporal_ = Memory::Malloc(size, Memory::kCategoryMustFix, 16, "Varn::Kiva::Engine::Vfx::Kax::Manager::CreateTemporalBuffer",
                               __FILE__, __LINE__);
    // Without its scratch buffer the resource models cannot be built: stop at start-up, naming why.
    if (!temporal_) Common::Io::StopProgram("[Manager] the temporal buffer could not be allocated");
    temporalSize_ = size;
    flags_ |= kFlagOwnsTemporal;
    Memory::SetTemporalBuffer(temporal_, size);
}

void Manager::QueueDelete(BaseUpdatableEffect* effect) {
    if (deleteQueue_.Contains(effect)) Common::Io::StopProgram("multi delete");
    deleteQueue_.PushBack(effect);
    // Steps the cursor off the node about to leave the list. With A, B, C listed and the cursor on
    // B, deleting B moves it to C; deleting the last node makes it null.
    if (walkCursor_ && walkCursor_ == effect->Node(kListAll)) walkCursor_ = effect->Node(kListAll)->next;
}

void Manager::NotifyEnd(BaseUpdatableEffect* effect) {
    if (endedQueue_.Contains(effect)) Common::Io::StopProgram("[vfx] 重複 notify end effect");
    endedQueue_.PushBack(effect);
    // Parks the cursor on the ended effect, so that a QueueDelete of it before OnNotifiedEnd_
    // moves the cursor to its successor.
    walkCursor_ = effect->Node(kListAll);
}

// The effect must have passed through QueueDelete. It need not have ended, so its absence from the
// ended queue is ignored.
void Manager::OnDeletedEffect_(BaseUpdatableEffect* effect) {
    if (!deleteQueue_.Remove(effect)) Common::Io::StopProgram("[vfx] Manager::OnDeletedEffect_ miss");
    endedQueue_.Remove(effect);
}

void Manager::OnNotifiedEnd_(BaseUpdatableEffect* effect) {
    endedQueue_.Remove(effect);
    walkCursor_ = nullptr;
}

// The bit lives in the context, so the matching clear must run while the same context is current.
void Manager::SetDrawingFlag() {
    if (current_) current_->SetFlags(current_->GetFlags() | Context::kFlagDrawing);
}

void Manager::ClearDrawingFlag() {
    if (current_) current_->SetFlags(current_->GetFlags() & ~Context::kFlagDrawing);
}

void Manager::DebugDrawPhase() {
    // Screen 0's engine cameras and the root's debug draw come with the screens' debug pass.
    if (stateManager_ && stateManager_->IsEnabled() && current_) stateManager_->DrawDebug();
}

// The meters and the overlay's text, every frame with a context.
void Manager::DebugCompositePhase() {
    if (!stateManager_ || !current_) return;
    stateManager_->BeginDebug2D();
    stateManager_->UpdatePeakMeters();
    stateManager_->DrawText();
}

void Manager::SetPackagePlayer(IPackagePlayer* player) {
    packagePlayer_ = player;
    if (stateManager_) stateManager_->SetPackagePlayer(player);
}

namespace {

// Writes how long the scope took, in microseconds (the frame budget's unit), to entry of the
// all-effects row of the debug timing table.
class PhaseTimer {
public:
    explicit PhaseTimer(std::int32_t entry) : entry_(entry), start_(plat::os::microseconds()) {}
    // Stores the time when the scope ends, early returns included. Phases that create the timer
    // after their context check leave the old entry standing when there is no context.
    ~PhaseTimer() { Debug::StateManager::SetTiming(0, entry_, std::int64_t(plat::os::microseconds() - start_)); }
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

private:
    std::int32_t entry_;
    std::uint64_t start_;
};

}  // namespace

void Manager::UpdateRootPhase(std::int32_t time) {
    // The frame before was drawn by now: its draw time goes into the table once.
    Debug::StateManager::SetTiming(0, 7, Debug::StateManager::TakeDrawTime());
    Debug::StateManager::SetTiming(0, 8, Debug::StateManager::TakeGpuTime());
    if (!current_) return;
    PhaseTimer timer(0);
    // Without a context this is not reached, and the previous frame time stays in force.
    frameTime_ = time;
    current_->UpdateRoot(frameTime_);
}

void Manager::UpdateGraphLowPhase() {
    if (!current_) return;
    PhaseTimer timer(1);
    current_->UpdateGraph(frameTime_);
}

void Manager::UpdateKaxLowPhase() {
    if (!current_) return;
    PhaseTimer timer(2);
    current_->UpdateCalc(frameTime_);
}

void Manager::UpdateDrawConstructPhase() {
    if (!current_) return;
    PhaseTimer timer(4);
    current_->UpdateDrawConstruct();
}

void Manager::SettlePhase() {
    if (current_) current_->Settle();
    // Runs even without a current context.
    if (stateManager_) stateManager_->Update();
}

void Manager::ExResourcePhase() {
    if (current_ && (flags_ & kFlagExResource)) current_->UpdateExResource();
}

void Manager::EndedGcPhase() {
    {
        // The inner scope ends the timer before the package player runs, so entry 5 holds the
        // collection alone. The player is updated even without a context.
        PhaseTimer timer(5);
        if (current_) current_->CollectEnded();
    }
    if (packagePlayer_) packagePlayer_->Update(frameTime_);
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax
