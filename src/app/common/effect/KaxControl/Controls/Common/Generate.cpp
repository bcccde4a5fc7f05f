/*
 * Creates child units and feeds their inputs. One attempt first draws against the probability,
 * then picks a template, computes a position and direction from the form, creates the unit, and
 * sends the record to its placement inputs, followed by rotation and scale if the form asks for
 * them. Engine access and randomness come through the host, so the number and order of draws shape
 * all later results. Matrices act on row vectors, with the translation in the fourth row. The
 * shell position and the outline drawing stand apart from that path and take their generator or
 * canvas directly.
 */
#include "Generate.h"

#include <util/lib_sys/DebugLog.h>

#include <atomic>

#include "../Utility.h"

#include <Kiva/Engine/Vfx/Kax/Control/Controls/MatrixComposition.h>

#include <cmath>
#include <cstring>

namespace vireo::effect::KaxControl::Controls {

namespace {

// Parameters are four-float values of which scalar settings use x alone; a missing one counts as
// 0.
float first(const Vector* v) { return v ? v->x : 0.0f; }
float draw(GenerationHost& host) { return unitFromWord(host.random().Next()); }

float length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A zero (or not finite) length stays zero.
Vector normalise3(const Vector& v, float w) {
    const float l = length3(v);
    // Written as !(l > 0) so that a NaN length is caught too. For (3, 0, 4) the length is 5 and
    // the result (0.6, 0, 0.8); w is set by the caller and takes no part in the length.
    if (!(l > 0.0f) || !std::isfinite(l)) return Vector(0, 0, 0, w);
    return Vector(v.x / l, v.y / l, v.z / l, w);
}

// Row vector times matrix: p.w multiplies the translation row, so a point with w = 1 is moved
// while a direction with w = 0 is only turned and scaled.
Vector transform(const Vector& p, const Matrix44& m) {
    return Vector(p.x * m.row[0].x + p.y * m.row[1].x + p.z * m.row[2].x + p.w * m.row[3].x,
                  p.x * m.row[0].y + p.y * m.row[1].y + p.z * m.row[2].y + p.w * m.row[3].y,
                  p.x * m.row[0].z + p.y * m.row[1].z + p.z * m.row[2].z + p.w * m.row[3].z,
                  p.x * m.row[0].w + p.y * m.row[1].w + p.z * m.row[2].w + p.w * m.row[3].w);
}

// The general inverse; a singular matrix gives the identity.
Matrix44 inverse(const Matrix44& m) {
    // The matrix is flattened row by row, then inv is filled with the transposed cofactors (the
    // adjugate), which become the inverse once divided by the determinant.
    float a[16], inv[16];
    for (int r = 0; r < 4; ++r) {
        a[r * 4 + 0] = m.row[r].x, a[r * 4 + 1] = m.row[r].y, a[r * 4 + 2] = m.row[r].z, a[r * 4 + 3] = m.row[r].w;
    }
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first row, reusing the cofactors in the first column of inv. For a
    // diagonal of 2, 2, 2, 1, inv[0] is 4 and det is 8, so the first element of the result is 4 /
    // 8 = 0.5.
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix44 out{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    if (det == 0.0f || !std::isfinite(det)) return out;
    for (int r = 0; r < 4; ++r)
        out.row[r] = Vector(inv[r * 4] / det, inv[r * 4 + 1] / det, inv[r * 4 + 2] / det, inv[r * 4 + 3] / det);
    return out;
}

// The mask covers bits 1 to 6, the six axis directions; the surface bit alone does not count.
bool hasAxisBits(std::uint8_t flags) { return (flags & 0x7e) != 0; }

}  // namespace

// The cotangent of half the field of view, about 3.17.
float screenScale35() { return 1.0f / std::tan(kScreenFieldOfView * 0.5f); }

const void* pickGenerateUnit(GenerationHost& host, const GenerateUnitSource& source) {
    if (source.kind == 1) return source.single;
    if (source.kind != 2) return nullptr;
    if (!source.entries || source.count <= 0) {
        VIREO_CONTROL_REPORT(host.work(), kReportNotice, "unit list is empty ユニットの発生リストが空です");
        return nullptr;
    }
    // Each entry owns a half-open interval as long as its weight. With weights 1 and 3 the total
    // is 4; a draw of 0.5 gives target 2, which falls in [1, 4) and picks the second entry. A zero
    // weight makes an empty interval that no target can hit.
    float total = 0.0f;
    for (std::int32_t i = 0; i < source.count; ++i) total += source.entries[i].weight;
    const float target = draw(host) * total;  // drawn even for one entry
    float start = 0.0f;
    for (std::int32_t i = 0; i < source.count; ++i) {
        const float end = start + source.entries[i].weight;
        if (target >= start && target < end) return source.entries[i].unit;
        start = end;
    }
    // Rounding at the top, or weights that never rise above zero.
    return source.entries[0].unit;
}

float randomAxisValue(EffectRandom& random, bool positive, bool negative) {
    // The word is drawn before the bits are looked at, so an axis uses one draw whatever its
    // flags. For u = 0.25 the results are -0.5 with both bits, 0.25 with positive only and -0.25
    // with negative only.
    const float u = unitFromWord(random.Next());
    if (positive && negative) return 2.0f * u - 1.0f;
    if (positive) return u;
    if (negative) return -u;
    return 0.0f;
}

// The result is an offset in the form's own space, except for the model form, whose vertex comes
// from the host. Only a failed vertex returns false; an unknown type succeeds with zero vectors.
bool computeFormPosition(GenerationHost& host, const GenerationForm& form, Vector& position, Vector& direction) {
    position = Vector(0, 0, 0, 0);
    direction = Vector(0, 0, 0, 0);
    const std::uint8_t f = form.axisFlags;
    switch (form.type) {
    case kFormPoint:
        // Leaves before the screen scaling, which could not change a zero offset anyway.
        return true;
    case kFormModel:
        if (!host.nextVertex(position, direction)) return false;
        break;
    case kFormNone:
        break;
    case kFormSphere:
    case kFormBox:
    case kFormCylinder: {
        // Without any allowed direction the point stays at the centre and no random words are
        // used.
        if (!hasAxisBits(f)) return true;
        EffectRandom& r = host.random();
        const Vector v(randomAxisValue(r, f & 0x02, f & 0x04), randomAxisValue(r, f & 0x08, f & 0x10),
                       randomAxisValue(r, f & 0x20, f & 0x40), 0.0f);
        const bool surface = (f & kAxisSurfaceOnly) != 0;
        if (form.type == kFormSphere) {
            // With radius 2, addition 1 and a draw of 0.5 the radius is 2.5. Unless only the
            // surface is wanted, a second draw pulls the point inwards: another 0.5 gives 1.25.
            float radius = first(form.radius) + draw(host) * form.radiusAddition;
            if (!surface) radius *= draw(host);
            const Vector n = normalise3(v, 0.0f);
            position = Vector(n.x * radius, n.y * radius, n.z * radius, 0.0f);
            // Taken from the finished position rather than from n, so a zero radius gives a zero
            // direction and a negative one points the other way.
            direction = normalise3(position, 0.0f);
        } else if (form.type == kFormBox) {
            float p[3] = {v.x, v.y, v.z};
            if (surface) {
                std::int32_t largest = 0;
                for (std::int32_t i = 1; i < 3; ++i)
                    if (std::fabs(p[i]) >= std::fabs(p[largest])) largest = i;  // a later one wins a tie
                // Pushes the dominant axis out to a face. From (0.2, -0.9, 0.5) y becomes -1, and
                // with half sizes 2, 3, 4 and no additions the point is (0.4, -3, 2).
                p[largest] = p[largest] > 0.0f ? 1.0f : -1.0f;
            }
            const Vector half = form.halfSize ? *form.halfSize : Vector(0, 0, 0, 0);
            const float h[3] = {half.x, half.y, half.z};
            // Each axis draws its own share of its addition, so the box grows independently along
            // x, y and z.
            for (std::int32_t i = 0; i < 3; ++i) p[i] = (h[i] + draw(host) * form.boxAdditions[i]) * p[i];
            position = Vector(p[0], p[1], p[2], 0.0f);
            direction = normalise3(position, 0.0f);
        } else {
            const float angle = std::atan2(v.x, v.z);
            const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
            const float radius = first(form.radius);
            float radial = 0.0f, y = v.y;
            // Chooses between cap and side. For v = (0.3, 0.8, 0.4) the horizontal length 0.5 is
            // below 0.8, so the point lies on the top cap at a drawn radius. With y = -0.2 it lies
            // on the side at the full radius and keeps y = -0.2 as its share of the half height.
            if (surface && horizontal < std::fabs(v.y)) {
                y = v.y >= 0.0f ? 1.0f : -1.0f;
                radial = draw(host) * radius;
            } else if (surface) {
                radial = radius;
            } else {
                radial = draw(host) * radius;
            }
            // The addition comes on top in all three cases, so even a side point can lie beyond
            // the base radius.
            radial += draw(host) * form.radiusAddition;
            const float height = first(form.halfHeight) + draw(host) * form.heightAddition;
            position = Vector(std::cos(angle) * radial, y * height, std::sin(angle) * radial, 0.0f);
            // A point on the axis has no sideways direction: zero, not NaN.
            direction = normalise3(Vector(position.x, 0.0f, position.z, 0.0f), 0.0f);
        }
        break;
    }
    default:
        return true;
    }
    if (form.screenScaled) {
        // A camera scale of 0 means there is none, and skipping it avoids a division by zero. A
        // camera with half the 35-degree scale gives k = 2, doubling the offset; the direction is
        // left as it is.
        const float camera = host.cameraVerticalScale();
        if (camera != 0.0f) {
            const float k = screenScale35() / camera;
            position = Vector(position.x * k, position.y * k, position.z * k, position.w * k);
        }
    }
    return true;
}

bool makeGenerationRecord(GenerationHost& host, const GenerationForm& form, GenerationRecord& record) {
    // Clears the unset words as well, because the whole record is later sent to the inputs by
    // size.
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    record.valueA = form.type == kFormPoint ? 0.0f : first(form.valueA);
    record.valueB = form.type == kFormPoint ? 0.0f : first(form.valueB);
    if (!computeFormPosition(host, form, record.position, record.direction)) return false;
    // The form code leaves w at 0 or at whatever the vertex brought, so both are fixed here: 1 for
    // a point, 0 for a direction.
    record.position.w = 1.0f;
    record.direction.w = 0.0f;
    return true;
}

void transformGenerationRecord(GenerationRecord& record, std::int32_t mode, const Matrix44& generating,
                               const Matrix44& parent) {
    if (mode != 0 && mode != 1) return;
    Vector p(record.position.x, record.position.y, record.position.z, 1.0f);
    Vector d(record.direction.x, record.direction.y, record.direction.z, 0.0f);
    p = transform(p, generating);
    d = transform(d, generating);
    if (mode == 1) {
        // Carries the world result into the parent's space. With a generating translation of 10
        // and a parent translation of 4 along x, a point at the origin ends at 6. A singular
        // parent inverts to the identity, which leaves the world result standing.
        const Matrix44 local = inverse(parent);
        p = transform(p, local);
        d = transform(d, local);
    }
    record.position = Vector(p.x, p.y, p.z, 1.0f);
    // The direction is not normalised again, so a generating matrix with scale 2 doubles its
    // length.
    record.direction = Vector(d.x, d.y, d.z, 0.0f);
}

Matrix44 normalizedRotationMatrix(const Matrix44& m) {
    Matrix44 out = m;
    // Each row keeps its own w, and the translation row is not touched.
    for (int r = 0; r < 3; ++r) out.row[r] = normalise3(m.row[r], m.row[r].w);
    return out;
}

void passChildInputs(GenerationHost& host, void* unit, std::int32_t slot, const Vector& vector, const Vector* a,
                     const Vector* b) {
    const Vector zero(0, 0, 0, 0);
    const Vector value[3] = {vector, a ? *a : zero, b ? *b : zero};
    const std::int32_t n = host.inputCount(unit, slot);
    // All inputs of the slot receive the same three vectors; a count of 0 sends nothing.
    for (std::int32_t i = 0; i < n; ++i) host.sendInput(unit, slot, i, value, sizeof value);
}

bool generateOne(GenerationHost& host, const GenerationData& data, const GenerationTarget& target) {
    // Losing the draw is a normal outcome, hence true; false is kept for real failures. A draw
    // equal to the probability still generates.
    if (draw(host) > data.probability) return true;
    const void* unitTemplate = pickGenerateUnit(host, data.units);
    if (!unitTemplate) {
        VIREO_CONTROL_REPORT(host.work(), kReportNotice, "can't get generate resource 発生リそースが取得出来ませんでした");
        return false;
    }
    // The position is worked out before the unit is created, so a failing form leaves no
    // half-prepared unit behind.
    GenerationRecord record;
    if (!makeGenerationRecord(host, data.form, record)) {
        VIREO_CONTROL_REPORT(host.work(), kReportNotice, "can't get form position 発生座標を取得出来ませんでした");
        return false;
    }
    void* unit = host.createUnit(unitTemplate);
    if (!unit) {
        VIREO_CONTROL_REPORT(host.work(), kReportNotice, "can't create unit ユニットを作成出来ませんでした");
        return false;
    }
    const std::int32_t n = host.inputCount(unit, target.placementSlot);
    if (n > 0) {
        // The kind of input 0 sets the space for the whole slot: the record is transformed once,
        // then the same bytes go to each input.
        transformGenerationRecord(record, host.inputKind(unit, target.placementSlot, 0), target.generating,
                                  target.parent);
        for (std::int32_t i = 0; i < n; ++i) host.sendInput(unit, target.placementSlot, i, &record, sizeof record);
    }
    if (data.form.type != kFormPoint && data.form.passRotationAndScale) {
        const Matrix44& m = target.generating;
        Vector angles(0, 0, 0, 0);
        // Scale is removed first so that the host gets plain rotation rows. If it cannot convert
        // them, the unit still gets zero angles and generation goes on.
        if (!host.eulerAngles(normalizedRotationMatrix(m), angles)) angles = Vector(0, 0, 0, 0);
        passChildInputs(host, unit, target.rotationSlot, angles, data.form.rotationValues[0],
                        data.form.rotationValues[1]);
        // The row lengths are the scale along each axis; they are never negative, so mirroring
        // does not show in them.
        const Vector scale(length3(m.row[0]), length3(m.row[1]), length3(m.row[2]), 0.0f);
        passChildInputs(host, unit, target.scaleSlot, scale, data.form.scaleValues[0], data.form.scaleValues[1]);
    }
    return true;
}

bool generateMany(GenerationHost& host, const GenerationData& data, const GenerationTarget& target) {
    const float count = first(data.count);
    // 2147483520 is the largest float below 2^31, which keeps the conversion to int32 in range. A
    // count of 2.9 makes 2 attempts; 0.5, NaN or a missing count makes none.
    const std::int32_t n = count >= 1.0f ? static_cast<std::int32_t>(std::trunc(std::fmin(count, 2147483520.0f))) : 0;
    for (std::int32_t i = 0; i < n; ++i) generateOne(host, data, target);
    return true;
}

Vector randomShellPosition(EffectRandom& random, const ShellForm& form) {
    namespace E = Varn::Kiva::Engine::Vfx::Kax::Control::Controls;
    constexpr float kPi = 3.14159265358979f;
    // Four separate statements fix the order of the draws: three angles, then the radius.
    // Reordering them would change the positions a given generator state produces.
    const float a = signedFromWord(random.Next()) * kPi;
    const float b = signedFromWord(random.Next()) * kPi;
    const float c = signedFromWord(random.Next()) * kPi;
    Matrix44 turn;
    E::MakeRotation(turn, kShellRotationOrder, Vector(a, b, c, 0.0f));
    const float s = signedFromWord(random.Next());
    // The point starts on the x axis and is then turned. With base 10, range 2 and s = -0.5 its
    // distance is 9.
    Vector p = transform(Vector(form.radiusBase + s * form.radiusRange, 0.0f, 0.0f, 1.0f), turn);
    // Scaling comes after the random turn and before the form's own rotation, so the sphere is
    // first stretched along its axes and then tilted as a whole.
    p = Vector(p.x * form.scale.x, p.y * form.scale.y, p.z * form.scale.z, 1.0f);
    Matrix44 own;
    E::MakeRotation(own, kShellRotationOrder, form.rotation);
    p = transform(p, own);
    return Vector(p.x, p.y, p.z, 1.0f);
}

// Shows the base sizes only: the random additions, axis flags and screen scaling are not drawn.
// Point and none forms draw nothing.
void debugDrawGenerationForm(const GenerationForm& form, const Matrix44& at, bool hasCurrentVertex,
                             GenerationCanvas& canvas) {
    static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    switch (form.type) {
    case kFormSphere:
        canvas.sphere(at, first(form.radius), kBlack);
        break;
    case kFormBox: {
        const Vector h = form.halfSize ? *form.halfSize : Vector(0, 0, 0, 0);
        canvas.box(Vector(-h.x, -h.y, -h.z, 1.0f), Vector(h.x, h.y, h.z, 1.0f), at, kBlack);
        break;
    }
    case kFormCylinder: {
        const float h = first(form.halfHeight);
        // The matrix is applied to the two end points here, while the radius is passed on
        // unscaled.
        canvas.cylinder(transform(Vector(0, -h, 0, 1), at), transform(Vector(0, h, 0, 1), at), first(form.radius),
                        kBlack);
        break;
    }
    case kFormModel:
        if (hasCurrentVertex) canvas.model(at);
        break;
    default:
        break;
    }
}

bool prepareVertexEmission(const void*, const VertexList* list, void** emission) {
    if (emission) *emission = nullptr;
    static std::atomic<bool> said{false};
    // The exchange lets only one caller print, even with several threads, and the flag is not
    // touched when a list was given.
    if (!list && !said.exchange(true)) debugPrintf("vertex emission: the effect model has no vertex lists\n");
    return false;
}

void releaseVertexEmission(void*) {}

}  // namespace vireo::effect::KaxControl::Controls
