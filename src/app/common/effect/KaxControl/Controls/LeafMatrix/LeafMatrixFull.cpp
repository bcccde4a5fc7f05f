/*
 * Works out where a leaf of an effect stands and how it is turned and scaled, and leaves that in
 * the work's output matrix. File bytes become a MatrixRecord, construction turns the record into a
 * local matrix and settings, and update combines them with a source matrix through decompose, once
 * for the axes and once for the position. A jointIndex of 0 or more makes the actor's joint the
 * source; a negative one makes it the stored base matrix. Requests park a new base in pending
 * until it is applied. The slots near the end connect these routines to the engine, with
 * EngineWorld answering their questions.
 */
#include "LeafMatrixFull.h"

#include "../../../EffectApi.h"
#include "../../../object/EffectStageHeight.h"
#include "../Common/ManyGenerate.h"
#include "../Utility.h"

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/IVfxObject/IActor.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ControlWorks.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ControlsLocal.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstddef>
#include <cmath>
#include <cstring>

namespace vireo::effect::KaxControl::Controls::LeafMatrix {

namespace {

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
namespace K = Varn::Kiva::Engine::Vfx::Kax;
namespace Io = Varn::Kiva::Engine::Vfx::Common::Io;
using Varn::Kiva::Engine::Vfx::IVfxObject::IActor;

// Null until setLeafGroundRay installs a function; ground snapping then uses the stage height.
// Atomic because installing and updating may happen on different threads.
std::atomic<GroundRay> gGroundRay{nullptr};

// The engine's matrix-leaf drawing and other controls read the output in the value slot.
static_assert(offsetof(LeafMatrixWork, output) ==
                  offsetof(Varn::Kiva::Engine::Vfx::Kax::Control::Controls::MatrixLeafWork, result),
              "the output matrix is the work's value slot");

void readF32s(const std::uint8_t* at, float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = readF32(at + 4 * i);
}
void writeF32s(std::uint8_t* at, const float* in, int n) {
    for (int i = 0; i < n; ++i) writeF32(at + 4 * i, in[i]);
}

Matrix44 identity() { return Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

// a x b in row-vector order (a acts first).
Matrix44 mul(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    b.multiply(out, a);
    return out;
}

Vector cross(const Vector& a, const Vector& b) {
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
float length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vector scaled(const Vector& v, float f) { return Vector(v.x * f, v.y * f, v.z * f, v.w * f); }
bool finite3(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Strips the scale from the three axis rows and leaves the translation row alone. A row of length
// zero is kept as it is, since dividing by its length would give non-finite values.
void normaliseRows(Matrix44& m) {
    for (int i = 0; i < 3; ++i) {
        const float l = length3(m.row[i]);
        if (l > 0.0f) m.row[i] = scaled(m.row[i], 1.0f / l);
    }
}

// The engine's view of the leaf's world: its effect, the bound actor and the game's services.
class EngineWorld final : public LeafMatrixWorld {
public:
    // The actor is fetched once, here, and is not owned. The slots build a new EngineWorld for
    // each call, so a changed binding is picked up on the next one.
    EngineWorld(const void* work, std::uint8_t actorIndex) : work_(work), actor_(S::GetActor_Static(work, actorIndex)) {}
    std::int32_t elapsed() const override { return S::GetElapsedTime_Static(work_); }
    bool jointMatrix(std::int32_t jointIndex, Matrix44& out) const override {
        // A false answer makes update keep the base matrix as its source.
        if (!actor_) return false;
        actor_->CopyElementMatrix(&out, jointIndex);
        return true;
    }
    Matrix44 actorMatrix() const override {
        // With no actor the identity stands in, so the decompose codes that use the actor work in
        // world axes around the origin.
        const Matrix44* m = actor_ ? actor_->GetWorldMatrix() : nullptr;
        return m ? *m : identity();
    }
    bool actorScale(Vector& out) const override {
        const Vector* s = actor_ ? actor_->GetScale() : nullptr;
        if (!s) return false;
        out = *s;
        return true;
    }
    // The effects engine's rule is not in the engine yet: no factor (1), said once.
    float scaleFactor(const Vector&, std::uint8_t, float, float) const override {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("effect leaf matrix: no engine scale-factor rule, factor 1\n");
        return 1.0f;
    }
    bool groundBelow(const Vector& from, float& height) const override {
        // Loaded once into a local, so the pointer tested is the one called even if another thread
        // replaces it in between.
        const GroundRay ray = gGroundRay.load();
        if (!ray) {
            static std::atomic<bool> said{false};
            if (!said.exchange(true)) debugPrintf("effect leaf matrix: no ground ray installed\n");
            return false;
        }
        return ray(from, height);
    }
    float stageHeight() const override {
        EffectStageHeight* store = getEffectStageHeight();
        // Without a store the ground counts as height 0.
        return store ? store->getHeight() : 0.0f;
    }
    bool managerModeSet() const override { return getEffectManagerMode() != 0; }
    IActor* actor() const { return actor_; }

private:
    const void* work_;
    IActor* actor_;
};

// The joint of the record's name on the bound actor; -1 for an empty name or no actor.
std::int32_t lookUpJoint(const void* work, std::uint8_t actorIndex, std::uint8_t elementName, const char** nameOut) {
    K::BaseUpdatableEffect* effect = S::GetEffect_Static(work);
    const K::Data::BaseLeaf* leaf = effect ? effect->GetLeaf() : nullptr;
    const K::Data::IdInfo* info = leaf ? leaf->GetSecondaryIdInfo(elementName) : nullptr;
    // The buffer belongs to the thread and outlives the call, so a name handed out through nameOut
    // stays valid until the next lookup on the same thread overwrites it.
    static thread_local char name[256];
    name[0] = 0;
    if (info && info->name && info->length) {
        // The copy goes by the stored length and adds its own terminator; a name over 255
        // characters is cut, and the cut name is what gets looked up.
        const std::size_t n = info->length < sizeof name - 1 ? info->length : sizeof name - 1;
        std::memcpy(name, info->name, n);
        name[n] = 0;
    }
    if (nameOut) *nameOut = name[0] ? name : "...";
    if (!name[0]) return -1;
    IActor* actor = S::GetActor_Static(work, actorIndex);
    return actor ? actor->GetElementIndex(name) : -1;
}

}  // namespace

RandomRanges readRanges(const std::uint8_t* b) {
    RandomRanges r;
    readF32s(b, r.translation, 3);
    r.commonScale = readF32(b + 12);
    readF32s(b + 16, r.rotation, 3);
    // The three flags stand for translation, rotation and scale in that order; mergeRecords treats
    // exactly 1 as "take the parent's".
    std::memcpy(r.takeParent, b + 28, 3);
    readF32s(b + 32, r.scale, 3);
    return r;
}

void writeRanges(const RandomRanges& r, std::uint8_t* b) {
    std::memset(b, 0, kRangesSize);
    writeF32s(b, r.translation, 3);
    writeF32(b + 12, r.commonScale);
    writeF32s(b + 16, r.rotation, 3);
    std::memcpy(b + 28, r.takeParent, 3);
    writeF32s(b + 32, r.scale, 3);
}

MatrixRecord readRecord(const std::uint8_t* b, bool withRanges) {
    MatrixRecord r;
    // A null record yields the defaults of MatrixRecord, so construction and merging need no null
    // check of their own.
    if (!b) return r;
    r.actorIndex = b[0];
    r.elementName = b[1];
    r.rowScaleMode = b[2];
    r.rowScaleAxes = b[3];
    r.offsetScaleMode = b[4];
    r.offsetScaleAxes = b[5];
    readF32s(b + 8, r.rowScaleArgs, 2);
    readF32s(b + 16, r.translation, 3);
    readF32s(b + 32, r.rotation, 3);
    readF32s(b + 48, r.scale, 3);
    r.leafFlags = b[60];
    // The second channel comes before the first in the file; swapping these two reads would
    // exchange the rule for the position with the rule for the axes.
    r.secondChannel = b[64];
    r.firstChannel = b[65];
    // Read as unsigned but kept signed, because a negative time means the leaf never freezes.
    r.freezeTime = static_cast<std::int32_t>(readU32(b + 68));
    readF32s(b + 72, r.offsetScaleArgs, 2);
    if (withRanges) r.ranges = readRanges(b + 80);
    return r;
}

void writeRecord(const MatrixRecord& r, std::uint8_t* b, bool withRanges) {
    // Clears the gaps between fields too, such as bytes 6, 7 and 28 to 31, so equal records give
    // equal bytes.
    std::memset(b, 0, withRanges ? kRandRecordSize : kRecordSize);
    b[0] = r.actorIndex;
    b[1] = r.elementName;
    b[2] = r.rowScaleMode;
    b[3] = r.rowScaleAxes;
    b[4] = r.offsetScaleMode;
    b[5] = r.offsetScaleAxes;
    writeF32s(b + 8, r.rowScaleArgs, 2);
    writeF32s(b + 16, r.translation, 3);
    writeF32s(b + 32, r.rotation, 3);
    writeF32s(b + 48, r.scale, 3);
    b[60] = r.leafFlags;
    b[64] = r.secondChannel;
    b[65] = r.firstChannel;
    writeU32(b + 68, static_cast<std::uint32_t>(r.freezeTime));
    writeF32s(b + 72, r.offsetScaleArgs, 2);
    if (withRanges) writeRanges(r.ranges, b + 80);
}

// Builds axes whose z row points along direction, after dropping the component numbered removed
// (-1 drops none). For (3, 5, 4) with 1 removed, v is (3, 0, 4) of length 5, so z is (0.6, 0,
// 0.8), x is (0.8, 0, -0.6) and y is (0, 1, 0). A direction that gives no usable axes yields the
// identity.
Matrix44 aimedBasis(const Vector& direction, std::int32_t removed) {
    Vector v = direction;
    if (removed == 0) v.x = 0;
    if (removed == 1) v.y = 0;
    if (removed == 2) v.z = 0;
    Matrix44 out = identity();
    const float l = length3(v);
    // Written as a negated comparison so that a NaN length is rejected along with zero.
    if (!finite3(v) || !(l > 0.0f)) return out;
    const Vector z = scaled(Vector(v.x, v.y, v.z, 0), 1.0f / l);
    Vector x = cross(Vector(0, 1, 0, 0), z);
    const float lx = length3(x);
    if (!(lx > 0.0f)) return out;  // aimed straight up or down: no side
    x = scaled(x, 1.0f / lx);
    const Vector y = cross(z, x);
    if (!finite3(x) || !finite3(y) || !finite3(z)) return out;
    out.row[0] = x;
    out.row[1] = y;
    out.row[2] = z;
    return out;
}

// Turns the source s and the actor's matrix a into the frame that code selects. The listed codes
// return a frame without translation; the default branch returns one placed at the actor, and
// update relies on that difference when it computes the position.
Matrix44 decompose(const Matrix44& s, const Matrix44& a, std::uint8_t code) {
    Matrix44 out = identity();
    switch (code) {
    case 16:
        for (int i = 0; i < 3; ++i) out.row[i] = s.row[i];
        break;
    case 17:
        // Takes the actor's axes but the source's scale: a source row of length 2 makes the
        // matching actor axis twice as long.
        for (int i = 0; i < 3; ++i) {
            const float l = length3(s.row[i]);
            out.row[i] = Vector(a.row[i].x * l, a.row[i].y * l, a.row[i].z * l, 0.0f);
        }
        break;
    case 18: break;
    case 36:
    case 37:
    // Dropping y leaves a pure turn about the vertical axis, so the leaf faces along the source's
    // x, y or z row without tilting.
    case 38: out = aimedBasis(s.row[code - 36], 1); break;
    case 70: out = aimedBasis(a.row[3], 1); break;
    default: {
        Matrix44 inverse;
        // An actor matrix that cannot be inverted, for example one with a zero scale, leaves the
        // direction in world space.
        if (!a.inverseGeneral(inverse)) inverse = identity();
        Vector local;
        inverse.transformVector(local, s.row[code & 3]);
        // The low two bits pick the row of s and the rest the component to drop, measured in the
        // actor's space. Code 9 takes row 1 and drops z (9 & 3 = 1, 9 >> 2 = 2); code 12 takes row
        // 0 and drops nothing.
        const std::uint32_t component = code >> 2;
        const Matrix44 basis = aimedBasis(local, component < 3 ? static_cast<std::int32_t>(component) : -1);
        out = mul(basis, a);
        out.row[3] = a.row[3];
        return out;
    }
    }
    out.row[3] = Vector(0, 0, 0, 1);
    return out;
}

// Ten draws are taken in a fixed order: translation, rotation, the common scale, then scale per
// axis. Reordering them changes how every leaf comes out for the same random state.
void addRandomPart(MatrixRecord& r, EffectRandom& random) {
    for (int i = 0; i < 3; ++i) r.translation[i] += randomSigned(random) * r.ranges.translation[i];
    for (int i = 0; i < 3; ++i) r.rotation[i] += randomSigned(random) * r.ranges.rotation[i];
    // Drawn once and shared by the three axes, so this part keeps the proportions. With a common
    // range of 0.4 and a draw of 0.5, every axis grows by 0.2.
    const float common = randomSigned(random);
    for (int i = 0; i < 3; ++i)
        r.scale[i] += randomSigned(random) * r.ranges.scale[i] + common * r.ranges.commonScale;
}

void leafConstruct(LeafMatrixWork& w, const MatrixRecord& record, std::int32_t jointIndex,
                   const LeafMatrixWorld& world, EffectRandom* random) {
    // Base and pending must be valid before any request arrives: update reads base below, and
    // requests can hand out the address of pending.
    w.output = w.local = w.base = w.result = w.pending = identity();
    MatrixRecord r = record;
    if (random) addRandomPart(r, *random);
    w.actorIndex = r.actorIndex;
    w.elementName = r.elementName;
    w.jointIndex = jointIndex;
    buildMatrix(w.local, r.scale, 0, r.rotation, r.translation);
    // Kept apart from local because update moves the offset through the second channel, while
    // local goes through the first.
    w.localTranslation = Vector(r.translation[0], r.translation[1], r.translation[2], 1);
    w.rowScaleMode = r.rowScaleMode;
    w.rowScaleAxes = r.rowScaleAxes;
    w.offsetScaleMode = r.offsetScaleMode;
    w.offsetScaleAxes = r.offsetScaleAxes;
    std::memcpy(w.rowScaleArgs, r.rowScaleArgs, sizeof w.rowScaleArgs);
    std::memcpy(w.offsetScaleArgs, r.offsetScaleArgs, sizeof w.offsetScaleArgs);
    w.groundSnap = r.leafFlags & 1;
    w.secondChannel = r.secondChannel;
    w.firstChannel = r.firstChannel;
    w.freezeTime = r.freezeTime;
    w.dirty = 0;
    // Computes the output straight away, so it is valid before the first calc. It has to come
    // last, since it reads the fields set above.
    update(w, world);
}

void update(LeafMatrixWork& w, const LeafMatrixWorld& world) {
    const bool bound = w.jointIndex >= 0;
    // The comparison is strict: with a freeze time of 5000 the leaf still follows its source at
    // 5000 and holds its last result from 5001 on.
    const bool frozen = w.freezeTime >= 0 && world.elapsed() > w.freezeTime;
    if (!frozen) {
        Matrix44 s = w.base;
        // An unbound leaf, or a bound one without an actor, uses the base matrix as its source.
        if (bound && !world.jointMatrix(w.jointIndex, s)) s = w.base;
        const bool scaling = w.rowScaleMode != 0 || w.offsetScaleMode != 0;
        // With either scale mode on, the source's own scale is removed first, so code 17 then
        // gives the actor's axes unchanged.
        if (scaling) normaliseRows(s);
        const Matrix44 a = world.actorMatrix();
        Matrix44 d1 = decompose(s, a, w.firstChannel);
        Vector scale(1, 1, 1, 1);
        if (scaling && !world.actorScale(scale)) scale = Vector(1, 1, 1, 1);
        if (w.rowScaleMode != 0) {
            const float f = world.scaleFactor(scale, w.rowScaleMode, w.rowScaleArgs[0], w.rowScaleArgs[1]);
            // Bit i of the mask scales axis i: a mask of 5 scales x and z and leaves y.
            if (f != 1.0f)
                for (int i = 0; i < 3; ++i)
                    if (w.rowScaleAxes & (1u << i)) d1.row[i] = scaled(d1.row[i], f);
        }
        const Matrix44 d2 = decompose(s, a, w.secondChannel);
        Vector t = w.localTranslation;
        if (w.offsetScaleMode != 0) {
            const float f = world.scaleFactor(scale, w.offsetScaleMode, w.offsetScaleArgs[0], w.offsetScaleArgs[1]);
            if (f != 1.0f) {
                if (w.offsetScaleAxes & 1) t.x *= f;
                if (w.offsetScaleAxes & 2) t.y *= f;
                if (w.offsetScaleAxes & 4) t.z *= f;
            }
        }
        Vector p;
        d2.transformPoint(p, t);
        // The codes whose rows carry no translation would drop the joint's (or base's)
        // position, and a bound leaf would stay at the origin: the source's position is added.
        const bool keepsActorRow = !(w.secondChannel == 16 || w.secondChannel == 17 || w.secondChannel == 18 ||
                                     (w.secondChannel >= 36 && w.secondChannel <= 38) || w.secondChannel == 70);
        // The list of codes above must match the branches of decompose that reset row 3; a new
        // branch of that kind needs adding here too. For the other codes the point already
        // includes the actor's position.
        if (!keepsActorRow) p = Vector(p.x + s.row[3].x, p.y + s.row[3].y, p.z + s.row[3].z, 1);
        w.result = mul(w.local, d1);
        // Replaces the translation the product gave, which had gone through the first channel,
        // with the position from the second.
        w.result.row[3] = Vector(p.x, p.y, p.z, 1);
        if (w.groundSnap) {
            const float offset = world.managerModeSet() ? 0.02f : 0.01f;
            float height = 0;
            // The ray starts 0.5 above the leaf, so a leaf slightly below the surface still finds
            // it. For y = 3 the ray starts at 3.5; ground at 2.8 puts the leaf at 2.81 or 2.82.
            if (!world.groundBelow(Vector(p.x, p.y + 0.5f, p.z, 1), height)) height = world.stageHeight();
            w.result.row[3].y = height + offset;
        }
    }
    // A bound leaf gets base applied in front of its joint-driven result, and this runs even while
    // frozen, so a new base still moves it. For an unbound leaf base is already the source of
    // result and would otherwise count twice.
    w.output = bound ? mul(w.base, w.result) : w.result;
}

// Codes 0 and 2 hand in a matrix, 1, 3 and 4 answer an address inside the work, and 5 applies the
// pending matrix. The addresses are good only as long as the work itself.
std::uintptr_t rootOnce(LeafMatrixWork& w, std::uint32_t code, const Matrix44* matrix, bool immediate,
                        const LeafMatrixWorld& world) {
    const bool bound = w.jointIndex >= 0;
    switch (code) {
    case 0:
    case 2:
        // Code 0 is accepted only by an unbound leaf and code 2 only by a bound one; the wrong
        // pairing, or a null matrix, changes nothing.
        if ((code == 0) == bound || !matrix) return 0;
        w.pending = *matrix;
        if (immediate) {
            w.base = w.pending;
            update(w, world);
        } else {
            // Base stays as it was until request 5; rootOnceSlot sees this mark and asks for that
            // pass.
            w.dirty = 1;
        }
        return 0;
    case 1: return bound ? 0 : reinterpret_cast<std::uintptr_t>(&w.pending);
    case 3: return reinterpret_cast<std::uintptr_t>(&w.pending);
    case 4: return reinterpret_cast<std::uintptr_t>(&w.output);
    case 5:
        w.base = w.pending;
        w.dirty = 0;
        update(w, world);
        return 0;
    default: return 0;
    }
}

// Lays a child's record over its parent's. The transforms are combined in every case, while bit 1
// of the child's flags decides whose remaining settings are kept.
void mergeRecords(MatrixRecord& out, const MatrixRecord& parent, const MatrixRecord& child, bool withRanges) {
    const MatrixRecord& rest = (child.leafFlags & 2) ? parent : child;
    MatrixRecord m = rest;
    namespace C = Varn::Kiva::Engine::Vfx::Kax::Control;
    Vector s, r, t;
    C::CombineTransforms(Vector(parent.scale[0], parent.scale[1], parent.scale[2], 1),
                         Vector(parent.rotation[0], parent.rotation[1], parent.rotation[2], 0),
                         Vector(parent.translation[0], parent.translation[1], parent.translation[2], 1),
                         Vector(child.scale[0], child.scale[1], child.scale[2], 1),
                         Vector(child.rotation[0], child.rotation[1], child.rotation[2], 0),
                         Vector(child.translation[0], child.translation[1], child.translation[2], 1), s, r, t);
    const float sv[3] = {s.x, s.y, s.z}, rv[3] = {r.x, r.y, r.z}, tv[3] = {t.x, t.y, t.z};
    std::memcpy(m.scale, sv, sizeof sv);
    std::memcpy(m.rotation, rv, sizeof rv);
    std::memcpy(m.translation, tv, sizeof tv);
    // 255 means "not set here", so the parent's actor or joint name index is inherited.
    m.actorIndex = child.actorIndex == 255 ? parent.actorIndex : child.actorIndex;
    m.elementName = child.elementName == 255 ? parent.elementName : child.elementName;
    // Bit 0, the ground snap, follows the chosen record, bit 1 is used up by the merge and
    // cleared, and the higher bits are the child's. Parent flags 1 and child flags 6 give 5.
    m.leafFlags = static_cast<std::uint8_t>((rest.leafFlags & 1) | (child.leafFlags & ~3u));
    if (withRanges) {
        const bool take[3] = {child.ranges.takeParent[0] == 1, child.ranges.takeParent[1] == 1,
                              child.ranges.takeParent[2] == 1};
        RandomRanges ranges = child.ranges;
        if (take[0]) std::memcpy(ranges.translation, parent.ranges.translation, sizeof ranges.translation);
        if (take[1]) std::memcpy(ranges.rotation, parent.ranges.rotation, sizeof ranges.rotation);
        // The scale flag covers the common range as well, so both parts of the random scale come
        // from the same record.
        if (take[2]) {
            std::memcpy(ranges.scale, parent.ranges.scale, sizeof ranges.scale);
            ranges.commonScale = parent.ranges.commonScale;
        }
        m.ranges = ranges;
    }
    // Assigned last, so out may be the same object as parent or child.
    out = m;
}

void setLeafGroundRay(GroundRay ray) { gGroundRay.store(ray); }
GroundRay leafGroundRay() { return gGroundRay.load(); }

namespace {

bool constructWith(void* work, const void* record, bool withRandom) {
    auto& w = *static_cast<LeafMatrixWork*>(work);
    const MatrixRecord r = readRecord(static_cast<const std::uint8_t*>(record), withRandom);
    // The joint index comes from the record because the work's own fields are not filled until
    // leafConstruct runs.
    const std::int32_t joint = lookUpJoint(work, r.actorIndex, r.elementName, nullptr);
    EngineWorld world(work, r.actorIndex);
    EffectRandom* random = withRandom ? K::GetEffectRandom() : nullptr;
    // Stands in when the engine has no random source, so the random variant still gets its draws.
    EffectRandom fallback;
    leafConstruct(w, r, joint, world, withRandom ? (random ? random : &fallback) : nullptr);
    return true;
}

// Decodes both records, merges them and encodes the result at the context's cursor, which must
// have room for the size reported. Returns false, with nothing written, when there is no context
// or cursor.
bool hookWith(K::Control::LeafMergeContext* context, const void* parentValue, const void* ownValue, bool ranges) {
    if (!context || !context->cursor) return false;
    const MatrixRecord parent = readRecord(static_cast<const std::uint8_t*>(parentValue), ranges);
    const MatrixRecord child = readRecord(static_cast<const std::uint8_t*>(ownValue), ranges);
    MatrixRecord out;
    mergeRecords(out, parent, child, ranges);
    writeRecord(out, static_cast<std::uint8_t*>(context->cursor), ranges);
    context->size = ranges ? kRandRecordSize : kRecordSize;
    return true;
}

}  // namespace

bool leafConstructSlot(void* work, const void* record) { return constructWith(work, record, false); }
bool leafConstructRandSlot(void* work, const void* record) { return constructWith(work, record, true); }

bool calcSlot(void* work, std::int32_t) {
    auto& w = *static_cast<LeafMatrixWork*>(work);
    update(w, EngineWorld(work, w.actorIndex));
    return true;
}

// Repeats the whole update, so the output picks up joint or actor movement since calc ran.
void calcAfterSlot(void* work) { calcSlot(work, 0); }

void eventSlot(void* work, const void* event) {
    const auto* e = static_cast<const K::Control::EffectEvent*>(event);
    if (!e || e->type != K::Control::kEventActorBound || e->value != 0) return;
    auto& w = *static_cast<LeafMatrixWork*>(work);
    // An actor bound after construction had no joint to find then, leaving the index at -1;
    // looking it up again switches the leaf from its base matrix to the joint.
    w.jointIndex = lookUpJoint(work, w.actorIndex, w.elementName, nullptr);
}

void rootOnceSlot(void* work, K::Control::ControlCommand* command) {
    if (!command) return;
    auto& w = *static_cast<LeafMatrixWork*>(work);
    const std::uintptr_t answer = rootOnce(w, command->command, reinterpret_cast<const Matrix44*>(command->words[0]),
                                           command->words[1] != 0, EngineWorld(work, w.actorIndex));
    // The same word carries the matrix address in and the answer out, so it is overwritten only
    // for the codes that answer one.
    if (command->command == 1 || command->command == 3 || command->command == 4) command->words[0] = answer;
    // A base matrix that is not applied at once waits for the engine's root-once pass, which
    // sends request 5.
    if (w.dirty) {
        if (K::Control::ControlNode* node = S::GetControlNode_Static(work)) node->RequestRootOnce();
        // Cleared once the pass is requested, so later commands do not ask again; the matrix
        // itself waits in pending.
        w.dirty = 0;
    }
}

void debugPrintSlot(void* work, Io::Printer* printer) {
    if (!printer) return;
    const auto& w = *static_cast<const LeafMatrixWork*>(work);
    const Matrix44& m = w.output;
    printer->Print(kReportInfo, "mat(x%08x) %3.3f, %3.3f, %3.3f, %3.3f",
                   static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&m)), double(m.row[0].x), double(m.row[0].y),
                   double(m.row[0].z), double(m.row[0].w));
    for (int i = 1; i < 4; ++i)
        printer->Print(kReportInfo, "\t\t\t   %3.3f, %3.3f, %3.3f, %3.3f", double(m.row[i].x), double(m.row[i].y),
                       double(m.row[i].z), double(m.row[i].w));
    // The lines below describe the binding, which an unbound leaf lacks.
    if (w.jointIndex < 0) return;
    const char* joint = "...";
    lookUpJoint(work, w.actorIndex, w.elementName, &joint);
    IActor* actor = S::GetActor_Static(work, w.actorIndex);
    printer->Print(kReportInfo, "actor(%d,%s), elem(%d,%s)", w.actorIndex, actor ? "actor" : "...", w.elementName,
                   joint);
    if (!actor) return;
    Matrix44 b;
    actor->CopyElementMatrix(&b, w.jointIndex);
    printer->Print(kReportInfo,
                   "bind mat (%3.3f, %3.3f, %3.3f, %3.3f), (%3.3f, %3.3f, %3.3f, %3.3f), (%3.3f, %3.3f, %3.3f, "
                   "%3.3f), (%3.3f, %3.3f, %3.3f, %3.3f)",
                   double(b.row[0].x), double(b.row[0].y), double(b.row[0].z), double(b.row[0].w), double(b.row[1].x),
                   double(b.row[1].y), double(b.row[1].z), double(b.row[1].w), double(b.row[2].x), double(b.row[2].y),
                   double(b.row[2].z), double(b.row[2].w), double(b.row[3].x), double(b.row[3].y), double(b.row[3].z),
                   double(b.row[3].w));
}

bool leafHookSlot(K::Control::LeafMergeContext* context, const char*, const void* parentValue, const char*,
                  const void* ownValue) {
    return hookWith(context, parentValue, ownValue, false);
}
bool leafHookRandSlot(K::Control::LeafMergeContext* context, const char*, const void* parentValue, const char*,
                      const void* ownValue) {
    return hookWith(context, parentValue, ownValue, true);
}

void describe(ControlModule& module) {
    // The record must lie within the effect data; merging takes the leaf's 80 bytes.
    describeLeafModule(module, sizeof(LeafMatrixWork), kRecordSize, 16);
    // The mask has one bit per event type, and this is the one type eventSlot acts on.
    module.eventMask = 1u << K::Control::kEventActorBound;
    module.handlers.calc = calcSlot;
    module.handlers.event = eventSlot;
    module.handlers.debugDraw = Varn::Kiva::Engine::Vfx::Kax::Control::Controls::Local::DebugDrawMatrixLeaf;
    module.handlers.leafConstruct = leafConstructSlot;
    module.handlers.byKax = rootOnceSlot;
    module.handlers.secondPass = calcAfterSlot;
    module.handlers.debugPrint = debugPrintSlot;
    module.leafMerge = leafHookSlot;
    // Has to equal the size leafHookSlot reports through the context.
    module.leafMergeSize = kRecordSize;
}

}  // namespace vireo::effect::KaxControl::Controls::LeafMatrix
