// Which box region of the current map holds a point. A controller keeps up to 256 oriented
// boxes (each a matrix into the unit cube -0.5..0.5, faces inclusive), nests them once after
// the map's boxes are added (buildHierarchy) and answers point queries with a 1-based box
// index, 0 outside every box; the innermost selectable box wins. The screen-environment and
// cube-map controllers derive their own infos. No allocation after construction; no lock
// (the map load fills it and the camera update reads it, on one thread at a time).
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::scene {

namespace Layout {
class VireoLayoutInstanceObject;
}
class ScreenEnvSchedule;

class CollisionInfo {
public:
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    static constexpr std::uint32_t kInUse = 1u << 0;

    CollisionInfo() { reset(); }
    virtual ~CollisionInfo() = default;
    // True in the base; the derived infos ask the region's layout instance.
    virtual bool selectable() const { return true; }
    virtual std::int32_t getValue() const { return value; }

    // Value, links, flags and user object cleared, identity matrix; the slot number is kept.
    void reset();
    // The point in the box's unit space lies within -0.5..0.5 on all three axes (inclusive).
    bool contains(const Vector& point) const;
    // Null when the box does not hold the point; else the first child answer in sibling
    // order, or this box when it is selectable.
    CollisionInfo* findInnermost(const Vector& point);
    // A new child goes at the end of the sibling chain.
    void addChild(CollisionInfo* child);
    void appendSibling(CollisionInfo* sibling);
    void clearLinks() { parent = firstChild = nextSibling = nullptr; }
    bool inUse() const { return (flags & kInUse) != 0; }

    std::int32_t value = 0;
    CollisionInfo* parent = nullptr;
    CollisionInfo* firstChild = nullptr;
    CollisionInfo* nextSibling = nullptr;
    std::uint32_t flags = 0;
    void* userObject = nullptr;
    std::int32_t slot = 0;
    Matrix44 boxMatrix;
};

class SceneCollisionControler {
public:
    using Matrix44 = CollisionInfo::Matrix44;
    using Vector = CollisionInfo::Vector;
    static constexpr std::int32_t kBoxCount = 256;
    static constexpr std::uint32_t kGuard = 0x434F4C4Cu;  // 'COLL'

    SceneCollisionControler();
    // Deletes every info.
    virtual ~SceneCollisionControler();
    SceneCollisionControler(const SceneCollisionControler&) = delete;
    SceneCollisionControler& operator=(const SceneCollisionControler&) = delete;
    // The user object of box index (1-based); null for 0 or an index past the table.
    virtual void* getUserValue(std::int32_t index) const;

    // Resets every info and numbers them 0..255.
    void resetAll();
    // The first free info takes the box: slot + 1; 0 when all 256 are in use (nothing stored).
    std::int32_t addBox(const Matrix44& boxMatrix, void* userObject, std::int32_t value);
    // Nests every box in use inside the smallest larger box holding all eight of its
    // corners; a box held by none stays a root. Once after the map's boxes are added.
    void buildHierarchy();
    // The innermost selectable box holding the point: the hint's branch first (the hint, then
    // its ancestors), then every root in slot order; 0 when none.
    std::int32_t findBox(std::int32_t hint, const Vector& point) const;
    // The info of box index (1-based); null outside 1..256.
    CollisionInfo* info(std::int32_t index) const {
        return index >= 1 && index <= kBoxCount ? infos_[index - 1] : nullptr;
    }
    std::int32_t usedCount() const;
    // Applied to every query point first; identity at construction.
    Matrix44 transform;

protected:
    // The derived constructor fills every slot, then calls resetAll.
    CollisionInfo*& slotRef(std::int32_t slot) { return infos_[slot]; }

private:
    [[maybe_unused]] std::uint32_t guardHead_ = kGuard;
    CollisionInfo* infos_[kBoxCount] = {};
    [[maybe_unused]] std::uint32_t guardTail_ = kGuard;
};

// A screen-environment box: its schedule is the user object.
class ScreenEnvCollisionInfo : public CollisionInfo {
public:
    // The box's layout instance answers its enabled query (true without an instance).
    bool selectable() const override;
    Layout::VireoLayoutInstanceObject* envInstance = nullptr;
    std::int32_t word = 0;
    ScreenEnvCollisionInfo* altInfo = nullptr;
};

// Selects alternate infos (script mode 6 of the database); absent: never.
using ScriptModeSixSource = bool (*)();
void setScriptModeSixSource(ScriptModeSixSource source);

class ScreenEnvCollisionController : public SceneCollisionControler {
public:
    ScreenEnvCollisionController();
    // The schedule of box index; null for 0. In script mode 6 an info's alternate answers.
    ScreenEnvSchedule* getSchedule(std::int32_t index) const;
    ScreenEnvCollisionInfo* envInfo(std::int32_t index) const {
        return static_cast<ScreenEnvCollisionInfo*>(info(index));
    }
};

class CubeMapBoxCollisionInfo : public CollisionInfo {
public:
    bool selectable() const override;
    Layout::VireoLayoutInstanceObject* instance = nullptr;
};

class CubeMapBoxCollisionController : public SceneCollisionControler {
public:
    CubeMapBoxCollisionController();
    CubeMapBoxCollisionInfo* cubeInfo(std::int32_t index) const {
        return static_cast<CubeMapBoxCollisionInfo*>(info(index));
    }
};

}  // namespace vireo::scene
