/*
 * Builds a camera rail, a set of curves sharing one parameter, and places the camera on it from
 * the player's position. A rail comes either from a binary blob, which is checked, converted to
 * little-endian in place and turned into NURBS curves, or from vertex arrays turned into splines.
 * Both routes clear the old rail first and set bit 0 of flags last. After that, follow finds the
 * parameter nearest the player on the guide curve and evaluates the other curves there.
 */
#include <app/common/field/FieldPlayerRailCamera.h>

#include <app/common/field/camera/CameraMath.h>
#include <util/lib_gf/Curve.h>
#include <util/lib_gf/Geometry.h>
#include <util/lib_sys/DebugLog.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace vireo::field {
namespace {

constexpr std::uint8_t kMark[4] = {0x2A, 0x54, 0xAA, 0x67};
// The same mark as a word: a big-endian blob stores the bytes in the order above, a little-endian
// one reversed, so the mark must agree with the state byte.
constexpr std::uint32_t kMarkWord = 0x2A54AA67u;
constexpr std::int32_t kArcRows = 64;
// Order is knots minus control points, so 4 points may carry 6 to 12 knots.
constexpr std::uint32_t kMaxRailCurveOrder = 8;
constexpr std::uint32_t kDataSheetRole = 19;

// Assembles the word byte by byte, so neither alignment nor the host's byte order matters: 00 00
// 01 00 is 256 big-endian and 65536 little-endian.
std::uint32_t readWord(const std::uint8_t* p, bool bigEndian) {
    return bigEndian ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                     : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}
float readFloat(const std::uint8_t* p, bool bigEndian) { return std::bit_cast<float>(readWord(p, bigEndian)); }

// An array {u32 count; count x elementSize bytes} at offset, inside total.
bool checkArray(const std::uint8_t* blob, std::uint32_t total, bool bigEndian, std::uint32_t offset,
                std::uint32_t elementSize, std::uint32_t* count) {
    if (offset % 4 != 0 || std::uint64_t(offset) + 4 > total) return false;
    *count = readWord(blob + offset, bigEndian);
    // The sum is 64-bit because a count of 0x40000000 with 4-byte elements would wrap to 0 in 32
    // bits and pass.
    return std::uint64_t(offset) + 4 + std::uint64_t(*count) * elementSize <= total;
}

}  // namespace

// Checks the offsets and counts that assignFromResource later reads through without bounds checks
// of its own. out is written only on success and why only on refusal.
bool checkRailCameraBlob(const std::uint8_t* blob, std::uint32_t size, RailBlobLayout* out, const char** why) {
    auto refuse = [why](const char* text) {
        *why = text;
        return false;
    };
    if (!blob || size < kRailBlobHeaderSize) return refuse("shorter than its header");
    if (std::memcmp(blob, "cam", 3) != 0) return refuse("no \"cam\" magic");
    if (blob[4] != 'u' && blob[4] != 'e') return refuse("unknown state byte");
    const bool big = blob[4] == 'u';
    if (big ? std::memcmp(blob + 12, kMark, 4) != 0 : readWord(blob + 12, false) != kMarkWord)
        return refuse("wrong format mark");
    const std::uint32_t total = readWord(blob + 8, big);
    // The offsets below are held to this total, not to size, and a multiple of 4 lets the
    // conversion swap whole words.
    if (total < kRailBlobHeaderSize || total > size || total % 4 != 0) return refuse("total length past the blob");
    RailBlobLayout layout;
    layout.bigEndian = big;
    layout.total = total;
    layout.header = readWord(blob + 16, big);
    if (layout.header % 4 != 0 || std::uint64_t(layout.header) + 20 > total) return refuse("header record past the end");
    for (std::int32_t c = 0; c < kRailBlobCurveCount; ++c) {
        RailBlobCurve& curve = layout.curves[c];
        curve.knots = readWord(blob + 20 + 12 * c, big);
        curve.points = readWord(blob + 24 + 12 * c, big);
        curve.weights = readWord(blob + 28 + 12 * c, big);
        std::uint32_t weightCount = 0;
        if (!checkArray(blob, total, big, curve.knots, 4, &curve.knotCount) ||
            !checkArray(blob, total, big, curve.points, 16, &curve.pointCount) ||
            !checkArray(blob, total, big, curve.weights, 4, &weightCount))
            return refuse("an array past the end");
        // The curve's basis recurses once per order: a larger order is no rail curve and would
        // cost exponential time.
        if (curve.pointCount < 2 || weightCount != curve.pointCount ||
            std::uint64_t(curve.knotCount) < std::uint64_t(curve.pointCount) + 2 ||
            std::uint64_t(curve.knotCount) > std::uint64_t(curve.pointCount) + kMaxRailCurveOrder)
            return refuse("knots, control points and weights do not make a curve");
        const std::uint8_t* k = blob + curve.knots + 4;
        float previous = -INFINITY;
        for (std::uint32_t i = 0; i < curve.knotCount; ++i) {
            const float v = readFloat(k + 4 * i, big);
            // Equal neighbours pass, as repeated knots such as 0, 0, 1, 1 are normal in a NURBS
            // curve.
            if (!std::isfinite(v) || v < previous) return refuse("knots not finite and non-decreasing");
            previous = v;
        }
        // previous now holds the last knot; a vector of equal knots would leave no range for the
        // arc table.
        if (!(readFloat(k, big) < previous)) return refuse("knots span no range");
        const std::uint8_t* w = blob + curve.weights + 4;
        for (std::uint32_t i = 0; i < curve.pointCount; ++i) {
            const float v = readFloat(w + 4 * i, big);
            // Weights above 0 keep the weighted sum that a NURBS point is divided by from reaching
            // 0.
            if (!std::isfinite(v) || !(v > 0.0f)) return refuse("a weight not finite and above 0");
        }
        const std::uint8_t* p = blob + curve.points + 4;
        for (std::uint32_t i = 0; i < curve.pointCount * 4; ++i)
            if (!std::isfinite(readFloat(p + 4 * i, big))) return refuse("a control point not finite");
    }
    *out = layout;
    return true;
}

// Swaps each word after the first 8 bytes, the mark included, and sets the state byte to 'e', so
// the same blob can later be checked and assigned again as little-endian. The layout keeps
// bigEndian set: a second call with it would swap the words back.
void convertRailCameraBlob(std::uint8_t* blob, const RailBlobLayout& layout) {
    if (!layout.bigEndian) return;
    for (std::uint32_t at = 8; at + 4 <= layout.total; at += 4) {
        std::swap(blob[at], blob[at + 3]);
        std::swap(blob[at + 1], blob[at + 2]);
    }
    blob[4] = 'e';
}

FieldPlayerRailCamera::FieldPlayerRailCamera() = default;
FieldPlayerRailCamera::~FieldPlayerRailCamera() = default;

// The curves go before the knots they were built from. The clip distances and the other flag bits
// keep their values.
void FieldPlayerRailCamera::unassign() {
    eye_.reset();
    aim_.reset();
    up_.reset();
    direction_.reset();
    guide_.reset();
    fovCurve_.reset();
    fovSpline_.reset();
    knots_.clear();
    guidePoints.clear();
    guideTable.clear();
    flags &= ~1u;
}

// Changes the caller's blob when it is big-endian. A refusal leaves the camera unassigned, not on
// its former rail, because the old curves are dropped first.
bool FieldPlayerRailCamera::assignFromResource(std::uint8_t* blob, std::uint32_t size, const FixedName& key) {
    unassign();
    RailBlobLayout layout;
    const char* why = "";
    if (!checkRailCameraBlob(blob, size, &layout, &why)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kDataSheetRole, "レールカメラ<%s>のデータが壊れています: %s",
                         key.c_str(), why);
        return false;
    }
    convertRailCameraBlob(blob, layout);
    std::unique_ptr<Gf::ICurve3D> curves[kRailBlobCurveCount];
    knots_.resize(kRailBlobCurveCount);
    for (std::int32_t c = 0; c < kRailBlobCurveCount; ++c) {
        const RailBlobCurve& rc = layout.curves[c];
        std::vector<float>& knots = knots_[c];
        knots.resize(rc.knotCount);
        for (std::uint32_t i = 0; i < rc.knotCount; ++i) knots[i] = readFloat(blob + rc.knots + 4 + 4 * i, false);
        std::vector<Vector> points(rc.pointCount);
        for (std::uint32_t i = 0; i < rc.pointCount; ++i) {
            const std::uint8_t* p = blob + rc.points + 4 + 16 * i;
            // The weight travels in w; the fourth float stored with each point is checked but not
            // used.
            points[i] = Vector(readFloat(p, false), readFloat(p + 4, false), readFloat(p + 8, false),
                               readFloat(blob + rc.weights + 4 + 4 * i, false));
        }
        auto nurbs = std::make_unique<Gf::Nurbs>(points.data(), std::int32_t(rc.pointCount), knots.data(),
                                                 std::int32_t(rc.knotCount), nullptr, 0, 3.0f);
        // The arc-length table over the knot range, which the curve's parameter follows.
        auto* table = new Gf::NurbsArcEntry[kArcRows];
        float length = 0.0f;
        Vector previous;
        bool finite = true;
        for (std::int32_t r = 0; r < kArcRows; ++r) {
            // The last row takes lastKnot itself, since the arithmetic could round past the range.
            // On knots from 0 to 1, row 21 sits at 21/63, a third of the way.
            const float u = r + 1 == kArcRows ? nurbs->lastKnot
                                              : nurbs->firstKnot + (nurbs->lastKnot - nurbs->firstKnot) * r / (kArcRows - 1);
            const Vector p = nurbs->pointAt(u);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) finite = false;
            if (r > 0) length += p.distance3(previous);
            previous = p;
            table[r] = Gf::NurbsArcEntry{p.x, p.y, p.z, length, u};
        }
        nurbs->arcTable = table;
        nurbs->arcCount = kArcRows;
        nurbs->ownsArcTable = true;
        // Control points that all coincide give length 0 and are refused; the negated test also
        // catches a sum that is not a number.
        if (!finite || !(length > 0.0f) || !std::isfinite(length)) {
            reportDebugError(nullptr, __FILE__, __LINE__, kDataSheetRole,
                             "レールカメラ<%s>のデータが壊れています: curve %d has no length", key.c_str(), c);
            unassign();
            return false;
        }
        curves[c] = std::move(nurbs);
    }
    const std::uint8_t* header = blob + layout.header;
    nearClip = readFloat(header + 12, false);
    farClip = readFloat(header + 16, false);
    // The position in the blob decides each curve's role. up_ and fovSpline_ stay empty on this
    // route.
    eye_ = std::move(curves[0]);
    aim_ = std::move(curves[1]);
    direction_ = std::move(curves[2]);
    guide_ = std::move(curves[3]);
    fovCurve_ = std::move(curves[4]);
    flags |= 1u;
    return true;
}

bool FieldPlayerRailCamera::assignFromVertices(const Vector* eye, const Vector* aim, const Vector* guide,
                                               const Vector* up, const float* fieldOfView, std::int32_t count,
                                               float nearClip_, float farClip_) {
    unassign();
    if (count < 2 || !eye || !aim || !guide) return false;
    eye_ = std::make_unique<Gf::CurveSpline3D>(eye, count);
    aim_ = std::make_unique<Gf::CurveSpline3D>(aim, count);
    guide_ = std::make_unique<Gf::CurveSpline3D>(guide, count);
    if (up) up_ = std::make_unique<Gf::CurveSpline3D>(up, count);
    if (fieldOfView) fovSpline_ = std::make_unique<Gf::CurveSpline>(fieldOfView, count);
    guidePoints.assign(guide, guide + count);
    // 32 intervals per vertex plus the closing sample: 2 vertices give 65 samples at steps of
    // 1/64, ending exactly at 1.
    const std::int32_t samples = count * 32 + 1;
    guideTable.resize(samples);
    for (std::int32_t i = 0; i < samples; ++i) guide_->evaluate(float(i) / float(samples - 1), &guideTable[i]);
    nearClip = nearClip_;
    farClip = farClip_;
    flags |= 1u;
    return true;
}

// The result tells whether the resource's field-of-view curve supplied fov, so a rail from
// vertices returns false although its outputs are filled. An unassigned camera returns false and
// writes nothing. Without a field-of-view curve of either kind, fov keeps the caller's value.
bool FieldPlayerRailCamera::follow(Matrix44* out, Vector* aimOut, const Vector& player, float* fov, float* nearOut,
                                   float* farOut) const {
    if (!isAssigned()) return false;
    *nearOut = nearClip;
    *farOut = farClip;
    const Vector q(player.x, player.y + yOffset, player.z, 1.0f);
    float distance = 0.0f;
    float t = guide_->findNearestParameter(q, &distance);
    // Negated so that a parameter that is not a number also becomes 0.
    if (!(t >= 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    if (fovSpline_) *fov = fovSpline_->evaluate(t);
    if (fovCurve_) {
        Vector f;
        fovCurve_->evaluate(t, &f);
        *fov = f.x;
    }
    Vector eye, aim;
    eye_->evaluate(t, &eye);
    aim_->evaluate(t, &aim);
    eye.w = aim.w = 1.0f;
    *aimOut = aim;
    Matrix44 frame;
    if (up_) {
        Vector up;
        up_->evaluate(t, &up);
        Gf::buildLookAtFrame(frame, eye, aim, up);
    } else if (direction_) {
        Vector d;
        direction_->evaluate(t, &d);
        // The direction curve holds positions, so the eye is subtracted to get the up vector: eye
        // (0, 5, 0) and point (0, 6, 0) give (0, 1, 0).
        Gf::buildLookAtFrame(frame, eye, aim, Vector(d.x - eye.x, d.y - eye.y, d.z - eye.z, 0.0f));
    } else {
        camera::lookAtFrame(&frame, eye, aim);
    }
    // The second frame looks from the same eye at the raised player point, and followingRate sets
    // the mix; aimOut keeps the rail's own aim.
    Matrix44 lean;
    camera::lookAtFrame(&lean, eye, q);
    camera::blendCameraMatrix(out, frame, lean, followingRate, false, 0.0f);
    return fovCurve_ != nullptr;
}

}  // namespace vireo::field
