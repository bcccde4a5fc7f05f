// The target units of the target-move controls: each frame a target unit decides which of
// three outcomes the control carries out (1 move toward the goal, 2 arrived, 3 wait), and
// the argument records handed to it.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>

#include <cstdint>

namespace vireo::scene {

class SceneObject;
class SceneObjectTargetMove;
class HiMoveTargetStorageManagerBase;
class HiMoveTargetStorageSolverBase;
class HiMoveSolverTargetInfoBase;
class HiMoveTargetStorageCheckArgInfoBase;

// The three records' position and vector operations must be overridden: the bases report
// and answer 0.
class HiMoveTargetInfoBase {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    virtual ~HiMoveTargetInfoBase() = default;
    virtual bool isValid() const { return false; }
    virtual std::int32_t getTargetPosition(Vector*);
    virtual std::int32_t setTargetPosition(const Vector&);
    virtual std::int32_t getTargetVector(Vector*);
    virtual std::int32_t setTargetVector(const Vector&);
    virtual std::int32_t getKind() const { return 0; }
};

class HiMoveTargetUpdateArgInfoBase {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    virtual ~HiMoveTargetUpdateArgInfoBase() = default;
    virtual std::int32_t getTargetPosition(Vector*);
    virtual std::int32_t setTargetPosition(const Vector&);
    virtual std::int32_t getTargetVector(Vector*);
    virtual std::int32_t setTargetVector(const Vector&);
    virtual std::int32_t getKind() const { return 0; }
};

class HiMoveTargetInitArgInfoBase {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    virtual ~HiMoveTargetInitArgInfoBase() = default;
    virtual std::int32_t getTargetPosition(Vector*);
    virtual std::int32_t setTargetPosition(const Vector&);
    virtual std::int32_t getTargetVector(Vector*);
    virtual std::int32_t setTargetVector(const Vector&);
    virtual std::int32_t getKind() const { return 0; }
};

class HiMoveTargetBase {
public:
    static constexpr std::int32_t kOutcomeMove = 1;
    static constexpr std::int32_t kOutcomeArrive = 2;
    static constexpr std::int32_t kOutcomeWait = 3;

    virtual ~HiMoveTargetBase() = default;
    virtual void init(SceneObject*, SceneObjectTargetMove*) {}
    // Builds the storage for the owner and starts the solver on it; the storage manager's
    // answer (0 without one).
    virtual std::int32_t prepare(SceneObject* owner, SceneObjectTargetMove* control, HiMoveTargetInitArgInfoBase* args);
    // Refreshes the storage and runs the handler of the solver's verdict (0, 1, 2); any other
    // verdict (or no solver) yields 1.
    virtual std::int32_t decide(SceneObject* owner, SceneObjectTargetMove* control, HiMoveTargetUpdateArgInfoBase* args,
                                HiMoveTargetInfoBase* info, HiMoveSolverTargetInfoBase* solverInfo);
    virtual std::int32_t check(SceneObject* owner, SceneObjectTargetMove* control,
                               HiMoveTargetStorageCheckArgInfoBase* args);
    virtual std::int32_t begin(SceneObject*, SceneObjectTargetMove*, HiMoveTargetInitArgInfoBase*) { return 0; }
    virtual std::int32_t update(SceneObject*, SceneObjectTargetMove*, HiMoveTargetInfoBase*,
                                HiMoveTargetUpdateArgInfoBase*) {
        return 0;
    }
    virtual std::int32_t onVerdict0(SceneObject*, HiMoveTargetUpdateArgInfoBase*, HiMoveTargetInfoBase*) { return 3; }
    virtual std::int32_t onVerdict1(SceneObject*, HiMoveTargetUpdateArgInfoBase*, HiMoveTargetInfoBase*) { return 3; }
    virtual std::int32_t onVerdict2(SceneObject*, HiMoveTargetUpdateArgInfoBase*, HiMoveTargetInfoBase*) { return 3; }
    virtual void cancelSearch() {}
    virtual std::int32_t getKind() const { return 0; }
    virtual HiMoveTargetStorageManagerBase* getStorageManager() { return nullptr; }
    virtual HiMoveTargetStorageSolverBase* getSolver() { return nullptr; }
};

// Always answers "move toward the goal".
class HiMoveTargetDefault : public HiMoveTargetBase {
public:
    std::int32_t prepare(SceneObject*, SceneObjectTargetMove*, HiMoveTargetInitArgInfoBase*) override { return 1; }
    std::int32_t check(SceneObject*, SceneObjectTargetMove*, HiMoveTargetStorageCheckArgInfoBase*) override { return 1; }
    std::int32_t begin(SceneObject*, SceneObjectTargetMove*, HiMoveTargetInitArgInfoBase*) override { return 1; }
    std::int32_t update(SceneObject*, SceneObjectTargetMove*, HiMoveTargetInfoBase*,
                        HiMoveTargetUpdateArgInfoBase*) override {
        return kOutcomeMove;
    }
    std::int32_t onVerdict0(SceneObject*, HiMoveTargetUpdateArgInfoBase*, HiMoveTargetInfoBase*) override { return 1; }
    std::int32_t onVerdict1(SceneObject*, HiMoveTargetUpdateArgInfoBase*, HiMoveTargetInfoBase*) override { return 1; }
    std::int32_t onVerdict2(SceneObject*, HiMoveTargetUpdateArgInfoBase*, HiMoveTargetInfoBase*) override { return 1; }

private:
    HiMoveInstanceCounted<HiMoveCounter::TargetDefault> counted_;
};

}  // namespace vireo::scene
