// Doubles for driving a motion program in isolation: the damage-source control answers the
// program's source, owner, target, aim points, stage height and parameter block, and the
// scene keeps each object's matrix and records every matrix requested, the detachments, the
// rays cast, the effects and the commands. Used by the program tests and the fuzz target.
#pragma once
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControl.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>

#include <cstring>
#include <map>
#include <string>
#include <set>
#include <utility>
#include <vector>

namespace vireo::battle::test {

using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

// Replaces the two interfaces a motion program talks to with objects whose state a test can set
// and read directly. The control answers questions about the damage source from public fields, and
// the scene holds matrices keyed by scene object. A program usually needs both: the control turns
// character 20 into object 120, and the scene then answers that object's matrix. Calls that change
// something are appended to vectors in call order, so a test can check them after stepping the
// program. One control is reused between runs through restore(), which must put back every field.
inline Matrix44 placedAt(float x, float y, float z, float yawRadians = 0.0f) {
    Matrix44 m;
    m.makeRotationY(yawRadians);
    m.row[3] = Vector(x, y, z, 1.0f);
    return m;
}

// Character handles and scene object handles are separate number ranges here: character 10 owns
// object 110, and the source itself is object 1. Keeping them apart makes a program that passes
// one kind where the other belongs miss its map lookup instead of succeeding by chance.
class ControlDouble : public BattleDamageSourceControl {
public:
    ControlDouble() = default;
    bool hasSource() const override { return present; }
    std::int32_t ownerHandle() const override { return owner; }
    std::int32_t targetHandle() const override { return target; }
    // Live and dead are independent sets, so a handle in neither is neither live nor dead. To kill
    // a character a test has to erase it from live and insert it into dead; doing one alone
    // changes one answer only.
    bool isCharaLive(std::int32_t c) const override { return c != -1 && live.count(c) != 0; }
    bool isCharaDead(std::int32_t c) const override { return dead.count(c) != 0; }
    std::int32_t charaSceneObject(std::int32_t c) const override {
        auto it = objects.find(c);
        return it != objects.end() ? it->second : -1;
    }
    // A character without an entry aims at the origin with w = 1 and no failure is signalled, so a
    // test that expects motion toward a target has to fill aims first.
    void getAimPosition(Vector& out, std::int32_t c) const override {
        auto it = aims.find(c);
        out = it != aims.end() ? it->second : Vector(0, 0, 0, 1);
    }
    float stageHeight() const override { return stage; }
    void loadParameters(std::int32_t (&out)[16]) const override {
        for (int i = 0; i < 16; ++i) out[i] = p[i];
    }
    float magicSpeedScale() const override { return speedScale; }
    bool followsParent() const override { return depends; }
    std::int32_t getObjectHandle() const override { return object; }
    bool seeksItsTarget() const override { return seeks; }
    bool isCharaActive(std::int32_t c) const override { return isCharaLive(c) && inactive.count(c) == 0; }
    void postSourceEvent(std::int32_t value) override { events.push_back(value); }
    // The offset is the stored facing scaled by the distance, with w = 0 as for a direction. The
    // facing is not normalised: (0, 0, 1) at distance 2.5 gives (0, 0, 2.5), while (0, 0, 2) gives
    // (0, 0, 5).
    Vector charaLookAhead(std::int32_t c, float distance) const override {
        auto it = facings.find(c);
        if (it == facings.end()) return Vector(0, 0, 0, 0);
        return Vector(it->second.x * distance, it->second.y * distance, it->second.z * distance, 0.0f);
    }
    std::int32_t dependElement() const override { return 0; }
    // Returns how many handles were written, not how many exist: with characters 10 and 20 and a
    // capacity of 1, only 10 is written and the answer is 1.
    std::int32_t battleCharaHandles(std::int32_t* out, std::int32_t capacity) const override {
        std::int32_t n = 0;
        for (std::int32_t c : charas)
            if (n < capacity) out[n++] = c;
        return n;
    }
    bool sourceMayHit(std::int32_t c) const override { return isCharaLive(c) && unhittable.count(c) == 0; }
    bool ownerMayTarget(std::int32_t c) const override { return isCharaLive(c); }
    std::int32_t charaKind(std::int32_t c) const override {
        auto it = kinds.find(c);
        return it != kinds.end() ? it->second : 0;
    }
    std::int32_t rowSustainFrames() const override { return sustainFrames; }
    void setSourceLife(std::int32_t frames) override { lives.push_back(frames); }
    // The length is bounded at 16 because a name that fills the whole array has no terminator to
    // stop at.
    void shootChild(const FixedName& l, std::int32_t c) override {
        shots.push_back({std::string(l.chars, strnlen(l.chars, 16)), c});
    }
    float obstacleSizeX() const override { return sizeX; }
    // The output is reset before the lookup, so a slot without an effect answers false with a
    // default request and nothing left from an earlier call.
    bool effectRequest(std::int32_t slot, db::BattleDamageSourceEffectRequest& out) const override {
        out = db::BattleDamageSourceEffectRequest{};
        auto it = effects.find(slot);
        if (it == effects.end()) return false;
        out.effect = FixedName::fromText(it->second);
        return true;
    }
    // The matrix is written even when the answer is false; the result only tells whether the owner
    // has a scene object. The joint carries a position and no rotation.
    bool ownerDependJointMatrix(Matrix44& out) const override {
        out = placedAt(ownerJoint.x, ownerJoint.y, ownerJoint.z);
        return charaSceneObject(owner) != -1;
    }
    FixedName sourceLabel() const override { return label; }
    // Repeats the member initialisers below by hand, so a new field needs a line here too, or its
    // value leaks from one run into the next.
    void restore() {
        present = true, object = 1, owner = 10, target = 20;
        live = {10, 20}, dead.clear(), objects = {{10, 110}, {20, 120}}, aims.clear();
        stage = 0.0f, speedScale = 1.0f, depends = false, seeks = false, effects.clear();
        ownerJoint = Vector(0, 1, 0, 1);
        inactive.clear(), events.clear(), facings.clear(), sizeX = 0.0f, label = FixedName::fromText("src");
        // The flags belong to the base class. Assigning the whole word also drops an end request
        // left by the previous program.
        flags = kFirstFrame;
        charas = {10, 20}, unhittable.clear(), kinds.clear(), sustainFrames = 60, lives.clear(), shots.clear();
        for (std::int32_t& v : p) v = 0;
    }

    bool present = true;
    std::int32_t object = 1;
    std::int32_t owner = 10;
    std::int32_t target = 20;
    std::set<std::int32_t> live{10, 20};
    std::set<std::int32_t> dead;
    std::map<std::int32_t, std::int32_t> objects{{10, 110}, {20, 120}};
    std::map<std::int32_t, Vector> aims;
    float stage = 0.0f;
    std::int32_t p[16] = {};
    float speedScale = 1.0f;
    bool depends = false;
    bool seeks = false;
    // Holds the pointers, not copies of the text, so the names must outlive the control; string
    // literals do.
    std::map<std::int32_t, const char*> effects;
    Vector ownerJoint{0, 1, 0, 1};
    std::set<std::int32_t> inactive;
    std::vector<std::int32_t> events;
    std::map<std::int32_t, Vector> facings;
    float sizeX = 0.0f;
    FixedName label = FixedName::fromText("src");
    std::vector<std::int32_t> charas{10, 20};
    std::set<std::int32_t> unhittable;
    std::map<std::int32_t, std::int32_t> kinds;
    std::int32_t sustainFrames = 60;
    std::vector<std::int32_t> lives;
    std::vector<std::pair<std::string, std::int32_t>> shots;
    bool endRequested() const { return (flags & kEndRequested) != 0; }
};

class ProgramScene : public BattleServices {
public:
    struct Request {
        std::int32_t object;
        Matrix44 matrix;
        std::int32_t a, b;
    };
    // An unknown object gives the identity and false, so a caller that ignores the result still
    // reads a defined matrix. The second argument plays no part.
    bool sceneMatrix(std::int32_t object, std::int32_t, Matrix44* out) override {
        auto it = matrices.find(object);
        if (it == matrices.end()) {
            out->setIdentity();
            return false;
        }
        *out = it->second;
        return true;
    }
    void setSceneMatrix(std::int32_t object, const Matrix44& m) override { matrices[object] = m; }
    // Logs the request and applies it at once, so the next sceneMatrix() already sees it.
    // setSceneMatrix() stores without logging, which lets a test place objects without adding to
    // requests.
    void requestSceneMatrix(std::int32_t object, const Matrix44& m, std::int32_t a, std::int32_t b) override {
        requests.push_back({object, m, a, b});
        matrices[object] = m;
    }
    // Only the call is noted. The object keeps its matrix, so its last position can still be read
    // after a detachment.
    void detachSceneObject(std::int32_t object) override { detached.push_back(object); }
    void postSceneCommand202(std::int32_t object, std::int32_t value) override { commands202.push_back({object, value}); }
    std::vector<std::pair<std::int32_t, std::int32_t>> commands202;
    // Effects: started ones get ids from 300; their placements and colour targets are kept.
    std::int32_t startEffect(const db::BattleDamageSourceEffectRequest&, const Matrix44& m, std::int32_t,
                             bool) override {
        // stopEffect() leaves the entry in effectAt, so the count does not fall and a later effect
        // does not reuse a stopped one's id.
        const std::int32_t id = 300 + std::int32_t(effectAt.size());
        effectAt[id] = m;
        return id;
    }
    void stopEffect(std::int32_t effect) override { stoppedEffects.push_back(effect); }
    void setEffectMatrix(std::int32_t effect, const Matrix44& m) override { effectAt[effect] = m; }
    void moveEffect(std::int32_t effect, const Matrix44& m) override { effectAt[effect] = m; }
    void setEffectTarget(std::int32_t effect, const Vector& colour) override { effectColour[effect] = colour; }
    std::int32_t startEffectBetween(const db::BattleDamageSourceEffectRequest&, std::int32_t from,
                                    std::int32_t to) override {
        anchors.push_back({from, to});
        // The pair is stored before the id is formed, so the first effect between two objects is
        // 401.
        return 400 + std::int32_t(anchors.size());
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> anchors;
    // Creation is recorded as a segment of zero length, so segments[0] is the starting point and
    // updates follow it. Every element gets id 50, and updates do not record which element they
    // were for.
    std::int32_t createSegmentElement(const Vector& at) override {
        segments.push_back({at, at});
        return 50;
    }
    void updateSegmentElement(std::int32_t, const Vector& from, const Vector& to) override { segments.push_back({from, to}); }
    void releaseSegmentElement(std::int32_t element) override { releasedSegments.push_back(element); }
    std::vector<std::pair<Vector, Vector>> segments;
    std::vector<std::int32_t> releasedSegments;
    std::map<std::int32_t, Matrix44> effectAt;
    std::map<std::int32_t, Vector> effectColour;
    std::vector<std::int32_t> stoppedEffects;
    // A wall across z = wallZ belonging to wallObject: a ray that crosses it meets it.
    bool physicsRay(const Vector& from, const Vector& to, std::uint32_t filter, BattleRayHit* hit) override {
        // Recorded before the wall test, so rays that miss are counted as well.
        rayFilters.push_back(filter);
        *hit = BattleRayHit{};
        // Only a ray travelling toward +z meets the wall. One that starts on it does not, one that
        // ends on it does. Passing this test also means to.z > from.z, so the division below
        // cannot be by zero.
        if (!(from.z < wallZ && to.z >= wallZ)) return false;
        // From (0, 0, 0) to (5, 0, 10) with the wall at z = 4, t is 0.4 and the hit is at x = 2.
        // The hit's z is set to wallZ itself, free of rounding.
        const float t = (wallZ - from.z) / (to.z - from.z);
        hit->point = Vector(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, wallZ, 1.0f);
        hit->object = wallObject;
        hit->hittable = wallHittable;
        return true;
    }
    // The map lookup adds an entry for an object it does not know, so ask only for objects that
    // have been placed.
    Vector position(std::int32_t object) { return matrices[object].row[3]; }

    std::map<std::int32_t, Matrix44> matrices;
    std::vector<Request> requests;
    std::vector<std::int32_t> detached;
    std::vector<std::uint32_t> rayFilters;
    // So far away that no ordinary ray reaches it; a test gets a wall by lowering this.
    float wallZ = 1e30f;
    std::int32_t wallObject = -1;
    bool wallHittable = true;
};

}  // namespace vireo::battle::test
