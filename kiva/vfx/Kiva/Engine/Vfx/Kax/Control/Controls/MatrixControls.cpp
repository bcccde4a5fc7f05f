// The matrix controls: a unit placed under the effect, under a linked control, per component
// relative to either, or in the world alone.
#include <Kiva/Engine/Vfx/Common/Debug/DebugShapes.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/DefaultLeafControl.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ControlsLocal.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/MatrixComposition.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>

#include <cinttypes>
#include <cstddef>
#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls::Local {

namespace {

namespace S = ControlService;
using Math::Matrix44;
using Math::Vector;

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

Matrix44 Mul(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    b.multiply(out, a);
    return out;
}

const Vector kZero(0, 0, 0, 0);
const Vector kOnes(1, 1, 1, 1);

const Vector& Or(const Vector* v, const Vector& fallback) { return v ? *v : fallback; }

// The direction of types 7 and 8: the components the position source's control reports.
bool DirectionOf(const Vector* positionSource, Vector& out) {
    Components c{};
    S::CallComponentsOfSlot_Static(positionSource, &c);
    if (!c.position) return false;
    // The value is copied because c.position may point into c itself, as ComponentsFromSource
    // arranges, and c ends with this function.
    out = *c.position;
    return true;
}

// Borrowed inputs for one Place call. sources holds position, rotation and scale in that order,
// each null when absent; a null parent means identity, and previous matters to type 10 only.
struct Placement {
    const Vector* sources[3];
    const Matrix44* parent;
    const Vector* previous;
};

void Place(void* work, Matrix44& result, const Placement& p) {
    const std::uint32_t type = ControlDataByte(work, 0);
    TrsRecord t;
    t.position = p.sources[0];
    t.angles = Or(p.sources[1], kZero);
    t.scale = Or(p.sources[2], kOnes);
    t.order = ControlDataByte(work, 1);
    t.parent = p.parent;
    // view and direction are declared at function level because t keeps only their addresses,
    // which BuildTrs still reads at the end.
    Matrix44 view;
    S::GetViewMatrix_Static(work, view);
    t.view = &view;
    Vector direction;
    if ((type == kPlaceDirection || type == kPlaceDirectionArc) && DirectionOf(p.sources[0], direction))
        t.direction = &direction;
    t.previousPosition = p.previous;
    t.type = type;
    BuildTrs(result, t);
}

void PlaceRoot(void* work) {
    auto* w = static_cast<MatrixRootWork*>(work);
    const Matrix44 parent = S::GetResultMatrix_Static(work);
    Vector previous;
    const Vector* previousPosition = nullptr;
    // The first update has no earlier result to measure motion from. The old translation is saved
    // before Place overwrites result; the second pass skips type 10, so it still comes from the
    // previous calculation.
    if (ControlDataByte(work, 0) == kPlaceMotion && !(w->firstUpdate & 1)) {
        previous = w->result.row[3];
        previousPosition = &previous;
    }
    Place(work, w->result, {{w->sources[0], w->sources[1], w->sources[2]}, &parent, previousPosition});
    w->firstUpdate &= ~1u;
}

// With no previous position, type 10 places as type 0 here. A null link serves as an identity
// parent.
void PlaceLink(void* work) {
    auto* w = static_cast<MatrixLinkWork*>(work);
    Place(work, w->result, {{w->sources[0], w->sources[1], w->sources[2]}, w->link, nullptr});
}

void PlaceSolo(void* work) {
    auto* w = static_cast<MatrixSoloWork*>(work);
    Place(work, w->result, {{w->sources[0], w->sources[1], w->sources[2]}, nullptr, nullptr});
}

// Root (1) or local (2) frame of an input, null for the others (an unset id counts as root).
const Matrix44* FrameOf(std::uint32_t id, const Matrix44& root, const Matrix44* link) {
    if (id == kNoKind || id == 1) return &root;
    // An input set to local without a link gets null, and the callers then leave it as it is.
    if (id == 2) return link;
    return nullptr;
}

// Keeps a frame's orientation alone by removing scale and translation: row (0, 3, 4) becomes (0,
// 0.6, 0.8). A row of length zero stays as it is.
Matrix44 UnitRows(const Matrix44& m) {
    Matrix44 n = m;
    for (int i = 0; i < 3; ++i) {
        const Vector& r = m.row[i];
        const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        if (length > 0) n.row[i] = Vector(r.x / length, r.y / length, r.z / length, r.w / length);
    }
    n.row[3] = Vector(0, 0, 0, 1);
    return n;
}

// Each input goes through its own frame before Compose, so the parent stays identity; a frame set
// there as well would be applied twice. The record is filled here instead of by BuildTrs, so
// kMinimumScale is not applied.
void PlaceLinkEx(void* work) {
    auto* w = static_cast<MatrixLinkExWork*>(work);
    const std::uint32_t type = ControlDataByte(work, 0);
    const Matrix44 root = S::GetResultMatrix_Static(work);
    CompositionRecord r;
    r.parent.setIdentity();
    S::GetViewMatrix_Static(work, r.view);
    MakeRotation(r.rotation, ControlDataByte(work, 1), Or(w->sources[1], kZero));
    r.scale.makeScaling(Or(w->sources[2], kOnes));
    // Only the frame's size matters to scale: (2, 1, 1) under row lengths (3, 3, 3) gives (6, 3,
    // 3). The product stays diagonal, which type 9 relies on.
    if (const Matrix44* frame = FrameOf(CoordinateOfSlot(w->sources[2]), root, w->link))
        r.scale = Mul(r.scale, [&] {
            Matrix44 s;
            const Vector l = RowLengths(*frame);
            s.makeScaling(l);
            return s;
        }());
    // For camera-dependent types the rotation input stays relative to the axes Compose picks, so
    // no frame rotation is mixed in.
    if (!IsCameraDependent(type))
        if (const Matrix44* frame = FrameOf(CoordinateOfSlot(w->sources[1]), root, w->link))
            r.rotation = Mul(r.rotation, UnitRows(*frame));
    const Vector& source = Or(w->sources[0], kZero);
    r.position = Vector(source.x, source.y, source.z, 1);
    r.hasPosition = w->sources[0] != nullptr;
    // Types 5 and 11 read the position in camera space, and Compose applies the camera matrix
    // itself, so a root or link frame must not come first.
    if (type != kPlaceCamera && type != kPlaceCameraSpace)
        if (const Matrix44* frame = FrameOf(CoordinateOfSlot(w->sources[0]), root, w->link)) {
            frame->transformPoint(r.position, r.position);
            r.position.w = 1;
        }
    Vector direction;
    if ((type == kPlaceDirection || type == kPlaceDirectionArc) && DirectionOf(w->sources[0], direction))
        r.direction = &direction;
    // Its own position as the previous one: no motion, so type 10 places as type 0.
    const Vector previous = r.position;
    if (type == kPlaceMotion && !(w->firstUpdate & 1)) r.previousPosition = &previous;
    r.type = type;
    Compose(w->result, r);
    w->firstUpdate &= ~1u;
}

}  // namespace

bool ConstructMatrixCheck(void* work) {
    const std::uint32_t type = ControlDataByte(work, 0);
    if (type != kPlaceCamera && type != kPlaceCameraSpace) return true;
    // Types 5 and 11 need the leaf construction, which a child unit's controls never get: the
    // unit fails instead of the program.
    ControlNode* node = S::GetControlNode_Static(work);
    // A missing control node is refused like one without the flag, and it is tested first so that
    // GetFlags is not called on null.
    if (!node || !(node->GetFlags() & ControlNode::kLeafConstructed)) {
        Common::Io::Printer::GetInstance()->Print(2, "[MatrixControl(x%08" PRIxPTR ")] type %u: no on construct.",
                                                  Address(work), type);
        return false;
    }
    return true;
}

bool ConstructMatrixRoot(void* work) {
    // The flag is set before the check and only bit 0 is touched; the first placement clears it
    // again.
    static_cast<MatrixRootWork*>(work)->firstUpdate |= 1;
    return ConstructMatrixCheck(work);
}

bool ConstructMatrixLinkEx(void* work) {
    static_cast<MatrixLinkExWork*>(work)->firstUpdate |= 1;
    return ConstructMatrixCheck(work);
}

// The comma operator places first and then yields true, so calculation never reports failure; the
// integer argument is ignored.
bool CalcMatrixRoot(void* work, std::int32_t) { return PlaceRoot(work), true; }
bool CalcMatrixLink(void* work, std::int32_t) { return PlaceLink(work), true; }
bool CalcMatrixLinkEx(void* work, std::int32_t) { return PlaceLinkEx(work), true; }
bool CalcMatrixSolo(void* work, std::int32_t) { return PlaceSolo(work), true; }

// Camera-dependent types are placed again with the view matrix read afresh; the others keep the
// result of the calculation.
void SecondPassMatrixRoot(void* work) {
    if (IsCameraDependent(ControlDataByte(work, 0))) PlaceRoot(work);
}
void SecondPassMatrixLink(void* work) {
    if (IsCameraDependent(ControlDataByte(work, 0))) PlaceLink(work);
}
void SecondPassMatrixLinkEx(void* work) {
    if (IsCameraDependent(ControlDataByte(work, 0))) PlaceLinkEx(work);
}
void SecondPassMatrixSolo(void* work) {
    if (IsCameraDependent(ControlDataByte(work, 0))) PlaceSolo(work);
}

// Every matrix work (the leaf and actor-bind ones too) holds its result right after the
// work space, so one drawing serves them all.
static_assert(offsetof(MatrixRootWork, result) == offsetof(MatrixSoloWork, result));
static_assert(offsetof(MatrixLinkWork, result) == offsetof(MatrixSoloWork, result));
static_assert(offsetof(MatrixLinkExWork, result) == offsetof(MatrixSoloWork, result));
static_assert(offsetof(MatrixLeafWork, result) == offsetof(MatrixSoloWork, result));
static_assert(offsetof(ActorBindWork, result) == offsetof(MatrixSoloWork, result));

// The cast serves for result alone, since the asserts above match only that offset; other fields
// must not be read through it.
void DebugDrawMatrix(void* work) { Common::Debug::DrawAxes(static_cast<MatrixSoloWork*>(work)->result, 1.0f); }

namespace {

void ComponentsFromSource(const Vector* source, void* out, const Vector* add) {
    auto* c = static_cast<Components*>(out);
    *c = Components{};
    // The source's control answers first and may fill other components; the position is then
    // written over its answer, so this order matters. With add, (1, 2, 3) and (10, 0, 0) give (11,
    // 2, 3).
    S::CallComponentsOfSlot_Static(source, out);
    const Vector& v = Or(source, kZero);
    c->positionStorage = Vector(v.x, v.y, v.z, 1);
    if (add) c->positionStorage.x += add->x, c->positionStorage.y += add->y, c->positionStorage.z += add->z;
    // The pointer refers into the same struct, so a copied Components would still point at the
    // first one's storage.
    c->position = &c->positionStorage;
}

}  // namespace

void ComponentsMatrixRoot(void* work, void* out) {
    if (out) ComponentsFromSource(static_cast<MatrixRootWork*>(work)->sources[0], out, nullptr);
}

// A link whose wanted module (bits 16-27 of the code) derives from the abstract matrix
// (entry 4) and finds no control to link to takes the effect's result matrix: the address
// the effect's matrix control answers to command 4.
void* OwnerMatrixOfLink(void* work, std::uint32_t linkCode) {
    Context* context = S::GetContext_Static(work);
    BaseUpdatableEffect* effect = S::GetEffect_Static(work);
    if (!context || !effect) return nullptr;
    const ControlModule* matrix = GetEngineControlModule(4);
    const ControlModule* wanted = context->GetControlModule((linkCode >> 16) & 0xFFFu);
    bool accepts = false;
    // Walks from the wanted module through its bases until it meets the abstract matrix. A null
    // module skips the loop and is refused, and the depth limit ends the walk even if the chain
    // loops.
    for (std::uint32_t depth = 0; wanted && depth < 256 && !accepts; wanted = wanted->base, ++depth)
        accepts = wanted == matrix;
    if (!accepts) return nullptr;
    ControlCommand command;
    command.command = 4;
    // The address comes back in words[0], which is read only after the command reports success.
    if (!SendControlCommand(effect->GetRootUnit(), kMatrixControlId, &command)) return nullptr;
    return reinterpret_cast<void*>(command.words[0]);
}

void ComponentsMatrixLink(void* work, void* out) {
    auto* w = static_cast<MatrixLinkWork*>(work);
    // Only the link's translation row is added; without a link the source position is reported as
    // it is.
    if (out) ComponentsFromSource(w->sources[0], out, w->link ? &w->link->row[3] : nullptr);
}

void ComponentsMatrixLinkEx(void* work, void* out) {
    auto* w = static_cast<MatrixLinkExWork*>(work);
    if (!out) return;
    ComponentsFromSource(w->sources[0], out, nullptr);
    auto* c = static_cast<Components*>(out);
    const Matrix44 root = S::GetResultMatrix_Static(work);
    if (const Matrix44* frame = FrameOf(CoordinateOfSlot(w->sources[0]), root, w->link)) {
        // c->position already points at positionStorage, so changing that in place is enough for
        // the reader.
        frame->transformPoint(c->positionStorage, c->positionStorage);
        c->positionStorage.w = 1;
    }
    // These point at the raw sources, without the frames, and replace whatever the source's
    // control reported; an absent source gives null.
    c->rotation = w->sources[1];
    c->scale = w->sources[2];
}

void PrintMatrixRoot(void* work, Printer* printer) {
    auto* w = static_cast<MatrixRootWork*>(work);
    // The root value is the effect's address, not that of a matrix.
    printer->PrintDebug("pos(x%08" PRIxPTR "), rot(x%08" PRIxPTR "), scl(x%08" PRIxPTR "), root(x%08" PRIxPTR ")",
                        Address(w->sources[0]), Address(w->sources[1]), Address(w->sources[2]),
                        Address(S::GetEffect_Static(work)));
    PrintMatrixRows(printer, w->result, "               ");
}

void PrintMatrixLink(void* work, Printer* printer) {
    auto* w = static_cast<MatrixLinkWork*>(work);
    printer->PrintDebug("pos(x%08" PRIxPTR "), rot(x%08" PRIxPTR "), scl(x%08" PRIxPTR "), link(x%08" PRIxPTR ")",
                        Address(w->sources[0]), Address(w->sources[1]), Address(w->sources[2]), Address(w->link));
    PrintMatrixRows(printer, w->result, "               ");
}

void PrintMatrixSolo(void* work, Printer* printer) {
    auto* w = static_cast<MatrixSoloWork*>(work);
    printer->PrintDebug("pos(x%08" PRIxPTR "), rot(x%08" PRIxPTR "), scl(x%08" PRIxPTR ") ", Address(w->sources[0]),
                        Address(w->sources[1]), Address(w->sources[2]));
    PrintMatrixRows(printer, w->result, "               ");
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls::Local
