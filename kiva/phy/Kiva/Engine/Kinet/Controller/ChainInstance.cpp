/*
 * Builds particle chains and capsule chains from a packed resource record and steps them as one
 * cloth group. Initialize clears the old set, then builds chains, whole-chain forces and
 * constraints in that order, because the later parts attach to the chain list the earlier ones
 * filled. Update rebuilds from the stored record and hands over to the base class, and AdvanceTime
 * does the work of one step, ending with the joints written through the proxy. A settling run uses
 * the same step code, steered by a mode kept in request_, which makes wind replay stored values
 * instead of drawing new ones.
 */
#include <Kiva/Engine/Kinet/Controller/ChainInstance.h>

#include <algorithm>
#include <cmath>

#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>
#include <Kiva/Engine/Kinet/Base/Misc/KinetMath.h>
#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleChainEnvelopeOperator.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ChainEnvelopeOperator.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothConstraints.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothForces.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>
#include <Kiva/Engine/Kinet/Controller/PhbRecords.h>
#include <Kiva/Engine/Kinet/Controller/PhbResource.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>

namespace Varn::Kiva::Engine::Kinet::Controller {
namespace {

namespace Cloth = ClothDynamics;
using Math::Vector;
using Matrix44 = Math::Matrix44;
using Phb::F;
using Phb::Follow;
using Phb::ListCount;
using Phb::ListRecord;
using Phb::ListRef;
using Phb::NameAt;
using Phb::Read;

constexpr float kTwoPi = 6.28318530717958647692f;
const char kNoProxy[] = "チェインを初期化しようとしましたが、JointProxyが設定されていません。\n";

// Particle values stored as words whose bits are the cloth library's floats.
float Bits(const unsigned char* p, std::size_t at) { return Read<float>(p, at); }
// The caller picks w: this code passes 0 for axes, limits and pose positions, and 1 for pose
// offsets.
Vector Vec3(const unsigned char* p, std::size_t at, float w) { return Vector(F(p, at), F(p, at + 4), F(p, at + 8), w); }

// A pose record: the rows of its quaternion, its position as a direction.
void PoseFrame(const unsigned char* pose, Matrix44& rows, Vector& position) {
    RotationFromQuaternion(rows, Vector(F(pose, 0), F(pose, 4), F(pose, 8), F(pose, 12)));
    position = Vec3(pose, 16, 0.0f);
}

// Reads one 52-byte angle limit record. The third axis is not stored but derived as X cross Y, so
// the order of the two stored axes decides its sign.
Cloth::LinkAngleLimit Bone(const unsigned char* b) {
    Cloth::LinkAngleLimit limit{};
    limit.particle = Read<std::int16_t>(b, 0);
    limit.axisX = Vec3(b, 4, 0.0f);
    limit.axisY = Vec3(b, 16, 0.0f);
    limit.axisZ = Cross3(limit.axisX, limit.axisY);
    limit.limits = Vec3(b, 28, 0.0f);
    limit.extra = Vec3(b, 40, 0.0f);
    return limit;
}

// The record list a reference field leads to (a list header), null for 0.
const unsigned char* RefToList(const unsigned char* field) { return Follow(field); }

// For items the group refused: they were never handed over, so the builder that made them must
// release and delete them itself.
template <class T>
void DeleteItem(T* item) {
    item->Release();
    delete item;
}

}  // namespace

// One selection shared by all chain instances, created on the first call.
ChainDebugSelection& GetChainDebugSelection() {
    static ChainDebugSelection selection;
    return selection;
}

// A null resolver is replaced by the shared dummy, so Record can use resolver_ without a check.
// The wind channels have no initialisers of their own and are set here.
ChainInstance::ChainInstance(PhysicsInstance* owner, Cloth::ClothManager* manager, NodeMemoryPointer* resolver)
    : BaseInstance(kChainKind, owner), resolver_(resolver ? resolver : &GetDumyPointer()), manager_(manager) {
    ResetWindChannel(0);
    ResetWindChannel(1);
}

ChainInstance::~ChainInstance() { ClearAll(); }

// Also the first step of every rebuild, so it leaves record_ and proxy_ alone. The two lists hold
// plain pointers to items the group also has, so they must be emptied together with the group or
// they would point at objects that are gone.
void ChainInstance::ClearAll() {
    Disable(0.0f, kCurveLinear);
    group_.Clear();
    chainObjects_.Clear();
    operators_.Clear();
}

// Without an owner or a host this gives 0, so every host option counts as off.
std::uint32_t ChainInstance::HostFlags() const {
    return owner_ && owner_->GetHost() ? owner_->GetHost()->GetFlags() : 0u;
}

// Resolves the handle anew on each call rather than keeping a pointer. Handle 0 means no record
// has been set yet.
const unsigned char* ChainInstance::Record() const {
    return record_ ? static_cast<const unsigned char*>(resolver_->ToPointer(record_)) : nullptr;
}

void ChainInstance::Enable(float time, std::int32_t curve) {
    BaseInstance::Enable(time, curve);
    simulating_ = true;
}

void ChainInstance::Disable(float time, std::int32_t curve) {
    BaseInstance::Disable(time, curve);
    // While a blend is still running the chains keep simulating; AdvanceTime clears the flag once
    // the blend has ended. DisableOutput treats output_ the same way.
    if (!IsBlending()) simulating_ = false;
}

void ChainInstance::EnableOutput(float time, std::int32_t curve) {
    BaseInstance::EnableOutput(time, curve);
    output_ = true;
}

void ChainInstance::DisableOutput(float time, std::int32_t curve) {
    BaseInstance::DisableOutput(time, curve);
    if (!IsBlending() && output_) output_ = false;
}

void ChainInstance::Update(float frameTime) {
    // Taken before Initialize, whose ClearAll disables the instance; read afterwards, it would
    // lose the state to restore.
    const bool wasEnabled = IsEnabled();
    if (const unsigned char* r = Record()) Initialize(r, proxy_);
    if (wasEnabled) Enable(0.0f, kCurveLinear);
    else Disable(0.0f, kCurveLinear);
    BaseInstance::Update(frameTime);
}

void ChainInstance::AdvanceTime(float step) {
    // A settled instance stands still until ClearSettled is called; neither its blend nor its
    // counter moves.
    if ((HostFlags() & PhysicsHost::kFlagFreezeChains) || settled_) return;
    // In the keep mode the base class is not advanced, so the settling steps use up none of a
    // running blend.
    if (RunningMode() != kModeSettleKeep) BaseInstance::AdvanceTime(step);
    if (!IsBlending()) {
        if (!IsEnabled()) simulating_ = false;
        if (!IsOutputOn()) output_ = false;
    }
    // Step length in units of 1/30 second, scaled by the owner's two rates. With both rates 1, a
    // step of 1/60 gives 0.5; a step of 1/20 gives 1.5, which is cut to 1 below.
    const float frames = (owner_ ? owner_->GetRateB() * owner_->GetRateA() : 1.0f) * step * 30.0f;
    // The count value's counter runs on, but the time scale is always the frame share.
    counter_ = std::uint8_t(counter_ + 1 >= countValue_ ? 0 : counter_ + 1);
    group_.timeRatio = std::min(frames, 1.0f);
    if (!simulating_) return;
    // Only during a settling run: the last wind of each channel is applied again at full intensity
    // and factor. The null parameters are allowed because ApplyWind reads them only outside such a
    // run.
    if (RunningMode()) {
        for (std::int32_t c = 0; c < 2; ++c) {
            if (wind_[c].strength == 0.0f) continue;
            Vector d = wind_[c].direction;
            d.w = 1.0f;
            ApplyWind(d, nullptr, 1.0f, 1.0f, c);
        }
        // Puts back the pose Preroll saved, so a settling step does not start from joints the
        // previous step wrote.
        if (proxy_) proxy_->RestoreJointTransforms(false);
    }
    // Pausing does not skip the step: the group is still prepared and stepped, but with a time
    // ratio of 0 in place of the one set above.
    if (IsPaused()) group_.timeRatio = 0.0f;
    group_.PrepareStep();
    group_.StepObjects(windVector_, output_, weight_, false);
    // In normal running the vector acts for one step and must be set again. A settling run keeps
    // it, so each of its steps gets the same push.
    if (!RunningMode()) windVector_ = Vector(0, 0, 0, 0);
    if (output_ && proxy_) proxy_->UpdateDirtyJoints();
}

// request_ holds two modes: the high four bits are the one asked for, the low four the one now
// running. Asking for mode 2 gives 0x20; Preroll makes that 0x22 while it steps and 0x20 after,
// and the mask here leaves 0.
void ChainInstance::RunPendingRequest() {
    if (pending_) {
        pending_ = false;
        Preroll(pendingTime_, request_ >> 4);
    }
    request_ &= 0x0F;
}

// Only stores the request; RunPendingRequest carries it out. The newest time wins, but a plain
// settle outranks the keep mode: 2 then 1 ends as 1, and 1 then 2 also stays 1.
void ChainInstance::RequestPreroll(float time, std::int32_t mode) {
    pending_ = true;
    pendingTime_ = time;
    const std::uint8_t running = request_ & 0x0F;
    if (mode == kModeSettleKeep) {
        if (!(request_ >> 4)) request_ = std::uint8_t(running | (kModeSettleKeep << 4));
    } else {
        request_ = std::uint8_t(running | (kModeSettle << 4));
    }
}

// Runs the simulation ahead by the given time from freshly reset objects, with the running mode
// set so that AdvanceTime knows it is settling.
void ChainInstance::Preroll(float time, std::int32_t mode) {
    for (Cloth::IObject* o : group_.Objects()) o->Reset();
    request_ = std::uint8_t((request_ & 0xF0) | (mode & 0x0F));
    if (proxy_) proxy_->SaveJointTransforms();
    // Calls the base version by name. The override in this class would rebuild the chains and
    // throw away the reset state.
    BaseInstance::Update(time);
    request_ &= 0xF0;
    // Must come after the steps, since AdvanceTime returns at once when this is set.
    settled_ = true;
}

// Phases start at a full turn with frequency 0, so the first ApplyWind outside a settling run
// finds every phase due to wrap and draws its first random frequencies and amplitudes. Only the
// lowest bit of the channel counts.
void ChainInstance::ResetWindChannel(std::int32_t channel) {
    WindChannel& w = wind_[channel & 1];
    for (int j = 0; j < 4; ++j) {
        w.phaseA[j] = w.phaseB[j] = kTwoPi;
        w.frequencyA[j] = w.amplitudeA[j] = w.frequencyB[j] = w.amplitudeB[j] = 0.0f;
    }
    w.direction = Vector(0, 0, 0, 0);
    w.strength = 0.0f;
}

// Pushes each object along d by a steady part plus a gust, and sideways by a second gust. In p,
// entry 0 is the strength; then come base and spread pairs for frequency A, amplitude A, frequency
// B and amplitude B.
void ChainInstance::ApplyWind(const Vector& d, const float* p, float a, float b, std::int32_t channel) {
    WindChannel& w = wind_[channel & 1];
    // The gust share o rises faster with b than the steady share t: with a = 1 and b = 0.5, o is
    // 0.75 and t is 0.5. Both are equal to a at b = 1.
    const float o = (1.0f - (1.0f - b) * (1.0f - b)) * a, t = a * b;
    // A zero direction, or one that is not a number, leaves before anything changes, so phases and
    // the stored wind stay as they were.
    if (!(d.x * d.x + d.y * d.y + d.z * d.z > 0.0f)) return;
    const bool replay = RunningMode() != kModeNone;
    // Sideways direction of the second gust. The reference axis leans slightly off vertical so
    // that wind blowing straight up still gives a usable cross product: (0, 1, 0) yields (0.132,
    // 0, 0) before normalizing.
    const Vector m = Normalize4(Cross3(d, Vector(0.0f, 1.0f, 0.132f, 0.0f)));
    for (int j = 0; j < 4; ++j) {
        w.phaseA[j] += w.frequencyA[j] * b;
        // New random values are drawn only when a phase completes a turn, where the sine is near
        // 0, so the change causes no large jump. Subtracting the turn instead of zeroing the phase
        // keeps the remainder.
        if (w.phaseA[j] >= kTwoPi) {
            w.phaseA[j] -= kTwoPi;
            if (!replay) {
                w.frequencyA[j] = RandomFloat() * p[2] + p[1];
                w.amplitudeA[j] = RandomFloat() * p[4] + p[3];
            }
        }
        w.phaseB[j] += w.frequencyB[j] * b;
        if (w.phaseB[j] >= kTwoPi) {
            w.phaseB[j] -= kTwoPi;
            if (!replay) {
                w.frequencyB[j] = RandomFloat() * p[6] + p[5];
                w.amplitudeB[j] = RandomFloat() * p[8] + p[7];
            }
        }
    }
    // Remembered so that a settling run can replay this wind through AdvanceTime.
    if (!replay) {
        w.direction = d;
        w.strength = p[0];
    }
    std::size_t k = 0;
    for (Cloth::IObject* object : group_.Objects()) {
        // Objects share four oscillators by their position in the group, so neighbours sway
        // differently while objects 0 and 4 move in step.
        const std::size_t j = k++ % 4;
        const float c = std::sin(w.phaseA[j]) * w.amplitudeA[j] * o + w.strength * t;
        const float e = o * std::sin(w.phaseB[j]) * w.amplitudeB[j];
        object->Shift(Vector(c * d.x + e * m.x, c * d.y + e * m.y, c * d.z + e * m.z, 0.0f), true);
    }
}

void ChainInstance::ApplyWindToObjects(const Vector& v) {
    for (Cloth::IObject* object : group_.Objects()) object->Shift(v, false);
}

// Applies to every collision in the group; no mark is tested here.
void ChainInstance::SwitchMarkedCollisions(bool on) {
    for (Cloth::ICollision* c : group_.Collisions()) c->SetEnabled(on);
}

// The proxy is checked before ClearAll, so a call without one keeps the chains already built. All
// offsets below are bytes into the record.
void ChainInstance::Initialize(const void* record, IJointObjectProxy* proxy) {
    if (!proxy) {
        Base::Misc::PrintError("%s", kNoProxy);
        return;
    }
    ClearAll();
    const auto* r = static_cast<const unsigned char*>(record);
    proxy_ = proxy;
    record_ = resolver_->ToOffset(record);
    const float s = owner_ ? owner_->GetScale() : 1.0f;
    // A stored 0 is taken as 1.
    countValue_ = r[48] ? r[48] : 1;
    counter_ = 0;
    const std::uint32_t chains = ListCount(r + 24), capsules = ListCount(r + 52);
    chainObjects_.Reserve(std::size_t(chains) + capsules);
    // Plain chains come first and capsule chains after them in the same list. Constraints name a
    // chain by its index there: after two plain chains, index 2 is the first capsule chain.
    for (std::uint32_t i = 0; i < chains; ++i) BuildChain(ListRecord(r + 24, 68, i), s);
    for (std::uint32_t i = 0; i < capsules; ++i) BuildCapsuleChain(ListRecord(r + 52, 112, i), s);
    for (std::uint32_t i = 0, n = ListCount(r + 32); i < n; ++i)
        if (const unsigned char* f = ListRef(r + 32, i)) AddWholeChainForce(Cloth::CreateForce(proxy_, f));
    if (!(HostFlags() & PhysicsHost::kFlagNoDefaultGravity)) AddWholeChainForce(Cloth::CreateDefaultGravity(proxy_));
    BuildConstraints(r + 40, s);
}

// One force object is shared by all chains, attached with particle -1 for the whole chain. It
// reaches only chains already in chainObjects_, hence the call after the build loops.
void ChainInstance::AddWholeChainForce(Cloth::IForce* force) {
    if (!force) return;
    if (!group_.AddForce(force)) return DeleteItem(force);
    for (Cloth::IObject* o : chainObjects_) o->AttachForce(force, -1);
}

// Creates the shapes of a list and attaches them to one particle, or to the whole object when
// particle is -1. Empty references and shapes that cannot be created are skipped, and a shape the
// group refuses is deleted before anything can point to it.
void ChainInstance::BuildCollisions(Cloth::IObject* object, const unsigned char* list, std::int32_t particle,
                                    float s) {
    for (std::uint32_t i = 0, n = ListCount(list); i < n; ++i) {
        const unsigned char* shape = ListRef(list, i);
        if (!shape) continue;
        Cloth::ICollision* c = CreateClothCollision(proxy_, shape, s);
        if (!c) continue;
        if (!group_.AddCollision(c)) {
            DeleteItem(c);
            continue;
        }
        object->AttachCollision(c, particle);
    }
}

// Same pattern as BuildCollisions, but forces take no scale.
void ChainInstance::BuildForces(Cloth::IObject* object, const unsigned char* list, std::int32_t particle) {
    for (std::uint32_t i = 0, n = ListCount(list); i < n; ++i) {
        const unsigned char* record = ListRef(list, i);
        if (!record) continue;
        Cloth::IForce* f = Cloth::CreateForce(proxy_, record);
        if (!f) continue;
        if (!group_.AddForce(f)) {
            DeleteItem(f);
            continue;
        }
        object->AttachForce(f, particle);
    }
}

// Builds one plain chain from its 68-byte record. Only lengths are multiplied by s (radii and link
// lengths here); stiffness, damping, the limits and the pose offsets go in as stored.
void ChainInstance::BuildChain(const unsigned char* c, float s) {
    const std::uint32_t count = ListCount(c + 8);
    const unsigned char* bones = RefToList(c + 64);
    const std::uint32_t boneCount = bones ? ListCount(bones) : 0;
    auto* object = new Cloth::ChainObject(int(count), int(boneCount));
    if (!object) return;
    object->SetIterationCount(c[50]);
    object->SetGravityScale(F(c, 24));
    object->SetLinkStiffness(F(c, 28));
    object->SetDamping(F(c, 32));
    object->SetStretchLimit(F(c, 36));
    object->SetHorizontalFactor(F(c, 44));
    object->SetMaxSpeed(F(c, 52));
    object->SetStretchLimitOn(c[48] != 0);
    object->SetLinkSpringsOn(c[49] != 0);
    object->SetContinuousCollision(c[51] & 1);
    if ((c[51] & 2) && object->Header()) object->Header()->chainFlags |= Cloth::kChainKeepVelocity;
    // The group must accept the object before anything is attached; a refused chain is dropped
    // here and never enters chainObjects_.
    if (!group_.AddObject(object)) return DeleteItem(object);
    chainObjects_.PushBack(object);
    const std::uint32_t options = ListCount(c + 56);
    Base::Memory::Array<const char*> names;
    names.Resize(count, nullptr);
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* p = ListRecord(c + 8, 36, i);
        const int n = int(i);
        object->SetWindScale(n, Bits(p, 24));
        object->SetForceScale(n, Bits(p, 28));
        object->SetCollisionFlags(n, Read<std::uint32_t>(p, 32));
        object->SetRadius(n, F(p, 20) * s);
        // The options list may be shorter than the particle list. Particles past its end hang on
        // the one before: with 5 particles and 2 options, particle 2 gets parent 1. With no
        // options, particle 0 gets parent -1.
        if (i < options) {
            const unsigned char* o = ListRecord(c + 56, 32, i);
            const std::uint32_t flags = Read<std::uint32_t>(o, 12);
            if (flags & 1) object->SetPoseOffset(n, Vec3(o, 0, 1.0f));
            if (flags & 2) object->SetOperatorFlag(n, true);
            if (flags & 4) object->SetLinkLength(n, F(o, 20) * s);
            if (const unsigned char* pose = Follow(o + 24)) {
                Matrix44 rows;
                Vector position;
                PoseFrame(pose, rows, position);
                object->SetRestFrame(n, rows, position);
            }
            object->SetParent(n, Read<std::int16_t>(o, 16));  // the chain refuses a parent outside it
        } else {
            object->SetParent(n, n - 1);
        }
        BuildCollisions(object, p + 4, n, s);
        BuildForces(object, p + 12, n);
        if (names.Size() > i) names[i] = NameAt(p);
    }
    // Made after the particle loop because it needs the full name table. The object learns of the
    // operator only once the group has accepted it.
    if (auto* op = new Cloth::ChainEnvelopeOperator(object, names.Data(), int(names.Size()), proxy_, true, true)) {
        if (group_.AddOperator(op)) {
            operators_.PushBack(op);
            object->SetOperator(op);
        } else {
            DeleteItem(op);
        }
    }
    BuildCollisions(object, c + 16, -1, s);
    // k is just the slot; the particle a limit applies to is stored inside its record.
    for (std::uint32_t k = 0; k < boneCount; ++k) object->SetAngleLimit(int(k), Bone(ListRecord(bones, 52, k)));
}

// Capsule counterpart of BuildChain. Its particle records are 64 bytes: the first 36 are read as
// in a plain chain, followed by a pose offset with its own switch and a pose reference. Links come
// from a separate segment list instead of parent indices.
void ChainInstance::BuildCapsuleChain(const unsigned char* c, float s) {
    const std::uint32_t count = ListCount(c + 8), segments = ListCount(c + 16), posed = Read<std::uint32_t>(c, 24),
                        pairs = ListCount(c + 68) / 2, bones = ListCount(c + 76);
    auto* object = new Cloth::CapsuleChainObject(int(count), int(segments), int(std::min(posed, segments)),
                                                 int(pairs), int(bones));
    if (!object) return;
    object->SetIterationCount(c[58]);
    object->SetGravityScale(F(c, 36));
    object->SetLinkStiffness(F(c, 40));
    object->SetDamping(F(c, 44));
    object->SetStretchLimit(F(c, 48));
    object->SetHorizontalFactor(F(c, 52));
    object->SetMaxSpeed(F(c, 60));
    object->SetPairStiffness(F(c, 64));
    object->SetStretchLimitOn(c[56] != 0);
    object->SetLinkSpringsOn(c[57] != 0);
    object->SetContinuousCollision(c[59] & 1);
    object->SetKeepVelocity(c[59] & 2);
    if (!group_.AddObject(object)) return DeleteItem(object);
    chainObjects_.PushBack(object);
    for (std::uint32_t i = 0; i < segments; ++i) {
        const unsigned char* g = ListRecord(c + 16, 36, i);
        const int n = int(i);
        object->SetLink(n, Read<std::int32_t>(g, 0), Read<std::int32_t>(g, 4), F(g, 8) * s,
                        Read<std::uint32_t>(g, 12));
        object->SetLinkExtraLength(n, F(g, 16) * s);
        object->SetLinkNeighbour(n, g[20] & 2);
        object->SetLinkNoStretchLimit(n, g[20] & 1);
        // Without this bit no rest length is passed on, and the link keeps whatever the object
        // itself uses.
        if (g[20] & 4) object->SetLinkRestLength(n, F(g, 24) * s);
        if (i < posed) {
            const std::int32_t first = Read<std::int32_t>(g, 0);
            // The rest pose of a capsule is taken from the particle at its first end. The index
            // comes from the record, so it is checked before it selects a particle record; -1 or
            // an index past the end leaves the capsule without one.
            if (first >= 0 && std::uint32_t(first) < count) {
                if (const unsigned char* pose = Follow(ListRecord(c + 8, 64, std::uint32_t(first)) + 52)) {
                    Matrix44 rows;
                    Vector position;
                    PoseFrame(pose, rows, position);
                    object->SetCapsuleRestFrame(n, rows, position);
                }
            }
        }
    }
    for (std::uint32_t k = 0; k < pairs; ++k) {
        const unsigned char* pair = ListRecord(c + 68, 4, k);
        object->SetPair(int(k), Read<std::uint16_t>(pair, 0), Read<std::uint16_t>(pair, 2));
    }
    Base::Memory::Array<const char*> names;
    names.Resize(count, nullptr);
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* p = ListRecord(c + 8, 64, i);
        const int n = int(i);
        object->SetWindScale(n, Bits(p, 24));
        object->SetForceScale(n, Bits(p, 28));
        object->SetCollisionFlags(n, Read<std::uint32_t>(p, 32));
        object->SetRadius(n, F(p, 20) * s);
        if (p[48]) object->SetPoseOffset(n, Vec3(p, 36, 1.0f));
        BuildCollisions(object, p + 4, n, s);
        BuildForces(object, p + 12, n);
        if (names.Size() > i) names[i] = NameAt(p);
    }
    if (auto* op =
            new Cloth::CapsuleChainEnvelopeOperator(object, names.Data(), int(names.Size()), proxy_, true, true)) {
        if (group_.AddOperator(op)) {
            operators_.PushBack(op);
            object->SetOperator(op);
        } else {
            DeleteItem(op);
        }
    }
    BuildCollisions(object, c + 28, -1, s);
    for (std::uint32_t k = 0; k < bones; ++k)
        object->SetAngleLimit(int(k), Bone(ListRecord(c + 76, 52, k)));
}

namespace {

// A constraint's chains and particles against the chains built: false (reported) when one
// lies outside them.
bool ConstraintFits(const unsigned char* k, std::uint16_t type, const Base::Memory::Array<Cloth::IObject*>& chains,
                    bool report) {
    // Each end is two 16-bit numbers, chain then particle. The chain is tested first because its
    // particle count is read through it.
    auto fits = [&](std::size_t at) {
        const std::uint16_t chain = Read<std::uint16_t>(k, at), particle = Read<std::uint16_t>(k, at + 2);
        if (chain < chains.Size() && particle < std::uint32_t(chains[chain]->GetParticleCount())) return true;
        if (report)
            Base::Misc::PrintError("ChainInstance: constraint type(%d) names chain %u particle %u outside the %u chains built",
                                   int(type), unsigned(chain), unsigned(particle), unsigned(chains.Size()));
        return false;
    };
    // Only type 2 joins two particles, so only there do bytes 16 to 19 hold a second end; types 1
    // and 3 keep a joint name reference at that place.
    if (type == 2) return fits(12) && fits(16);
    return fits(12);
}

}  // namespace

// Works in two passes: the first counts the usable constraints of each type so the containers can
// be created at their exact size, the second fills them. Both use the same test, so a slot number
// never reaches the count its container was made with.
void ChainInstance::BuildConstraints(const unsigned char* list, float s) {
    const std::uint32_t n = ListCount(list);
    int counts[4] = {};
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* k = ListRef(list, i);
        if (!k) continue;
        const std::uint16_t type = Read<std::uint16_t>(k, 8);
        // Silent here, because the second pass reports the same misfits and would otherwise repeat
        // each message.
        if (type >= 1 && type <= 3 && ConstraintFits(k, type, chainObjects_, false)) ++counts[type];
    }
    using Pins = Cloth::ConstContainer<Cloth::PinConstraint>;
    using Springs = Cloth::ConstContainer<Cloth::SpringConstraint>;
    using Nails = Cloth::ConstContainer<Cloth::NailConstraint>;
    // Returns the container only if the group took it. On null, the second pass skips that type
    // and still builds the others.
    auto add = [&](auto* container) -> decltype(container) {
        if (!container) return nullptr;
        if (group_.AddConstraintContainer(container)) return container;
        DeleteItem(container);
        return nullptr;
    };
    Pins* pins = counts[1] ? add(Pins::Create(counts[1])) : nullptr;
    Nails* nails = counts[3] ? add(Nails::Create(counts[3])) : nullptr;
    Springs* springs = counts[2] ? add(Springs::Create(counts[2])) : nullptr;
    int next[4] = {};
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* k = ListRef(list, i);
        if (!k) continue;
        const std::uint16_t type = Read<std::uint16_t>(k, 8);
        if (type == 0) continue;
        if (type > 3) {
            Base::Misc::PrintError("ChainInstance: Unknown constraint type(%d) found", int(type));
            continue;
        }
        if (!ConstraintFits(k, type, chainObjects_, true)) continue;
        Cloth::IObject* a = chainObjects_[Read<std::uint16_t>(k, 12)];
        const int pa = Read<std::uint16_t>(k, 14);
        // Slots are numbered per type: for a pin, a spring and another pin, the pins get slots 0
        // and 1 and the spring gets slot 0.
        const int slot = next[type]++;
        if (type == 1 && pins) {
            Cloth::PinConstraint* pin = pins->Get(slot);
            // A pin has no second particle; its other end is the joint named in the record, set
            // through the proxy on the next line. Nails are handled likewise.
            pin->Attach(a, pa, nullptr);
            pin->SetBone(proxy_, NameAt(k + 16), Vec3(k, 20, 0.0f));
        } else if (type == 2 && springs) {
            // Of the two values passed, only the first is a length and follows the scale.
            springs->Get(slot)->Attach(a, pa, chainObjects_[Read<std::uint16_t>(k, 16)], Read<std::uint16_t>(k, 18),
                                       F(k, 20) * s, F(k, 24));
        } else if (type == 3 && nails) {
            Cloth::NailConstraint* nail = nails->Get(slot);
            nail->Attach(a, pa, nullptr, F(k, 32) * s, F(k, 36));
            nail->SetBone(proxy_, NameAt(k + 16), Vec3(k, 20, 0.0f));
        }
    }
}

std::int32_t ChainInstance::GetJointIndices(std::int16_t* out, std::int32_t) { return CountJoints(out); }

// Walks the record, not the built objects, so entries that failed to build still count, and a
// joint named twice is listed twice. With a null out it only counts; otherwise out must have room
// for the number that such a call returns.
std::int32_t ChainInstance::CountJoints(std::int16_t* out) const {
    const unsigned char* r = Record();
    if (!r || !proxy_) return 0;
    std::int32_t count = 0;
    auto put = [&](const char* name) {
        if (out) out[count] = std::int16_t(proxy_->FindJoint(name));
        ++count;
    };
    auto shapes = [&](const unsigned char* list) {
        for (std::uint32_t i = 0, n = ListCount(list); i < n; ++i)
            if (const unsigned char* shape = ListRef(list, i)) put(NameAt(shape + 8));
    };
    auto forces = [&](const unsigned char* list) {
        for (std::uint32_t i = 0, n = ListCount(list); i < n; ++i)
            if (const unsigned char* f = ListRef(list, i)) put(NameAt(f + 8));
    };
    // The order of the indices is fixed by this walk: for each chain its whole-chain shapes, then
    // for every particle its own joint, its shapes and its forces. Capsule chains, whole-chain
    // forces and constraints follow.
    for (std::uint32_t c = 0, n = ListCount(r + 24); c < n; ++c) {
        const unsigned char* chain = ListRecord(r + 24, 68, c);
        shapes(chain + 16);
        for (std::uint32_t i = 0, m = ListCount(chain + 8); i < m; ++i) {
            const unsigned char* p = ListRecord(chain + 8, 36, i);
            put(NameAt(p));
            shapes(p + 4);
            forces(p + 12);
        }
    }
    for (std::uint32_t c = 0, n = ListCount(r + 52); c < n; ++c) {
        const unsigned char* chain = ListRecord(r + 52, 112, c);
        shapes(chain + 28);
        for (std::uint32_t i = 0, m = ListCount(chain + 8); i < m; ++i) {
            const unsigned char* p = ListRecord(chain + 8, 64, i);
            put(NameAt(p));
            shapes(p + 4);
            forces(p + 12);
        }
    }
    forces(r + 32);
    for (std::uint32_t i = 0, n = ListCount(r + 40); i < n; ++i) {
        const unsigned char* k = ListRef(r + 40, i);
        if (!k) continue;
        const std::uint16_t type = Read<std::uint16_t>(k, 8);
        // A type 2 constraint has no joint; the same bytes hold its second chain and particle
        // there.
        if (type == 1 || type == 3) put(NameAt(k + 16));
    }
    return count;
}

// Draws the items whose kind bit is set in the matching row of the shared selection, and does
// nothing without a renderer.
void ChainInstance::DebugDraw() {
    IDebugRenderable* renderer = GetDebugRenderer();
    if (!renderer) return;
    const ChainDebugSelection& sel = GetChainDebugSelection();
    renderer->SetDepthTest(!(sel.flags & 1));
    renderer->SetShapeFlag(std::uint8_t((sel.flags >> 1) & 1));
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined. A row
    // of 5 (binary 101) selects kinds 0 and 2.
    auto selected = [](std::uint32_t row, std::uint32_t kind) { return kind < 32 && (row >> kind) & 1; };
    for (Cloth::ICollision* c : group_.Collisions())
        if (selected(sel.collisions, c->GetKind())) c->DebugDraw();
    for (Cloth::IObject* o : group_.Objects())
        if (selected(sel.objects, o->GetKind())) o->DebugDraw(proxy_);
    for (Cloth::IForce* f : group_.Forces())
        if (selected(sel.forces, f->GetKind())) f->DebugDraw();
    for (Cloth::IConstContainer* k : group_.Containers())
        for (int i = 0, n = k->GetCount(); i < n; ++i) {
            Cloth::IConstraint* c = k->GetConstraint(i);
            if (selected(sel.constraints, c->GetKind())) c->DebugDraw();
        }
}

}  // namespace Varn::Kiva::Engine::Kinet::Controller
