// The framework's effects manager: the bridge manager with the eleven frame tasks that call
// its phases ("DRAW_DEBUG_COMPOSITE" 76, "UPDATE_VFX_BEGIN" to "UPDATE_VFX_KAX_DRAW_CONSTRUCT"
// 432-444, "INTERVAL_VFX_SETTLE" 504, "INTERVAL_VFX_EXRESOURCE" 506 while enabled,
// "INTERVAL_VFX_ENDED_GC" 516). CreateKaxManager makes the one instance with the framework's
// settings and publishes it; the framework deletes it at the end, which unlinks its tasks.
// Main thread only; node list changes go through the task table's lock.
#pragma once
#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaManager.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Fw::Framework::Kax {

class KaxManager : public ::Varn::Kiva::Engine::KivaVfx::Kax::KivaManager {
public:
    static constexpr std::size_t kNodeCount = 11;

    // Links the nodes into the published task table and enables the resource interval.
    explicit KaxManager(const ManagerSettings* settings);
    ~KaxManager() override;

    // Effects allocations: category 72, alignment 16.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // Adds the "INTERVAL_VFX_EXRESOURCE" node and sets manager flag 8 (nothing when present).
    void EnableExResource();
    // Unlinks it and clears flag 8 (nothing when absent).
    void DisableExResource();
    bool IsExResourceRegistered() const { return exResourceRegistered_ != 0; }
    const ::Varn::Kiva::Engine::Common::TaskNode& GetNode(std::size_t i) const { return nodes_[i]; }

private:
    void OnDebugComposite();
    void OnBegin();
    void OnRoot(std::int32_t* step);
    void OnGraphHigh();
    void OnKaxHigh();
    void OnGraphLow();
    void OnKaxLow();
    void OnDrawConstruct();
    void OnSettle();
    void OnExResource();
    void OnEndedGc();

    ::Varn::Kiva::Engine::Common::TaskNode nodes_[kNodeCount];
    std::uint8_t exResourceRegistered_ = 0;
    ::Varn::Kiva::Engine::Common::TaskNode spare_[2];  // never registered
};

// The framework's settings: mask 7, priority 1, thread mask 3, stack 0x8000, no host buffer,
// temporal size 0x20000, flag byte 1, resource memory 0x79000. A published manager stops the
// program; a failed allocation publishes null and returns null.
KaxManager* CreateKaxManager();
KaxManager* GetKaxManager();  // the published instance, or null

// The host option "effect_thread_mode" onto the default context's thread mode: "off" 0,
// "ultimate" 1 (also when absent: null), "hyper" 2, "spu1" 3, "debug" 4; only 1 runs effect
// threads. Returns the index applied, or -1 (and nothing changes) for an unknown text or
// without a manager and default context.
std::int32_t ApplyEffectThreadMode(KaxManager* manager, const char* option);

}  // namespace Varn::Kiva::Engine::Fw::Framework::Kax
