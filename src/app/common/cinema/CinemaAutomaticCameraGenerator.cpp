// The generator object, its dispatch by shot kind and the checks run on every result.
#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>

#include <app/common/cinema/CinemaAutomaticCameraMath.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

#include <cstdio>

namespace vireo::cinema {

using namespace autocam;

// ---- The scene's own answers ----

std::int32_t AutoCameraWorld::findObject(const FixedName& name) { return scene::api::FindObjectByName(name); }
FixedName AutoCameraWorld::objectName(std::int32_t object) { return scene::api::GetObjectName(object); }
bool AutoCameraWorld::objectMatrix(std::int32_t object, AutoMatrix* out) {
    return scene::api::GetObjectMatrix(object, out) != 0;
}
bool AutoCameraWorld::jointMatrix(std::int32_t object, std::int32_t selector, AutoMatrix* out) {
    // The scene call takes the matrix before the selector, the reverse of this method's order.
    return scene::api::GetObjectJointMatrix(object, out, selector) != 0;
}
std::int32_t AutoCameraWorld::charaKind(std::int32_t object) { return scene::api::GetActorCharaKind(object); }
bool AutoCameraWorld::isRiding(std::int32_t object) { return scene::api::IsActorRiding(object); }
bool AutoCameraWorld::isActor(std::int32_t object) { return scene::api::IsActor(object); }

namespace {
// The scene does not answer these yet; said once.
void noteSceneAbsent() {
    // One flag serves all the callers, so whichever asks first prints the single line for the
    // whole run.
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr, "[Cinema] the scene answers no ridden object, centre offset, radius, bounds or fade reset\n");
}
}  // namespace

std::int32_t AutoCameraWorld::riddenObject(std::int32_t) {
    noteSceneAbsent();
    return -1;
}
AutoVector AutoCameraWorld::centerOffset(std::int32_t) {
    noteSceneAbsent();
    return AutoVector(0, 0, 0, 0);
}
float AutoCameraWorld::radius(std::int32_t) {
    noteSceneAbsent();
    return 0.5f;
}
bool AutoCameraWorld::worldBounds(std::int32_t, AutoVector*, AutoVector*) {
    noteSceneAbsent();
    // min and max are left unwritten, so a caller has to go by the return value.
    return false;
}
void AutoCameraWorld::cameraMatrix(AutoMatrix* out) { scene::api::GetCameraMatrix(out); }
void AutoCameraWorld::restoreVisible(std::int32_t) { noteSceneAbsent(); }

bool AutoCameraWorld::talkPlacement(FixedName* name, AutoMatrix* matrix) {
    CinemaController* controller = getCinemaController();
    if (!controller || !controller->talkManager) return false;
    controller->talkManager->getPlacement(name, matrix);
    // The name alone decides whether a placement counts. Without a controller or talk manager,
    // name and matrix stay as the caller passed them.
    return !name->isEmpty();
}

// Every early return hands back the default record, so a world not yet running reads as "nothing
// in the way" and the fitting leaves the camera where it is.
AutoCastHit AutoCameraWorld::cast(const AutoVector& from, const AutoVector& to, std::uint32_t mask) {
    namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
    AutoCastHit out;
    RD::World* world = scene::Scene::physicsWorld();
    if (!world || !world->IsInitialized()) return out;
    RD::RaycastHit hit;
    const RD::RaySegment segment{from, to};
    RD::RaycastHit* r = world->RaycastSegment(&hit, &segment, mask, nullptr, 0, nullptr);
    // A hit that names no body counts as a miss.
    if (!r || !r->body) return out;
    out.hit = true;
    out.position = pt(r->point.x, r->point.y, r->point.z);
    out.normal = AutoVector(r->normal.x, r->normal.y, r->normal.z, 0.0f);
    // Measured in world units from the start of the segment, not as a fraction of it.
    out.distance = length(sub(out.position, from));
    return out;
}

void AutoCameraWorld::report(std::uint32_t code, const char* text) {
    // File and line are those of this wrapper for every report, so code and text tell reports
    // apart. Passing the text through "%s" keeps a percent sign in it from being read as a format.
    reportDebugError(nullptr, __FILE__, __LINE__, code, "%s", text);
}

// ---- Results ----

void CameraResult::reset() {
    for (std::int32_t i = 0; i < MAXCOUNT; ++i) {
        position[i] = AutoVector(0, 0, 1, 0);
        target[i] = AutoVector(0, 0, 1, 0);
        up[i] = AutoVector(0, 1, 0, 0);
        fieldOfView[i] = 0.0f;
        progress[i] = 0.0f;
    }
    fovCount = positionCount = targetCount = upCount = progressCount = 0;
    // Bits 4 and up survive: 0x35 becomes 0x30. The cast is needed because the masking is done in
    // int.
    flags = static_cast<std::int16_t>(flags & ~0xF);
    duration = 0;
    activationValue = 0;
}

void CameraResult::copyFrom(const CameraResult& other) {
    for (std::int32_t i = 0; i < MAXCOUNT; ++i) {
        position[i] = other.position[i];
        target[i] = other.target[i];
        up[i] = other.up[i];
        fieldOfView[i] = other.fieldOfView[i];
        progress[i] = other.progress[i];
    }
    fovCount = other.fovCount;
    positionCount = other.positionCount;
    targetCount = other.targetCount;
    upCount = other.upCount;
    progressCount = other.progressCount;
    // Mixes two sources: own flags 0x30 and other flags 0x41 give 0x31.
    flags = static_cast<std::int16_t>((flags & ~0xF) | (other.flags & 0xF));
    duration = other.duration;
    activationValue = other.activationValue;
}

// ---- The generator ----

CinemaAutomaticCameraGenerator::CinemaAutomaticCameraGenerator(AutoCameraWorld* world)
    : world_(world ? world : &defaultWorld_) {}

// Forgets the chosen side and the previous shot, but leaves resultChecks as the caller set it.
void CinemaAutomaticCameraGenerator::reset() {
    side = AutoVector(0, 0, 0, 0);
    sideChosen = 0;
    narrowPlace = 0;
    lastWasMoving = 0;
    lastKind = 0;
    lastSubject = FixedName{};
}

const char* CinemaAutomaticCameraGenerator::kindName(std::int32_t kind) {
    static const char* const kNames[13] = {"NONE",    "DIRECT", "VIEW",   "VIEW_D", "VIEW_U", "BASTP", "BASTP_2",
                                           "RAIL",    "TARGET", "MID_M",  "MID_M",  "MID_M",  "EMER"};
    // The upper bound belongs to the 13-entry table and has to move with it.
    return kind >= 0 && kind <= 12 ? kNames[kind] : "";
}

// Empties the result, builds the shot, runs the checks and only then records the kind. While a
// builder runs, lastKind, lastWasMoving and lastSubject therefore still describe the previous
// request. Kinds 1, 6 and 8 leave lastSubject untouched.
void CinemaAutomaticCameraGenerator::generate(CameraResult* result, const AutomaticCameraRequest& request) {
    result->reset();
    switch (request.cameraKind) {
    case 1:
        buildFixedPan(result, request);
        lastWasMoving = 0;
        break;
    case 2:
    case 3:
    case 4:
        retryConversation(result, request);
        lastWasMoving = 1;
        lastSubject = request.participants[0];
        break;
    case 5:
    case 7:
        buildShot(result, request, request.cameraKind);
        lastWasMoving = 1;
        lastSubject = request.participants[0];
        break;
    case 6:
    case 8:
        buildShot(result, request, request.cameraKind);
        lastWasMoving = 0;
        break;
    default:
        // 0 and 12 ask for no camera; 9-11 and other values have no shot and are treated alike.
        lastWasMoving = 0;
        break;
    }
    // Targets go first because the ups are computed from target minus position, and their length
    // grows with the square of that distance.
    if (resultChecks) {
        pushOutTargets(result, request);
        correctUps(result);
    }
    lastKind = request.cameraKind;
}

// The camera stands still while its target swings about the vertical axis from +10 to -10 degrees,
// 20 in all, and the field of view widens by 5. The turn keeps the target's height and distance: a
// point 10 m ahead moves about 1.7 m to either side.
void CinemaAutomaticCameraGenerator::buildFixedPan(CameraResult* result, const AutomaticCameraRequest& request) {
    const AutoVector a = pt(request.cameraPosition.x, request.cameraPosition.y, request.cameraPosition.z);
    const AutoVector d = sub(request.lookPosition, a);
    result->position[0] = result->position[1] = a;
    AutoMatrix r;
    r.makeRotationY(10.0f * kDegrees);
    result->target[0] = add(a, transformDirection(r, d));
    r.makeRotationY(-10.0f * kDegrees);
    result->target[1] = add(a, transformDirection(r, d));
    result->up[0] = result->up[1] = pt(0, 1, 0);
    result->fieldOfView[0] = request.fieldOfView;
    result->fieldOfView[1] = request.fieldOfView + 5.0f;
    result->progress[0] = 0.0f;
    result->progress[1] = 1.0f;
    result->fovCount = result->positionCount = result->targetCount = result->upCount = result->progressCount = 2;
    result->activationValue = 0;
    result->flags = static_cast<std::int16_t>(result->flags | 1);
    // Only exactly 3000 is replaced; 2999 passes through as 2999.
    result->duration = request.duration == 3000 ? 24000u : static_cast<std::uint32_t>(request.duration);
}

// Builds into scratch results so that a rejected try leaves nothing in result. Only a first answer
// of 1, both keys blocked, leads to further tries with the next kind, for example 3 after 2, and
// these need an answer above 1 to be taken. Otherwise the first try stands; without a subject it
// answers 0 and the empty move is copied.
void CinemaAutomaticCameraGenerator::retryConversation(CameraResult* result, const AutomaticCameraRequest& request) {
    CameraResult scratch[3];
    for (CameraResult& s : scratch) s.reset();
    const std::int32_t kind = request.cameraKind;
    const CameraResult* taken = &scratch[0];
    if (buildConversationShot(&scratch[0], request, kind) == 1) {
        if (buildConversationShot(&scratch[1], request, kind + 1) > 1) {
            taken = &scratch[1];
        } else if (buildConversationShot(&scratch[2], request, kind + 1) > 1) {
            taken = &scratch[2];
        }
    }
    result->copyFrom(*taken);
}

std::int32_t CinemaAutomaticCameraGenerator::buildShot(CameraResult* result, const AutomaticCameraRequest& request,
                                                        std::int32_t kind) {
    switch (kind) {
    case 5:
        buildOrbitShot(result, request);
        return 0;
    case 6:
        buildDollyShot(result, request);
        return 0;
    case 7:
        buildShoulderShot(result, request);
        return 0;
    case 8:
        // Kind 8 is conversation kind 4 built straight into result, without the tries of
        // retryConversation; generate ignores the code returned here.
        return buildConversationShot(result, request, 4);
    default:
        return 0;
    }
}

// Sets each target along its existing view direction, so the framing stays and only the distance
// changes. That distance is absolute, so a target already farther out is drawn in.
void CinemaAutomaticCameraGenerator::pushOutTargets(CameraResult* result, const AutomaticCameraRequest& request) {
    std::int32_t count = request.participantCount;
    if (count > 4) {
        char text[96];
        std::snprintf(text, sizeof text, "CamreResultのcountがMAXCOUNT<%d>を超えている！<%d>", 4, count);
        world_->report(23, text);
        // Four is the size of both participants and points, so a larger count would run past them.
        // A negative count skips the loop and ends at the found check.
        count = 4;
    }
    AutoVector points[4];
    std::int32_t found = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t object = world_->findObject(request.participants[i]);
        // Names without an object are skipped, and found keeps the points packed from index 0.
        if (object == -1) continue;
        AutoMatrix joint;
        placedJointMatrix(object, 26, &joint);
        points[found++] = translation(joint);
    }
    // Positions and targets are handled as pairs, so unequal counts leave the result as it is.
    if (found == 0 || result->positionCount != result->targetCount || result->positionCount <= 0) return;
    for (std::int32_t i = 0; i < result->positionCount && i < CameraResult::MAXCOUNT; ++i) {
        const AutoVector p = pt(result->position[i].x, result->position[i].y, result->position[i].z);
        const AutoVector d = sub(result->target[i], p);
        // A key looking at its own position has no direction to push along.
        if (dot(d, d) == 0.0f) continue;
        float r = 0.0f;
        for (std::int32_t k = 0; k < found; ++k) {
            const float l = length(sub(points[k], p));
            if (l > r) r = l;
        }
        // With participants 2 and 3.5 m from the camera, r is 3.5 and the target lands 4.5 m along
        // the view.
        result->target[i] = add(p, mul(normalize(d), r + 1.0f));
    }
}

void CinemaAutomaticCameraGenerator::correctUps(CameraResult* result) {
    std::int32_t n = result->upCount;
    if (n > CameraResult::MAXCOUNT) {
        char text[96];
        std::snprintf(text, sizeof text, "CamreResultのcountがMAXCOUNT<%d>を超えている！<%d>", CameraResult::MAXCOUNT, n);
        world_->report(23, text);
        n = CameraResult::MAXCOUNT;
    }
    const AutoVector y = pt(0, 1, 0);
    for (std::int32_t i = 0; i < n; ++i) {
        const AutoVector d = sub(result->target[i], result->position[i]);
        // The first product is the sideways axis, the second an up square to the view. Looking
        // along (0, -1, -1) gives (0, 1, -1). The result is not normalized.
        const AutoVector u = cross(cross(d, y), d);
        // A vertical view, or a target on the camera, gives zero here, and the up set by the shot
        // is kept.
        if (u.x == 0.0f && u.y == 0.0f && u.z == 0.0f) continue;
        result->up[i] = u;
    }
}

// ---- The program-wide generator ----

namespace {
// Owned by the functions below; null before createGenerator and after deleteGenerator, so users of
// the getter have to expect null.
CinemaAutomaticCameraGenerator* gGenerator = nullptr;
}  // namespace

CinemaAutomaticCameraGenerator* getAutomaticCameraGenerator() { return gGenerator; }
void createGenerator() {
    if (!gGenerator) gGenerator = new CinemaAutomaticCameraGenerator();
}
void resetGenerator() {
    if (gGenerator) gGenerator->reset();
}
void deleteGenerator() {
    delete gGenerator;
    // Clearing the pointer lets a later createGenerator build a new one and makes a second delete
    // harmless.
    gGenerator = nullptr;
}

}  // namespace vireo::cinema
