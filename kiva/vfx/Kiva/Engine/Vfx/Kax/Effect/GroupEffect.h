// Several effects played as one: the group owns its children, forwards the operations that
// make sense for a set to each of them, answers set queries (playing if any plays, ended when
// all have ended) and refuses those that only make sense for one effect. It listens to its
// children to tell its own listeners when they started, ended or were released. It lives in
// the context's group list, not in its effect lists; the context deletes it once released.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {

class GroupEffect : public BaseUpdatableEffect, public IVfxObject::IEffectListener {
public:
    static constexpr std::uint16_t kMaxGroupsPerChild = 126;

    // Hands an actor's going away to every child of its group (their actor-listener part).
    class GroupVfxActorListener : public IVfxObject::IActorListener, public Common::Object {
    public:
        explicit GroupVfxActorListener(GroupEffect* group) : group_(group) {}
        void OnActorReleased(IVfxObject::IActor* actor) override;

    private:
        GroupEffect* group_;
    };

    GroupEffect(Context* context, std::uint32_t category);
    ~GroupEffect() override;  // deletes the children

    // A child in 126 groups already stops the program.
    void AddChild(BaseUpdatableEffect* child);
    std::uint16_t GetChildCount() const { return count_; }
    std::uint16_t GetChildCapacity() const { return capacity_; }
    BaseUpdatableEffect* GetChild(std::uint16_t i) const { return i < count_ ? children_[i] : nullptr; }
    // Null when it could not be allocated, and once the children were released.
    GroupVfxActorListener* GetActorListener() const { return actorListener_; }

    std::int32_t GetEffectKind() const override { return 2; }
    void Release(bool immediate) override;
    void Play() override;
    void Stop() override;
    void Restart() override;
    bool IsPlaying() const override;
    void Suspend() override;
    void Resume() override;
    bool IsPlayingNow() const override;
    bool HasStartDelay() const override;
    bool IsEnded() const override;
    void SetVisible(bool visible) override;
    bool IsVisible() const override { return visible_; }
    void AddUpdateFlags(std::uint32_t bits) override;
    bool TestUpdateFlags(std::uint32_t bits) const override;
    void SetColor(const Math::Vector& colour) override;
    Math::Vector GetColor() const override;
    Math::Vector GetResultColor() const override;
    void SetMatrix(const Math::Matrix44& matrix) override;
    void SetPosition(const Math::Matrix44& matrix) override;
    void MoveMatrix(const Math::Matrix44& matrix) override;
    Math::Matrix44 GetMatrix() const override;
    Math::Matrix44 GetLocalMatrix() const override;
    Math::Matrix44 GetResultMatrix() const override;
    const Math::Vector& Get2DPosition() const override;
    void Set2DPosition(const Math::Vector&) override;
    bool SetActor(const char*, std::uint32_t, IActor*) override;
    bool SetActor(std::uint32_t, IActor*) override;
    std::uint32_t GetFrameTime() const override;
    void ResetFrameTime() override;
    // Straight to each child's life control, whatever the child's own state.
    void SetTimeControlMode(std::uint32_t mode) override;
    void SetTimeControlStart(std::int32_t ticks) override;
    void SetTimeControlEnd(std::int32_t ticks) override;
    // 1 when any child has a mode (its low byte), else 0.
    std::uint8_t GetTimeControlMode() const override;
    bool SetActorByIndex(std::uint32_t index, IActor* actor) override;
    IActor* GetActor(std::uint32_t index) const override;
    void AddFrameTime(std::int32_t ticks) override;
    void AddStartDelay(std::int32_t ticks) override;
    void SetTimeControlFromNow(std::int32_t end) override;
    void SetSpeedScale(float scale) override;
    void SetCullingMode(std::uint32_t) override {}
    void SetTag(std::uintptr_t word) override;
    bool Query49() const override { return true; }
    // True only when every child applied it (each is asked).
    bool SetUnitParameterByName(const char* name, std::uintptr_t a, std::uintptr_t b) override;

    // The children's news.
    void OnEffectReleased(BaseUpdatableEffect* child, std::uint32_t code) override;
    void OnEffectStarted(BaseUpdatableEffect* child) override;
    void OnEffectEnded(BaseUpdatableEffect* child) override;

private:
    template <class F>
    void ForChildren_(F f) {
        if (!IsAlive()) return;
        for (std::uint16_t i = 0; i < count_; ++i) f(children_[i]);
    }
    template <class F>
    bool AnyChild_(F f) const {
        for (std::uint16_t i = 0; i < count_; ++i)
            if (f(children_[i])) return true;
        return false;
    }
    void DropChild_(BaseUpdatableEffect* child);

protected:
    // The children go (once), under the context lock.
    void ReleaseChildren_();

private:

    BaseUpdatableEffect** children_ = nullptr;
    GroupVfxActorListener* actorListener_ = nullptr;
    std::uint16_t count_ = 0;
    std::uint16_t endedCount_ = 0;
    std::uint16_t capacity_ = 4;
    bool visible_ = true;
    bool startedSent_ = false;
    bool childrenReleased_ = false;
    // What the refused single-effect queries answer.
    Math::Vector placeholderColour_{0, 0, 0, 0};
    Math::Vector placeholderPosition_{0, 0, 0, 0};
    Math::Matrix44 placeholderMatrix_;  // the identity
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax
