// The registry of a context's runtime resources: one list per resource type, the queue of
// resources waiting for their asynchronous build, and the reference pool in which the
// resources keep their reference and referrer lists. Update works through the queue in
// full mode, within a time limit (microseconds, plat::os clock) or while a checker callback
// agrees; an unfinished resource ends the pass and is retried first next time. The context
// that creates the manager installs it as the default one (SetDefault), which resources use.
// Misuse and counter overflows stop the program. One thread: the resource pass's.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/IVfxObject/IResource.h>
#include <Kiva/Engine/Vfx/Kax/List/ListTTT.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Pool {
class UsIntPool;
}
namespace Varn::Kiva::Engine::Vfx::Kax::Pool {
class UnitInstancePool;
}

namespace Varn::Kiva::Engine::Vfx::Kax {
class Context;
}

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {

class ExBaseResource;
using ResourceTag = List::Tag<ExBaseResource>;
using ResourceList = List::QueueListTTT<ResourceTag>;

class ExResourceManager : public Common::Object, public IVfxObject::IResourceManager {
public:
    static constexpr std::uint32_t kTypeListCount = 7;
    static constexpr std::uint32_t kMaxListCount = 65534;
    // Pool entries per unit of n, n = (budget / 10 - 1) & 0x7FFFFFF0.
    static constexpr std::uint32_t kReferenceEntriesPerN = 6;
    static constexpr std::uint32_t kUnitInstanceEntriesPerN = 4;

    static constexpr std::uint8_t kModeRunning = 0x01;
    static constexpr std::uint8_t kModeCheckCounters = 0x02;
    static constexpr std::uint8_t kModeNotifyObservers = 0x04;
    static constexpr std::uint8_t kModeLimit = 0x08;
    static constexpr std::uint8_t kModeChecker = 0x10;

    // A budget that gives n = 0 (below 170 bytes) stops the program.
    ExResourceManager(Context* context, std::uint32_t budget);
    ~ExResourceManager() override;
    ExResourceManager(const ExResourceManager&) = delete;
    ExResourceManager& operator=(const ExResourceManager&) = delete;

    // n of a budget; 0 for budgets that give none (below 10 included).
    static std::uint32_t EntriesOfBudget(std::uint32_t budget);
    // The manager resources register with (null: none; resources then keep no lists).
    static ExResourceManager* GetDefault();
    static void SetDefault(ExResourceManager* manager);

    bool ManualUpdate() override;  // stops while the effects manager updates automatically
    void SetLimitMode(std::uint32_t limitLow, std::uint32_t limitHigh) override;
    void SetCheckerMode(bool (*callback)(IVfxObject::IResourceManager* manager)) override;
    bool IsQueueEmpty() const override { return queueCount_ == 0; }
    bool IsAllIdle() const override;

    void AddToTypeList(std::uint32_t type, ExBaseResource* resource);
    void RemoveFromTypeList(std::uint32_t type, ExBaseResource* resource);
    void QueueUpdate(ExBaseResource* resource);
    void Dequeue(ExBaseResource* resource);
    bool Update();  // true when the queue was worked through
    bool ShouldContinue(std::uint64_t* now);
    void EnableReferenceChecks() { mode_ |= kModeCheckCounters | kModeNotifyObservers; }
    void MarkMovedType(std::uint32_t type) { movedTypes_ |= GetTypeFlag(type); }
    std::uint32_t GetMovedTypes() const { return movedTypes_; }

    static std::uint32_t GetTypeIndex(std::uint32_t type);  // 'vins' 0 ... 'vtex' 5, other 6
    static std::uint32_t GetTypeFlag(std::uint32_t type);   // 'vins' 1 ... 'vtex' 32, other 64

    Common::Pool::UsIntPool* GetReferencePool() const { return referencePool_; }
    std::uint32_t GetReferencePoolEntries() const { return kReferenceEntriesPerN * entries_; }
    std::uint32_t GetUnitInstancePoolEntries() const { return kUnitInstanceEntriesPerN * entries_; }
    // Where effect data keeps the unit instances its leaves share.
    Pool::UnitInstancePool* GetUnitInstancePool() const { return unitInstancePool_; }
    std::uint8_t GetMode() const { return mode_; }
    std::uint16_t GetTypeCount(std::uint32_t index) const { return typeCounts_[index]; }
    std::uint16_t GetQueueCount() const { return queueCount_; }
    const ResourceList& GetTypeList(std::uint32_t index) const { return typeLists_[index]; }
    const ResourceList& GetQueue() const { return queue_; }
    Context* GetContext() const { return context_; }

private:
    std::uint64_t limit_ = 0;
    std::uint64_t start_ = 0;
    Context* context_ = nullptr;
    ResourceList typeLists_[kTypeListCount];
    ResourceList queue_;
    bool (*checker_)(IVfxObject::IResourceManager*) = nullptr;
    Common::Pool::UsIntPool* referencePool_ = nullptr;
    Pool::UnitInstancePool* unitInstancePool_ = nullptr;
    std::uint32_t entries_ = 0;
    std::uint32_t movedTypes_ = 0;
    std::uint16_t typeCounts_[kTypeListCount] = {};
    std::uint16_t queueCount_ = 0;
    std::uint8_t mode_ = 0;
};

// value x r, r uniform in [0, 1) from the engine's generator; 0, with one line, while the
// default context (which owns the generator) does not exist.
float RandomScale(float value);
// The material-table slot of the one engine-wide vector, fixed by the shader manager's
// start-up; 255 (the start) leaves SetGlobalShaderVector writing nothing.
void SetGlobalShaderVectorSlot(std::uint8_t slot);
std::uint8_t GetGlobalShaderVectorSlot();
// Writes the vector (zero for null) into that slot's value.
void SetGlobalShaderVector(const Math::Vector* vector);

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ExResource
