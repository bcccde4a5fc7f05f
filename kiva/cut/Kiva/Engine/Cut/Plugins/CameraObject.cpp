/*
 * Turns a camera binary and a time into one evaluated camera. Resolve lays raw pointers over the
 * binary at its block's current address and builds the curve node; it has to run before Update and
 * runs again when the block moves. Update picks a record with the switcher curve, samples lens and
 * roll, and chains the record's node tracks into eye, up point and aim. The results stay in
 * current_, from which the projection and up vector getters work on demand. Once the block is
 * released the views are null, and Update leaves the last values standing.
 */
#include <Kiva/Engine/Cut/Plugins/CameraObject.h>
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Anim = ::Varn::Kiva::Engine::Dw::Animation;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

constexpr const char* kLabel = "Kiva.Cut.Plugins";
constexpr float kDegrees = 0.017453292f;
constexpr double kTicksPerCameraFrame = 10000.0;
constexpr std::uint32_t kTypeCurves = SGR::MakeTypeCode("ccd");

// Assembles little-endian values byte by byte, so fields may sit at unaligned offsets.
std::uint32_t U16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
float F32(const std::uint8_t* p) {
    const std::uint32_t bits = U32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void Report(const char* message) {
    char text[1024];
    // At most 1022 characters are written here, which leaves room in the 1024 bytes for the
    // newline and the terminator.
    std::snprintf(text, sizeof text - 1, "%s", message);
    std::strcat(text, "\n");
    ::Varn::Kiva::Engine::EngineLog(text, 3);
}

Vector Difference(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }

}  // namespace

// The axis must have unit length, or the rows pick up scale. For axis (0,0,1) and 90 degrees, row
// 0 becomes (0,1,0): x turns towards y.
void makeAxisRotation(Matrix44& out, const Vector& a, float angle) {
    const float c = std::cos(angle), s = std::sin(angle), k = 1.0f - c;
    out.row[0] = Vector(c + k * a.x * a.x, s * a.z + k * a.x * a.y, -s * a.y + k * a.x * a.z, 0.0f);
    out.row[1] = Vector(-s * a.z + k * a.y * a.x, c + k * a.y * a.y, s * a.x + k * a.y * a.z, 0.0f);
    out.row[2] = Vector(s * a.y + k * a.z * a.x, -s * a.x + k * a.z * a.y, c + k * a.z * a.z, 0.0f);
    out.row[3] = Vector(0.0f, 0.0f, 0.0f, 1.0f);
}

// The up direction is turned but not made perpendicular to the view axis. With eye at the origin,
// aim (0,0,1), up point (0,1,0) and a roll of 90 degrees, the result is (1,0,0).
Vector computeCameraUpVector(const Vector& upPoint, const Vector& eye, const Vector& aim, float roll) {
    Vector axis, v;
    Difference(aim, eye).normalize3Fast(axis);
    Difference(upPoint, eye).normalize3Fast(v);
    Matrix44 turn;
    makeAxisRotation(turn, axis, -roll);
    Vector out;
    turn.transformDirection(out, v);
    out.w = 0.0f;
    return out;
}

// Only registers for block moves; the views stay null until Resolve is called, which the factory
// does.
CameraObject::CameraObject(CameraResourceNode* node, Alt::IHandle* block) : node_(node), block_(block) {
    listeners_.reserve(4);
    if (block_) registration_ = block_->AddListener(this, 0);
}

// The curve node goes first because it is built on subBlock_. The node reference goes last because
// the node may own the block, and releasing it could free the block while this object is still
// registered there.
CameraObject::~CameraObject() {
    curves_.Reset();
    listeners_.clear();
    if (block_) {
        if (subBlock_) block_->ReleaseSubHandle(subBlock_);
        if (registration_) block_->RemoveListener(registration_);
    }
    subBlock_ = nullptr;
    block_ = nullptr;
    node_.Reset();
}

bool CameraObject::Resolve() {
    // The block's own address: the node may hear of a move after this object does.
    const std::uint8_t* data = block_ ? static_cast<const std::uint8_t*>(block_->GetAddress())
                                      : (node_ ? node_->GetData() : nullptr);
    // No data is not reported as a failure: the views are cleared, and the null body_ is what
    // stops Update.
    if (!data) {
        body_ = table_ = records_ = recordsEnd_ = nullptr;
        return true;
    }
    // The 16-bit offset at byte 14 leads to the chunk. With an offset of 32, the body is at 80,
    // the curve block at 112 and the curve data at 128; the table offset counts from the curve
    // block.
    const std::uint8_t* chunk = data + U16(data + 14);
    body_ = chunk + 48;
    const std::uint8_t* curveBlock = chunk + 80;
    const std::uint32_t curveSize = U32(curveBlock + 8);
    // Made once and kept over later moves. With a curve size of zero there is no curve node, and
    // every Sample fails.
    if (block_ && !subBlock_ && curveSize)
        subBlock_ = block_->CreateSubHandle(std::uint32_t(curveBlock + 16 - data), curveSize, 4, "CameraObject");
    if (!curves_ && subBlock_) {
        Anim::AnimationResourceNodeFactory factory;
        Anim::AnimationResourceNode* built = factory.CreateOnHandle(&kTypeCurves, "ccd", subBlock_, nullptr);
        if (built != curves_.Get()) curves_ = built;
    }
    table_ = curveBlock + U32(curveBlock + 12);
    records_ = table_ + 16;
    recordsEnd_ = records_ + std::size_t(GetCameraCount()) * kCameraRecordSize;
    // These record pointers are raw addresses and would dangle after a move. Both take the live
    // record because Update ends by copying current_ to previous_.
    if (liveIndex_ >= 0) {
        current_.record = records_ + std::size_t(liveIndex_) * kCameraRecordSize;
        previous_.record = current_.record;
    }
    return true;
}

std::int32_t CameraObject::GetCameraCount() const {
    if (!table_) return 0;
    // The count is a signed byte, so a negative value reads as no cameras.
    return std::max<std::int32_t>(0, static_cast<std::int8_t>(table_[6]));
}

Anim::MotionCurveContainer* CameraObject::Curves() const { return curves_ ? curves_->GetContainer() : nullptr; }

// On failure out is left untouched; callers rely on this by presetting the default for a missing
// channel.
bool CameraObject::Sample(std::uint32_t track, const char* channel, double t, float& out) const {
    Anim::MotionCurveContainer* curves = Curves();
    // A track the curve data lacks reads as a missing curve.
    if (!curves || track >= curves->GetTrackCount() || curves->GetTargetCount(track) == 0) return false;
    Anim::ICurve* curve = Anim::FindChannelByName(curves->GetChannels(track, 0), channel);
    if (!curve) return false;
    out = curve->Evaluate(t);
    return true;
}

void CameraObject::ApplyEyeNode(Matrix44& chain, std::uint32_t track, double t) const {
    // Defaults for absent channels: no translation, no rotation and a scale of 1, so that a
    // missing scale does not flatten the node.
    float tx = 0, ty = 0, tz = 0, rx = 0, ry = 0, rz = 0, sx = 1, sy = 1, sz = 1;
    Sample(track, "tx", t, tx);
    Sample(track, "ty", t, ty);
    Sample(track, "tz", t, tz);
    Sample(track, "rx", t, rx);
    Sample(track, "ry", t, ry);
    Sample(track, "rz", t, rz);
    Sample(track, "sx", t, sx);
    Sample(track, "sy", t, sy);
    Sample(track, "sz", t, sz);
    // scale x rotation x translation, rows as the node's axes.
    Matrix44 local;
    local.makeRotationEuler(rx * kDegrees, ry * kDegrees, rz * kDegrees);
    const float scale[3] = {sx, sy, sz};
    // Scaling whole rows applies the scale before the rotation: sx = 2 doubles row 0 only.
    for (int r = 0; r < 3; ++r) {
        local.row[r].x *= scale[r];
        local.row[r].y *= scale[r];
        local.row[r].z *= scale[r];
        local.row[r].w = 0.0f;
    }
    local.row[3] = Vector(tx, ty, tz, 1.0f);
    chain.multiply(chain, local);
}

// Reads only the translation channels, so rotation or scale curves on such a track have no effect.
void CameraObject::ApplyTranslation(Matrix44& chain, std::uint32_t track, double t) const {
    float tx = 0, ty = 0, tz = 0;
    Sample(track, "tx", t, tx);
    Sample(track, "ty", t, ty);
    Sample(track, "tz", t, tz);
    Matrix44 move;
    Matrix44::makeTranslation(move, Vector(tx, ty, tz, 1.0f));
    chain.multiply(chain, move);
}

void CameraObject::Update(const std::int64_t* time) {
    if (!time || !body_) return;
    // 150,000 ticks give frame 15; a time offset of 2 makes the sample time 17.
    const double t = double(*time) / kTicksPerCameraFrame + double(F32(body_ + 12));
    float switcher = 0.0f;
    // Leaves before current_ is touched, so the previous evaluation stays in force.
    if (!Sample(U16(body_ + 6), "tx", t, switcher)) {
        Report("[ERROR] Camera:Switcherデータがありません");
        return;
    }
    const std::int32_t count = GetCameraCount();
    if (count == 0) return;
    // Out-of-range and non-finite switcher values are held to the cameras that exist.
    std::int32_t index = 0;
    // With three cameras, 1.9 gives index 1, 2.7 gives 2 and -0.5 gives 0. NaN fails both
    // comparisons and keeps 0. The cast only sees values below count - 1, so it cannot overflow.
    if (switcher >= float(count - 1)) index = count - 1;
    else if (switcher > 0.0f) index = std::int32_t(switcher);
    const std::uint8_t* record = records_ + std::size_t(index) * kCameraRecordSize;

    current_.horizontalAperture = F32(record + 36);
    current_.verticalAperture = F32(record + 32);
    current_.nearClip = F32(record + 40);
    current_.farClip = F32(record + 44);
    // The defaults are set afresh on each update, so a camera without these channels does not
    // inherit the lens or roll of the one before.
    float focal = 35.0f, roll = 0.0f;
    Sample(U16(record + 64), "ty", t, focal);
    Sample(U16(record + 66), "rx", t, roll);
    current_.focalLength = focal;
    current_.roll = roll * kDegrees;

    // A record has three lists of 16-bit track numbers: eye, up and aim. Their counts are the
    // bytes at 48 to 50, their offsets at 52, 56 and 60 count from table_.
    const auto listAt = [&](int list) { return table_ + U32(record + 52 + 4 * list); };
    const auto countOf = [&](int list) { return std::max<int>(0, static_cast<std::int8_t>(record[48 + list])); };
    Matrix44 eye;
    eye.setIdentity();
    for (int i = 0, n = countOf(0); i < n; ++i) ApplyEyeNode(eye, U16(listAt(0) + 2 * i), t);
    // Up point and aim both start from the finished eye chain, so their offsets follow the eye's
    // position, rotation and scale.
    Matrix44 up = eye;
    for (int i = 0, n = countOf(1); i < n; ++i) ApplyTranslation(up, U16(listAt(1) + 2 * i), t);
    Matrix44 aim = eye;
    for (int i = 0, n = countOf(2); i < n; ++i) ApplyTranslation(aim, U16(listAt(2) + 2 * i), t);
    current_.eye = eye.row[3];
    current_.upPoint = up.row[3];
    current_.aim = aim.row[3];

    // Listeners run when current_ is complete but before liveIndex_ changes, so GetCameraIndex
    // still gives the old camera during the call. previous_ holds the old camera as last
    // evaluated.
    if (index != liveIndex_) {
        current_.record = record;
        const CutCameraParameter* previous = liveIndex_ < 0 ? nullptr : &previous_;
        for (ICameraSwitchListener* listener : listeners_) listener->OnCameraSwitched(time, &current_, previous);
        liveIndex_ = index;
    }
    previous_ = current_;
}

float CameraObject::GetFieldOfView() const {
    // Apertures and focal length must share a unit. The defaults, aperture 10 and focal length 35,
    // give 2 * atan(5 / 35), about 16.26 degrees vertically.
    return 2.0f * std::atan(current_.verticalAperture * 0.5f / current_.focalLength) * 57.29578f;
}

void CameraObject::GetProjection(Matrix44& out) const {
    ::Varn::Kiva::Engine::Math::makePerspectiveDepth01(out, GetFieldOfView() * 3.1415927f / 180.0f, GetAspect(),
                                                       current_.nearClip, current_.farClip);
}

Vector CameraObject::GetUpVector() const {
    return computeCameraUpVector(current_.upPoint, current_.eye, current_.aim, current_.roll);
}

// Null and repeated listeners are ignored, so each is told once per switch. The pointers are not
// owned and cannot be removed singly, so a listener must outlive its last possible Update.
void CameraObject::AddSwitchListener(ICameraSwitchListener* listener) {
    if (!listener || std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
    listeners_.push_back(listener);
}

// The sub-block and curve node are kept; only the raw views and record pointers are recomputed.
void CameraObject::OnHandleMoved(Alt::IHandle*, std::uint32_t, std::int32_t) { Resolve(); }

void CameraObject::OnHandleReleased(Alt::IHandle*, std::uint32_t) {
    // The sub-block and its listeners went with the block.
    block_ = nullptr;
    // With the handles cleared, the destructor makes no call on the released block.
    registration_ = nullptr;
    subBlock_ = nullptr;
    body_ = table_ = records_ = recordsEnd_ = nullptr;
}

// The caller owns the returned object, which in turn holds a reference to the node.
CameraObject* CameraObjectFactory::Create() {
    if (!node_) return nullptr;
    auto* object = new (Mem::MakeTag(kLabel)) CameraObject(node_, node_->GetBlock());
    if (object) object->Resolve();
    return object;
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
