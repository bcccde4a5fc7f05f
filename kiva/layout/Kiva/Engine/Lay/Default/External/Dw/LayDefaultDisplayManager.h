// The display manager an application installs in place of the null one: drawable factories
// by kind, render frames run in priority order around each display, and a renderer that
// does nothing. Frame thread.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LaySTLAllocator.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDisplayManager.h>

#include <functional>
#include <map>

namespace Varn::Kiva::Engine::Lay::Default::External::Dw {

namespace CD = Calyra::Display;

class LayDefaultDisplayManager : public Calyra::LayoutMemoryObject, public CD::ILayoutDisplayManager {
public:
    // Starts with the null renderer and one null frame.
    LayDefaultDisplayManager();
    ~LayDefaultDisplayManager() override;
    LayDefaultDisplayManager(const LayDefaultDisplayManager&) = delete;
    LayDefaultDisplayManager& operator=(const LayDefaultDisplayManager&) = delete;

    CD::ILayoutDrawable* CreateDrawable(std::int32_t kind) override;
    // Replaces (deleting) a factory already registered under the same kind.
    void RegisterDrawableFactory(CD::ILayoutDrawableFactory* factory) override;
    void ClearDrawableFactories() override;
    CD::ILayoutDisplayUtils* GetDisplayUtils() override;
    CD::ILayoutInstanceObjectRenderer* GetInstanceObjectRenderer() override { return renderer_; }
    // Goes before the first frame of equal or higher priority.
    void AddRenderFrame(CD::ILayoutRenderFrame* frame) override;
    void RemoveRenderFrame(CD::ILayoutRenderFrame* frame) override;
    void ClearRenderFrames() override;
    std::int32_t GetRenderFrameCount() override { return std::int32_t(frames_.GetCount()); }
    CD::ILayoutRenderFrame* GetRenderFrame(std::int32_t index) override;
    void RunFrameBegin(void* world) override;
    void RunFrameEnd(void* world) override;

private:
    using FactoryMap = std::map<std::int32_t, CD::ILayoutDrawableFactory*, std::less<std::int32_t>,
                                Calyra::LaySTLAllocator<std::pair<const std::int32_t, CD::ILayoutDrawableFactory*>>>;
    CD::ILayoutInstanceObjectRenderer* renderer_ = nullptr;
    Calyra::Common::TDynamicPointerArray<CD::ILayoutRenderFrame> frames_;
    FactoryMap factories_;
};

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Dw
