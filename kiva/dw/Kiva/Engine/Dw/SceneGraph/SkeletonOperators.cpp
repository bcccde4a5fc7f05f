// Joint operators: procedural rules that set one joint's translation, scale or rotation from
// other joints after the animation has posed the skeleton. The tables are read in place from
// the (converted, checked) skeleton data through the prototype; each skeleton has its own
// input work records and bindings.
#include <Kiva/Engine/Dw/ResourceLoader/SkeletonBinary.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

using Math::Matrix44;
using Math::Quaternion;
using Math::Vector;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// Most drivers an operator of each kind can bind, indexed by kind; a 0 means the kind reads no
// drivers. BindOperators stops at this count, and as no entry is above 3, the four offsets of a
// binding can't overflow.
constexpr std::uint32_t kDriverInputs[ResourceLoader::kOperatorKindCount] = {3, 3, 0, 1, 3, 0, 0, 0};
// Indexed by operator kind like the table above, so the two orders must stay in step.
constexpr const char* kOperatorNames[ResourceLoader::kOperatorKindCount] = {
    "TranslateOperator",   "ScaleOperator", "InputRotationOperator", "BendRollOperator", "BendSTRollOperator",
    "PositionBlendOperator", "OrientationBlendOperator", "AimOperator"};

// The readers copy bytes with memcpy because the tables are plain byte data read at computed
// offsets; this asks nothing of the pointer's alignment and breaks no aliasing rule.
std::uint32_t U32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::int32_t S32(const unsigned char* p) { return static_cast<std::int32_t>(U32(p)); }
std::uint16_t U16(const unsigned char* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
float F32(const unsigned char* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
Vector Vec4(const unsigned char* p) { return Vector(F32(p), F32(p + 4), F32(p + 8), F32(p + 12)); }
Quaternion Quat(const unsigned char* p) { return Quaternion(F32(p), F32(p + 4), F32(p + 8), F32(p + 12)); }

float Dot3(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Sub3 and Add3 set w to 1 whatever the inputs hold, so their results can go on as points; Scale3
// keeps the w of its input.
Vector Sub3(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 1.0f); }
Vector Add3(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z, 1.0f); }
Vector Mul(const Vector& a, const Vector& b) { return Vector(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
Vector Scale3(const Vector& a, float k) { return Vector(a.x * k, a.y * k, a.z * k, a.w); }
Vector Cross3(const Vector& a, const Vector& b) {
    Vector out;
    a.cross3(out, b);
    return out;
}
Vector Normalize3(const Vector& a) {
    Vector out;
    a.normalize3Fast(out);
    return out;
}

Quaternion NormalizeQ(const Quaternion& q) {
    Vector v(q.x, q.y, q.z, q.w);
    v.normalize4(v);
    return Quaternion(v.x, v.y, v.z, v.w);
}

}  // namespace

// Computes q v q*, with v as a quaternion whose w is 0. The conjugate stands for the inverse, so q
// must be of unit length; any other length would also scale the result.
Vector Detail::RotateVector(const Vector& v, const Quaternion& q) {
    const Quaternion r = q.multiply(Quaternion(v.x, v.y, v.z, 0.0f)).multiply(q.conjugate());
    return Vector(r.x, r.y, r.z, 1.0f);
}

// Both directions must be unit vectors, since their dot product is taken as the cosine of the
// angle between them.
Quaternion Detail::ShortestArc(const Vector& a, const Vector& b) {
    const float e = Dot3(a, b);
    if (e >= 1.0f) return Quaternion();
    if (e <= -1.0f) {
        const float xy = a.x * a.x + a.y * a.y;
        // The usual axis (-y, x, 0) vanishes when a lies along z, so an axis in the xz plane is
        // used instead. For a = (0, 0, 1) the result is (-1, 0, 0, 0), a half turn about x.
        if (xy < 1e-10f) {
            const float l = std::sqrt(a.x * a.x + a.z * a.z);
            return Quaternion(-a.z / l, 0.0f, a.x / l, 0.0f);
        }
        const float l = std::sqrt(xy);
        return Quaternion(-a.y / l, a.x / l, 0.0f, 0.0f);
    }
    // With e = cos t, l equals 2 cos(t/2). The cross product has length sin t, so dividing it by l
    // leaves sin(t/2), and l / 2 is the matching w. At 90 degrees e is 0, l is 1.414, and both the
    // axis part and w come to 0.707. The exits above keep l away from 0.
    const float l = std::sqrt(2.0f * (1.0f + e));
    const Vector c = Cross3(a, b);
    return Quaternion(c.x / l, c.y / l, c.z / l, l / 2.0f);
}

namespace {

using Detail::RotateVector;
using Detail::ShortestArc;

// Keeps the axis of r but replaces its angle. sin(acos(w)) is the length of the vector part of a
// unit quaternion, so k rescales that part to sin(angle / 2). Close to w = 1 or -1 the axis is too
// short to recover, and r comes back unchanged.
Quaternion FixedAngleRotation(const Quaternion& r, float angle) {
    const float w = std::clamp(r.w, -1.0f, 1.0f);
    if (std::fabs(w) < 0.9999989867210388f) {
        const float k = std::sin(angle / 2.0f) / std::sin(std::acos(w));
        return Quaternion(r.x * k, r.y * k, r.z * k, std::cos(angle / 2.0f));
    }
    return r;
}

// Returns the angle of t, from 0 to two pi, and writes its axis. When there is no turn to measure
// it returns 0 and leaves axis untouched, so the caller must give axis a usable value first.
float TwistAngle(const Quaternion& t, Vector& axis) {
    const float w = std::clamp(t.w, -1.0f, 1.0f);
    if (std::fabs(w) >= 0.9999999999f) return 0.0f;
    const float a = std::acos(w);
    const float s = std::sin(a);
    axis = Vector(t.x / s, t.y / s, t.z / s, 1.0f);
    return 2.0f * a;
}

// Cubic Bezier in power form: it gives a at t = 0 and d at t = 1, with b and c as the inner
// control values.
float Bezier(float a, float b, float c, float d, float t) {
    return a + t * (3 * b - 3 * a) + t * t * (3 * a - 6 * b + 3 * c) + t * t * t * (-a + 3 * b - 3 * c + d);
}

// Maps the channel number stored in a driver record to one measured value of the input. Channels 0
// to 2 index the relative position directly; an unknown channel reads as 0.
float Channel(const OperatorInputWork& w, std::uint32_t channel) {
    switch (channel) {
        case 0: case 1: case 2: return w.relative[channel];
        case 3: return w.distance;
        case 4: return w.rotationAngle;
        case 5: return w.directionAngle;
        case 6: return w.swingAngle1;
        case 7: return w.swingAngle2;
        case 8: return w.twistAngle;
        default: return 0.0f;
    }
}

}  // namespace

float Skeleton::EvaluateDriver(const unsigned char* d, float x) {
    switch (U32(d + 8)) {
        case 0:
            return x;
        // Piecewise linear curve over 32-byte keys starting at byte 32, each with its x at 0 and
        // its value at 4. Outside the keys the end values hold. With keys (0, 0) and (10, 5), x =
        // 4 gives t = 0.4 and a result of 2.
        case 1: {
            const std::uint32_t keys = U32(d + 20);
            if (keys == 0) return 0.0f;
            const unsigned char* k = d + 32;
            if (x < F32(k)) return F32(k + 4);
            const unsigned char* last = k + 32 * std::size_t{keys - 1};
            if (x >= F32(last)) return F32(last + 4);
            for (std::uint32_t i = 0; i + 1 < keys; ++i) {
                const unsigned char* a = k + 32 * std::size_t{i};
                const unsigned char* b = a + 32;
                // The half-open test can only pass when b lies above a, so the division below
                // never sees a zero width. Two keys at the same x make a step, and the later key's
                // value applies from that x on.
                if (x >= F32(a) && x < F32(b)) {
                    const float t = (x - F32(a)) / (F32(b) - F32(a));
                    return F32(a + 4) + (F32(b + 4) - F32(a + 4)) * t;
                }
            }
            // Reached when comparisons fail because of a NaN; an ordered x between the first and
            // last key has always matched a pair above.
            return F32(last + 4);
        }
        case 2: {
            // Two Bezier segments joined at y1, with straight lines outside them. With x0 = 1, w1
            // = 2 and w2 = 4, x = 2 is halfway through the first segment, x = 5 halfway through
            // the second, and x = 8 lies 2 past the end, giving y2 + 2 * after. A segment of zero
            // width is passed over by the tests, so neither u / w1 nor u2 / w2 divides by 0.
            const unsigned char* p = d + 64;
            const float x0 = F32(p), y0 = F32(p + 4), y1 = F32(p + 8), y2 = F32(p + 12), w1 = F32(p + 16),
                        w2 = F32(p + 20), c1 = F32(p + 24), c2 = F32(p + 28), c3 = F32(p + 32), c4 = F32(p + 36),
                        before = F32(p + 40), after = F32(p + 44);
            const float u = x - x0;
            if (u <= 0.0f) return before * u + y0;
            if (u <= w1) return Bezier(y0, c1, c2, y1, u / w1);
            const float u2 = u - w1;
            if (u2 - w2 >= 0.0f) return after * (u2 - w2) + y2;
            return Bezier(y1, c3, c4, y2, u2 / w2);
        }
        case 3: {
            const float scale = F32(d + 16), offset = F32(d + 20), bias = F32(d + 24), low = F32(d + 28),
                        high = F32(d + 32);
            // The offset is added before scaling and the bias after: x = 3 with offset 1, scale 2
            // and bias 0.5 gives 8.5. Each limit has its own enable byte. The upper limit is
            // applied last, so it wins if the two cross.
            float y = (x + offset) * scale + bias;
            if (d[44] && y < low) y = low;
            if (d[45] && y > high) y = high;
            return y;
        }
        default:
            return 0.0f;  // refused when the binary was checked
    }
}

// Searches the driver table for each operator's id once, so that ApplyOperators can go straight to
// the records. It also marks the target joints in this skeleton's own poses, which
// MarkParentOperated depends on and must therefore run after.
void Skeleton::BindOperators() {
    const Skeleton& t = Tables();
    const std::uint32_t driverCount = U32(t.header_ + 8);
    const unsigned char* op = t.operators_;
    for (std::uint32_t i = 0; i < operatorCount_; ++i) {
        const std::uint32_t kind = U32(op + 4);
        OperatorBinding& b = bindings_[i];
        b.driverBase = t.drivers_;
        b.mask = 0;
        for (std::int32_t& o : b.offsets) o = -1;
        std::uint32_t found = 0;
        const unsigned char* d = t.drivers_;
        for (std::uint32_t k = 0; k < driverCount && found < kDriverInputs[kind]; ++k) {
            if (U16(d + 4) == static_cast<std::uint16_t>(S32(op))) {  // the driver keeps the id's low 16 bits
                // Stored as an offset from the table's start, not as a pointer, so a move of the
                // data only needs driverBase replaced.
                b.offsets[found] = static_cast<std::int32_t>(d - t.drivers_);
                b.mask |= 1u << found;
                ++found;
            }
            // Driver records vary in length: a keyed curve (kind 1) grows with its key count. The
            // table can therefore only be walked from the front, using the size of each record.
            const std::uint32_t curve = U32(d + 8);
            d += ResourceLoader::DriverRecordSize(curve, curve == 1 ? U32(d + 20) : 0);
        }
        const std::int32_t target = S32(op + 8);
        if (target >= 0) poses_[target].flags |= kPoseOperatorTarget;
        // Kinds 5 and 6 end in a list of sources, and the count sits at a different offset in
        // each. The record size depends on it, so a wrong count would misplace every later
        // operator.
        const std::uint32_t sources = kind == 5 ? U32(op + 36) : kind == 6 ? U32(op + 32) : 0;
        op += ResourceLoader::OperatorRecordSize(kind, sources);
    }
}

// Flags the direct children of operated joints, whose matrices go stale when the parent is
// changed. Joints that are targets themselves are left out, since ApplyOperators updates a
// target's matrix after setting it. If an operator sets joint 4 and joint 5 hangs from it without
// an operator of its own, 5 gets the flag.
void Skeleton::MarkParentOperated() {
    for (int j = 0; j < jointCount_; ++j) {
        const int p = poses_[j].parent;
        if (p >= 0 && p < j && (poses_[p].flags & kPoseOperatorTarget) && !(poses_[j].flags & kPoseOperatorTarget))
            poses_[j].flags |= kPoseParentOperated;
    }
}

// Works on the skeleton that holds the table pointers and on its own bindings. Instances aren't
// reached from here; they pick up the new address at their next RunOperators.
void Skeleton::RelocateOperatorTables(std::ptrdiff_t delta) {
    if (!header_) return;
    header_ += delta;
    inputs_ += delta;
    operators_ += delta;
    drivers_ += delta;
    for (std::uint32_t i = 0; bindings_ && i < operatorCount_; ++i) bindings_[i].driverBase = drivers_;
}

// Only the computed marks are reset; the measured values stay until GetOperatorInput overwrites
// them.
void Skeleton::ClearOperatorInputs() {
    for (std::uint32_t i = 0; i < inputCount_; ++i) work_[i].computed = 0;
}

void Skeleton::RunOperators() {
    // Cleared before the early exit, so the flag goes off even when there are no operators to run.
    flags_ &= static_cast<std::uint8_t>(~kOperatorPass);
    if (!(flags_ & kOperatorsEnabled) || !Tables().header_ || !bindings_) return;
    // Detects that the prototype's tables have moved since the last run. All bindings share one
    // base, so comparing the first is enough, and the stored offsets stay valid because the data
    // moved as a whole.
    if (bindings_[0].driverBase != Tables().drivers_)
        for (std::uint32_t i = 0; i < operatorCount_; ++i) bindings_[i].driverBase = Tables().drivers_;
    // Must come before ApplyOperators, or the inputs measured from the previous pose would be used
    // again.
    ClearOperatorInputs();
    ApplyOperators();
}

namespace {

// A joint's matrix record as operators read it: refreshed first when its parent is operated.
struct Reader {
    Skeleton& s;
    const JointMatrix& operator()(int j) const {
        // Updated at each read, not once, because an operator may have moved the parent since the
        // last read. The returned reference points into the skeleton's live matrix array, so a
        // later update shows through it.
        if (s.GetPose(j)->flags & kPoseParentOperated) s.UpdateJointMatrix(j);
        return *s.GetMatrixRecord(j);
    }
};

}  // namespace

// Measures joint c, optionally blended towards joint d, in the frame of joint a turned by q0. The
// result is kept from its first use: an operator that later moves one of these joints does not
// change what other operators read from this input in the same evaluation, so table order matters.
const OperatorInputWork& Skeleton::GetOperatorInput(int i) {
    OperatorInputWork& w = work_[i];
    if (w.computed) return w;
    w.computed = 1;
    const Reader read{*this};
    const unsigned char* in = Tables().inputs_ + std::size_t{ResourceLoader::kOperatorInputSize} * i;
    const std::int32_t c = S32(in), d = S32(in + 4), a = S32(in + 12);
    const float blend = F32(in + 8);
    const Vector o = Vec4(in + 16), v1 = Vec4(in + 48), v2 = Vec4(in + 64);
    const Quaternion q0 = Quat(in + 32);
    const Quaternion f = a >= 0 ? read(a).modelRotation.multiply(q0) : q0;
    if (c == -1) return w;
    const JointMatrix& cm = read(c);
    Vector p = cm.model[3];
    Quaternion r = cm.modelRotation;
    if (d >= 0) {
        const JointMatrix& dm = read(d);
        // The blend weight moves from c to d: 0 measures c alone, 1 measures d alone.
        p.lerp(cm.model[3], dm.model[3], blend);
        r = Quaternion::slerp(cm.modelRotation, dm.modelRotation, blend);
    }
    Vector rel;
    if (a < 0) {
        rel = RotateVector(Sub3(p, o), f.conjugate());
    } else {
        const JointMatrix& am = read(a);
        // The input's offset is given in a's own space, so it takes a's scale and rotation before
        // it is added to a's position.
        const Vector origin = Add3(am.model[3], RotateVector(Mul(o, am.modelScale), am.modelRotation));
        rel = RotateVector(Sub3(p, origin), f.conjugate());
        Matrix44 scaling, inverse;
        scaling.makeScaling(am.modelScale);
        scaling.inverseAffine(inverse);
        // Divides out the scale of a, so distances are in its local units: with a scale of 2, a
        // point 4 away in model space measures 2.
        inverse.transformVector(rel, Vector(rel.x, rel.y, rel.z, 1.0f));
    }
    w.relative[0] = rel.x;
    w.relative[1] = rel.y;
    w.relative[2] = rel.z;
    w.one = 1.0f;
    w.distance = std::sqrt(rel.x * rel.x + rel.y * rel.y + rel.z * rel.z);
    const Quaternion q = f.conjugate().multiply(r);
    w.rotation = q;
    // q and -q are the same rotation, so the absolute value picks the shorter turn and keeps the
    // angle between 0 and pi. For w = -0.5 it gives 120 degrees, not 240.
    w.rotationAngle = 2.0f * std::acos(std::min(std::fabs(q.w), 1.0f));
    const Vector dir = Normalize3(RotateVector(v1, q));
    // Rounding can put the dot product of two unit vectors just past 1.
    const float e = std::clamp(Dot3(dir, v1), -1.0f, 1.0f);
    w.directionAngle = std::acos(e);
    // Splits q into a swing, which carries v1 onto its turned direction, and a twist about v1. The
    // twist is what remains when the swing is undone, s* q, and is measured further down.
    const Quaternion s = ShortestArc(v1, dir);
    w.swing = s;
    // Half-angle form: the sideways part over 1 + cos is the tangent of half the angle. For v1 and
    // v2 of unit length at right angles, a 90 degree swing straight towards v2 gives 2 * atan2(1,
    // 1), which is pi / 2, in swingAngle2 and 0 in swingAngle1. Operator kind 4 rebuilds a
    // direction from such a pair.
    w.swingAngle1 = 2.0f * std::atan2(-Dot3(Cross3(v1, v2), dir), 1.0f + Dot3(dir, v1));
    w.swingAngle2 = 2.0f * std::atan2(Dot3(dir, v2), 1.0f + Dot3(dir, v1));
    // Gives the sign test below a defined axis when TwistAngle finds no turn and writes none.
    Vector axis = dir;
    float twist = TwistAngle(s.conjugate().multiply(q), axis);
    // The twist axis lies along v1 or against it; the sign makes the angle count about v1 itself.
    // The wrap then brings it into -pi to pi, so three quarters of a turn about v1 reads as a
    // quarter turn back, -pi / 2.
    if (Dot3(axis, v1) < 0.0f) twist = -twist;
    if (twist < -kPi) twist += kTwoPi;
    if (twist > kPi) twist -= kTwoPi;
    w.twistAngle = twist;
    return w;
}

namespace {

// The values the bound drivers set, by target code; `accepted` lists the codes the kind takes.
struct Driven {
    float value[13] = {};
    // Tells a value driven to 0 apart from one that no driver set, which keeps the operator's own
    // default.
    bool set[13] = {};
};

}  // namespace

// Runs the operators in table order. Each one reads model-space records, writes the target's local
// pose and then updates the target's matrix, so later operators see the result of earlier ones.
void Skeleton::ApplyOperators() {
    const Skeleton& tables = Tables();
    const unsigned char* op = tables.operators_;
    const Reader read{*this};
    for (std::uint32_t i = 0; i < operatorCount_; ++i) {
        const std::uint32_t kind = U32(op + 4);
        const std::uint32_t sources = kind == 5 ? U32(op + 36) : kind == 6 ? U32(op + 32) : 0;
        // Found before anything else is decided, so that a skipped operator still advances to the
        // right record.
        const unsigned char* next = op + ResourceLoader::OperatorRecordSize(kind, sources);
        const std::int32_t target = S32(op + 8);
        if (target < 0) {
            op = next;
            continue;
        }
        // Driver values.
        Driven driven;
        const OperatorBinding& b = bindings_[i];
        for (int k = 0; k < 4; ++k) {
            if (!(b.mask & (1u << k))) continue;
            const unsigned char* d = b.driverBase + b.offsets[k];
            // A driver record starts with four 16-bit fields: input index, channel, operator id
            // and target code.
            const OperatorInputWork& input = GetOperatorInput(U16(d));
            const float value = EvaluateDriver(d, Channel(input, U16(d + 2)));
            const std::uint32_t code = U16(d + 6);
            // Codes 0 to 2 are translation axes, 6 and 7 the swing angles, 8 the roll, and 10 to
            // 12 scale axes. The check also keeps the code inside the 13 entries of Driven; a
            // refused driver is logged and the default stays.
            const bool ok = (kind == 0 && code <= 2) || (kind == 1 && code >= 10 && code <= 12) ||
                            (kind == 3 && code == 8) || (kind == 4 && code >= 6 && code <= 8);
            if (!ok) {
                Log(3, "不正なパラメータが見つかりました : %s", kOperatorNames[kind]);
                continue;
            }
            driven.value[code] = value;
            driven.set[code] = true;
        }
        JointPose& tp = poses_[target];
        const int parent = tp.parent >= 0 && tp.parent < target ? tp.parent : -1;
        // Takes a model-space position and stores it relative to the parent by way of the parent's
        // inverse matrix. It goes to the override translation while the override is on, since that
        // is where the joint's position is then read from.
        const auto storeTranslation = [&](const Vector& position) {
            Vector local = position;
            if (parent >= 0) {
                Matrix44 inverse;
                read(parent).model.inverseAffine(inverse);
                inverse.transformVector(local, Vector(position.x, position.y, position.z, 1.0f));
            }
            const Vector t(local.x, local.y, local.z, 1.0f);
            if (tp.override == 1) tp.overrideTranslation = t;
            else tp.translation = t;
        };
        // Removes the parent's model rotation from g to get the local one. Normalizing keeps
        // rounding from the chained products out of the stored quaternion.
        const auto storeRotation = [&](const Quaternion& g) {
            const Quaternion local = parent >= 0 ? read(parent).modelRotation.conjugate().multiply(g) : g;
            const Quaternion n = NormalizeQ(local);
            tp.rotation = Vector(n.x, n.y, n.z, n.w);
        };
        const auto referenced = [&](std::int32_t r, Quaternion g) {
            return r >= 0 ? read(r).modelRotation.multiply(g) : g;
        };
        switch (kind) {
            // Places the target at a base point plus an offset v whose components drivers may
            // replace. With a reference joint, both take its scale and rotation, and only v is
            // also turned by the operator's orientation.
            case 0: {
                Vector v = Vec4(op + 16);
                for (int c = 0; c < 3; ++c)
                    if (driven.set[c]) v[c] = driven.value[c];
                const Vector base = Vec4(op + 32);
                const Quaternion orientation = Quat(op + 48);
                const std::int32_t r = S32(op + 64);
                Vector position;
                if (r < 0) {
                    position = Add3(RotateVector(v, orientation), base);
                } else {
                    const JointMatrix& rm = read(r);
                    position = Add3(Add3(rm.model[3], RotateVector(Mul(base, rm.modelScale), rm.modelRotation)),
                                    RotateVector(Mul(v, rm.modelScale), rm.modelRotation.multiply(orientation)));
                }
                storeTranslation(position);
                break;
            }
            case 1: {
                Vector v = Vec4(op + 16);
                for (int c = 0; c < 3; ++c)
                    if (driven.set[10 + c]) v[c] = driven.value[10 + c];
                const std::int32_t r = S32(op + 32);
                if (r >= 0) v = Mul(v, read(r).modelScale);
                if (parent >= 0) {
                    const Vector& ps = read(parent).modelScale;
                    // The scale wanted is in model space, so the parent's share is divided out: 2
                    // times a reference scale of 1.5 is 3, and under a parent scaled by 3 the
                    // local scale becomes 1.
                    tp.scale = Vector(v.x / ps.x, v.y / ps.y, v.z / ps.z, 1.0f);
                } else {
                    tp.scale = v;
                }
                break;
            }
            case 2:
            case 3: {
                // The two kinds share this block but keep their fields at different offsets. Kind
                // 2 follows the input's whole rotation; kind 3 follows only the swing and adds its
                // own roll.
                const std::uint32_t base = kind == 2 ? 32 : 48;
                const std::int32_t input = S32(op + base);
                const float weight = F32(op + base + 4), fixed = F32(op + base + 8);
                Quaternion g;
                if (input >= 0) {
                    const OperatorInputWork& w = GetOperatorInput(input);
                    const Quaternion from = kind == 2 ? w.rotation : w.swing;
                    // A fixed angle of 0 means the weight decides: 0.5 follows half of the input's
                    // rotation. With any other fixed angle the weight is not used.
                    g = fixed == 0.0f ? Quaternion::slerp(Quaternion(), from, weight) : FixedAngleRotation(from, fixed);
                }
                if (kind == 3) {
                    const float roll = driven.set[8] ? driven.value[8] : 0.0f;
                    if (roll != 0.0f) {
                        const float s = std::sin(roll / 2.0f);
                        // Multiplied on the right, so the roll acts first, about the unswung axis,
                        // and the swing then carries it along.
                        g = g.multiply(Quaternion(F32(op + 32) * s, F32(op + 36) * s, F32(op + 40) * s, std::cos(roll / 2.0f)));
                    }
                }
                g = Quat(op + 16).multiply(g);
                storeRotation(referenced(S32(op + (kind == 2 ? 44 : 64)), g));
                break;
            }
            case 4: {
                const float sigma = driven.set[6] ? driven.value[6] : 0.0f;
                const float tau = driven.set[7] ? driven.value[7] : 0.0f;
                const float roll = driven.set[8] ? driven.value[8] : 0.0f;
                const Vector x = Vec4(op + 32), y = Vec4(op + 48), z = Vec4(op + 64);
                Quaternion g;
                if (sigma != 0.0f || tau != 0.0f) {
                    const float a = std::tan(sigma / 2.0f), bb = std::tan(tau / 2.0f);
                    // Inverse of the swing angles measured in GetOperatorInput. For perpendicular
                    // unit axes, dir comes out at unit length, as ShortestArc needs. With sigma 0
                    // and tau 90 degrees, a is 0, bb is 1 and k is 1, so dir is exactly y.
                    const float k = 2.0f / (a * a + bb * bb + 1.0f);
                    const Vector dir = Add3(Add3(Scale3(x, k - 1.0f), Scale3(y, k * bb)), Scale3(z, -k * a));
                    g = ShortestArc(x, dir);
                }
                if (roll != 0.0f) {
                    const float s = std::sin(roll / 2.0f);
                    g = g.multiply(Quaternion(x.x * s, x.y * s, x.z * s, std::cos(roll / 2.0f)));
                }
                g = Quat(op + 16).multiply(g);
                storeRotation(referenced(S32(op + 92), g));
                break;
            }
            case 5: {
                const bool rotate = op[32] != 0, scaled = op[33] != 0;
                Vector blended(0, 0, 0, 1), scale(1, 1, 1, 1);
                Quaternion rotation;
                float total = 0.0f;
                for (std::uint32_t k = 0; k < sources; ++k) {
                    const unsigned char* src = op + 48 + 32 * std::size_t{k};
                    const std::int32_t j = S32(src + 16);
                    const float weight = F32(src + 20);
                    // Written as a negated comparison so that a NaN weight is skipped along with
                    // zero and negative ones. It also means total is above 0 at the division.
                    if (j < 0 || !(weight > 0.0f)) continue;
                    total += weight;
                    // Running average: each source pulls the result by its share of the weight so
                    // far. Weights 1 and 3 give shares of 1 and 0.75, leaving the first source
                    // with 0.25 in the end.
                    const float f = weight / total;
                    const JointMatrix& jm = read(j);
                    Vector offset = Vec4(src);
                    if (scaled) offset = Mul(offset, jm.modelScale);
                    if (rotate) offset = RotateVector(offset, jm.modelRotation);
                    const Vector point = Add3(jm.model[3], offset);
                    if (scaled) scale.lerp(scale, jm.modelScale, f);
                    if (rotate) rotation = Quaternion::slerp(rotation, jm.modelRotation, f);
                    blended.lerp(blended, point, f);
                }
                Vector offset = Vec4(op + 16);
                if (scaled) offset = Mul(offset, scale);
                if (rotate) offset = RotateVector(offset, rotation);
                storeTranslation(Add3(blended, offset));
                break;
            }
            case 6: {
                Quaternion g;
                float total = 0.0f;
                bool first = true;
                for (std::uint32_t k = 0; k < sources; ++k) {
                    const unsigned char* src = op + 48 + 32 * std::size_t{k};
                    const std::int32_t j = S32(src + 16);
                    const float weight = F32(src + 20);
                    if (j < 0 || !(weight > 0.0f)) continue;
                    total += weight;
                    const Quaternion turned = read(j).modelRotation.multiply(Quat(src));
                    // The first usable source is taken whole, and later ones turn the result
                    // towards themselves by their share. With more than two sources the outcome
                    // can depend on their order, as slerp steps do not commute.
                    g = first ? turned : Quaternion::slerp(g, turned, weight / total);
                    first = false;
                }
                storeRotation(g.multiply(Quat(op + 16)));
                break;
            }
            case 7: {
                // A target without a parent aims from the root record (the identity).
                if (parent >= 0 && (poses_[parent].flags & kPoseParentOperated)) {
                    // Parent first, because the target's matrix is built from it. The target needs
                    // this explicit update because MarkParentOperated never flags a joint that is
                    // itself a target, so a Reader would not refresh it.
                    UpdateJointMatrix(parent);
                    UpdateJointMatrix(target);
                } else if (parent >= 0 && (poses_[parent].flags & kPoseOperatorTarget)) {
                    // Here the parent is itself a target, so its own operator updates its matrix;
                    // only the aimed joint has to follow.
                    UpdateJointMatrix(target);
                }
                const JointMatrix& pm = matrices_[parent];
                const Vector tpos = matrices_[target].model[3];
                const Vector aimAxis = Vec4(op + 32), upAxis = Vec4(op + 48), sideAxis = Vec4(op + 64);
                const Vector localAim = Vec4(op + 80), localUp = Vec4(op + 96);
                Vector aim;
                read(S32(op + 112)).model.transformVector(aim, Vector(localAim.x, localAim.y, localAim.z, 1.0f));
                const std::int32_t upJoint = S32(op + 116);
                Quaternion g;
                if (upJoint < 0) {
                    // Without an up joint the aim is solved in the parent's frame turned by the
                    // operator's rest rotation, and the shortest arc adds no roll beyond what the
                    // aim needs.
                    const Quaternion h = pm.modelRotation.multiply(Quat(op + 16));
                    const Vector dir = Normalize3(RotateVector(Sub3(aim, tpos), h.conjugate()));
                    g = h.multiply(ShortestArc(aimAxis, dir));
                } else {
                    Vector up;
                    read(upJoint).model.transformVector(up, Vector(localUp.x, localUp.y, localUp.z, 1.0f));
                    const Vector a = Normalize3(Sub3(aim, tpos));
                    // Builds a right-angled frame around the aim direction: c is perpendicular to
                    // both aim and up, and u is the up direction with its part along the aim
                    // removed.
                    const Vector c = Normalize3(Cross3(a, Sub3(up, tpos)));
                    const Vector u = Normalize3(Cross3(c, a));
                    Matrix44 m, n, mn;
                    m.setIdentity();
                    n.setIdentity();
                    // Holds the three local axes as columns, so a row vector times m gives its
                    // parts along aim, up and side. The rows of n then rebuild it from a, u and c:
                    // for unit axes at right angles, aimAxis becomes (1, 0, 0) and then a.
                    for (int r = 0; r < 3; ++r) m[r] = Vector(aimAxis[r], upAxis[r], sideAxis[r], 0.0f);
                    n[0] = Vector(a.x, a.y, a.z, 0.0f);
                    n[1] = Vector(u.x, u.y, u.z, 0.0f);
                    n[2] = Vector(c.x, c.y, c.z, 0.0f);
                    n.multiply(mn, m);  // m first
                    g = Quaternion::fromMatrix(mn);
                }
                storeRotation(g);
                break;
            }
            default:
                break;
        }
        // Brings the target's matrix in line with the pose just written, before the next operator
        // can read it.
        UpdateJointMatrix(target);
        op = next;
    }
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
