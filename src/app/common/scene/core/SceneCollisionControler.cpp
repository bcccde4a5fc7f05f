/*
 * Links a map's oriented boxes into a containment tree and walks it to find the deepest box around
 * a point. The order of calls matters: a derived constructor allocates the infos and calls
 * resetAll, addBox fills them, buildHierarchy links them, and findBox follows the links. The
 * number findBox returns is also the key for getUserValue and getSchedule. The table owns the
 * infos; the tree's links own nothing.
 */
#include <app/common/scene/core/SceneCollisionControler.h>

#include <app/common/scene/layout/VireoLayoutInstanceObject.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>

namespace vireo::scene {
namespace {
using Vector = CollisionInfo::Vector;
using Matrix44 = CollisionInfo::Matrix44;

std::atomic<ScriptModeSixSource> gScriptModeSix{nullptr};

// Corners that went through a matrix and its inverse land a rounding step off the face.
constexpr float kCornerSlack = 1.0e-5f;

Vector toUnit(const Matrix44& m, const Vector& point) {
    Vector out;
    m.transformPoint(out, point);
    return out;
}

bool withinUnit(const Vector& v, float slack) {
    const float limit = 0.5f + slack;
    return v.x >= -limit && v.x <= limit && v.y >= -limit && v.y <= limit && v.z >= -limit && v.z <= limit;
}

float length3(const Vector& a, const Vector& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void CollisionInfo::reset() {
    value = 0;
    clearLinks();
    flags = 0;
    userObject = nullptr;
    boxMatrix.setIdentity();
}

bool CollisionInfo::contains(const Vector& point) const {
    return withinUnit(toUnit(boxMatrix, Vector(point.x, point.y, point.z, 1.0f)), 0.0f);
}

CollisionInfo* CollisionInfo::findInnermost(const Vector& point) {
    if (!contains(point)) return nullptr;
    // A box that is not selectable withholds only its own answer; its children are still searched.
    // Where siblings overlap, the first in the chain wins.
    const bool self = selectable();
    for (CollisionInfo* child = firstChild; child != nullptr; child = child->nextSibling)
        if (CollisionInfo* hit = child->findInnermost(point)) return hit;
    return self ? this : nullptr;
}

// The child's own nextSibling is left as it is, so it must not already be in another chain.
void CollisionInfo::addChild(CollisionInfo* child) {
    child->parent = this;
    if (firstChild == nullptr) firstChild = child;
    else firstChild->appendSibling(child);
}

void CollisionInfo::appendSibling(CollisionInfo* sibling) {
    CollisionInfo* last = this;
    while (last->nextSibling != nullptr) last = last->nextSibling;
    last->nextSibling = sibling;
}

SceneCollisionControler::SceneCollisionControler() { transform.setIdentity(); }

SceneCollisionControler::~SceneCollisionControler() {
    assert(guardHead_ == kGuard && guardTail_ == kGuard && "collision controller overwritten");
    for (CollisionInfo*& info : infos_) {
        delete info;
        info = nullptr;
    }
}

void* SceneCollisionControler::getUserValue(std::int32_t index) const {
    const CollisionInfo* found = info(index);
    return found != nullptr ? found->userObject : nullptr;
}

void SceneCollisionControler::resetAll() {
    for (std::int32_t i = 0; i < kBoxCount; ++i) {
        assert(infos_[i] != nullptr && "the derived controller fills every slot before resetAll");
        infos_[i]->reset();
        // Set after the reset, which keeps the slot number; addBox and findBox build their 1-based
        // results from it.
        infos_[i]->slot = i;
    }
}

std::int32_t SceneCollisionControler::addBox(const Matrix44& boxMatrix, void* userObject, std::int32_t value) {
    for (CollisionInfo* slot : infos_) {
        if (slot->inUse()) continue;
        slot->reset();
        // The reset above clears the flags, so the slot is marked as used only after it.
        slot->flags |= CollisionInfo::kInUse;
        slot->value = value;
        slot->boxMatrix = boxMatrix;
        slot->userObject = userObject;
        return slot->slot + 1;
    }
    return 0;
}

std::int32_t SceneCollisionControler::usedCount() const {
    std::int32_t n = 0;
    for (const CollisionInfo* slot : infos_) n += slot->inUse() ? 1 : 0;
    return n;
}

void SceneCollisionControler::buildHierarchy() {
    struct Sized {
        CollisionInfo* info;
        float size;
        Vector corners[8];
    };
    // Kept off the stack because the corners alone take 256 x 8 x 16 bytes = 32 KB; the loop
    // overwrites every entry, so nothing is carried over from an earlier call.
    static thread_local Sized sized[kBoxCount];
    for (std::int32_t i = 0; i < kBoxCount; ++i) {
        CollisionInfo* box = infos_[i];
        Sized& entry = sized[i];
        entry = Sized{box, 0.0f, {}};
        if (!box->inUse()) continue;
        // Links are cleared in this first pass, before the last loop adds any child; clearing
        // later would cut links just made.
        box->clearLinks();
        Matrix44 toWorld;
        if (!box->boxMatrix.inverseGeneral(toWorld)) continue;  // a flat box holds nothing
        for (std::int32_t c = 0; c < 8; ++c) {
            const Vector unit((c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f, 1.0f);
            toWorld.transformPoint(entry.corners[c], unit);
        }
        // Edges from corner (-0.5, -0.5, -0.5): to corners 1 (x), 2 (y) and 4 (z).
        entry.size = length3(entry.corners[0], entry.corners[1]) * length3(entry.corners[0], entry.corners[2]) *
                     length3(entry.corners[0], entry.corners[4]);
    }
    // Largest first; equal boxes keep slot order, so the later one nests in the earlier.
    std::stable_sort(sized, sized + kBoxCount, [](const Sized& a, const Sized& b) { return a.size > b.size; });
    for (std::int32_t i = kBoxCount - 1; i >= 0; --i) {
        if (!sized[i].info->inUse() || sized[i].size <= 0.0f) continue;
        // Goes from the next larger box towards the largest, so the first that holds is the
        // tightest. With sizes 100, 40 and 5, the 5 tries the 40 before the 100. An outer is at
        // least as large as the box tested, hence above 0, which rules out unused and flat ones.
        for (std::int32_t j = i - 1; j >= 0; --j) {
            const CollisionInfo* outer = sized[j].info;
            // Eight corners are enough: a box is convex, so when its corners lie inside the outer
            // box, so does the rest.
            bool holds = true;
            for (const Vector& corner : sized[i].corners)
                holds = holds && withinUnit(toUnit(outer->boxMatrix, corner), kCornerSlack);
            if (holds) {
                sized[j].info->addChild(sized[i].info);
                // One parent only; a second addChild would put the box into two sibling chains.
                break;
            }
        }
    }
}

std::int32_t SceneCollisionControler::findBox(std::int32_t hint, const Vector& point) const {
    Vector p;
    transform.transformPoint(p, Vector(point.x, point.y, point.z, 1.0f));
    p.w = 1.0f;
    // A hint from an earlier map may name a slot no longer in use: its reset box would
    // still hold points around the origin.
    CollisionInfo* hinted = info(hint);
    if (hinted != nullptr && hinted->inUse()) {
        // Climbing from the hint answers quickly for a point that moved little. Where unrelated
        // boxes overlap, the hinted branch wins over a root in an earlier slot.
        for (CollisionInfo* at = hinted; at != nullptr; at = at->parent)
            if (CollisionInfo* hit = at->findInnermost(p)) return hit->slot + 1;
    }
    for (CollisionInfo* root : infos_) {
        // Boxes with a parent are skipped because they are reached through their root.
        if (!root->inUse() || root->parent != nullptr) continue;
        if (CollisionInfo* hit = root->findInnermost(p)) return hit->slot + 1;
    }
    return 0;
}

bool ScreenEnvCollisionInfo::selectable() const { return envInstance == nullptr || envInstance->isEnabled(); }

bool CubeMapBoxCollisionInfo::selectable() const { return instance == nullptr || instance->isEnabled(); }

void setScriptModeSixSource(ScriptModeSixSource source) { gScriptModeSix.store(source); }

ScreenEnvCollisionController::ScreenEnvCollisionController() {
    // The infos are made here and not in the base constructor because their type differs by
    // controller; resetAll asserts that every slot is filled.
    for (std::int32_t i = 0; i < kBoxCount; ++i) slotRef(i) = new ScreenEnvCollisionInfo;
    resetAll();
}

ScreenEnvSchedule* ScreenEnvCollisionController::getSchedule(std::int32_t index) const {
    ScreenEnvCollisionInfo* found = envInfo(index);
    if (found == nullptr) return nullptr;
    const ScriptModeSixSource modeSix = gScriptModeSix.load();
    // The alternate is followed for one step only; an alternate of the alternate is not looked at.
    if (modeSix != nullptr && modeSix() && found->altInfo != nullptr) found = found->altInfo;
    return static_cast<ScreenEnvSchedule*>(found->userObject);
}

CubeMapBoxCollisionController::CubeMapBoxCollisionController() {
    for (std::int32_t i = 0; i < kBoxCount; ++i) slotRef(i) = new CubeMapBoxCollisionInfo;
    resetAll();
}

}  // namespace vireo::scene
