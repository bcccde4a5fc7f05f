// The battle stage's spatial questions: whether a moving character is about to leave it,
// clearing its centre of characters, the common frame of a group and a ray against the
// level's collision with the stage's plane as the fallback for ground rays.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleFacade.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleMainLocal.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>

namespace vireo::battle {

namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;
// Below this horizontal distance a character stands on the centre and has no direction.
constexpr float kOnCentre = 0.001f;

float dot3(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length3(const Vector& v) { return std::sqrt(dot3(v, v)); }
Vector sub3(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
bool finite3(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The angle between two directions, or a value no limit accepts when either has no length.
float angleBetween(const Vector& a, const Vector& b) {
    const float la = length3(a), lb = length3(b);
    if (!(la > 0.0f) || !(lb > 0.0f)) return 2.0f * kPi;
    return std::acos(std::clamp(dot3(a, b) / (la * lb), -1.0f, 1.0f));
}

// The characters the centre is cleared of: joined, neither the player nor the highlighted one.
bool clearsCentre(const BattleMain& b, const BattleChara& c) {
    return c.isJoined() && c.getHandle() != b.playerHandle && c.getHandle() != b.highlightHandle;
}

void moveTo(BattleChara& c, const Vector& at) {
    if (c.sceneObjectHandle < 0) return;
    Matrix44 m = charaMatrix(c);
    m.row[3] = Vector(at.x, at.y, at.z, 1.0f);
    battleServices().setSceneMatrix(c.sceneObjectHandle, m);
}

}  // namespace

std::int32_t BattleMain::placeStage(const BattleSceneRequest& request, std::int32_t callerFlags) {
    battleResult = 0;
    battleResultDetail = 0;
    ReloadBattleConstants();
    // The field battle's stage comes with the database's battle space; until then the stage
    // keeps its matrix, size and shape.
    debugPrintf("------------------ stage pos ------------------\n");
    debugPrintf("stage_pos_y = %f\n", double(stageMatrix.row[3].y));
    // The game flags are a record of their own, not the application's flag word, whose bits 2,
    // 3 and 4 (main archive, debug files, main services) are set in every running game: read
    // from there, no won battle kept its items, every battle continued one run until the fifth
    // stopped the program, and every battle entered as from the field.
    const std::uint32_t game = battleServices().applicationGameFlags();
    setFlag(21, (game & (1u << 2)) != 0);
    // Bit 22 continues a run of battles in the result records; otherwise the run starts over.
    setFlag(22, (game & (1u << 3)) != 0);
    // Bit 23 enters the battle from the field: characters placed from it keep their places and
    // motions, and the start waits neither for the zone's camera nor the 1.5 s of the opening.
    setFlag(23, callerFlags == 0 && (game & (1u << 4)) != 0);
    createStageVolume(false);
    float halfFov = 0.0f;
    battleServices().currentCamera(&initialCamera, &halfFov);
    initialFov = 2.0f * halfFov;
    debugPrintf("------------------ init camera ------------------\n");
    debugPrintf("pos %f %f %f\n", double(initialCamera.row[3].x), double(initialCamera.row[3].y),
                double(initialCamera.row[3].z));
    if (!flag(22) && db::DatabaseBattleResultManager::instance() != nullptr) db::resetBattleResults();
    // A placement with caller flags marks the battle and empties the database's battle list.
    // The set-up and the retry place with none: they keep the bit the set-up carried over,
    // which raises and lowers the battle overlay and ends the field battle.
    if (callerFlags != 0) {
        setFlag(0, true);
        battleServices().resetBattleEntrySlots();
    }
    sceneId = request.scene;
    scriptBridge.bindScene(request.scene);
    if (sceneId == 9901) setFlag(31, true);
    return 1;
}

bool BattleMain::stageVolumeEnabled = true;
bool BattleMain::ceilingVolumeEnabled = false;
float BattleMain::ceilingHeight = 3.0f;

void BattleMain::createStageVolume(bool lockIt) {
    if (lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        createStageVolume(false);
        return;
    }
    if (!stageVolumeEnabled) return;
    // A stage placed again replaces its volume rather than leaving the old one standing.
    releaseStageVolume();
    BattleServices& s = battleServices();
    const std::int32_t form = stageShape == kStageBox ? 2 : 3;
    struct Volume {
        std::int32_t collisionKind;
        std::int32_t switches[3];
        float lift;
    };
    const Volume volumes[3] = {{18, {0, 1, 1}, 0.0f}, {1, {1, 0, 0}, 0.0f}, {21, {1, 0, 0}, ceilingHeight}};
    for (std::int32_t i = 0; i < 3; ++i) {
        if (i == 2 && !ceilingVolumeEnabled) break;
        Matrix44 placement = stageMatrix;
        placement.row[3].x += placement.row[1].x * volumes[i].lift;
        placement.row[3].y += placement.row[1].y * volumes[i].lift;
        placement.row[3].z += placement.row[1].z * volumes[i].lift;
        stageVolumes[i] =
            s.createStageVolumeObject(form, stageSize, placement, volumes[i].collisionKind, volumes[i].switches);
    }
}

void BattleMain::releaseStageVolume() {
    for (std::int32_t& v : stageVolumes) {
        if (v >= 0) battleServices().deleteSceneObject(v);
        v = -1;
    }
}

namespace {

Vector atStageHeight(const Vector& point, bool atCentreHeight, const Matrix44& stage) {
    Vector p(point.x, atCentreHeight ? stage.row[3].y + 0.01f : point.y, point.z, 1.0f);
    return p;
}

}  // namespace

bool BattleMain::isInsideStage(const Vector& point, bool atCentreHeight) const {
    if (stageVolumes[0] < 0) return true;
    return battleServices().stageVolumeContains(stageVolumes[0], atStageHeight(point, atCentreHeight, stageMatrix));
}

Vector BattleMain::clampToStage(const Vector& point, float margin, bool atCentreHeight) const {
    if (stageVolumes[0] < 0) return point;
    return battleServices().clampToStageVolume(stageVolumes[0], atStageHeight(point, atCentreHeight, stageMatrix),
                                               margin);
}

Matrix44 BattleMain::getInitialCamera(bool lockIt, float* fov) {
    if (lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        return getInitialCamera(false, fov);
    }
    if (fov != nullptr) *fov = initialFov;
    return initialCamera;
}

void BattleMain::setStageMatrix(const Matrix44& matrix, bool lockIt) {
    if (lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        setStageMatrix(matrix, false);
        return;
    }
    stageMatrix = matrix;
}

Matrix44 BattleMain::getStageMatrix(bool lockIt) {
    if (lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        return stageMatrix;
    }
    return stageMatrix;
}

void BattleMain::setStageSize(const Vector& size, bool lockIt) {
    if (lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        stageSize = size;
        return;
    }
    stageSize = size;
}

Vector BattleMain::getStageSize(bool lockIt) {
    if (lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        return stageSize;
    }
    return stageSize;
}

void BattleMain::setStageShape(std::int32_t shape, bool lockIt) {
    if (lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        stageShape = shape;
        return;
    }
    stageShape = shape;
}

bool BattleMain::isLeavingStage(const Vector& position, const Vector& velocity, float margin, float angleLimit) const {
    const Vector next(position.x + velocity.x / 30.0f, position.y + velocity.y / 30.0f,
                      position.z + velocity.z / 30.0f, 1.0f);
    if (stageShape == kStageBox) {
        // The stage matrix is rigid, so its rigid inverse takes both into stage coordinates.
        Matrix44 inverse;
        stageMatrix.inverseRigid(inverse);
        Vector local, move;
        inverse.transformPoint(local, next);
        inverse.transformDirection(move, Vector(velocity.x, velocity.y, velocity.z, 0.0f));
        const float limits[2] = {stageSize.x + margin, stageSize.z + margin};
        const float at[2] = {local.x, local.z};
        const float along[2] = {move.x, move.z};
        for (std::int32_t axis = 0; axis < 2; ++axis) {
            if (std::fabs(at[axis]) <= limits[axis]) continue;
            const float side = at[axis] > 0.0f ? 1.0f : -1.0f;
            if (along[axis] * side <= 0.0f) continue;  // moving back in
            const Vector normal = axis == 0 ? Vector(side, 0.0f, 0.0f, 0.0f) : Vector(0.0f, 0.0f, side, 0.0f);
            if (angleBetween(move, normal) < angleLimit) return true;
        }
        return false;
    }
    const Vector offset = sub3(next, stageMatrix.row[3]);
    if (std::sqrt(offset.x * offset.x + offset.z * offset.z) < stageSize.x - margin) return false;
    return angleBetween(velocity, offset) < angleLimit;
}

void BattleMain::clearStageCentre(float radius) {
    const Vector centre = stageMatrix.row[3];
    Vector forward(stageMatrix.row[2].x, 0.0f, stageMatrix.row[2].z, 0.0f);
    const float forwardLength = length3(forward);
    forward = forwardLength > 0.0f ? Vector(forward.x / forwardLength, 0.0f, forward.z / forwardLength, 0.0f)
                                   : Vector(0.0f, 0.0f, 1.0f, 0.0f);
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        BattleChara* c = o->asBattleChara();
        if (c == nullptr || !clearsCentre(*this, *c)) continue;
        const Vector at = charaMatrix(*c).row[3];
        const float own = c->getRadius();
        Vector d(at.x - centre.x, 0.0f, at.z - centre.z, 0.0f);
        const float reach = length3(d);
        if (!(radius > reach - own)) continue;
        // On the centre there is no direction and a zero step would turn for ever: the stage's
        // forward axis and sixteen tries round the circle. A step that is not positive (a
        // negative radius) gets the same.
        float step = 2.0f * std::atan(reach / (2.0f * radius));
        if (reach < kOnCentre) {
            d = forward;
        } else {
            d = Vector(d.x / reach, 0.0f, d.z / reach, 0.0f);
        }
        if (reach < kOnCentre || !(step > 0.0f)) step = kPi / 8.0f;
        const float ring = own + radius;
        bool moved = false;
        for (float turned = 0.0f; turned < kTwoPi && !moved; turned += step) {
            const float cs = std::cos(turned), sn = std::sin(turned);
            const Vector spot(centre.x + (d.x * cs - d.z * sn) * ring, at.y, centre.z + (d.x * sn + d.z * cs) * ring,
                              1.0f);
            bool free = true;
            for (BattleObject* e = charas.first; e != nullptr && free; e = e->chainNext) {
                BattleChara* other = e->asBattleChara();
                if (other == nullptr || other == c || !clearsCentre(*this, *other)) continue;
                const Vector p = charaMatrix(*other).row[3];
                const float dx = p.x - spot.x, dz = p.z - spot.z;
                free = std::sqrt(dx * dx + dz * dz) >= own + other->getRadius();
            }
            if (free) {
                moveTo(*c, spot);
                moved = true;
            }
        }
        if (!moved) {
            const float push = radius - (reach - own);
            moveTo(*c, Vector(at.x + d.x * push, at.y, at.z + d.z * push, 1.0f));
        }
    }
}

Matrix44 BattleMain::getGroupFrame(std::uint32_t groupMask, bool lockIt) {
    if (lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        return getGroupFrame(groupMask, false);
    }
    Vector position(0.0f, 0.0f, 0.0f, 0.0f), facing(0.0f, 0.0f, 0.0f, 0.0f);
    std::int32_t count = 0;
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        const BattleChara* c = o->asBattleChara();
        if (c == nullptr || c->isDead()) continue;
        const std::int32_t group = c->getGroup();
        if (group < 0 || group > 31 || (groupMask & (1u << group)) == 0) continue;
        const Matrix44 m = charaMatrix(*c);
        position.add(Vector(m.row[3].x, m.row[3].y, m.row[3].z, 0.0f));
        facing.add(Vector(m.row[2].x, m.row[2].y, m.row[2].z, 0.0f));
        ++count;
    }
    if (count == 0) return stageMatrix;
    const float n = float(count);
    const Vector up(0.0f, 1.0f, 0.0f, 0.0f);
    // Facings that cancel leave rounding noise, which is no direction either.
    Vector forward(0.0f, 0.0f, 1.0f, 0.0f);
    if (length3(facing) > 0.000001f * n) facing.normalize3(forward);
    Vector side;
    up.cross3(side, forward);
    if (length3(side) == 0.0f) side = Vector(1.0f, 0.0f, 0.0f, 0.0f);  // facing straight up or down
    side.normalize3(side);
    side.cross3(forward, up);
    Matrix44 frame;
    frame.setIdentity();
    frame.row[0] = Vector(side.x, side.y, side.z, 0.0f);
    frame.row[1] = up;
    frame.row[2] = Vector(forward.x, forward.y, forward.z, 0.0f);
    frame.row[3] = Vector(position.x / n, position.y / n, position.z / n, 1.0f);
    return frame;
}

bool BattleMain::raycastCollision(const Vector& start, const Vector& end, std::int32_t kind, Vector* position,
                                  Vector* normal, std::int32_t* hit) {
    const Vector zero(0.0f, 0.0f, 0.0f, 0.0f);
    auto backward = [&] {
        Vector n;
        Vector(start.x - end.x, start.y - end.y, start.z - end.z, 0.0f).normalize3(n);
        return n;
    };
    *hit = 0;
    if (!finite3(start) || !finite3(end)) {
        *position = finite3(start) ? start : finite3(end) ? end : stageMatrix.row[3];
        *normal = zero;
        return false;
    }
    if (start.distanceSquared3(end) < 0.000001f * 0.000001f) {
        *position = end;
        *normal = backward();
        return false;
    }
    const bool ground = kind == 1 || kind == 2;
    Vector at, n;
    if (battleServices().backgroundRay(start, end, ground ? 0x2000802u : 0x40002u, &at, &n)) {
        *position = at;
        *normal = Vector(n.x, n.y, n.z, 1.0f);
        *hit = 1;
        return true;
    }
    if (ground) {
        const Vector up = stageMatrix.row[1];
        const Vector ray = sub3(end, start);
        const float across = dot3(ray, up);
        if (across != 0.0f) {
            const float t = dot3(sub3(stageMatrix.row[3], start), up) / across;
            if (t >= 0.0f && t <= 1.0f) {
                *position = Vector(start.x + ray.x * t, start.y + ray.y * t, start.z + ray.z * t, 1.0f);
                *normal = up;
                return true;
            }
        }
    }
    *position = end;
    *normal = backward();
    return false;
}

float BattleMain::getSurfaceDistance(std::int32_t a, std::int32_t b) {
    const BattleChara* first = getBattleChara(a);
    const BattleChara* second = getBattleChara(b);
    if (first == nullptr || second == nullptr) return 0.0f;
    return charaMatrix(*first).row[3].distance3(charaMatrix(*second).row[3]) - first->getRadius() - second->getRadius();
}

}  // namespace vireo::battle
