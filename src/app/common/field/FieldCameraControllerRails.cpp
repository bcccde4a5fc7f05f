// The field camera's rails: assignment by key from the background data or by vertices, the
// toggle and soft-entry flags, and the choice between the forward and the reverse rail.
#include <app/common/field/FieldCameraController.h>

#include <app/common/field/FieldPlayerRailCamera.h>
#include <app/common/field/FieldCameraServices.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::field {
namespace {

constexpr std::uint32_t kDataFaultRole = 19;
constexpr std::uint32_t kRailSoftEntry = 1u << 0;
constexpr std::uint32_t kRailForwardOnly = 1u << 1;
constexpr std::uint32_t kRailReverseAsForward = 1u << 2;
constexpr std::uint32_t kRailToggle = 1u << 3;
constexpr const char* kVertexRailName = "_sys_vecrail";

}  // namespace

void FieldCameraController::clearRailCamera_() {
    rails_[0]->unassign();
    rails_[1]->unassign();
    railName_ = FixedName{};
    railSource_ = FieldRailSource{};
    flags_ &= ~std::uint32_t(kSoftRailEntry);
}

void FieldCameraController::clearRailCamera() {
    ThreadUtil::MutexExLock guard(lock_);
    clearRailCamera_();
}

void FieldCameraController::getRailCamera(FieldRailSource* out) {
    ThreadUtil::MutexExLock guard(lock_);
    *out = railSource_;
}

bool FieldCameraController::hasRailCamera() {
    ThreadUtil::MutexExLock guard(lock_);
    return !railName_.isEmpty();
}

FixedName FieldCameraController::railCameraName() {
    ThreadUtil::MutexExLock guard(lock_);
    return railName_;
}

std::int32_t FieldCameraController::setRailCamera(const FixedName& key, std::uint32_t flags) {
    ThreadUtil::MutexExLock guard(lock_);
    return setRailCamera_(key, flags);
}

std::int32_t FieldCameraController::setRailCamera_(const FixedName& key, std::uint32_t flags) {
    if (key.isEmpty()) return -1;
    if ((flags & kRailToggle) && key == railName_) {
        clearRailCamera_();
        return -1;
    }
    clearRailCamera_();
    railSource_ = FieldRailSource{key, flags};
    if (flags & kRailSoftEntry) flags_ |= kSoftRailEntry;

    std::uint32_t forwardSize = 0, reverseSize = 0;
    std::uint8_t* forward = cameraFindRailCamera(key, false, &forwardSize);
    std::uint8_t* reverse = cameraFindRailCamera(key, true, &reverseSize);
    bool usable = forward != nullptr;
    // A forward blob that fails its checks counts as not found.
    if (usable && (flags & kRailReverseAsForward) == 0) usable = rails_[0]->assignFromResource(forward, forwardSize, key);
    if (!usable) {
        rails_[0]->unassign();
        reportDebugError(nullptr, __FILE__, __LINE__, kDataFaultRole, "指定したレールカメラ<%s>が見つかりません",
                         key.c_str());
        return 0;
    }
    bool reverseTaken = false;
    if ((flags & kRailForwardOnly) == 0 && reverse) {
        FieldPlayerRailCamera* slot = (flags & kRailReverseAsForward) ? rails_[0] : rails_[1];
        reverseTaken = slot->assignFromResource(reverse, reverseSize, key);
    }
    if ((flags & kRailReverseAsForward) && !reverseTaken) return 0;
    railName_ = key;
    railFlags_ = flags;
    return 0;
}

std::int32_t FieldCameraController::setRailCameraVertices(const FieldRailVertices& forwardIn,
                                                          const FieldRailVertices& reverseIn, std::uint32_t flags) {
    ThreadUtil::MutexExLock guard(lock_);
    FieldRailVertices lists[2] = {forwardIn, reverseIn};
    for (std::int32_t d = 0; d < 2; ++d) {
        if (lists[d].count > kMaxRailVertices) {
            reportDebugError(nullptr, __FILE__, __LINE__, kDataFaultRole,
                             d == 0 ? "8頂点以上の指定したレールカメラを指定しました"
                                    : "8頂点以上の指定したレールカメラを指定しました rev");
            lists[d].count = kMaxRailVertices;
        }
        if (lists[d].count < 0) lists[d].count = 0;
    }
    // The controller keeps its own copy of both lists.
    Vector eye[2][kMaxRailVertices], aim[2][kMaxRailVertices], guide[2][kMaxRailVertices], up[2][kMaxRailVertices];
    float fov[2][kMaxRailVertices];
    for (std::int32_t d = 0; d < 2; ++d) {
        for (std::int32_t i = 0; i < lists[d].count; ++i) {
            RailVertex& v = railVertices_[d][i];
            v.eye = lists[d].eye ? lists[d].eye[i] : Vector();
            v.aim = lists[d].aim ? lists[d].aim[i] : Vector();
            v.guide = lists[d].guide ? lists[d].guide[i] : Vector();
            v.up = lists[d].up ? lists[d].up[i] : Vector();
            v.fieldOfView = lists[d].fieldOfView ? lists[d].fieldOfView[i] : 0.0f;
            eye[d][i] = v.eye;
            aim[d][i] = v.aim;
            guide[d][i] = v.guide;
            up[d][i] = v.up;
            fov[d][i] = v.fieldOfView;
        }
    }
    clearRailCamera_();
    const FixedName name = FixedName::fromText(kVertexRailName);
    railSource_ = FieldRailSource{name, flags};
    railName_ = name;
    railFlags_ = flags;
    if (flags & kRailSoftEntry) flags_ |= kSoftRailEntry;

    auto build = [&](FieldPlayerRailCamera* rail, std::int32_t d) {
        const FieldRailVertices& l = lists[d];
        return rail->assignFromVertices(eye[d], aim[d], guide[d], l.up ? up[d] : nullptr,
                                        l.fieldOfView ? fov[d] : nullptr, l.count, params_.nearClip, params_.farClip);
    };
    // A spline needs two points: a shorter forward list assigns no rail.
    if ((flags & kRailReverseAsForward) == 0 && lists[0].count < 2) {
        reportDebugError(nullptr, __FILE__, __LINE__, kDataFaultRole, "レールカメラの頂点が足りません (%d)",
                         lists[0].count);
        clearRailCamera_();
        return -1;
    }
    if ((flags & kRailReverseAsForward) == 0) build(rails_[0], 0);
    if ((flags & kRailForwardOnly) || !reverseIn.guide) return 0;
    if (lists[1].count < 2) {
        if (flags & kRailReverseAsForward) clearRailCamera_();
        return (flags & kRailReverseAsForward) ? -1 : 0;
    }
    build((flags & kRailReverseAsForward) ? rails_[0] : rails_[1], 1);
    return 0;
}

bool FieldCameraController::followRails_(Matrix44* out, const Vector& player, float* fov, const Matrix44& current,
                                         std::int32_t* index, float* nearClip, float* farClip, Vector* aim,
                                         bool forceForward) {
    struct Answer {
        Matrix44 m;
        Vector aim;
        float fov = 0.0f, n = 0.0f, f = 0.0f;
        bool railFov = false;
        float score = -1.0f;
    } answers[2];
    for (std::int32_t i = 0; i < 2; ++i) {
        if (!rails_[i]->isAssigned()) continue;
        Answer& a = answers[i];
        a.fov = *fov;
        a.railFov = rails_[i]->follow(&a.m, &a.aim, player, &a.fov, &a.n, &a.f);
        const Vector& r = a.m.row[2];
        const Vector& c = current.row[2];
        a.score = 1.0f + r.x * c.x + r.y * c.y + r.z * c.z;
    }
    std::int32_t chosen = 0;
    if (rails_[1]->isAssigned() && !forceForward && (!rails_[0]->isAssigned() || answers[1].score > answers[0].score))
        chosen = 1;
    if (!rails_[chosen]->isAssigned()) return false;
    const Answer& a = answers[chosen];
    *out = a.m;
    *aim = a.aim;
    if (a.railFov) *fov = a.fov;
    *nearClip = a.n;
    *farClip = a.f;
    *index = chosen;
    return a.railFov;
}

}  // namespace vireo::field
