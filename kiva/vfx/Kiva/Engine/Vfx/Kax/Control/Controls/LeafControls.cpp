// The per-leaf controls of an effect's root unit: life, leaf colour, leaf matrix, and the
// binding of a matrix to an actor's element.
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/IVfxObject/IActor.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ControlsLocal.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/MatrixComposition.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <cinttypes>
#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls::Local {

namespace {

namespace S = ControlService;
using Math::Matrix44;
using Math::Vector;

// Command words and the address formats of the printer both take an integer, not a pointer.
std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Puts the operands in reading order: Mul(a, b) applies a first and then b to a row vector, with
// translations held in row 3.
Matrix44 Mul(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    b.multiply(out, a);
    return out;
}

// S x R x T(position), R of order 0.
Matrix44 LocalMatrix(const float* position, const float* angles, const float* scale) {
    Matrix44 s, r, t;
    s.makeScaling(Vector(scale[0], scale[1], scale[2], 1));
    MakeRotation(r, 0, Vector(angles[0], angles[1], angles[2], 0));
    Matrix44::makeTranslation(t, Vector(position[0], position[1], position[2], 1));
    return Mul(Mul(s, r), t);
}

}  // namespace

// ---- LeafLife ----

bool LeafConstructLife(void* work, const void* parameter) {
    auto* w = static_cast<LeafLifeWork*>(work);
    // Zeroed first, so that a null parameter means type 0, which the switch below turns into mode
    // 1.
    LeafLifeSetup setup{};
    if (parameter) std::memcpy(&setup, parameter, sizeof setup);
    BaseUpdatableEffect* effect = S::GetEffect_Static(work);
    const Data::Effect* data = effect ? effect->GetEffectData() : nullptr;
    w->life = 1;
    w->latched = 0;
    // The effect length is the end time unless the type brings its own. Modes 6 and 7 replace it
    // with the current time once they trigger.
    w->start = data ? data->GetLength() : 0;
    w->fadeLength = kDefaultFadeLength;
    w->mode = setup.type;
    switch (setup.type) {
    case 0: w->mode = 1; break;
    // Type 4 takes its start from the file but keeps the default fade: with first = 30000 it fades
    // from 30000 to 180000 ticks.
    case 2:
    case 4:
    case 5: w->start = setup.first; break;
    case 3:
        w->start = setup.first;
        w->fadeLength = setup.second;
        break;
    case 1:
    case 6:
    case 7: break;
    // Mode 0 makes the next CalcLife set the life to 0, so a leaf with an unknown type ends
    // instead of running on.
    default:
        Common::Io::Printer::GetInstance()->PrintWarning("[vfx] LeafLife life type error !!!");
        w->mode = 0;
        break;
    }
    return true;
}

bool CalcLife(void* work, std::int32_t) {
    auto* w = static_cast<LeafLifeWork*>(work);
    BaseUpdatableEffect* effect = S::GetEffect_Static(work);
    std::int32_t now = effect ? effect->elapsedTime : 0;
    // Modes 5 to 7 wait for a trigger and then turn into 1, 2 or 3. The latch bit lets that happen
    // once, until a command clears it again.
    if (!(w->latched & 1) && effect) {
        // Once the start time is reached the effect gets update flag 1. The time is read again
        // because the call goes through the effect, and from here mode 1 waits for the children to
        // finish.
        if (w->mode == 5 && now >= w->start) {
            effect->AddUpdateFlags(1);
            now = effect->elapsedTime;
            w->mode = 1;
            w->latched |= 1;
        } else if (w->mode == 6 && effect->TestUpdateFlags(1)) {
            // With start set to now, mode 2 still gives a life of 1 in this call and 0 as soon as
            // time moves on.
            w->start = now;
            w->mode = 2;
            w->latched |= 1;
        } else if (w->mode == 7 && effect->TestUpdateFlags(1)) {
            // The flag is taken back from the effect and a fade begins at the current time, so the
            // life is still 1 in this call.
            effect->updateFlags &= ~1u;
            w->start = now;
            w->mode = 3;
            w->latched |= 1;
        }
    }
    switch (w->mode) {
    case 0: w->life = 0; break;
    case 1: {
        w->life = 1;
        Unit::UnitNode* root = effect ? effect->GetRootUnit() : nullptr;
        // Reaching the end time isn't enough: the life stays 1 while the root unit still has
        // children. Without an effect or root unit, time alone decides.
        if (now >= w->start && (!root || !root->GetChildren().Head())) w->life = 0;
        break;
    }
    // Still alive at exactly the start time, as the fading modes are.
    case 2: w->life = now <= w->start ? 1.0f : 0.0f; break;
    case 3:
    case 4: {
        if (now <= w->start) {
            w->life = 1;
            break;
        }
        // Keeps the division below from getting a zero or negative length; such a fade ends right
        // after the start time.
        if (w->fadeLength <= 0) {
            w->life = 0;
            break;
        }
        // With start 1000 and fadeLength 400, time 1100 gives x = 0.25 and a life of 0.75; from
        // 1400 on the life is 0.
        const float x = static_cast<float>(now - w->start) / static_cast<float>(w->fadeLength);
        w->life = x >= 1 ? 0.0f : 1 - x;
        break;
    }
    // Modes 5 to 7 that haven't triggered yet count as fully alive.
    default: w->life = 1; break;
    }
    return true;
}

void CommandLife(void* work, ControlCommand* command) {
    auto* w = static_cast<LeafLifeWork*>(work);
    switch (command->command) {
    // Returns at once, so asking for the state doesn't recompute it.
    case 0: command->words[0] = w->life != 0; return;
    case 1:
        // The argument isn't the mode number: 0, 1, 2, 3 and 4 select modes 1, 2, 3, 5 and 7.
        // Other values leave the mode as it is.
        switch (command->words[0]) {
        case 0: w->mode = 1; break;
        case 1: w->mode = 2; break;
        case 2: w->mode = 3; break;
        // The latch must be cleared along with the mode. If it stayed set, CalcLife would skip the
        // trigger and the leaf would wait at a life of 1 for good.
        case 3: w->latched &= ~1u, w->mode = 5; break;
        case 4: w->latched &= ~1u, w->mode = 7; break;
        default: break;
        }
        break;
    case 2: w->start = static_cast<std::int32_t>(command->words[0]); break;
    case 3: w->fadeLength = static_cast<std::int32_t>(command->words[0]); break;
    // True during a fade only. The answer comes from the life before the recalculation below.
    case 4: command->words[0] = w->life > 0 && w->life < 1; break;
    default: Common::Io::StopProgram("[LeafLife] non interface");
    }
    // Recomputes right away, so a new mode, start or fade length shows in the life without waiting
    // for the next update.
    CalcLife(work, 0);
}

// ---- ColorRGBALeaf ----

bool CalcColorLeaf(void* work, std::int32_t) {
    auto* w = static_cast<ColorLeafWork*>(work);
    // The colour is rebuilt from its two factors on each call, so the alpha multiplied in below
    // doesn't build up from call to call. Leaf alpha 0.8, game alpha 0.5 and life 0.5 give 0.2.
    w->leafColour.mulComponents(w->colour, w->gameColour);
    float a = w->alpha ? *w->alpha : 1.0f;
    IVfxObject::IActor* actor = S::GetActor_Static(work, 0);
    // The actor's alpha counts only if the actor answers flag 2; a missing actor or life link
    // leaves the alpha unchanged.
    if (actor && actor->QueryFlag(2, nullptr)) a *= actor->GetAlpha();
    w->colour.w *= a;
    return true;
}

bool LeafConstructColor(void* work, const void* parameter) {
    auto* w = static_cast<ColorLeafWork*>(work);
    float rgba[4] = {1, 1, 1, 1};
    if (parameter) std::memcpy(rgba, parameter, sizeof rgba);
    w->leafColour = Vector(rgba[0], rgba[1], rgba[2], rgba[3]);
    w->gameColour = Vector(1, 1, 1, 1);
    return CalcColorLeaf(work, 0);
}

void CommandColor(void* work, ControlCommand* command) {
    auto* w = static_cast<ColorLeafWork*>(work);
    switch (command->command) {
    case 0:
        // A null pointer keeps the previous game colour, but the colour is still recomputed.
        if (command->words[0]) w->gameColour = *reinterpret_cast<const Vector*>(command->words[0]);
        CalcColorLeaf(work, 0);
        break;
    // Hands out the address inside the work. What the caller writes there shows up in the colour
    // at the next calc.
    case 1: command->words[0] = Address(&w->gameColour); break;
    case 4: command->words[0] = Address(&w->colour); break;
    case 5: command->words[0] = 0; break;
    default: break;
    }
}

void PrintColorLeaf(void* work, Printer* printer) {
    auto* w = static_cast<ColorLeafWork*>(work);
    const char* formats[3] = {"color(x%08" PRIxPTR ") %f, %f, %f, %f", "world(x%08" PRIxPTR ") %f, %f, %f, %f",
                              "leaf (x%08" PRIxPTR ") %f, %f, %f, %f"};
    const Vector* vectors[3] = {&w->colour, &w->gameColour, &w->leafColour};
    for (int i = 0; i < 3; ++i)
        printer->PrintDebug(formats[i], Address(vectors[i]), static_cast<double>(vectors[i]->x),
                            static_cast<double>(vectors[i]->y), static_cast<double>(vectors[i]->z),
                            static_cast<double>(vectors[i]->w));
}

// ---- MatrixLeaf ----

namespace {

// Order matters: the pre-transform acts in the leaf's own space, then the leaf's placement, then
// the parent.
void RecomputeMatrixLeaf(MatrixLeafWork* w) { w->result = Mul(Mul(w->preTransform, w->local), w->parent); }

}  // namespace

bool LeafConstructMatrix(void* work, const void* parameter) {
    auto* w = static_cast<MatrixLeafWork*>(work);
    // Three groups of four floats: position, angles, scale. LocalMatrix reads the first three of
    // each. The defaults have scale 1, so a null parameter doesn't collapse the matrix.
    float p[12] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
    if (parameter) std::memcpy(p, parameter, sizeof p);
    w->local = LocalMatrix(p, p + 4, p + 8);
    w->parent.setIdentity();
    w->preTransform.setIdentity();
    w->requestedParent.setIdentity();
    w->requestedPreTransform.setIdentity();
    RecomputeMatrixLeaf(w);
    return true;
}

void CommandMatrix(void* work, ControlCommand* command) {
    auto* w = static_cast<MatrixLeafWork*>(work);
    switch (command->command) {
    case 0:
    case 2: {
        // Requests are kept apart from the matrices in use, so both can be prepared before the
        // result changes.
        Matrix44& target = command->command == 0 ? w->requestedParent : w->requestedPreTransform;
        if (command->words[0]) target = *reinterpret_cast<const Matrix44*>(command->words[0]);
        // A nonzero second word applies both requests now, including one left by an earlier
        // command. Otherwise they stay pending until command 5, and the node is asked for a root
        // pass.
        if (command->words[1]) {
            w->parent = w->requestedParent;
            w->preTransform = w->requestedPreTransform;
            RecomputeMatrixLeaf(w);
        } else if (ControlNode* node = S::GetControlNode_Static(work)) {
            node->RequestRootOnce();
        }
        break;
    }
    // The caller may fill this matrix directly; command 5 then puts it into use.
    case 1: command->words[0] = Address(&w->requestedParent); break;
    case 3: command->words[0] = Address(&w->requestedPreTransform); break;
    case 4: command->words[0] = Address(&w->result); break;
    case 5:
        w->parent = w->requestedParent;
        w->preTransform = w->requestedPreTransform;
        RecomputeMatrixLeaf(w);
        break;
    default: break;
    }
}

void PrintMatrixRows(Printer* printer, const Matrix44& m, const char* indent) {
    printer->PrintDebug("mat(x%08" PRIxPTR ") %3.3f, %3.3f, %3.3f, %3.3f", Address(&m),
                        static_cast<double>(m.row[0].x), static_cast<double>(m.row[0].y),
                        static_cast<double>(m.row[0].z), static_cast<double>(m.row[0].w));
    for (int i = 1; i < 4; ++i)
        printer->PrintDebug("%s%3.3f, %3.3f, %3.3f, %3.3f", indent, static_cast<double>(m.row[i].x),
                            static_cast<double>(m.row[i].y), static_cast<double>(m.row[i].z),
                            static_cast<double>(m.row[i].w));
}

void PrintMatrixLeaf(void* work, Printer* printer) {
    PrintMatrixRows(printer, static_cast<MatrixLeafWork*>(work)->result, "               ");
}

void DebugDrawMatrixLeaf(void* work) { DebugDrawMatrix(work); }

void ComponentsClear(void*, void* out) {
    // Null pointers in the record mean that the control reports no position, rotation or scale.
    if (out) *static_cast<Components*>(out) = Components{};
}

// ---- ActorBind ----

namespace {

// Modes 0 to 15 build a frame from one axis, 16 takes the element's matrix and 17 the actor's
// world matrix.
constexpr std::uint8_t kElementMode = 16;
constexpr std::uint8_t kActorMode = 17;

Vector Cross(const Vector& a, const Vector& b) {
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0);
}

Vector Normalise3(const Vector& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negated test so that a NaN length also returns here; a zero vector comes back
    // unchanged instead of being divided by zero.
    if (!(length > 0)) return Vector(v.x, v.y, v.z, 0);
    return Vector(v.x / length, v.y / length, v.z / length, 0);
}

// Rows 0-2 of B(m) x W for an axis mode 0-15; row 3 (0, 0, 0, 1).
Matrix44 AxisFrame(std::uint32_t m, const Matrix44& e, const Matrix44& world) {
    // The mode holds two numbers: m & 3 picks the row of the element matrix, m >> 2 the component
    // to drop in actor space. Mode 6 takes row 2 and drops Y, so the direction is flattened onto
    // the actor's ground plane.
    Matrix44 unit = world;
    for (int i = 0; i < 3; ++i) {
        // inverseRigid expects a matrix without scale, so the actor's scale is divided out of the
        // rows first.
        const Vector n = Normalise3(world.row[i]);
        unit.row[i] = Vector(n.x, n.y, n.z, 0);
    }
    Matrix44 inverse;
    unit.inverseRigid(inverse);
    Vector g;
    inverse.transformVector(g, e.row[m & 3]);
    // A value of 3 clears w and so keeps the whole direction. Modes above 15 would index past the
    // vector, which is why CheckedMode comes first.
    g[static_cast<int>(m >> 2)] = 0;
    Vector z = Normalise3(g);
    z.w = g.w;
    const Vector up(0, 1, 0, 0);
    bool upFirst = true;
    // Keeps X on one side while Z swings through vertical. With X dropped, both orders give X =
    // (-1, 0, 0) whether z.z is positive or negative; with Z dropped, the test below gives (0, 0,
    // 1) for either sign of z.x.
    if ((m >> 2) == 0) upFirst = z.z < 0;
    if ((m >> 2) == 2) upFirst = z.x < 0;
    Vector x = Normalise3(upFirst ? Cross(up, z) : Cross(z, up));
    // Z along up leaves no direction for X: take +X, turned by which way Z points.
    if (x.x == 0 && x.y == 0 && x.z == 0) x = Vector(z.y < 0 ? -1.0f : 1.0f, 0, 0, 0);
    Matrix44 b;
    b.row[0] = x;
    b.row[1] = Cross(z, x);
    b.row[2] = Vector(z.x, z.y, z.z, 0);
    b.row[3] = Vector(0, 0, 0, 1);
    // The frame was built in actor space and is taken back with the unnormalised world matrix, so
    // the actor's scale returns with it.
    Matrix44 frame = Mul(b, world);
    frame.row[3] = Vector(0, 0, 0, 1);
    return frame;
}

Matrix44 JointFrame(std::uint8_t mode, const Matrix44& e, const Matrix44& world) {
    // Returned with its translation still in row 3; Rebind replaces that row in both frames it
    // asks for.
    if (mode == kElementMode) return e;
    if (mode == kActorMode) {
        Matrix44 m = world;
        m.row[3] = Vector(0, 0, 0, 1);
        return m;
    }
    return AxisFrame(mode, e, world);
}

// Modes come from the effect file; above 17 the axis basis would write past its vector.
std::uint8_t CheckedMode(ActorBindWork* w, std::uint8_t mode) {
    if (mode <= kActorMode) return mode;
    // Rebind runs on each calc, so without this bit a bad mode would be reported on every update.
    if (!(w->reported & 1)) {
        w->reported |= 1;
        Common::Io::Printer::GetInstance()->Print(2, "[ActorBind(x%08" PRIxPTR ")] bind mode %u is not 0-17, taken as 17",
                                                  Address(w), mode);
    }
    return kActorMode;
}

void LookUpElement(ActorBindWork* w) {
    BaseUpdatableEffect* effect = S::GetEffect_Static(w);
    const Data::BaseLeaf* leaf = effect ? effect->GetLeaf() : nullptr;
    const Data::IdInfo* info = leaf ? leaf->GetSecondaryIdInfo(w->elementNameIndex) : nullptr;
    char name[256] = {};
    if (info && info->name) std::memcpy(name, info->name, info->length);
    w->actor = S::GetActor_Static(w, w->actorIndex);
    w->elementIndex = w->actor ? w->actor->GetElementIndex(name) : 0;
}

void Rebind(ActorBindWork* w) {
    const std::int32_t elapsed = S::GetElapsedTime_Static(w);
    // Past the limit the last bound matrix is kept and the leaf stops following the actor. With a
    // limit of 3000, time 3000 still rebinds and 3001 doesn't. The pre-transform below is applied
    // either way.
    if (w->limitTime < 0 || w->limitTime >= elapsed) {
        Matrix44 e, world;
        // Without an actor both stay identity, and the leaf is placed by its local matrix alone.
        e.setIdentity();
        world.setIdentity();
        if (w->actor) {
            w->actor->CopyElementMatrix(&e, w->elementIndex);
            if (const Matrix44* m = w->actor->GetWorldMatrix()) world = *m;
        }
        // Rotation and translation have separate modes, so a leaf can follow an element's position
        // while turning with the actor.
        const Matrix44 rotation = JointFrame(CheckedMode(w, w->rotationMode), e, world);
        Matrix44 translation = JointFrame(CheckedMode(w, w->translationMode), e, world);
        // Whatever the translation mode, the offset starts at the element; the mode only decides
        // along which axes the local position is laid out.
        translation.row[3] = e.row[3];
        Vector t;
        translation.transformPoint(t, w->local.row[3]);
        if (w->flags & 1) t.y = 0;
        Matrix44 frame = rotation;
        frame.row[3] = Vector(0, 0, 0, 1);
        // The local matrix brings its own translation through the rotation frame, so row 3 is
        // replaced by the point worked out above.
        w->bound = Mul(w->local, frame);
        w->bound.row[3] = Vector(t.x, t.y, t.z, 1);
    }
    w->result = Mul(w->preTransform, w->bound);
}

}  // namespace

bool LeafConstructActorBind(void* work, const void* parameter) {
    auto* w = static_cast<ActorBindWork*>(work);
    ActorBindSetup setup{};
    // Zero would flatten the matrix when there is no parameter. The other fields may stay zero; a
    // limitTime of 0 then binds at time 0 and not later.
    setup.scale[0] = setup.scale[1] = setup.scale[2] = 1;
    if (parameter) std::memcpy(&setup, parameter, sizeof setup);
    w->limitTime = setup.limitTime;
    w->actorIndex = setup.actorIndex;
    w->elementNameIndex = setup.elementNameIndex;
    w->translationMode = setup.translationMode;
    w->rotationMode = setup.rotationMode;
    w->flags = setup.flags;
    w->reported = 0;
    // Needs the actor and name indices set above, and Rebind below needs the actor, the local
    // matrix and the cleared report bit, so this order has to hold.
    LookUpElement(w);
    w->preTransform.setIdentity();
    w->requestedPreTransform.setIdentity();
    w->local = LocalMatrix(setup.position, setup.angles, setup.scale);
    // Rebind leaves this matrix alone if the limit has already passed, so it needs a valid value
    // beforehand.
    w->bound.setIdentity();
    Rebind(w);
    return true;
}

bool CalcActorBind(void* work, std::int32_t) {
    Rebind(static_cast<ActorBindWork*>(work));
    return true;
}

void EventActorBind(void* work, const void* event) {
    const auto* e = static_cast<const EffectEvent*>(event);
    if (!e || e->type != kEventActorBound) return;
    auto* w = static_cast<ActorBindWork*>(work);
    // The actor pointer and element index are cached, so they are looked up again before the
    // matrix is rebuilt with them.
    LookUpElement(w);
    Rebind(w);
}

void CommandActorBind(void* work, ControlCommand* command) {
    auto* w = static_cast<ActorBindWork*>(work);
    switch (command->command) {
    // There is no requested parent to hand out, unlike in MatrixLeaf: the parent side comes from
    // the actor.
    case 1: command->words[0] = 0; break;
    case 2:
        if (command->words[0]) w->requestedPreTransform = *reinterpret_cast<const Matrix44*>(command->words[0]);
        // With a zero second word the request waits for command 5; otherwise the case falls
        // through and is applied at once.
        if (!command->words[1]) {
            if (ControlNode* node = S::GetControlNode_Static(work)) node->RequestRootOnce();
            break;
        }
        [[fallthrough]];
    case 5:
        w->preTransform = w->requestedPreTransform;
        Rebind(w);
        break;
    case 3: command->words[0] = Address(&w->requestedPreTransform); break;
    case 4: command->words[0] = Address(&w->result); break;
    default: break;
    }
}

void PrintActorBind(void* work, Printer* printer) {
    PrintMatrixRows(printer, static_cast<ActorBindWork*>(work)->result, "\t\t\t   ");
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls::Local
