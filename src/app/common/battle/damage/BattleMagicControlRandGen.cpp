// The RandGen program: one random placement around the start.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlRandGen.h>
#include <app/common/battle/main/BattleServices.h>
#include <util/lib_gf/ProgramRandom.h>

#include <cmath>

namespace vireo::battle {

namespace {
// Builds one matrix from the target's heading, random numbers and the source's parameters, and
// puts the source there. Updates leave early until the control has a source and a target; the
// first one past those tests works out the position, then the facing, and sets placed, which shuts
// out the later ones. Turns applied after the position is fixed change only the facing.
constexpr const char* kKind = "RandGen";
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// X +- S/2.
float spread(float x, float s) { return s != 0.0f ? x + Gf::randomFloat() * s - s / 2.0f : x; }
}  // namespace

IBattleMagicControl* BattleMagicControlRandGen::create() { return new BattleMagicControlRandGen(); }

std::int32_t BattleMagicControlRandGen::update(BattleDamageSourceControl* control, std::int32_t object, std::int32_t) {
    if (control == nullptr || !control->hasSource() || placed != 0) return 0;
    const std::int32_t target = control->targetHandle();
    if (target == -1) return 0;
    std::int32_t p[16];
    control->loadParameters(p);
    Matrix44 pending;
    magic::readPending(object, pending);
    const Vector s = pending.row[3];
    Matrix44 t;
    battleServices().sceneMatrix(control->charaSceneObject(target), -1, &t);
    // Degrees as the matrix rotations turn: makeRotationY(g) faces the heading.
    Vector heading;
    t.transformDirection(heading, Vector(0, 0, 1, 0));
    float g = heading.x == 0.0f && heading.z == 0.0f ? 0.0f : -yawOf(heading) / magic::kDegree;
    // The second value is a full width: 90 with a spread of 20 gives 80 to 100. This angle sets
    // both the side the offset goes to and the facing.
    g = spread(g + float(p[2]), float(p[3]));
    float pitch = spread(float(p[7]), float(p[8]));
    Vector offset(0, 0, 0, 0);
    const float inner = float(p[0]) / 100.0f, outer = float(p[1]) / 100.0f;
    if (inner > 0.0f || outer > 0.0f) {
        // The distances are hundredths: 100 and 300 with a draw of 0.5 give 1 + 0.5 * 2 = 2. When
        // the first is not below the second, the first is used and no number is drawn.
        const float h = p[0] < p[1] ? inner + Gf::randomFloat() * (outer - inner) : inner;
        Matrix44 turn;
        turn.makeRotationY(g * magic::kDegree);
        turn.transformDirection(offset, Vector(0, 0, h, 0));
    }
    Vector q(s.x + offset.x, s.y + offset.y, s.z + offset.z, 1.0f);
    // Replaces the summed height, so only x and z of the start and offset count.
    q.y = p[5] != 0 ? control->stageHeight() : t.row[3].y;
    if (p[4] > 0) g += 180.0f;
    if (p[4] > 1) {
        const Vector toward(t.row[3].x - q.x, t.row[3].y - q.y, t.row[3].z - q.z, 0.0f);
        const float m = pitchOf(toward) / magic::kDegree;
        // A rotation about x by a positive angle turns the forward row down.
        pitch -= (m >= 0.0f ? 90.0f : -90.0f) - m;
    }
    g = spread(g, float(p[6]));
    Matrix44 x, y, m;
    x.makeRotationX(pitch * magic::kDegree);
    y.makeRotationY(g * magic::kDegree);
    y.multiply(m, x);
    m.row[3] = q;
    magic::place(kKind, object, m, state);
    // Set whatever place() answered, so a refused placement is not tried again.
    placed = 1;
    return 0;
}

}  // namespace vireo::battle
