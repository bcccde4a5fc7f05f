// The render targets of the post-process chain and the fades (the render-task set), the
// shadow pass with the renderer's shadow settings (the shadow task set), and the camera
// projection record the game's cameras embed. The sets are singletons created, registered
// and destroyed by the graphics manager. Main thread only; (un)registration takes the task
// table's lock.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

using Target = ::Varn::Kiva::Engine::Dw::RenderInterface::Texture;

// A render target of the format code (12 and 15 are depth-stencil); null on failure.
Target* CreateRenderTarget(std::uint32_t width, std::uint32_t height, std::uint32_t format);
// Size of a target reduced by k (1, 2, 4 ... 64): rounded up, plus one, down to even.
std::uint32_t TargetSize(std::uint32_t size, std::uint32_t k);

class RenderTaskSet : public ::Varn::Kiva::Engine::Memory::Object {
public:
    static constexpr std::uint32_t kChainCount = 25;
    static constexpr std::uint32_t kShadowCount = 5;

    RenderTaskSet();   // publishes the set; a second one stops the program
    ~RenderTaskSet() override;

    // Creates the three groups (screen chain, render-size set, shadow set) and adds the nodes.
    void Register();
    // Removes the nodes, then releases the shadow set, the render-size set and the chain.
    void Unregister();
    // Re-creates every group whose first target is missing.
    void EnsureTargets();
    void ReleaseChain();
    void ReleaseRenderSet();
    void ReleaseShadowSet();

    void AttachScreens();  // the effects engine's four screens
    void DetachScreens();
    // Camera 0 of the effects' current screen becomes their draw camera: the world's camera the
    // effects without a camera of their own draw through this frame (the dummy screen and no
    // screens leave it as it is).
    void PublishEffectsCamera();

    void BeginMultiSample();  // DRAW_MULTI_SAMPLE_BEGIN
    void EndMultiSample();    // DRAW_MULTI_SAMPLE_END
    void UpdateScreens();     // UPDATE_MULTI_SCREEN_MANAGER
    void IntervalScreens() {}  // INTERVAL_MULTI_SCREEN_MANAGER: nothing

    Target* chain[kChainCount] = {};
    std::uint32_t chainWidth = 0, chainHeight = 0;  // the screen size the chain was made for
    // The five format-4 targets the screen filters leave alone (6 to 10: full, full, half,
    // quarter, quarter) are the draw manager's: a full-size frame copy, then its targets 1-4.
    static constexpr std::uint32_t kFrameCopyIndex = 6;
    Target* FrameCopyTarget() const { return chain[kFrameCopyIndex]; }
    Target* DrawTarget(std::int32_t kind) const {
        return kind >= 1 && kind <= 4 ? chain[kFrameCopyIndex + std::uint32_t(kind)] : nullptr;
    }

    Target* sceneCopy = nullptr;
    Target* fadeCopy = nullptr;
    Target* filterPair[2] = {};
    Target* spareTarget = nullptr;
    Target* sceneColor = nullptr;
    Target* sceneDepth = nullptr;
    Target* depthCopy = nullptr;
    Target* halfDepth = nullptr;
    Target* halfPair[2] = {};
    Target* quarterPair[2] = {};
    // The render interface's snapshot texture (special kind 1): the scene colour's size and
    // format, so the capture points copy the finished scene into it whole.
    Target* snapshot = nullptr;
    std::uint32_t renderSetWidth = 0, renderSetHeight = 0;
    Target* SceneTexture() const { return filterPair[0]; }
    Target* DepthTexture() const { return depthCopy; }

    // S x 2S, two S x S (format 9), two S x S depth (format 15).
    Target* shadow[kShadowCount] = {};

    ::Varn::Kiva::Engine::Common::TaskNode nodes[4];

private:
    void CreateChain();
    void CreateRenderSet();
    void CreateShadowSet();
};

RenderTaskSet* GetRenderTaskSet();

// The renderer's shadow settings, written by the shadow parameter blocks.
class ShadowTaskSet : public ::Varn::Kiva::Engine::Memory::Object {
public:
    ShadowTaskSet();
    ~ShadowTaskSet() override;
    void Register();
    void Unregister();

    void BeginShadow();  // DRAW_SHADOW_BEGIN
    void EndShadow() {}  // DRAW_SHADOW_END: nothing
    // Tells the renderer of the two cascades and the five shadow targets.
    void BindShadowTargets();

    static constexpr std::uint32_t kShadowIntegers = 5;
    static constexpr std::uint32_t kShadowFloats = 6;
    void SetShadowEnabled(std::uint8_t on) { shadowEnabled_ = on; }
    bool IsShadowEnabled() const { return shadowEnabled_ != 0; }
    void SetShadowMode(std::uint32_t mode) { mode_ = mode; }
    std::uint32_t GetShadowMode() const { return mode_; }
    void SetCascadeCount(std::uint32_t count) { cascades_ = count; }
    std::uint32_t GetCascadeCount() const { return cascades_; }
    void SetInteger(std::uint32_t index, std::int32_t value) {
        if (index < kShadowIntegers) integers_[index] = value;
    }
    std::int32_t GetInteger(std::uint32_t index) const { return index < kShadowIntegers ? integers_[index] : 0; }
    // Four arrays of two floats (one value per cascade) and six single floats.
    void SetArray(std::uint32_t array, std::uint32_t index, float value) {
        if (array < 4 && index < 2) arrays_[array][index] = value;
    }
    float GetArray(std::uint32_t array, std::uint32_t index) const {
        return array < 4 && index < 2 ? arrays_[array][index] : 0.0f;
    }
    void SetFloat(std::uint32_t index, float value) {
        if (index < kShadowFloats) floats_[index] = value;
    }
    float GetFloat(std::uint32_t index) const { return index < kShadowFloats ? floats_[index] : 0.0f; }
    void SetVectorSwitch(std::uint32_t on) { vectorSwitch_ = on; }
    std::uint32_t GetVectorSwitch() const { return vectorSwitch_; }
    void SetVector(const float value[4]);
    const float* GetVector() const { return vector_; }

    std::uint32_t boundCascades = 0;         // what BindShadowTargets handed over
    Target* boundTargets[RenderTaskSet::kShadowCount] = {};

    ::Varn::Kiva::Engine::Common::TaskNode nodes[2];

private:
    std::uint8_t shadowEnabled_ = 0;
    std::uint32_t mode_ = 0;
    std::uint32_t cascades_ = 2;
    std::int32_t integers_[kShadowIntegers] = {};
    float arrays_[4][2] = {};
    float floats_[kShadowFloats] = {};
    std::uint32_t vectorSwitch_ = 0;
    float vector_[4] = {1, 1, 1, 1};
};

ShadowTaskSet* GetShadowTaskSet();

// The projection record of a camera.
struct CameraParameter {
    // The nine-word header: the projection inputs and four words the cameras use themselves.
    float aspect;
    float nearClip;
    float farClip;
    float fieldOfView;        // vertical, full angle, radians
    float orthographicWidth;  // full view width
    std::uint32_t reserved[4];
    float projection[16];  // stored transposed (rows are the matrix's columns)

    void Initialize();  // zeroes the header; identity matrix
    // Mode 0 perspective, 1 orthographic, both with depth mapped to 0..1. Any other mode logs
    // and stops the program.
    void UpdateProjection(std::int32_t mode);
};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
