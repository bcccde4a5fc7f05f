// The motion programs of damage sources: the interface every program implements, the typed
// base of the program classes, the registry that makes a program by its row name
// ("s16ProgramId", compared byte for byte) and the geometry helpers the programs share.
// The registry lives from the battle main object's construction to its destruction; the
// control owns each program it creates and deletes it with itself. Battle update thread,
// under the battle's `lock`.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <util/lib_gf/GfList.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace vireo::db {
class BattleDamageSourceInfo;
}

namespace vireo::battle {

class BattleDamageSourceControl;

class IBattleMagicControl {
public:
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    using Vector = Varn::Kiva::Engine::Math::Vector;

    // Programs come from the local heap ("Vireo.Local"); new answers null when it is exhausted.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    virtual ~IBattleMagicControl() = default;
    // Once, when the control is attached to its scene object: the shared start runs one
    // update with step 0 and answers 0.
    virtual std::int32_t start(BattleDamageSourceControl* control, std::int32_t sceneObject);
    // Every move step, with the object's step in whole milliseconds.
    virtual std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) = 0;
    virtual std::int32_t finish(BattleDamageSourceControl*) { return 0; }
    virtual std::int32_t onHit(BattleDamageSourceControl*, std::int32_t /*chara*/) { return 0; }
    virtual void onMoved(const Matrix44& /*matrix*/, std::int32_t /*extra*/) {}

    // False without an owner; else the global matrix of the owner's scene object.
    static bool getOwnerMatrix(const BattleDamageSourceControl* control, Matrix44& out);
    // False without a target; else the control's aim point on it.
    static bool getTargetAimPosition(const BattleDamageSourceControl* control, Vector& out);

    // The row's "i16ProgramArg0..7", filled by the control after creation.
    std::int32_t params[8] = {};
    // Set by the control before start for sources of owners other than the player.
    std::uint8_t affectedByDurask = 0;
};

// The base of each program class T; it adds nothing but the class's place in the hierarchy.
template <class T>
class BattleMagicControlBase : public IBattleMagicControl {};

// What the program classes share (BattleMagicControl.cpp).
namespace magic {
constexpr float kPi = 3.1415927f;
constexpr float kDegree = kPi / 180.0f;
// The report file of a program kind: "src/app/common/battle/BattleMagicControl<kind>".
void report(const char* kind, std::uint32_t role, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The object's pending matrix (identity, false, for a stale object).
bool readPending(std::int32_t object, Varn::Kiva::Engine::Math::Matrix44& out);
bool readPendingGlobal(std::int32_t object, Varn::Kiva::Engine::Math::Matrix44& out);
// Requests the matrix (fourth column set to (0, 0, 0, 1)) with the arguments 0 and 1. A
// matrix with a component that is not finite is not requested: it is reported once per
// program and state becomes 2; false then.
bool place(const char* kind, std::int32_t object, Varn::Kiva::Engine::Math::Matrix44& m, std::int32_t& state);
// A hit's hand-back of a kept matrix (arguments 0 and 1): nothing for object -1 or a matrix
// that is not finite (the program has ended on it already).
void handBack(std::int32_t object, const Varn::Kiva::Engine::Math::Matrix44& m);
// The rotation whose forward row has the yaw and pitch (radians, as yawOf and pitchOf).
void rotationFromYawPitch(Varn::Kiva::Engine::Math::Matrix44& out, float yaw, float pitch);
// A value above 180 loses 360, below -180 gains 360 (once).
inline float wrapOnce(float degrees) {
    return degrees > 180.0f ? degrees - 360.0f : (degrees < -180.0f ? degrees + 360.0f : degrees);
}
// a + randomFloat() x (b - a).
float drawIn(float a, float b);
// v turned by the rotation that takes (0, 0, 1) onto the unit facing (a half turn about y
// for (0, 0, -1)).
Varn::Kiva::Engine::Math::Vector turnFromForward(const Varn::Kiva::Engine::Math::Vector& v,
                                                 const Varn::Kiva::Engine::Math::Vector& facing);
inline float dot(const Varn::Kiva::Engine::Math::Vector& a, const Varn::Kiva::Engine::Math::Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The length of v's x, y, z.
inline float length(const Varn::Kiva::Engine::Math::Vector& v) { return std::sqrt(dot(v, v)); }
inline bool isZero(const Varn::Kiva::Engine::Math::Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
// The identity moved to p.
Varn::Kiva::Engine::Math::Matrix44 translation(const Varn::Kiva::Engine::Math::Vector& p);
// Stops the effect unless it is -1, which it becomes.
void endEffect(std::int32_t& effect);
// handBack to the control's object (none without a control).
void handBackTo(const BattleDamageSourceControl* control, const Varn::Kiva::Engine::Math::Matrix44& m);
// handBack on a hit of chara: none without a source, nor for a seeking source when chara is
// not its target.
void handBackOnHit(const BattleDamageSourceControl* control, std::int32_t chara,
                   const Varn::Kiva::Engine::Math::Matrix44& m);
// kept carried by a move m of the object.
void carry(const Varn::Kiva::Engine::Math::Matrix44& m, Varn::Kiva::Engine::Math::Matrix44& kept);
// The owner's matrix and the target's aim point a program starts from. False, with the
// report "BattleMagicControl<kind>：初期化失敗<N>" of the one missing and state 2, when either is.
bool readOwnerAndAim(const char* kind, const BattleDamageSourceControl* control, Varn::Kiva::Engine::Math::Matrix44& owner,
                     Varn::Kiva::Engine::Math::Vector& aim, int ownerFailure, int aimFailure, std::int32_t& state);
}  // namespace magic

// The base of a program class T whose source casts a ground shadow: the kept matrix, the
// state and the shadow effect (-1 for none), which ends with the flight or with the program.
template <class T>
class ShadowedProgram : public BattleMagicControlBase<T> {
public:
    ~ShadowedProgram() override { magic::endEffect(shadowEffect); }
    std::int32_t finish(BattleDamageSourceControl*) override {
        magic::endEffect(shadowEffect);
        return 0;
    }

    std::int32_t state = 0;
    Varn::Kiva::Engine::Math::Matrix44 matrix{};
    std::int32_t shadowEffect = -1;
};

using BattleMagicProgramCreate = IBattleMagicControl* (*)();

class BattleMagicProgramIdHashNode : public Gf::GfHashedNodeBase<BattleMagicProgramIdHashNode> {
public:
    BattleMagicProgramIdHashNode(const FixedName& name, BattleMagicProgramCreate create) : name_(name), create_(create) {}
    bool isEqual(const BattleMagicProgramIdHashNode* key) const override;
    std::uint32_t getHash() const override { return FixedName::hash(name_); }
    const FixedName& name() const { return name_; }
    BattleMagicProgramCreate create() const { return create_; }

private:
    FixedName name_;
    BattleMagicProgramCreate create_;
};

// The registry: 256 buckets by the name's hash & 0xff.
class BattleMagicProgramRegistry {
public:
    static constexpr std::int32_t kBucketCount = 256;
    ~BattleMagicProgramRegistry();
    // False, changing nothing, when the name is already registered.
    bool registerProgram(const FixedName& name, BattleMagicProgramCreate create);
    // A new program, or null for a name that is not registered (or no memory).
    IBattleMagicControl* createProgram(const FixedName& name) const;
    std::int32_t count() const;

private:
    Gf::GfList buckets_[kBucketCount];
};

// Makes the registry once (a second call keeps it) with every program class built so far.
void createProgramRegistry();
void destroyProgramRegistry();
// The registry, null before createProgramRegistry.
BattleMagicProgramRegistry* programRegistry();
// createProgram of the registry; null without one.
IBattleMagicControl* createProgram(const FixedName& name);

// The 16-value block: [0..7] "i16ProgramArg0..7", [8..15] "i16ScriptArg0..7" of the row.
// The effect layer's live parameter table replaces [0..7] when it is enabled; it is not
// built, so the sheet values stand.
void loadProgramParameters(std::int32_t (&out)[16], const db::BattleDamageSourceInfo& info, const FixedName& label);
// Radians in -pi..pi: the turn about (0, 1, 0) from (0, 0, 1) to the direction.
float yawOf(const Varn::Kiva::Engine::Math::Vector& direction);
// Radians in -pi..pi: the turn about (1, 0, 0) from (0, 0, 1) to (0, y, horizontal length).
float pitchOf(const Varn::Kiva::Engine::Math::Vector& direction);
// The rotation with pitchOf and yawOf of the direction, roll 0.
void rotationTowards(Varn::Kiva::Engine::Math::Matrix44& out, const Varn::Kiva::Engine::Math::Vector& direction);

// The step a program's update gets from its object's step: times "fScnDrvEftRate" while the
// battle's Durask slow and its second flag are on, else times "fDrskRateEnm" for a program
// affected by the slow, else unchanged; truncated.
std::int32_t slowedProgramStep(float objectStepMs, bool affectedByDurask);
// That factor alone (programs that apply it once more to their step).
float programSlowFactor(bool affectedByDurask);

}  // namespace vireo::battle
