// The layout world owns every loaded layout of the process: it creates them through the
// object factory and keeps them in creation order, drives their per-frame passes, keeps the
// global time that timed placements follow (1/300000 s units) and tells listeners about
// updates and removed layouts. One world exists, held by the layout system. Frame thread
// only; it takes no lock.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Math {
struct Vector;
}
namespace Varn::Kiva::Engine::Common::ISceneObject {
class IWorld;
class IInquiryPackResource;
}  // namespace Varn::Kiva::Engine::Common::ISceneObject

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutManager;
class ILayoutWorld;
class LayoutWorld;

// The host's scene (the game world) and resource manager, opaque to the layout library.
using LayoutScene = ::Varn::Kiva::Engine::Common::ISceneObject::IWorld;
using LayoutResourceManager = ::Varn::Kiva::Engine::Common::ISceneObject::IInquiryPackResource;

// The world's time source: a 32-bit total that starts at 0 and wraps.
class ILayoutWorldGlobalTime {
public:
    virtual ~ILayoutWorldGlobalTime() = default;
    virtual const std::uint32_t* GetTime() = 0;
    virtual void Advance(const std::uint32_t* step) = 0;
};

class _DefaultLayoutWorldGlobalTime : public LayoutMemoryObject, public ILayoutWorldGlobalTime {
public:
    const std::uint32_t* GetTime() override { return &time_; }
    void Advance(const std::uint32_t* step) override { time_ += *step; }

private:
    std::uint32_t time_ = 0;
};

class ILayoutWorldListener {
public:
    virtual ~ILayoutWorldListener() = default;
    virtual void OnBeforeUpdate(const std::uint32_t* step) = 0;  // before the layouts update
    virtual void OnAfterUpdate(const std::uint32_t* step) = 0;   // after the global time advanced
    virtual void OnAfterPrepareDisplay() = 0;
    virtual void OnAfterDisplay() = 0;
    // The layout is out of the world's list and about to be finalised and destroyed.
    virtual void OnLayoutRemoved(ILayoutWorld* world, ILayoutManager* layout) = 0;
    virtual void OnWorldDestroyed(LayoutWorld* world) = 0;  // during the world's destruction
};

class ILayoutScreenEnvObjectAuthoringListener {
public:
    virtual ~ILayoutScreenEnvObjectAuthoringListener() = default;
    virtual void OnScreenEnvAuthoring(std::uintptr_t value) = 0;
};

// An optional object the world calls on request; the library gives its calls no meaning.
class ILayoutWorldHook {
public:
    virtual ~ILayoutWorldHook() = default;
    virtual void OnFirst(std::uintptr_t value) = 0;
    virtual void OnSecond(std::uintptr_t value) = 0;
};

struct LayoutWorldParameters {
    LayoutScene* scene = nullptr;
    std::uintptr_t reserved = 0;
    LayoutResourceManager* resourceManager = nullptr;
};

class ILayoutWorld {
public:
    virtual ~ILayoutWorld() = default;
    virtual bool Initialize(const LayoutWorldParameters& parameters) = 0;
    virtual void Finalize() = 0;  // clears the parameters; layouts stay
    virtual void DestroyAllLayouts() = 0;
    virtual void Update(const std::uint32_t* step) = 0;
    virtual void PostUpdate() = 0;
    virtual void PrepareDisplay() = 0;
    virtual void Display() = 0;
    virtual void BroadcastToInstances(std::uintptr_t value) = 0;
    virtual void GetGlobalTime(std::uint32_t* out) = 0;  // 0 without a time object
    // Replaces the time object, deleting the previous one when it was owned.
    virtual void SetGlobalTime(ILayoutWorldGlobalTime* time, bool owned) = 0;
    // A new layout of the factory, appended; null while all layouts are being destroyed
    // (with a log line) or when the factory cannot make one.
    virtual ILayoutManager* CreateLayout() = 0;
    // Removes, finalises and destroys a layout of this world; false for null, a layout not
    // in the world, or while all layouts are being destroyed.
    virtual bool DestroyLayout(ILayoutManager* layout) = 0;
    virtual void DestroyAllLayoutsAgain() = 0;  // a second entry to DestroyAllLayouts
    virtual ILayoutManager* GetLayout(std::int32_t index) = 0;  // null out of range
    virtual std::int32_t GetLayoutIndex(ILayoutManager* layout) = 0;  // -1 when absent
    virtual std::int32_t GetLayoutCount() = 0;
    virtual ILayoutManager* FindLayoutById(std::uint32_t id) = 0;
    virtual ILayoutManager* FindLayoutAt(const Math::Vector& position) = 0;
    // Writes the ids of the first min(count, capacity) layouts.
    virtual void GetLayoutIds(std::uint32_t* ids, std::int32_t capacity) = 0;
    virtual bool AddListener(ILayoutWorldListener* listener) = 0;  // true also when present already
    virtual bool RemoveListener(ILayoutWorldListener* listener) = 0;
    virtual void RemoveAllListeners() = 0;
    virtual LayoutScene* GetScene() = 0;
    virtual std::uintptr_t GetReservedParameter() = 0;
    virtual LayoutResourceManager* GetResourceManager() = 0;
    virtual void SetHook(ILayoutWorldHook* hook) = 0;
    // The stored hook; cleared when it is the given one.
    virtual ILayoutWorldHook* ReleaseHook(ILayoutWorldHook* hook) = 0;
    virtual void InvokeHookFirst(std::uintptr_t value) = 0;
    virtual void InvokeHookSecond(std::uintptr_t value) = 0;
    virtual bool AddScreenEnvAuthoringListener(ILayoutScreenEnvObjectAuthoringListener* listener) = 0;
    virtual bool RemoveScreenEnvAuthoringListener(ILayoutScreenEnvObjectAuthoringListener* listener) = 0;
    virtual void RemoveAllScreenEnvAuthoringListeners() = 0;
    virtual void NotifyScreenEnvAuthoringListeners(std::uintptr_t value) = 0;
};

class LayoutWorld : public LayoutMemoryObject, public ILayoutWorld {
public:
    LayoutWorld();  // with a global time object of its own
    // Tells the listeners, destroys every layout and an owned time object.
    ~LayoutWorld() override;

    bool Initialize(const LayoutWorldParameters& parameters) override;
    void Finalize() override;
    void DestroyAllLayouts() override;
    void Update(const std::uint32_t* step) override;
    void PostUpdate() override;
    void PrepareDisplay() override;
    void Display() override;
    void BroadcastToInstances(std::uintptr_t value) override;
    void GetGlobalTime(std::uint32_t* out) override;
    void SetGlobalTime(ILayoutWorldGlobalTime* time, bool owned) override;
    ILayoutManager* CreateLayout() override;
    bool DestroyLayout(ILayoutManager* layout) override;
    void DestroyAllLayoutsAgain() override { DestroyAllLayouts(); }
    ILayoutManager* GetLayout(std::int32_t index) override;
    std::int32_t GetLayoutIndex(ILayoutManager* layout) override;
    std::int32_t GetLayoutCount() override { return std::int32_t(layouts_.GetCount()); }
    ILayoutManager* FindLayoutById(std::uint32_t id) override;
    ILayoutManager* FindLayoutAt(const Math::Vector& position) override;
    void GetLayoutIds(std::uint32_t* ids, std::int32_t capacity) override;
    bool AddListener(ILayoutWorldListener* listener) override;
    bool RemoveListener(ILayoutWorldListener* listener) override;
    void RemoveAllListeners() override;
    LayoutScene* GetScene() override { return parameters_.scene; }
    std::uintptr_t GetReservedParameter() override { return parameters_.reserved; }
    LayoutResourceManager* GetResourceManager() override {
        return parameters_.resourceManager;
    }
    void SetHook(ILayoutWorldHook* hook) override { hook_ = hook; }
    ILayoutWorldHook* ReleaseHook(ILayoutWorldHook* hook) override;
    void InvokeHookFirst(std::uintptr_t value) override;
    void InvokeHookSecond(std::uintptr_t value) override;
    bool AddScreenEnvAuthoringListener(ILayoutScreenEnvObjectAuthoringListener* listener) override;
    bool RemoveScreenEnvAuthoringListener(ILayoutScreenEnvObjectAuthoringListener* listener) override;
    void RemoveAllScreenEnvAuthoringListeners() override;
    void NotifyScreenEnvAuthoringListeners(std::uintptr_t value) override;

private:
    Common::TDynamicPointerArray<ILayoutWorldListener> listeners_;
    Common::TDynamicPointerArray<ILayoutManager> layouts_;
    LayoutWorldParameters parameters_;
    ILayoutWorldGlobalTime* globalTime_ = nullptr;
    bool ownsGlobalTime_ = false;
    bool destroyingAll_ = false;
    ILayoutWorldHook* hook_ = nullptr;
    Common::TDynamicPointerArray<ILayoutScreenEnvObjectAuthoringListener> screenEnvListeners_;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
