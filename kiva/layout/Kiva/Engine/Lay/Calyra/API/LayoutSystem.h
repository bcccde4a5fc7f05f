// The layout system: the one object through which the host drives the layout library each
// frame and creates and destroys layouts, at once or in time-sliced steps. Frame thread.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Display {
class ILayoutDisplayManager;
}
namespace Varn::Kiva::Engine::Lay::Calyra::External {
class ILaySoundManager;
class ILayEffectManager;
}  // namespace Varn::Kiva::Engine::Lay::Calyra::External

namespace Varn::Kiva::Engine::Lay::Calyra::API::Interfaces {

// What a layout is built from. The binder is owned by whoever takes it (CreateLayoutWithBinder
// only); a non-null flag pointing to a non-zero byte asks for every block to be built at once.
struct LayoutCreationRequest {
    Layout::LayoutResourceNode* node = nullptr;
    Layout::ILayoutSetupListener* listener = nullptr;
    Layout::LayoutBinder* binder = nullptr;
    const std::uint8_t* buildAllBlocks = nullptr;
};

class ILayoutSystem {
public:
    virtual ~ILayoutSystem() = default;
    virtual void Initialize(Layout::LayoutScene* scene,
                            Layout::LayoutResourceManager* resourceManager) = 0;
    virtual Layout::LayoutScene* GetScene() = 0;
    virtual Layout::ILayoutWorld* GetLayoutWorld() = 0;
    virtual void Update(std::uint32_t step) = 0;  // 1/300000 s units
    virtual void Display() = 0;
    // A layout set up at once from the node; null when it cannot be made or set up.
    virtual Layout::ILayoutManager* CreateLayoutFromNode(Layout::LayoutResourceNode* node,
                                                         Layout::ILayoutSetupListener* listener) = 0;
    // The same with the request's binder, which passes to the layout (deleted when no layout
    // can be made); builds every block when the request asks.
    virtual Layout::ILayoutManager* CreateLayoutWithBinder(const LayoutCreationRequest& request) = 0;
    virtual bool DestroyLayout(Layout::ILayoutManager* layout) = 0;
    virtual void DestroyAllLayouts() = 0;
    // One step of the pending layout's setup. False: not finished, poll again next frame.
    // True: finished, *out the layout or null (failure, or nothing pending).
    virtual bool PollLayoutCreation(const LayoutCreationRequest& request, Layout::ILayoutManager** out) = 0;
    // Makes the pending layout and hands it the binder; false (binder deleted) when no layout
    // can be made.
    virtual bool BeginLayoutCreation(Layout::LayoutBinder* binder) = 0;
    virtual Display::ILayoutDisplayManager* GetDisplayManager() = 0;
    virtual External::ILaySoundManager* GetSoundManager() = 0;
    virtual External::ILayEffectManager* GetEffectManager() = 0;
};

class LayoutSystem : public LayoutMemoryObject, public ILayoutSystem {
public:
    void Initialize(Layout::LayoutScene* scene,
                    Layout::LayoutResourceManager* resourceManager) override;
    Layout::LayoutScene* GetScene() override;
    Layout::ILayoutWorld* GetLayoutWorld() override;
    void Update(std::uint32_t step) override;
    void Display() override;
    Layout::ILayoutManager* CreateLayoutFromNode(Layout::LayoutResourceNode* node,
                                                 Layout::ILayoutSetupListener* listener) override;
    Layout::ILayoutManager* CreateLayoutWithBinder(const LayoutCreationRequest& request) override;
    bool DestroyLayout(Layout::ILayoutManager* layout) override;
    void DestroyAllLayouts() override;
    bool PollLayoutCreation(const LayoutCreationRequest& request, Layout::ILayoutManager** out) override;
    bool BeginLayoutCreation(Layout::LayoutBinder* binder) override;
    Display::ILayoutDisplayManager* GetDisplayManager() override;
    External::ILaySoundManager* GetSoundManager() override;
    External::ILayEffectManager* GetEffectManager() override;

    // The layout of the last BeginLayoutCreation; kept after a successful poll until the
    // layout is destroyed through this system or a new creation begins.
    Layout::ILayoutManager* GetPendingLayout() const { return pending_; }

private:
    Layout::ILayoutManager* pending_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::API::Interfaces
