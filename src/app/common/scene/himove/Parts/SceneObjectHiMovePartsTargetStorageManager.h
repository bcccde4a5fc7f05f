// The abstract bases of the path machinery that the path-search targets build on: the
// storage manager with its cursor state, the storage builder, the solver and the argument
// records. The concrete classes come with path-search storage and path requests; these
// bases answer neutrally, and the operations that must never run report so.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>

#include <cstdint>

namespace vireo::scene {

class SceneObject;
class SceneObjectTargetMove;
class HiMoveTargetInfoBase;
class HiMoveTargetInitArgInfoBase;
class HiMoveTargetUpdateArgInfoBase;
class HiMoveTargetStorageCheckArgInfoBase;

class HiMoveTargetStorageManagerBase {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    virtual ~HiMoveTargetStorageManagerBase() = default;
    virtual std::int32_t buildStep(SceneObject*, HiMoveTargetInitArgInfoBase*) { return 0; }
    virtual void resetCursor() { state = 0; }
    virtual bool movePrev() {
        state = 4;
        return false;
    }
    virtual bool moveNext() {
        state = 3;
        return false;
    }
    virtual void moveFirst() { state = 5; }
    virtual void moveLast() { state = 6; }
    virtual Vector getGoalValue() const { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    // The neighbours of the cursor; the state is kept. False when there is none.
    virtual bool peekPrev(Vector* out);
    virtual bool peekNext(Vector* out);
    virtual bool peekAfterNext(Vector* out);
    virtual std::int32_t checkRoute() { return 2; }
    virtual bool moveByFlag(bool forward) { return forward ? moveNext() : movePrev(); }
    virtual Vector getCurrentPosition() const { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    virtual Vector getLastPosition() const { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    virtual std::int32_t getState() const { return state; }
    virtual void copyCurrent(Vector* out) const { *out = getCurrentPosition(); }
    virtual std::int32_t check(SceneObject*, HiMoveTargetStorageCheckArgInfoBase*) { return checkRoute(); }

    std::int32_t state = 0;
};

class PathSearchStorageBuilderBase {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    virtual ~PathSearchStorageBuilderBase() = default;
    virtual float getSearchRadius() const { return searchRadius; }
    virtual std::int32_t build();
    virtual std::int32_t poll();
    virtual std::int32_t check() { return 2; }
    virtual Vector getFixedDirection() const { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    float searchRadius = 10.0f;
};

class HiMoveSolverTargetInfoBase {
public:
    virtual ~HiMoveSolverTargetInfoBase() = default;
    virtual const void* getTargetPosition() const { return nullptr; }
    virtual const void* setTargetPosition(const Varn::Kiva::Engine::Math::Vector&) { return nullptr; }
    virtual const void* query2() const { return nullptr; }
    virtual const void* query3() const { return nullptr; }
};

class HiMoveTargetStorageSolverBase {
public:
    virtual ~HiMoveTargetStorageSolverBase() = default;
    virtual const void* start(HiMoveTargetStorageManagerBase*) { return nullptr; }
    virtual std::int32_t verdict(SceneObject*, SceneObjectTargetMove*, HiMoveTargetStorageManagerBase*,
                                 HiMoveTargetInfoBase*, HiMoveSolverTargetInfoBase*) {
        return 2;
    }
};

class HiMoveTargetStorageCheckArgInfoBase {
public:
    virtual ~HiMoveTargetStorageCheckArgInfoBase() = default;
    virtual std::int32_t getKind() const { return 0; }
    std::int32_t value = 0;
};

class HiMoveTargetStorageManagerInitArgInfoBase {
public:
    virtual ~HiMoveTargetStorageManagerInitArgInfoBase() = default;
    virtual std::int32_t getKind() const { return 0; }
    virtual std::int32_t query2() const { return 0; }
    std::int32_t values[2] = {0, 0};
};

}  // namespace vireo::scene
