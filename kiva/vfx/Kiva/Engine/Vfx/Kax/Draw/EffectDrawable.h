// The drawables through which an effect reaches the renderer. An EffectDrawableObject gathers
// the units of one effect that share draw settings and a sort key (ordered by their draw
// priority) and draws them with one EffectDrawTag; it is its own culling node once
// registered. EffectSortKey orders them: (class << 24) | (layer << 16) | order for classes 2
// and 3, (class << 24) | 0xCC0000 | order for 0 and 1, and the draw-layer value as its second
// word. The drawables are renderer scene nodes: reference counted, made with the renderer's
// memory. The effect threads update them; QueueDraw and FinishFrame take the draw lock.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/CullingObject.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Vfx/IVfxObject/IDrawableObject.h>
#include <Kiva/Engine/Vfx/Kax/Node/EffectDrawTag.h>

#include <cstdint>
#include <mutex>

namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawTagQueue;
}

namespace Varn::Kiva::Engine::Vfx::Kax {
class BaseUpdatableEffect;
namespace Unit {
class UnitNode;
}
}  // namespace Varn::Kiva::Engine::Vfx::Kax

namespace Varn::Kiva::Engine::Vfx::Kax::Draw {

struct EffectSortKey {
    std::uint32_t words[2];
};
// Class 2 or 3 with layer 0xCC, class 3 with order 0xCCCC and a class above 3 stop the
// program (they would collide with the keys of classes 0 and 1).
EffectSortKey MakeEffectSortKey(std::uint8_t sortClass, std::uint8_t layer, std::uint16_t order,
                                std::uint8_t drawLayerValue);

// The lock the renderer's queueing and the frame's finish share with the effect threads.
std::mutex& DrawLock();

// Renderer flags the effect drawables keep (their own word: the renderer's culling flags are
// left to the renderer).
namespace RendererFlag {
constexpr std::uint32_t kVisible = 0x1, kBoundsValid = 0x2, kVisibilityForced = 0x100, kSortClass = 0x200,
                        kTranslucent = 0x400, kTranslucentPass = 0x80000;
}

class BaseDrawableObject : public Dw::Renderer::DrawableNode, public IVfxObject::IDrawableObject {
public:
    // Drawable flags.
    static constexpr std::uint8_t kFinished = 0x1, kQueued = 0x2, kSortClassSet = 0x4;

    explicit BaseDrawableObject(const IVfxObject::DrawSettings* settings);
    std::uint8_t IsScreenSpace() const override { return settings_ ? settings_->bytes[3] : 0; }
    virtual void QueueDraw(Dw::Renderer::DrawTagQueue*) {}
    virtual void UpdateDrawable() {}
    virtual Math::Vector GetSortPosition() const { return matrix[3]; }
    bool FinishFrame() override { return true; }
    virtual bool IsDrawPending() { return false; }
    // The renderer's pass enqueues the node while its clip step found it visible.
    void Enqueue(Dw::Renderer::DrawTagQueue* queue) override {
        if (rendererFlags & RendererFlag::kVisible) QueueDraw(queue);
    }
    void ClipHook() override { UpdateDrawable(); }

    std::uint8_t drawableFlags = 0;
    std::uint32_t rendererFlags = RendererFlag::kBoundsValid;
    std::uint32_t rendererWords[2] = {2, 4};
    std::uint32_t camera = 0;  // the effect's tag, for the renderer's light set
    Math::Aabb bounds{};
    Math::Vector sortPosition{0, 0, 0, 1};
};

class EffectDrawableObject final : public BaseDrawableObject {
public:
    static constexpr std::int32_t kMaxUnits = 32766;
    // State bits.
    static constexpr std::uint8_t kFixedOrder = 0x2, kReleased = 0x4, kCullingListed = 0x8;

    // The effect's drawable list link is the effect's business.
    EffectDrawableObject(BaseUpdatableEffect* effect, const IVfxObject::DrawSettings* settings, std::uint8_t sortClass,
                         std::uint8_t layer, std::uint16_t order);
    // Stops the program unless ReleaseDrawable ran.
    ~EffectDrawableObject() override;

    // Inserted before the first unit of a greater priority; more than 32766 units stop the
    // program ("limit over"), removing from an empty list too ("limit under.").
    void AddUnit(Unit::UnitNode* unit, std::uint8_t priority);
    void RemoveUnit(Unit::UnitNode* unit);
    std::int32_t GetUnitCount() const { return unitCount_; }
    Unit::UnitNode* GetUnit(std::int32_t index) const;  // in list order; null past the end
    bool HasUnit(const Unit::UnitNode* unit) const;

    // A new frame for the renderer (the finished bit clears); visibility from the effect;
    // bounds as the union of the units' boxes under their matrices; the sort position from the
    // effect's result matrix.
    void UpdateDrawable() override;
    // Under the draw lock: unless finished, marks it queued, updates the tag's sort key with
    // the view and files the tag in the queue.
    void QueueDraw(Dw::Renderer::DrawTagQueue* queue) override;
    void QueueDraw(Dw::Renderer::DrawTagQueue* queue, const Math::Matrix44& view);
    Math::Vector GetSortPosition() const override;
    // Under the draw lock: when nothing is pending, the units count as drawn (unit flag 8)
    // and the drawable as finished.
    bool FinishFrame() override;
    // False when not queued; true while any unit control's draw data is in use (work flag
    // bit 1); otherwise clears the queued bit.
    bool IsDrawPending() override;
    void RefreshTranslucent();
    void RefreshSortClass();

    // A second registration stops the program.
    void RegisterCulling();
    void SetCullingListed(bool on);
    // Deletes it at once without a culling node; otherwise leaves the culling list and drops
    // the node's reference (the last one deletes it).
    void ReleaseDrawable();

    BaseUpdatableEffect* GetEffect() const { return effect_; }
    const EffectSortKey& GetSortKey() const { return sortKey_; }
    std::uint8_t GetState() const { return state_; }
    std::uint8_t GetLayer() const { return layer_; }
    std::uint16_t GetOrder() const { return order_; }
    bool IsVisible() const { return visible_ != 0; }
    ::Varn::Kiva::Engine::Vfx::Kax::Node::EffectDrawTag& GetDrawTag() { return tag_; }
    EffectDrawableObject* nextInEffect = nullptr;  // the effect's drawable list

private:
    struct UnitLink {
        Unit::UnitNode* unit;
        std::uint8_t priority;
        UnitLink* next;
    };

    ::Varn::Kiva::Engine::Vfx::Kax::Node::EffectDrawTag tag_;
    UnitLink* units_ = nullptr;
    std::uint32_t visible_ = 0;
    EffectSortKey sortKey_;
    BaseUpdatableEffect* effect_;
    std::int32_t unitCount_ = 0;
    std::uint8_t layer_;
    std::uint16_t order_;
    std::uint8_t state_ = 0;
    std::uint8_t sortClass_;
    Dw::Renderer::CullingObject* cullingNode_ = nullptr;
};

// The culling node an effect registers for visibility tests.
class EffectCullingObject final : public Dw::Renderer::CullingObject {
public:
    explicit EffectCullingObject(BaseUpdatableEffect* effect) : effect_(effect) { flags = 1; }
    BaseUpdatableEffect* GetEffect() const { return effect_; }

private:
    BaseUpdatableEffect* effect_;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Draw
