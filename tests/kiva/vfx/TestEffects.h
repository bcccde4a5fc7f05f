// Stand-ins for the effects of later parts: an effect that records what the passes asked of
// it and answers with configurable results.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>

#include <atomic>
#include <functional>
#include <vector>

namespace vfxtest {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;

// Overrides the hooks of BaseUpdatableEffect so that a test can steer an effect and then read back
// what was called on it. The result fields are set before a pass runs; the hooks return them, and
// the counters and step lists are checked afterwards. UpdateUnits_, CalcAfterUnits_ and CalcUnits_
// count in atomics and may run on several threads at once, while the other records are plain ints
// and vectors that need one caller at a time.
class TestEffect : public Kax::BaseUpdatableEffect {
public:
    explicit TestEffect(Kax::Context* context) : BaseUpdatableEffect(context) {}
    ~TestEffect() override {
        // The counter lives outside the effect so that it can be read after the delete; it must
        // outlive the effect, and null turns the counting off.
        if (destroyed) ++*destroyed;
    }

    // Puts the effect where a new playing effect starts: "All" and "Exception".
    static TestEffect* Playing(Kax::Context* context, TestEffect* parent = nullptr) {
        auto* effect = new TestEffect(context);
        effect->SetParent(parent);
        // The state is assigned directly, without a call to OnStarted_ from here.
        effect->state = Kax::kStatePlaying;
        context->InsertIntoList(Kax::kListAll, effect);
        context->InsertIntoList(Kax::kListException, effect);
        return effect;
    }

    void BeginFrame_() override { ++beginFrames; }
    std::int32_t UpdateTime_(std::int32_t step) override {
        timeSteps.push_back(step);
        return timeResult;
    }
    void Rewind_(std::int32_t) override { ++rewinds; }
    bool IsLooping() const override { return looping; }
    void Empty_(bool) override { ++empties; }
    void OnStarted_() override { ++starts; }
    void UndoLastStep_() override { ++undos; }
    void CalcAfterRoot_(std::int32_t) override { ++calcAfterRoots; }
    std::int32_t UpdateUnits_() override {
        units.fetch_add(1);
        return unitResult;
    }
    void CalcAfterUnits_() override { calcAfter.fetch_add(1); }
    void CalcUnits_(std::int32_t) override { calcs.fetch_add(1); }
    bool PreDraw_() override {
        ++preDraws;
        return preDrawResult;
    }
    void FreeEndedUnits_() override { ++freedUnits; }
    void PrepareUnits_() override { ++prepares; }
    void RestartRootUnit_(std::int32_t start) override { rootStarts.push_back(start); }
    void NotifyRootUnitEnded_() override { ++rootEnded; }
    void OnEnded_() override {
        ++endings;
        // Runs after the increment, so the callback already sees this ending in endings. The check
        // matters because calling an empty std::function throws.
        if (onEnded) onEnded(this);
    }
    void AttachDrawables_(bool attach) override { attaches.push_back(attach); }
    bool HasCulling() const override { return culling; }
    bool IsSeen() const override { return seen; }

    // Left alone, the defaults describe a visible, non-looping effect whose steps succeed, so a
    // test changes just the field its branch depends on.
    std::int32_t timeResult = Kax::kStepFine;
    std::int32_t unitResult = Kax::kStepFine;
    bool preDrawResult = true;
    bool looping = false;
    bool culling = false;
    bool seen = true;
    int* destroyed = nullptr;
    std::function<void(TestEffect*)> onEnded;

    int beginFrames = 0, rewinds = 0, empties = 0, starts = 0, undos = 0, calcAfterRoots = 0, preDraws = 0;
    int freedUnits = 0, prepares = 0, rootEnded = 0, endings = 0;
    std::atomic<int> units{0}, calcAfter{0}, calcs{0};
    std::vector<std::int32_t> timeSteps, rootStarts;
    std::vector<bool> attaches;
};

}  // namespace vfxtest
