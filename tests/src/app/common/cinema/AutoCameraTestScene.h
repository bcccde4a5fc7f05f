// A small scene for the automatic camera: named objects with matrices, joints and flags, and
// axis-aligned boxes that answer segment casts like the collision world (entry face, normal
// out of the box; a segment starting inside a box does not hit it).
#pragma once
#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>

#include <plat/os/Clock.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace autocamtest {

using vireo::cinema::AutoCastHit;
using vireo::cinema::AutoMatrix;
using vireo::cinema::AutoVector;

// Makes a point, with w = 1; the directions and offsets of this scene carry w = 0.
inline AutoVector P(float x, float y, float z) { return AutoVector(x, y, z, 1.0f); }

// What the scene answers about one object. Tests change these fields directly, through the
// reference addActor returns or through TestScene::objects.
struct TestObject {
    AutoMatrix matrix;
    std::map<int, AutoVector> joints;  // selector -> position; others at the object's translation
    int charaKind = -1;
    bool riding = false;
    bool actor = true;
    // A handle, -1 for none. Handles are positions in name order, so set this once the objects are
    // all added: adding "a" after "b" moves "b" from 0 to 1.
    int ridden = -1;
    AutoVector centerOffset{0, 0, 0, 0};
    float radius = 0.5f;
    // While false, worldBounds fails and leaves its outputs untouched.
    bool hasBounds = false;
    AutoVector boundsMin{0, 0, 0, 1}, boundsMax{0, 0, 0, 1};
    int restored = 0;
};

// cast expects min <= max on each axis; it picks the entry face from which side is reached first.
struct TestBox {
    AutoVector min, max;
    // The box takes part in a cast only if it shares at least one bit with the cast's mask.
    std::uint32_t mask;
    AutoVector normal;  // a one-sided surface's own normal; zero: the entry face's
};

// Answers the camera's world queries from the public containers below, which the tests fill. A
// handle is an object's position in the name-ordered map; unknown handles get false, -1 or a
// default.
class TestScene : public vireo::cinema::AutoCameraWorld {
public:
    TestScene() { camera.setIdentity(); }

    // A standing actor at ground point g facing +z (or facing), head joints at g + height.
    TestObject& addActor(const char* name, const AutoVector& g, float height = 1.6f,
                         const AutoVector& facing = AutoVector(0, 0, 1, 0)) {
        // An existing name is reused: its matrix and the five joints below are set again, its
        // other fields stay as they were.
        TestObject& o = objects[name];
        o.matrix.setIdentity();
        // The height part of the facing is dropped and nothing is normalized, so a facing that is
        // not a horizontal unit vector scales rows 0 and 2.
        const AutoVector f(facing.x, 0, facing.z, 0);
        o.matrix.row[2] = f;
        // The side axis is the facing turned a quarter about y: facing (0, 0, 1) gives (1, 0, 0),
        // facing (1, 0, 0) gives (0, 0, -1).
        o.matrix.row[0] = AutoVector(f.z, 0, -f.x, 0);
        o.matrix.row[3] = P(g.x, g.y, g.z);
        o.joints[22] = P(g.x, g.y + height, g.z);
        o.joints[26] = P(g.x, g.y + height, g.z);
        // These three joints sit at fixed heights and do not follow the height argument.
        o.joints[10] = P(g.x, g.y + 0.9f, g.z);
        o.joints[23] = P(g.x, g.y + 1.5f, g.z);
        o.joints[9] = P(g.x, g.y + 1.0f, g.z);
        return o;
    }
    void addBox(const AutoVector& min, const AutoVector& max, std::uint32_t mask = 0x800,
                const AutoVector& normal = AutoVector(0, 0, 0, 0)) {
        boxes.push_back({min, max, mask, normal});
    }

    std::int32_t findObject(const FixedName& name) override {
        int i = 0;
        for (auto& [n, o] : objects) {
            if (!name.isEmpty() && n == name.c_str()) return i;
            ++i;
        }
        return -1;
    }
    // Turns a handle back into its object by counting through the map; -1 and handles past the end
    // give null.
    TestObject* at(std::int32_t handle) {
        int i = 0;
        for (auto& [n, o] : objects) {
            if (i++ == handle) return &o;
        }
        return nullptr;
    }
    FixedName objectName(std::int32_t handle) override {
        int i = 0;
        for (auto& [n, o] : objects) {
            if (i++ == handle) return FixedName::fromText(n.c_str());
        }
        return FixedName{};
    }
    bool objectMatrix(std::int32_t handle, AutoMatrix* out) override {
        TestObject* o = at(handle);
        if (!o) return false;
        *out = o->matrix;
        return true;
    }
    // The joint keeps the object's rotation and replaces only the translation. A selector without
    // an entry still succeeds, with the object's own matrix.
    bool jointMatrix(std::int32_t handle, std::int32_t selector, AutoMatrix* out) override {
        TestObject* o = at(handle);
        if (!o) return false;
        *out = o->matrix;
        auto j = o->joints.find(selector);
        if (j != o->joints.end()) out->row[3] = j->second;
        return true;
    }
    std::int32_t charaKind(std::int32_t handle) override { return at(handle) ? at(handle)->charaKind : -1; }
    bool isRiding(std::int32_t handle) override { return at(handle) && at(handle)->riding; }
    std::int32_t riddenObject(std::int32_t handle) override { return at(handle) ? at(handle)->ridden : -1; }
    bool isActor(std::int32_t handle) override { return at(handle) && at(handle)->actor; }
    AutoVector centerOffset(std::int32_t handle) override {
        return at(handle) ? at(handle)->centerOffset : AutoVector(0, 0, 0, 0);
    }
    float radius(std::int32_t handle) override { return at(handle) ? at(handle)->radius : 0.5f; }
    bool worldBounds(std::int32_t handle, AutoVector* min, AutoVector* max) override {
        TestObject* o = at(handle);
        if (!o || !o->hasBounds) return false;
        *min = o->boundsMin;
        *max = o->boundsMax;
        return true;
    }
    void cameraMatrix(AutoMatrix* out) override { *out = camera; }
    void restoreVisible(std::int32_t handle) override {
        if (TestObject* o = at(handle)) ++o->restored;
    }
    bool talkPlacement(FixedName* name, AutoMatrix* matrix) override {
        *name = FixedName::fromText(placementName.c_str());
        *matrix = placement;
        return !placementName.empty();
    }
    // Clips the segment against the three slabs of each box, with t from 0 at the start to 1 at
    // the end. A box from x = 2 to 4 and a segment from x = 0 to 8 give ta = 0.25 and tb = 0.5:
    // hit at x = 2, normal (-1, 0, 0), distance 2.
    AutoCastHit cast(const AutoVector& from, const AutoVector& to, std::uint32_t mask) override {
        ++casts;
        // Lets each cast cost time on the manual clock, so a test can make casting use up a time
        // limit.
        if (clock && advancePerCast) clock->AdvanceMicroseconds(advancePerCast);
        AutoCastHit best;
        // Above the largest possible t of 1, so the first box hit is taken; of boxes at equal t
        // the earlier one stays.
        float bestT = 2.0f;
        for (const TestBox& b : boxes) {
            if ((b.mask & mask) == 0) continue;
            float t0 = 0.0f, t1 = 1.0f;
            int axis = -1;
            float sign = 0.0f;
            bool miss = false;
            for (int k = 0; k < 3 && !miss; ++k) {
                const float o = from[k], d = to[k] - from[k];
                // A segment parallel to the slab cannot be divided by d: it misses if it lies
                // outside, otherwise this axis sets no limit.
                if (d == 0.0f) {
                    if (o < b.min[k] || o > b.max[k]) miss = true;
                    continue;
                }
                float ta = (b.min[k] - o) / d, tb = (b.max[k] - o) / d;
                float s = -1.0f;
                if (ta > tb) std::swap(ta, tb), s = 1.0f;
                // The strict comparison leaves axis at -1 when the start lies on or inside the
                // box, which the check after the loop rejects.
                if (ta > t0) t0 = ta, axis = k, sign = s;
                if (tb < t1) t1 = tb;
                // Equal values still count, so a box without thickness can be hit.
                if (t0 > t1) miss = true;
            }
            // A segment that starts inside or on a box does not hit it.
            if (miss || axis < 0 || t0 >= bestT) continue;
            bestT = t0;
            best.hit = true;
            best.position = P(from.x + (to.x - from.x) * t0, from.y + (to.y - from.y) * t0,
                              from.z + (to.z - from.z) * t0);
            best.normal = AutoVector(0, 0, 0, 0);
            best.normal[axis] = sign;
            if (b.normal.x != 0.0f || b.normal.y != 0.0f || b.normal.z != 0.0f) best.normal = b.normal;
            const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
            best.distance = t0 * std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        return best;
    }
    void report(std::uint32_t code, const char* text) override { reports.push_back({code, text}); }

    // Counts the reports that contain the text, each at most once.
    int reportsWith(const std::string& text) const {
        int n = 0;
        for (auto& r : reports) n += r.second.find(text) != std::string::npos;
        return n;
    }

    std::map<std::string, TestObject> objects;
    std::vector<TestBox> boxes;
    AutoMatrix camera;
    std::string placementName;
    AutoMatrix placement;
    std::vector<std::pair<std::uint32_t, std::string>> reports;
    int casts = 0;
    // Not owned; may stay null, and then casts take no time.
    plat::os::testing::ManualClock* clock = nullptr;
    std::uint64_t advancePerCast = 0;
};

}  // namespace autocamtest
