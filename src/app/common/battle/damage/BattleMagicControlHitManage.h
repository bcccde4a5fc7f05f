// "HitManage": the source does not move; it turns into a volley. At its start it draws up a
// schedule of shots, each at a battle character chosen by its management type (random, in
// turn, the target, on hit, nearest, farthest, highest), and as its clock passes each shot's
// time it fires a child damage source named after itself with a running suffix ("%s_%d").
// Shots whose character can no longer be hit are re-aimed first.
#pragma once
#include <app/common/battle/damage/BattleMagicControl.h>

namespace vireo::battle {

class BattleMagicControlHitManage : public BattleMagicControlBase<BattleMagicControlHitManage> {
public:
    static constexpr std::int32_t kMaxCandidates = 19;

    // One shot: list links, the character (-1 none), its time on the clock, whether it is
    // still to fire, its label suffix and whether its time is set. In-memory only.
    struct Shot {
        static void* operator new(std::size_t size) noexcept;
        static void operator delete(void* block) noexcept;
        Shot* next = nullptr;
        Shot* previous = nullptr;
        std::int32_t target = -1;
        float time = 0.0f;
        std::int32_t active = 1;
        std::int32_t suffix = 0;
        std::int32_t scheduled = 1;
    };

    static IBattleMagicControl* create();
    ~BattleMagicControlHitManage() override;
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override;
    // Under type 3: a shot at the character that was hit.
    std::int32_t onHit(BattleDamageSourceControl* control, std::int32_t chara) override;

    std::int32_t state = 0;
    float clock = 0.0f;
    std::int32_t managementType = 0;
    std::int32_t shotCount = 0;
    float minInterval = 0.0f;
    float randomInterval = 0.0f;
    float timeWindow = 0.0f;
    std::int32_t suffixLimit = 0;
    std::int32_t hitDefeated = 0;
    Shot* first = nullptr;
    Shot* last = nullptr;
    std::int32_t count = 0;

private:
    std::int32_t candidates_[kMaxCandidates] = {};
    std::int32_t candidateCount_ = 0;
    float chain_ = 0.0f;

    bool initialise(BattleDamageSourceControl* control, std::int32_t object);
    void collect(BattleDamageSourceControl* control);
    std::int32_t pick(BattleDamageSourceControl* control, std::int32_t object, bool farthest) const;
    std::int32_t highest(BattleDamageSourceControl* control, std::int32_t object) const;
    float nextChained();
    bool append(std::int32_t target, float time, bool atFront = false);
    void reaim(BattleDamageSourceControl* control, std::int32_t object, Shot* shot);
};

}  // namespace vireo::battle
