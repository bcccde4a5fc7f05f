// The effects manager: the one object through which the host reaches the effects engine. It
// owns the contexts, the temporal buffer and the queues of deleted and ended effects, and
// offers the frame phases the host's frame tasks call, in the order of a frame: debug draw
// and composite (row 76), root (434), graph (440), calc (442), draw construct (444), settle
// (504), runtime resources (506, only with flag 8) and ended collection (516). Every phase
// does nothing without a current context. One per process; main thread only.
#pragma once
#include <Kiva/Engine/Vfx/Kax/BaseActor.h>
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/Kax/ManagerSettings.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {
namespace Draw {
class ScreenManager;
}
namespace Debug {
struct DebugPadArray;
class StateManager;
}

class BaseUpdatableEffect;
class Context;

// A growable array of effect pointers (category 10), reserved for 16 and grown by half.
class EffectVector {
public:
    EffectVector() = default;
    ~EffectVector();
    EffectVector(const EffectVector&) = delete;
    EffectVector& operator=(const EffectVector&) = delete;
    void Reserve(std::uint32_t capacity);
    void PushBack(BaseUpdatableEffect* effect);
    bool Contains(const BaseUpdatableEffect* effect) const;
    bool Remove(const BaseUpdatableEffect* effect);  // false when absent
    std::uint32_t Size() const { return size_; }
    std::uint32_t Capacity() const { return capacity_; }
    BaseUpdatableEffect* At(std::uint32_t i) const { return items_[i]; }
    void Release();

private:
    BaseUpdatableEffect** items_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
};

// The package player the manager holds (a developer's tool of the bridge): updated with the
// frame time in the ended-effects phase.
class IPackagePlayer {
public:
    virtual ~IPackagePlayer() = default;
    virtual void Update(std::int32_t frameTime) = 0;
    // Plays from the start index last given; false while the player cannot play.
    virtual bool PlayFromStart() { return false; }
    // Its status lines from (x, y) through print; the next free y.
    using StatusPrinter = void (*)(const char* text, std::int32_t x, std::int32_t y);
    virtual std::int32_t DrawStatus(std::int32_t x, std::int32_t y, StatusPrinter print) const {
        (void)x;
        (void)print;
        return y;
    }
};

class Manager : public Common::Object {
public:
    static constexpr std::uint32_t kFlagOwnsTemporal = 2;
    static constexpr std::uint32_t kFlagResourcePassOn = 4;  // kept and passed on
    static constexpr std::uint32_t kFlagExResource = 8;
    static constexpr std::uint32_t kFlagDrawing = 0x10;
    static constexpr std::uint32_t kQueueReserve = 16;

    // A second manager stops the program. settings null: every default.
    explicit Manager(const ManagerSettings* settings);
    ~Manager() override;
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    static Manager* GetInstance();

    // The current context's screens; null before it has a world.
    virtual Draw::ScreenManager* GetScreenManager();
    // Creates the default context once and makes it current.
    virtual void CreateDefaultContext();
    virtual void Terminate();

    // Null stops with "NULL で初期化はできない".
    void SetCurrentContext(Context* context);
    Context* GetCurrentContext() const { return current_; }
    Context* GetDefaultContext() const { return default_; }
    void* GetExResourceManager();  // absent: null
    void DestroyAllEffects();

    void CreateTemporalBuffer(std::uint32_t size);
    void* GetTemporalBuffer() const { return temporal_; }
    std::uint32_t GetTemporalBufferSize() const { return temporalSize_; }

    void QueueDelete(BaseUpdatableEffect* effect);
    void NotifyEnd(BaseUpdatableEffect* effect);
    void OnDeletedEffect_(BaseUpdatableEffect* effect);
    void OnNotifiedEnd_(BaseUpdatableEffect* effect);
    const EffectVector& GetDeleteQueue() const { return deleteQueue_; }
    const EffectVector& GetEndedQueue() const { return endedQueue_; }
    // The node of "All" the settle pass visits next; list changes move it past a removed node.
    void* GetWalkCursor() const { return walkCursor_; }
    void SetWalkCursor(void* node) { walkCursor_ = node; }

    void SetDrawingFlag();
    void ClearDrawingFlag();

    void DebugDrawPhase();
    void DebugCompositePhase();
    void UpdateRootPhase(std::int32_t time);
    void UpdateGraphLowPhase();
    void UpdateKaxLowPhase();
    void UpdateDrawConstructPhase();
    void SettlePhase();
    void ExResourcePhase();
    void EndedGcPhase();

    std::uint32_t GetFlags() const { return flags_; }
    void SetFlags(std::uint32_t flags) { flags_ = flags; }
    const ManagerSettings& GetSettings() const { return settings_; }
    std::int32_t GetFrameTime() const { return frameTime_; }
    // The phase word the host's empty rows write (2, 6, 10).
    void SetPhaseWord(std::uint32_t phase) { phaseWord_ = phase; }
    std::uint32_t GetPhaseWord() const { return phaseWord_; }
    std::uint8_t GetMovableData() const { return movableData_; }
    void SetMovableData(std::uint8_t on) { movableData_ = on; }
    std::int32_t GetResourceUpdateLimit() const { return resourceUpdateLimit_; }
    // The debug pad records and the debug state manager, made with the manager; the state
    // manager reads the eighth record and follows the current context.
    Debug::DebugPadArray* GetDebugPads() const { return pads_; }
    Debug::StateManager* GetStateManager() const { return stateManager_; }
    // At most one; the caller keeps it alive while attached (null detaches).
    // The debug state manager's player page follows the attached player.
    void SetPackagePlayer(IPackagePlayer* player);
    IPackagePlayer* GetPackagePlayer() const { return packagePlayer_; }
    // What an effect's empty actor slot answers; lives as long as the manager.
    IVfxObject::IActor* GetDefaultActor() { return &defaultActor_; }

protected:
    void SetDefaultContext_(Context* context) { default_ = context; }

private:
    void Initialize_(const ManagerSettings* settings);

    IPackagePlayer* packagePlayer_ = nullptr;
    Debug::DebugPadArray* pads_ = nullptr;
    Debug::StateManager* stateManager_ = nullptr;
    std::int32_t resourceUpdateLimit_ = 5000;
    std::int32_t resourceLimiter_ = 0;
    std::uint32_t flags_ = 0;
    void* cleared_ = nullptr;
    EffectVector deleteQueue_;
    EffectVector endedQueue_;
    void* walkCursor_ = nullptr;
    std::uint8_t movableData_ = 1;
    Context* current_ = nullptr;
    Context* default_ = nullptr;
    std::int32_t frameTime_ = 0;
    void* temporal_ = nullptr;
    std::uint32_t temporalSize_ = 0;
    ManagerSettings settings_;
    std::uint32_t phaseWord_ = 0;
    BaseActor defaultActor_;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax
