// A drawable that answers neutrally and records the requests the tests look at: node
// visibility, bounds, motions by resource, frames, layer flags and speed.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDrawable.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace laytest {

namespace CD = ::Varn::Kiva::Engine::Lay::Calyra::Display;

// The handles are opaque to their users: the double hands out its own records.
struct FakeMotion {
    ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* resource = nullptr;
    float frame = 0.0f;
    std::vector<std::uint32_t> layerFlags;
    bool playing = false;
};
// Valid for handles that Handle() made from a FakeMotion, since the cast is not checked. Play,
// stop and the frame calls dereference the result at once, so they need a live handle of this
// drawable.
inline FakeMotion* Fake(CD::MotionHandle* handle) {
    return reinterpret_cast<FakeMotion*>(handle);
}
inline CD::MotionHandle* Handle(FakeMotion* motion) {
    return reinterpret_cast<CD::MotionHandle*>(motion);
}

class RecordingDrawable : public CD::ILayoutDrawable {
public:
    // Keeps nothing of the request and answers false. Motions can be made without it, because
    // CreateMotionHandle looks just at its argument and failCreation.
    bool Create(ResourceNode*, const char*, std::int32_t, bool, const char*, std::uint32_t) override {
        return false;
    }
    void Release() override {}
    void OnSetupComplete() override {}
    void SetWorldMatrix(const ::Varn::Kiva::Engine::Math::Matrix44&) override {}
    std::uintptr_t GetDrawValue() const override { return 0; }
    std::uintptr_t GetDrawValue() override { return 0; }
    void SetDrawValue(std::uintptr_t, std::uintptr_t, std::uint32_t, float) override {}
    void SetDrawSwitch0(std::uint32_t) override {}
    void SetDrawSwitch1(std::uint32_t) override {}
    void SetDrawFlagA(bool) override {}
    void SetDrawFlagB(bool) override {}
    void SetDrawSwitchValue(std::uint32_t) override {}
    void SetDrawFlagC(bool) override {}
    void SetModelValue(std::uint32_t value) override { modelValues.push_back(value); }
    CD::MotionHandle* CreateMotionHandle(ResourceNode* motion) override {
        // Counted before the refusal, so this is the number of attempts: two calls with
        // failCreation set leave creations at 2 and handles empty.
        ++creations;
        if (failCreation || !motion) return nullptr;
        // A separate allocation per record keeps the handle's address fixed when the vector grows;
        // records stored by value would move and leave the caller's handles dangling.
        handles.push_back(std::make_unique<FakeMotion>());
        handles.back()->resource = motion;
        return Handle(handles.back().get());
    }
    bool DestroyMotionHandle(CD::MotionHandle* handle) override {
        // Compares addresses without reading the handle, so one already destroyed, or null, simply
        // gives false. Erasing moves later handles down: with three handles, destroying index 0
        // makes the old index 1 answer to index 0.
        for (auto it = handles.begin(); it != handles.end(); ++it)
            if (Handle(it->get()) == handle) {
                handles.erase(it);
                return true;
            }
        return false;
    }
    // Frees every record, so handles still held by a caller dangle afterwards; creations keeps its
    // count.
    void ReleaseMotionHandles() override { handles.clear(); }
    void Unnamed18() override {}
    CD::MotionHandle* GetMotionHandle(std::int32_t index) override {
        // The index is not checked and must lie from 0 to the handle count minus one; -1 would
        // become a huge unsigned index.
        return Handle(handles[std::size_t(index)].get());
    }
    std::int32_t GetMotionHandleCount() override { return std::int32_t(handles.size()); }
    CD::MotionHandle* FindMotionHandle(std::uint32_t type, const char* name) override {
        // The first match in creation order wins. Type and the whole name must agree, with no
        // shortening of long names, and the resource is read here, so it must outlive its handle.
        for (auto& h : handles)
            if (h->resource->GetResourceType() == type && std::strcmp(h->resource->GetName(), name) == 0)
                return Handle(h.get());
        return nullptr;
    }
    void PlayMotion(CD::MotionHandle* handle, float start) override {
        Fake(handle)->playing = true;
        // The start becomes the current frame, and StopMotion leaves it there, so a stopped motion
        // still reports its last frame.
        Fake(handle)->frame = start;
    }
    bool IsMotionPlaying(CD::MotionHandle* handle) override { return Fake(handle)->playing; }
    void StopMotion(CD::MotionHandle* handle) override { Fake(handle)->playing = false; }
    void StopAllMotions() override {}
    void SetMotionFrame(CD::MotionHandle* handle, float frame) override { Fake(handle)->frame = frame; }
    void SetMotionLayerFlag(CD::MotionHandle* handle, std::uint32_t value) override {
        // Appended, not overwritten, so a test sees repeated requests and their order.
        Fake(handle)->layerFlags.push_back(value);
    }
    void SetMotionControllerValue(float value) override { speeds.push_back(value); }
    // Answers the latest speed set, or 0 before the first one.
    float GetMotionControllerValue() override { return speeds.empty() ? 0.0f : speeds.back(); }
    void SetMotionActive(bool) override {}
    float GetMotionFrame(CD::MotionHandle* handle) override { return Fake(handle)->frame; }
    bool Unnamed31() override { return false; }
    bool IsReady() override { return true; }
    void SetDrawableSelector(std::int32_t) override {}
    std::int32_t GetDrawableSelector() override { return -1; }
    bool ApplyDrawableData(const void*, std::uint32_t, std::uint32_t) override { return false; }
    void SetNodeVisible(std::uintptr_t a, std::uintptr_t b, float c) override {
        // One string per request makes lists easy to compare. std::to_string prints a float with
        // six decimals, so 1, 2 and 0.5 become "1 2 0.500000".
        nodeRequests.push_back(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    void GetWorldBounds(::Varn::Kiva::Engine::Math::Vector out[2]) override {
        out[0] = minimum;
        out[1] = maximum;
    }
    void GetTransform(::Varn::Kiva::Engine::Math::Vector out[2]) override { out[0] = out[1] = {}; }
    bool IsVisible() override { return true; }
    void SetVisible(bool) override {}
    void UpdateMotion() override { ++motionUpdates; }
    std::uintptr_t GetActorValue() override { return 0; }
    void SetInstanceMatrix(std::int32_t, const float[3][4]) override {}

    ::Varn::Kiva::Engine::Math::Vector minimum{0, 0, 0, 1}, maximum{0, 0, 0, 1};
    std::vector<std::string> nodeRequests;
    std::vector<std::unique_ptr<FakeMotion>> handles;
    std::vector<float> speeds;
    std::vector<std::uint32_t> modelValues;
    int creations = 0;
    int motionUpdates = 0;
    bool failCreation = false;
};

}  // namespace laytest
