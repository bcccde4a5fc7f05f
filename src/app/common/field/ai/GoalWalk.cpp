#include "GoalWalk.h"

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <app/common/field/FieldScenePathNetwork.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObject.h>

#include <cmath>
#include <cstring>

namespace vireo::field::ai {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

scene::SceneObject* objectOf(std::int32_t handle) {
    scene::Scene* s = scene::Scene::getInstance();
    return s != nullptr && handle >= 0 ? s->findObject(handle) : nullptr;
}

// The matrix looks along (dx, dz) on the ground; false for a direction too short to tell.
bool lookAlong(Matrix44& m, float dx, float dz) {
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length <= 1e-4f) return false;
    const float fx = dx / length, fz = dz / length;
    m.row[0] = Vector(fz, 0.0f, -fx, 0.0f);
    m.row[2] = Vector(fx, 0.0f, fz, 0.0f);
    return true;
}

}  // namespace

void GoalWalk::start(const FixedName& key, const float goal[3], float range) {
    stop();
    key_ = key;
    std::memcpy(goal_, goal, sizeof goal_);
    range_ = range > kNear ? range : kNear;
    state_ = State::kSearching;
}

void GoalWalk::stop() {
    if (posted_) fieldPathSearch().releasePathSearchEntry(key_);
    posted_ = false;
    count_ = next_ = 0;
    state_ = State::kIdle;
}

GoalWalk::State GoalWalk::step(std::int32_t walker, float seconds) {
    if (state_ == State::kSearching && !search(walker)) return state_;
    if (state_ == State::kWalking) walk(walker, seconds);
    return state_;
}

// True once the walk knows its points (or is stuck).
bool GoalWalk::search(std::int32_t walker) {
    scene::SceneObject* mover = objectOf(walker);
    if (mover == nullptr) return false;  // its body comes later
    FieldPathSearch& paths = fieldPathSearch();
    if (!posted_) {
        PathToPositionRequest r;
        r.key = key_;
        std::memcpy(r.target, goal_, sizeof r.target);
        r.mover = mover;
        if (!paths.requestPathToPosition(r)) {
            // No node under the walker or by the goal: nothing to search.
            state_ = State::kStuck;
            return true;
        }
        posted_ = true;
    }
    float m[16];
    bool waypoint = false;
    if (!paths.queryPathSearch(key_, mover, false, m, &waypoint, nullptr, nullptr)) return false;
    count_ = waypoint ? paths.pathPoints(key_, points_, kMaxPoints) : 0;
    paths.releasePathSearchEntry(key_);
    posted_ = false;
    if (count_ == 0) {
        state_ = State::kStuck;
        return true;
    }
    // The goal last: its node is the nearest to it, not the place itself.
    std::memcpy(points_[count_++], goal_, sizeof goal_);
    next_ = 0;
    state_ = State::kWalking;
    return true;
}

void GoalWalk::walk(std::int32_t walker, float seconds) {
    scene::SceneObject* mover = objectOf(walker);
    if (mover == nullptr) return;
    Matrix44 m;
    mover->getMatrix(&m);
    float x = m.row[3].x, z = m.row[3].z;
    float budget = kWalkSpeed * (seconds > 0.0f ? seconds : 0.0f);
    float dx = 0.0f, dz = 0.0f;
    while (next_ < count_) {
        const bool last = next_ == count_ - 1;
        dx = points_[next_][0] - x, dz = points_[next_][2] - z;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (last && d <= range_) {
            state_ = State::kArrived;
            break;
        }
        if (d <= kNear) {
            ++next_;
            continue;
        }
        if (budget <= 0.0f) break;
        if (budget < d) {
            // This frame ends on the way to the point.
            x += dx * (budget / d), z += dz * (budget / d);
            break;
        }
        x = points_[next_][0], z = points_[next_][2];
        budget -= d;
        ++next_;
    }
    if (next_ >= count_) state_ = State::kArrived;
    // Facing where it walks (the last leg's direction when it stops).
    lookAlong(m, dx, dz);
    m.row[3] = Vector(x, m.row[3].y, z, 1.0f);
    scene::api::SetObjectMatrix(walker, m, 0);
}

bool GoalWalk::face(std::int32_t walker, const float point[3]) {
    scene::SceneObject* mover = objectOf(walker);
    if (mover == nullptr) return false;
    Matrix44 m;
    mover->getMatrix(&m);
    if (!lookAlong(m, point[0] - m.row[3].x, point[2] - m.row[3].z)) return false;
    scene::api::SetObjectMatrix(walker, m, 0);
    return true;
}

}  // namespace vireo::field::ai
