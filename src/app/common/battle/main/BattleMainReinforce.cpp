// Reinforcements that wait in the battle's entry list and come in on a script's request: the
// sixteen placement rules relative to the stage, a reference character or the calling
// script's object, the join that gives the character its scene body hidden until command 15,
// and the look-ups by entry and spec name. The caller holds `lock`.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleMainLocal.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::battle {

namespace {

// A request runs in two halves: computePlacement turns a rule number into a matrix, and
// joinReinforcement puts a character from the chain there and posts the command that follows.
// reinforceByEntryName ties them together with a look-up by name. In the matrices row 0 is the
// side axis, row 1 the up axis, row 2 the forward axis and row 3 the position. Rules measure from
// the stage matrix, the reference's matrix or the script caller's, so those must be current before
// the call.
constexpr std::uint32_t kRoleData = 19;
constexpr std::uint32_t kMarkBit = 0x8000u;
constexpr float kTwoPi = 6.2831853f;

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

Vector normalised(float x, float y, float z) {
    const float l = std::sqrt(x * x + y * y + z * z);
    // A vector too short to have a direction comes back as exact zeros, which facePoint tests for.
    return l > 1e-12f ? Vector(x / l, y / l, z / l, 0.0f) : Vector(0.0f, 0.0f, 0.0f, 0.0f);
}

// Points the forward axis at the point, the side axis from the previous up and the forward,
// the up from those two; a point within 0.001 (squared) leaves the matrix as it is.
void facePoint(Matrix44& m, const Vector& at) {
    const Vector& p = m.row[3];
    const float dx = at.x - p.x, dy = at.y - p.y, dz = at.z - p.z;
    if (dx * dx + dy * dy + dz * dz <= 0.001f) return;
    const Vector f = normalised(dx, dy, dz);
    // u refers into the matrix itself, so all three axes are worked out before any row is written.
    // With up (0,1,0) and a point along +x, forward is (1,0,0), side (0,0,-1) and up stays
    // (0,1,0).
    const Vector& u = m.row[1];
    Vector s = normalised(u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x);
    if (s.x == 0.0f && s.y == 0.0f && s.z == 0.0f) return;  // straight up or down: no side axis
    const Vector up = normalised(f.y * s.z - f.z * s.y, f.z * s.x - f.x * s.z, f.x * s.y - f.y * s.x);
    m.row[0] = s;
    m.row[1] = up;
    m.row[2] = f;
}

// Turns the axes about the matrix's own vertical axis.
void turnYaw(Matrix44& m, float yaw) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    // Copies, not references: row 0 is overwritten before row 2 is computed from the old values.
    // From the identity, a quarter turn gives side (0,0,-1) and forward (1,0,0).
    const Vector x = m.row[0], z = m.row[2];
    m.row[0] = Vector(x.x * c - z.x * s, x.y * c - z.y * s, x.z * c - z.z * s, 0.0f);
    m.row[2] = Vector(x.x * s + z.x * c, x.y * s + z.y * c, x.z * s + z.z * c, 0.0f);
}

// The matrix moved by offset in its own frame.
Matrix44 movedBy(const Matrix44& m, const Vector& offset) {
    // The axes are kept and only the position changes, so an offset along z moves along the
    // matrix's own forward axis.
    Matrix44 out = m;
    Vector p;
    m.transformPoint(p, offset);
    p.w = 1.0f;
    out.row[3] = p;
    return out;
}

}  // namespace

// Each rule picks a position and a facing, then yaw is added and the position clamped where the
// rule allows it. A reference of -1 means the calling script's object. Rules 3, 4, 8, 13, 16, 17
// and the default leave offset unused.
Matrix44 BattleMain::computePlacement(std::int32_t rule, std::int32_t reference, const Vector& offset, float yaw) {
    if (reference == -1) reference = scriptCallerHandle;
    const BattleChara* ref = getBattleChara(reference);
    // A reference that names no character stands where the caller stands.
    const Matrix44 refMatrix = ref != nullptr ? charaMatrix(*ref) : scriptCallerMatrix;
    const BattleChara* refTarget = ref != nullptr ? getBattleChara(ref->getLockTarget()) : nullptr;
    const Vector centre = stageMatrix.row[3];
    Matrix44 m;
    m.setIdentity();
    bool applyYaw = true;
    const auto awayFrom = [](Matrix44& mm, const Vector& from) {
        const Vector& p = mm.row[3];
        // Aims at the mirror image of from: with p.x 5 and from.x 2 the aim is x 8. Using p's own
        // height keeps the aim level, and if both share x and z the facing stays as it was.
        facePoint(mm, Vector(p.x + (p.x - from.x), p.y, p.z + (p.z - from.z), 1.0f));
    };
    const auto inStage = [&]() {
        Matrix44 s = stageMatrix;
        Vector p;
        stageMatrix.transformPoint(p, offset);
        p.w = 1.0f;
        s.row[3] = p;
        return s;
    };
    switch (rule) {
    case 3:
    case 4:
    case 8: {
        // Picks a point on a circle 1 unit inside the stage radius. An index of 16384 is a quarter
        // turn, so with a radius of 10 the point is about (9, 0, 0) in the stage's frame.
        const float angle = float(battleServices().randomIndex(65536)) / 65536.0f * kTwoPi;
        const float r = stageRadius - 1.0f;
        m = stageMatrix;
        Vector p;
        stageMatrix.transformPoint(p, Vector(r * std::sin(angle), 0.0f, r * std::cos(angle), 1.0f));
        p.w = 1.0f;
        m.row[3] = p;
        facePoint(m, centre);
        break;
    }
    case 5:
    case 6:
        m = movedBy(refMatrix, offset);
        awayFrom(m, refMatrix.row[3]);
        break;
    case 9:
        m = movedBy(refMatrix, offset);
        // Faces what the reference has locked on to; without a target the reference's own facing
        // stays, and yaw still applies.
        if (refTarget != nullptr) facePoint(m, charaMatrix(*refTarget).row[3]);
        break;
    case 11:
    case 14:
        m = movedBy(refMatrix, offset);
        break;
    case 15:
        m = movedBy(refMatrix, offset);
        facePoint(m, refMatrix.row[3]);
        break;
    case 7:
        m = inStage();
        facePoint(m, centre);
        break;
    case 10:
        m = inStage();
        if (refTarget != nullptr) facePoint(m, charaMatrix(*refTarget).row[3]);
        break;
    case 12:
    case 18:
        m = inStage();
        break;
    case 13:
        m = scriptCallerMatrix;
        facePoint(m, centre);
        break;
    case 16:
    case 17:
        m = scriptCallerMatrix;
        if (refTarget != nullptr) facePoint(m, charaMatrix(*refTarget).row[3]);
        else applyYaw = false;
        break;
    default:
        m = scriptCallerMatrix;
        awayFrom(m, refMatrix.row[3]);
        break;
    }
    // Yaw comes after the facing and is relative to it: 0 looks straight at the chosen point.
    if (applyYaw) turnYaw(m, yaw);
    // Rule 8 shares the circle of 3 and 4 but, unlike them, is clamped.
    if (rule != 3 && rule != 4 && rule != 7 && rule != 13) m.row[3] = clampToStage(m.row[3], 0.5f);
    return m;
}

std::int32_t BattleMain::findCharaByEntryName(const FixedName& name) {
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        // The cast has no check and relies on this chain holding only BattleChara objects.
        const BattleChara* c = static_cast<BattleChara*>(o);
        if (!c->databaseChara.isEmpty() && db::getCharaBattleEntryName(c->databaseChara) == name) return c->getHandle();
    }
    return -1;
}

// The first pass compares the current spec name over the whole chain; only if it finds nothing,
// and byLabel is set, does the second try the bound spec's name and label. A current name
// therefore wins over a label earlier in the chain. Part -1 on either side matches any part:
// asking for 2 accepts parts 2 and -1.
std::int32_t BattleMain::findCharaBySpecName(const FixedName& spec, std::int32_t part, bool byLabel) {
    const auto partMatches = [part](const BattleChara& c) {
        return c.getPartNumber() == -1 || part == -1 || c.getPartNumber() == part;
    };
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        const BattleChara* c = static_cast<BattleChara*>(o);
        if (c->currentSpecName == spec && partMatches(*c)) return c->getHandle();
    }
    if (!byLabel) return -1;
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        const BattleChara* c = static_cast<BattleChara*>(o);
        if (!c->specHandle.isBound() || !partMatches(*c)) continue;
        if (c->specHandle.getName() == spec || c->specHandle.getNameOrLabel() == spec) return c->getHandle();
    }
    return -1;
}

std::int32_t BattleMain::joinReinforcement(std::int32_t handle, const Matrix44& placement) {
    BattleChara* c = getBattleChara(handle);
    if (c == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData | kMarkBit,
                         "増援キャラが生成できませんでした（バトルエントリーに存在しない)");
        return -1;
    }
    if (!c->databaseChara.isEmpty()) {
        c->databaseChara.clearFlag(0);
        // A scene object is made only when the character has none yet, so an existing body is
        // reused. Flag 126 is set only for a body made here.
        if (c->testFlag(37) == 0 && c->databaseChara.getSceneObjectHandle() == -1) {
            c->databaseChara.createSceneObject(0x80000u, 0);
            c->setFlag(126);
            c->sceneObjectHandle = c->databaseChara.getSceneObjectHandle();
        }
    }
    // Follows the creation above, so that a new body gets the placement too; a negative handle
    // means there is no body to move.
    if (c->sceneObjectHandle >= 0) battleServices().setSceneMatrix(c->sceneObjectHandle, placement);
    c->setMark(BattleChara::kMarkHidden, true);
    c->setMark(BattleChara::kMarkReinforcement, true);
    ++hiddenCount;
    BattleCommandOperands ops;
    ops.op[0] = BattleCommandValue::integer(handle);
    // The character is marked hidden and counted before the command is posted; the command carries
    // its handle in the first operand.
    postImmediateCommand(15, 0, ops);
    return handle;
}

std::int32_t BattleMain::reinforceByEntryName(const FixedName& name, std::int32_t rule, std::int32_t reference,
                                              const Vector& offset, float yaw) {
    const Matrix44 placement = computePlacement(rule, reference, offset, yaw);
    const std::int32_t handle = findCharaByEntryName(name);
    // An unknown name skips the join, so only the message below is reported. The result is the
    // character's handle or -1.
    if (handle != -1 && joinReinforcement(handle, placement) != -1) return handle;
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "エントリー名指定の増援が失敗しました");
    return -1;
}

}  // namespace vireo::battle
