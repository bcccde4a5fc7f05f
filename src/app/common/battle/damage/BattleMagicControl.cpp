// The program registry, the shared start, the parameter block and the direction helpers.
#include <app/common/battle/damage/BattleMagicControl.h>
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlBullet.h>
#include <app/common/battle/damage/BattleMagicControlCharge.h>
#include <app/common/battle/damage/BattleMagicControlDirect.h>
#include <app/common/battle/damage/BattleMagicControlDrive.h>
#include <app/common/battle/damage/BattleMagicControlHitManage.h>
#include <app/common/battle/damage/BattleMagicControlHoming.h>
#include <app/common/battle/damage/BattleMagicControlHomingSP1.h>
#include <app/common/battle/damage/BattleMagicControlLaser.h>
#include <app/common/battle/damage/BattleMagicControlMcrsSP1.h>
#include <app/common/battle/damage/BattleMagicControlMineSP1.h>
#include <app/common/battle/damage/BattleMagicControlRain.h>
#include <app/common/battle/damage/BattleMagicControlRandGen.h>
#include <app/common/battle/damage/BattleMagicControlSample.h>
#include <app/common/battle/damage/BattleMagicControlThunder.h>
#include <app/common/battle/damage/BattleMagicControlTurnBack.h>
#include <app/common/battle/damage/BattleMagicControlWhirl.h>
#include <app/common/battle/damage/BattleMagicControlWhirlY.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <util/lib_gf/Geometry.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/GlobalNew.h>

#include <plat/os/Process.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace vireo::battle {

namespace {

// Holds what the motion programs of damage sources share: a table from program name to create
// function, a default start, matrix and angle helpers, and the slowdown of the time step. A caller
// builds the registry, creates a program by name, fills its parameters and starts it, which by
// default runs one update with a zero step. Programs read an object's pending matrix, work out a
// new one and request it through `place`, which ends a program on a broken matrix by setting its
// state to 2. Angles measured by `yawOf` and `pitchOf` can go straight into
// `rotationFromYawPitch`, which expects their sign.
constexpr float kPi = 3.14159265358979f;

// The static pointer is returned by reference, so creation and destruction can assign the slot
// through the call. It starts null, and the lookup functions treat null as "no registry".
BattleMagicProgramRegistry*& registrySlot() {
    static BattleMagicProgramRegistry* registry = nullptr;
    return registry;
}

float wrapPi(float a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

}  // namespace

// Being noexcept matters: a new expression then tests the result and skips the constructor on
// null, so a class's create function can simply return what new gives.
void* IBattleMagicControl::operator new(std::size_t size) noexcept { return allocateTagged(size, "Vireo.Local"); }
void IBattleMagicControl::operator delete(void* block) noexcept { ::operator delete(block); }

// A program that does its setup in its first update, as Bullet does while its state is 0, is set
// up by this call without time passing. What update returns is dropped.
std::int32_t IBattleMagicControl::start(BattleDamageSourceControl* control, std::int32_t sceneObject) {
    update(control, sceneObject, 0);
    return 0;
}

// The identity is written first, so a caller that ignores a false result still holds a usable
// matrix.
bool IBattleMagicControl::getOwnerMatrix(const BattleDamageSourceControl* control, Matrix44& out) {
    out.setIdentity();
    const std::int32_t owner = control->ownerHandle();
    if (owner == -1) return false;
    battleServices().sceneMatrix(control->charaSceneObject(owner), -1, &out);
    return true;
}

// On false `out` is not written, so the caller must not read it unless it set it beforehand.
bool IBattleMagicControl::getTargetAimPosition(const BattleDamageSourceControl* control, Vector& out) {
    const std::int32_t target = control->targetHandle();
    if (target == -1) return false;
    control->getAimPosition(out, target);
    return true;
}

namespace magic {

// Formats the message here and passes it on through "%s", so a percent sign in the finished text
// is not read as a format again. Text beyond 511 bytes is cut off.
void report(const char* kind, std::uint32_t role, const char* format, ...) {
    char file[96];
    std::snprintf(file, sizeof file, "src/app/common/battle/BattleMagicControl%s", kind);
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    reportDebugError(nullptr, file, 0, role, "%s", text);
}

// Presets the identity, so `out` is defined whatever the service answers.
bool readPending(std::int32_t object, Varn::Kiva::Engine::Math::Matrix44& out) {
    out.setIdentity();
    return battleServices().pendingSceneMatrix(object, &out);
}

bool readPendingGlobal(std::int32_t object, Varn::Kiva::Engine::Math::Matrix44& out) {
    out.setIdentity();
    return battleServices().pendingGlobalSceneMatrix(object, &out);
}

// Changes the caller's matrix too: the fourth column is reset before the test, so a bad w alone
// never fails it and only x, y and z decide. Callers pass their own state, which also keeps a
// second failure from being reported again.
bool place(const char* kind, std::int32_t object, Varn::Kiva::Engine::Math::Matrix44& m, std::int32_t& state) {
    m.row[0].w = m.row[1].w = m.row[2].w = 0.0f;
    m.row[3].w = 1.0f;
    if (!m.row[0].isSane() || !m.row[1].isSane() || !m.row[2].isSane() || !m.row[3].isSane()) {
        // A degenerate case gives a broken matrix: it never reaches the scene, and the
        // program ends with one report.
        if (state != 2) report(kind, 14, "BattleMagicControl%s：行列が不正です", kind);
        state = 2;
        return false;
    }
    // Reached only with four sane rows; state is left as it was, so a program keeps running after
    // a good request.
    battleServices().requestSceneMatrix(object, m, 0, 1);
    return true;
}

// Checks all rows before requesting anything and stays silent on a bad one, unlike `place`, which
// reports it and changes the state.
void handBack(std::int32_t object, const Varn::Kiva::Engine::Math::Matrix44& m) {
    if (object == -1) return;
    for (int i = 0; i < 4; ++i)
        if (!m.row[i].isSane()) return;
    battleServices().requestSceneMatrix(object, m, 0, 1);
}

void rotationFromYawPitch(Varn::Kiva::Engine::Math::Matrix44& out, float yaw, float pitch) {
    using Varn::Kiva::Engine::Math::Matrix44;
    // The helpers' angles turn the other way from the matrix rotations: pitch first, then yaw.
    Matrix44 p;
    Matrix44 y;
    p.makeRotationX(-pitch);
    y.makeRotationY(-yaw);
    // The product fills the whole of `out`, including its position row, so a caller that wants to
    // keep a position must save it first and write it back.
    y.multiply(out, p);
}

// The ends may come in either order: a = 10, b = 4 and a draw of 0.5 give 7. Equal ends give that
// value, though a random number is still used up.
float drawIn(float a, float b) { return a + Gf::randomFloat() * (b - a); }

// Builds the quaternion of the shortest turn from +z to f straight from the cross and dot
// products, without trigonometry. f must have length 1, or the quaternion is not a pure rotation.
Varn::Kiva::Engine::Math::Vector turnFromForward(const Varn::Kiva::Engine::Math::Vector& v,
                                                 const Varn::Kiva::Engine::Math::Vector& f) {
    using Varn::Kiva::Engine::Math::Quaternion;
    using Varn::Kiva::Engine::Math::Vector;
    const float d = f.z;  // dot((0, 0, 1), f)
    // A half turn about y, kept when f points almost exactly backwards: there s goes to 0, the
    // division below would blow up, and the cross product no longer gives an axis.
    Quaternion q(0, 1, 0, 0);
    if (d > -0.99999f) {
        // (0, 0, 1) x f = (-f.y, f.x, 0).
        const float s = std::sqrt(2.0f + 2.0f * d);
        // s is twice the cosine of half the angle. For f = (1, 0, 0), d is 0 and s is 1.414,
        // giving (0, 0.707, 0, 0.707), a quarter turn about y that takes +z to +x.
        q = Quaternion(-f.y / s, f.x / s, 0.0f, s / 2.0f);
    }
    const Vector r = q.rotateVector(Vector(v.x, v.y, v.z, 0.0f));
    // The turn works on x, y and z only; the caller's w is carried over, so points and directions
    // both keep their kind.
    return Vector(r.x, r.y, r.z, v.w);
}

Varn::Kiva::Engine::Math::Matrix44 translation(const Varn::Kiva::Engine::Math::Vector& p) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.setIdentity();
    m.row[3] = Varn::Kiva::Engine::Math::Vector(p.x, p.y, p.z, 1.0f);
    return m;
}

// Resetting the handle makes a repeated call harmless. `ShadowedProgram` relies on this, since
// both its finish and its destructor end the same effect.
void endEffect(std::int32_t& effect) {
    if (effect != -1) battleServices().stopEffect(effect);
    effect = -1;
}

void handBackTo(const BattleDamageSourceControl* control, const Varn::Kiva::Engine::Math::Matrix44& m) {
    // A missing control becomes handle -1, which `handBack` ignores.
    handBack(control != nullptr ? control->getObjectHandle() : -1, m);
}

void handBackOnHit(const BattleDamageSourceControl* control, std::int32_t chara,
                   const Varn::Kiva::Engine::Math::Matrix44& m) {
    if (control == nullptr || !control->hasSource()) return;
    // A seeking source that brushes another character keeps its present place; one that does not
    // seek goes back on a hit of any character.
    if (control->seeksItsTarget() && chara != control->targetHandle()) return;
    handBack(control->getObjectHandle(), m);
}

// Applies m after what `kept` already holds, so a stored matrix follows its object's move. The
// product goes to a temporary because `kept` is also an input.
void carry(const Varn::Kiva::Engine::Math::Matrix44& m, Varn::Kiva::Engine::Math::Matrix44& kept) {
    Varn::Kiva::Engine::Math::Matrix44 moved;
    m.multiply(moved, kept);
    kept = moved;
}

// The owner is tried first, so when both are missing only `ownerFailure` is reported. If just the
// aim fails, `owner` has already been filled. On success state is not touched.
bool readOwnerAndAim(const char* kind, const BattleDamageSourceControl* control, Varn::Kiva::Engine::Math::Matrix44& owner,
                     Varn::Kiva::Engine::Math::Vector& aim, int ownerFailure, int aimFailure, std::int32_t& state) {
    if (!IBattleMagicControl::getOwnerMatrix(control, owner)) {
        report(kind, 14, "BattleMagicControl%s：初期化失敗%d", kind, ownerFailure);
        state = 2;
        return false;
    }
    if (!IBattleMagicControl::getTargetAimPosition(control, aim)) {
        report(kind, 14, "BattleMagicControl%s：初期化失敗%d", kind, aimFailure);
        state = 2;
        return false;
    }
    return true;
}

}  // namespace magic

// Compares all 16 bytes as four words, including whatever follows the end of the text. Copying
// with memcpy avoids reading the characters through a pointer of another type.
bool BattleMagicProgramIdHashNode::isEqual(const BattleMagicProgramIdHashNode* key) const {
    std::uint32_t a[4];
    std::uint32_t b[4];
    std::memcpy(a, name_.chars, 16);
    std::memcpy(b, key->name_.chars, 16);
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// The registry owns its nodes. Each is unlinked before it is deleted, so the loop never follows a
// pointer into freed memory, and it ends when the bucket's head is null.
BattleMagicProgramRegistry::~BattleMagicProgramRegistry() {
    for (Gf::GfList& bucket : buckets_)
        while (bucket.head != nullptr)
            delete static_cast<BattleMagicProgramIdHashNode*>(
                static_cast<Gf::GfHashedNodeBase<BattleMagicProgramIdHashNode>*>(bucket.remove(bucket.head)));
}

bool BattleMagicProgramRegistry::registerProgram(const FixedName& name, BattleMagicProgramCreate create) {
    // The node is built before the lookup because it serves as the search key as well; a duplicate
    // is deleted again and the first registration stays in force.
    auto* node = new BattleMagicProgramIdHashNode(name, create);
    // The mask picks 0..255 and so has to agree with `kBucketCount` and with the mask in
    // `createProgram`; a different one there would search the wrong bucket.
    Gf::GfList& bucket = buckets_[node->getHash() & 0xffu];
    if (Gf::findInBucket(bucket, node) != nullptr) {
        delete node;
        return false;
    }
    bucket.pushBack(node);
    return true;
}

IBattleMagicControl* BattleMagicProgramRegistry::createProgram(const FixedName& name) const {
    // A temporary key on the stack is enough for hash and comparison. Its create function is null
    // and is not called, since the node found supplies the real one.
    const BattleMagicProgramIdHashNode key(name, nullptr);
    const BattleMagicProgramIdHashNode* node = Gf::findInBucket(buckets_[key.getHash() & 0xffu], &key);
    // Null has three sources here: an unknown name, a name registered with a null function, and a
    // create function that itself returns null. Callers have to test the result.
    return node != nullptr && node->create() != nullptr ? node->create()() : nullptr;
}

std::int32_t BattleMagicProgramRegistry::count() const {
    std::int32_t n = 0;
    for (const Gf::GfList& bucket : buckets_) n += std::int32_t(bucket.count);
    return n;
}

void createProgramRegistry() {
    // Keeps pointers to an existing registry valid when this is called again.
    if (registrySlot() != nullptr) return;
    registrySlot() = new BattleMagicProgramRegistry();
    // The table order.
    BattleMagicProgramRegistry& r = *registrySlot();
    // The text is the lookup key and must match the program name in the data byte for byte, case
    // included. Results are ignored, so a name entered twice would silently keep its first class.
    r.registerProgram(FixedName::fromText("Sample"), &BattleMagicControlSample::create);
    r.registerProgram(FixedName::fromText("Homing"), &BattleMagicControlHoming::create);
    r.registerProgram(FixedName::fromText("Laser"), &BattleMagicControlLaser::create);
    r.registerProgram(FixedName::fromText("Charge"), &BattleMagicControlCharge::create);
    r.registerProgram(FixedName::fromText("Bullet"), &BattleMagicControlBullet::create);
    r.registerProgram(FixedName::fromText("Thunder"), &BattleMagicControlThunder::create);
    r.registerProgram(FixedName::fromText("HitManage"), &BattleMagicControlHitManage::create);
    r.registerProgram(FixedName::fromText("RandGen"), &BattleMagicControlRandGen::create);
    r.registerProgram(FixedName::fromText("TurnBack"), &BattleMagicControlTurnBack::create);
    r.registerProgram(FixedName::fromText("HomingSP1"), &BattleMagicControlHomingSP1::create);
    r.registerProgram(FixedName::fromText("McrsSP1"), &BattleMagicControlMcrsSP1::create);
    r.registerProgram(FixedName::fromText("Whirl"), &BattleMagicControlWhirl::create);
    r.registerProgram(FixedName::fromText("WhirlY"), &BattleMagicControlWhirlY::create);
    r.registerProgram(FixedName::fromText("Rain"), &BattleMagicControlRain::create);
    r.registerProgram(FixedName::fromText("Drive"), &BattleMagicControlDrive::create);
    r.registerProgram(FixedName::fromText("MineSP1"), &BattleMagicControlMineSP1::create);
    r.registerProgram(FixedName::fromText("Direct"), &BattleMagicControlDirect::create);
}

void destroyProgramRegistry() {
    delete registrySlot();
    // Clearing the slot makes later lookups answer null and lets `createProgramRegistry` build a
    // fresh registry.
    registrySlot() = nullptr;
}

BattleMagicProgramRegistry* programRegistry() { return registrySlot(); }

IBattleMagicControl* createProgram(const FixedName& name) {
    return registrySlot() != nullptr ? registrySlot()->createProgram(name) : nullptr;
}

void loadProgramParameters(std::int32_t (&out)[16], const db::BattleDamageSourceInfo& info, const FixedName& label) {
    (void)label;  // the key of the live parameter table, which the effect layer does not have
    // One pass fills both halves, so index 3 sets out[3] and out[11]. An unbound row gives 16
    // zeros rather than leaving the block unset.
    for (std::int32_t i = 0; i < 8; ++i) {
        out[i] = info.isBound() ? info.getProgramArg(i) : 0;
        out[8 + i] = info.isBound() ? info.getScriptArg(i) : 0;
    }
}

float yawOf(const Varn::Kiva::Engine::Math::Vector& d) {
    using Varn::Kiva::Engine::Math::Vector;
    return wrapPi(Gf::signedAngleOnPlane(Vector(0, 0, 1, 0), d, Vector(0, 1, 0, 0)));
}

// Folds the horizontal part into one length, so pitch does not depend on heading: (3, 5, 4)
// becomes (0, 5, 5), 45 degrees from level. That length is never negative, which keeps the result
// within a quarter turn either way.
float pitchOf(const Varn::Kiva::Engine::Math::Vector& d) {
    using Varn::Kiva::Engine::Math::Vector;
    // Only a direction with no horizontal part at all has a horizontal length of 0 (x + z
    // can be 0 for any length).
    const float h = d.x == 0.0f && d.z == 0.0f ? 0.0f : std::sqrt(d.x * d.x + d.z * d.z);
    return wrapPi(Gf::signedAngleOnPlane(Vector(0, 0, 1, 0), Vector(0, d.y, h, 0), Vector(1, 0, 0, 0)));
}

void rotationTowards(Varn::Kiva::Engine::Math::Matrix44& out, const Varn::Kiva::Engine::Math::Vector& d) {
    magic::rotationFromYawPitch(out, yawOf(d), pitchOf(d));
}

// The second flag wins and slows every program, whatever `affectedByDurask` says; with the first
// flag alone only affected programs slow down. Without a battle, or without the slow, the factor
// stays 1.
float programSlowFactor(bool affectedByDurask) {
    const BattleMain* battle = BattleMain::instance();
    float factor = 1.0f;
    if (battle != nullptr && battle->duraskSlow) {
        const db::BattleConstants constants;
        if (battle->duraskSecondSlow) factor = constants.getScnDrvEftRate();
        else if (affectedByDurask) factor = constants.getDrskRateEnm();
    }
    return factor;
}

std::int32_t slowedProgramStep(float objectStepMs, bool affectedByDurask) {
    // The fraction is dropped, not carried over: 33.3 ms at a factor of 0.5 gives 16. A product
    // below 1 gives 0, a step on which Bullet does not move.
    return std::int32_t(objectStepMs * programSlowFactor(affectedByDurask));
}

}  // namespace vireo::battle
