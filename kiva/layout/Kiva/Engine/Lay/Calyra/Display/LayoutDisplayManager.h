// The display manager: layout instances that show a model ask it for drawables, and the
// world runs its frame hooks around each display. NullDisplayManager, installed by the
// library's default set-up, draws nothing.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Display {

class ILayoutDrawable;

// Makes the drawables of one kind.
class ILayoutDrawableFactory {
public:
    virtual ~ILayoutDrawableFactory() = default;
    virtual std::int32_t GetKind() = 0;
    virtual ILayoutDrawable* CreateDrawable() = 0;  // null when none can be made
};

// Hooks run around each display: Begin A and B, End A and B (every frame's A before any B).
class ILayoutRenderFrame {
public:
    virtual ~ILayoutRenderFrame() = default;
    virtual std::int32_t GetPriority() = 0;  // lower runs first
    virtual void OnFrameBeginA() = 0;
    virtual void OnFrameBeginB() = 0;
    virtual void OnFrameEndA() = 0;
    virtual void OnFrameEndB() = 0;
};

class NullLayoutRenderFrame : public LayoutMemoryObject, public ILayoutRenderFrame {
public:
    std::int32_t GetPriority() override { return 0; }
    void OnFrameBeginA() override {}
    void OnFrameBeginB() override {}
    void OnFrameEndA() override {}
    void OnFrameEndB() override {}
};

// The renderer of instance objects; no layout object calls it yet, so it has no operations
// beyond its lifetime.
class ILayoutInstanceObjectRenderer {
public:
    virtual ~ILayoutInstanceObjectRenderer() = default;
};
class NullLayoutInstanceObjectRenderer : public LayoutMemoryObject, public ILayoutInstanceObjectRenderer {};

// Display utilities: every implementation leaves them empty, so only the object exists.
class ILayoutDisplayUtils {
public:
    virtual ~ILayoutDisplayUtils() = default;
};

class ILayoutDisplayManager {
public:
    virtual ~ILayoutDisplayManager() = default;
    virtual ILayoutDrawable* CreateDrawable(std::int32_t kind) = 0;  // null when no factory has the kind
    virtual void RegisterDrawableFactory(ILayoutDrawableFactory* factory) = 0;  // owned
    virtual void ClearDrawableFactories() = 0;
    virtual ILayoutDisplayUtils* GetDisplayUtils() = 0;
    virtual ILayoutInstanceObjectRenderer* GetInstanceObjectRenderer() = 0;
    virtual void AddRenderFrame(ILayoutRenderFrame* frame) = 0;  // owned
    virtual void RemoveRenderFrame(ILayoutRenderFrame* frame) = 0;
    virtual void ClearRenderFrames() = 0;
    virtual std::int32_t GetRenderFrameCount() = 0;
    virtual ILayoutRenderFrame* GetRenderFrame(std::int32_t index) = 0;
    // The world's prepare-display and display passes; the argument is the world and unused.
    virtual void RunFrameBegin(void* world) = 0;
    virtual void RunFrameEnd(void* world) = 0;
};

// Draws nothing: no drawables, no frames, no renderer.
class NullDisplayManager : public LayoutMemoryObject, public ILayoutDisplayManager {
public:
    ILayoutDrawable* CreateDrawable(std::int32_t) override { return nullptr; }
    void RegisterDrawableFactory(ILayoutDrawableFactory*) override {}
    void ClearDrawableFactories() override {}
    ILayoutDisplayUtils* GetDisplayUtils() override;  // one empty object per process
    ILayoutInstanceObjectRenderer* GetInstanceObjectRenderer() override { return nullptr; }
    void AddRenderFrame(ILayoutRenderFrame*) override {}
    void RemoveRenderFrame(ILayoutRenderFrame*) override {}
    void ClearRenderFrames() override {}
    std::int32_t GetRenderFrameCount() override { return 0; }
    ILayoutRenderFrame* GetRenderFrame(std::int32_t) override { return nullptr; }
    void RunFrameBegin(void*) override {}
    void RunFrameEnd(void*) override {}
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Display
