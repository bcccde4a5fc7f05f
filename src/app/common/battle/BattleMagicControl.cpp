// The program registry, the shared start, the parameter block and the direction helpers.
#include <app/common/battle/BattleMagicControl.h>
#include <app/common/battle/BattleMain.h>
#include <app/common/db/DatabaseBattleConstants.h>
#include <app/common/db/DatabaseBattleDamageSource.h>
#include <util/lib_gf/Geometry.h>
#include <util/lib_sys/GlobalNew.h>

#include <plat/os/Process.h>

#include <cmath>
#include <cstring>
#include <new>

namespace vireo::battle {

namespace {

constexpr float kPi = 3.14159265358979f;

// Returns a reference so that creating and destroying can assign through it. The pointer is null
// before the first creation and after destruction.
BattleMagicProgramRegistry*& registrySlot() {
    static BattleMagicProgramRegistry* registry = nullptr;
    return registry;
}

// Brings an angle into -pi to pi by whole turns: 4.0 becomes about -2.283. Exactly pi or -pi is
// left as it is.
float wrapPi(float a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

}  // namespace

// Because this operator is noexcept, a null block makes the new expression yield null without
// running the constructor, so code creating a program must be ready for null.
void* IBattleMagicControl::operator new(std::size_t size) noexcept { return allocateTagged(size, "Vireo.Local"); }
void IBattleMagicControl::operator delete(void* block) noexcept { ::operator delete(block); }

// The default start is an update with a step of 0, so a program takes up its first state without
// time passing. It answers 0 whatever the update did.
std::int32_t IBattleMagicControl::start(BattleDamageSourceControl* control, std::int32_t sceneObject) {
    update(control, sceneObject, 0);
    return 0;
}

// All 16 bytes are compared, including those after a terminator, so two names match only if their
// padding matches too.
bool BattleMagicProgramIdHashNode::isEqual(const BattleMagicProgramIdHashNode* key) const {
    std::uint32_t a[4];
    std::uint32_t b[4];
    std::memcpy(a, name_.chars, 16);
    std::memcpy(b, key->name_.chars, 16);
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// The registry owns its nodes. Each pass unlinks the head before deleting it, so the loop ends
// once the bucket is empty.
BattleMagicProgramRegistry::~BattleMagicProgramRegistry() {
    for (Gf::GfList& bucket : buckets_)
        while (bucket.head != nullptr)
            delete static_cast<BattleMagicProgramIdHashNode*>(
                static_cast<Gf::GfHashedNodeBase<BattleMagicProgramIdHashNode>*>(bucket.remove(bucket.head)));
}

// The node is built before the lookup because it serves as the search key as well. On a duplicate
// name the new node is deleted, the first registration stays and the answer is false.
bool BattleMagicProgramRegistry::registerProgram(const FixedName& name, BattleMagicProgramCreate create) {
    auto* node = new BattleMagicProgramIdHashNode(name, create);
    // The low eight bits of the hash choose the bucket, so a hash of 0x1234 goes to bucket 0x34;
    // createProgram must use the same mask to find it.
    Gf::GfList& bucket = buckets_[node->getHash() & 0xffu];
    if (Gf::findInBucket(bucket, node) != nullptr) {
        delete node;
        return false;
    }
    bucket.pushBack(node);
    return true;
}

// The lookup key lives on the stack and needs no create function. An unknown name and a name
// registered with a null function both give null.
IBattleMagicControl* BattleMagicProgramRegistry::createProgram(const FixedName& name) const {
    const BattleMagicProgramIdHashNode key(name, nullptr);
    const BattleMagicProgramIdHashNode* node = Gf::findInBucket(buckets_[key.getHash() & 0xffu], &key);
    return node != nullptr && node->create() != nullptr ? node->create()() : nullptr;
}

std::int32_t BattleMagicProgramRegistry::count() const {
    std::int32_t n = 0;
    for (const Gf::GfList& bucket : buckets_) n += std::int32_t(bucket.count);
    return n;
}

// A second call keeps the existing registry and the programs registered in it.
void createProgramRegistry() {
    if (registrySlot() != nullptr) return;
    registrySlot() = new BattleMagicProgramRegistry();
    // The program classes register here in their table order as they are built.
}

// Works without a registry too, since deleting null does nothing. Clearing the slot lets a later
// create build a fresh one and makes createProgram answer null until then.
void destroyProgramRegistry() {
    delete registrySlot();
    registrySlot() = nullptr;
}

BattleMagicProgramRegistry* programRegistry() { return registrySlot(); }

IBattleMagicControl* createProgram(const FixedName& name) {
    return registrySlot() != nullptr ? registrySlot()->createProgram(name) : nullptr;
}

// Fills all 16 entries: program arguments in 0 to 7 and script arguments in 8 to 15, so script
// argument 3 lands in out[11]. An unbound info gives zeros, leaving no old values in the block.
void loadProgramParameters(std::int32_t (&out)[16], const db::BattleDamageSourceInfo& info, const FixedName& label) {
    (void)label;  // the key of the live parameter table, which the effect layer does not have
    for (std::int32_t i = 0; i < 8; ++i) {
        out[i] = info.isBound() ? info.getProgramArg(i) : 0;
        out[8 + i] = info.isBound() ? info.getScriptArg(i) : 0;
    }
}

// Yaw is measured from +Z about the Y axis, so a direction along +Z has yaw 0.
float yawOf(const Varn::Kiva::Engine::Math::Vector& d) {
    using Varn::Kiva::Engine::Math::Vector;
    return wrapPi(Gf::signedAngleOnPlane(Vector(0, 0, 1, 0), d, Vector(0, 1, 0, 0)));
}

float pitchOf(const Varn::Kiva::Engine::Math::Vector& d) {
    using Varn::Kiva::Engine::Math::Vector;
    // Only a direction with no horizontal part at all has a horizontal length of 0 (x + z
    // can be 0 for any length).
    const float h = d.x == 0.0f && d.z == 0.0f ? 0.0f : std::sqrt(d.x * d.x + d.z * d.z);
    // The direction is folded into the YZ plane with its horizontal length as z, which takes yaw
    // out of the pitch: (3, 5, 4) becomes (0, 5, 5), 45 degrees from level.
    return wrapPi(Gf::signedAngleOnPlane(Vector(0, 0, 1, 0), Vector(0, d.y, h, 0), Vector(1, 0, 0, 0)));
}

void rotationTowards(Varn::Kiva::Engine::Math::Matrix44& out, const Varn::Kiva::Engine::Math::Vector& d) {
    using Varn::Kiva::Engine::Math::Matrix44;
    // The helpers' angles turn the other way from the matrix rotations: pitch first, then yaw.
    Matrix44 pitch;
    Matrix44 yaw;
    pitch.makeRotationX(-pitchOf(d));
    yaw.makeRotationY(-yawOf(d));
    yaw.multiply(out, pitch);
}

// Without a battle, or with duraskSlow off, the factor stays 1 and the step is merely cut to whole
// milliseconds.
std::int32_t slowedProgramStep(float objectStepMs, bool affectedByDurask) {
    const BattleMain* battle = BattleMain::instance();
    float factor = 1.0f;
    if (battle != nullptr && battle->duraskSlow) {
        const db::BattleConstants constants;
        // The second slow is tested first and applies to every program, whatever affectedByDurask
        // says; the enemy rate is for affected programs alone.
        if (battle->duraskSecondSlow) factor = constants.getScnDrvEftRate();
        else if (affectedByDurask) factor = constants.getDrskRateEnm();
    }
    // The cast drops the fraction: a step of 16.7 at a factor of 0.5 gives 8, and a scaled step
    // under 1 gives 0.
    return std::int32_t(objectStepMs * factor);
}

}  // namespace vireo::battle
