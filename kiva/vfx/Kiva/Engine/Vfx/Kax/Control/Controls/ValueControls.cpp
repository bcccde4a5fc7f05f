// Positions, angles, scales and colours in the four coordinate spaces, their generated forms,
// the SRT merger, the turbulence oscillator, the 2-D draw-layer coordinate and the actor
// selectors.
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ControlsLocal.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/MatrixComposition.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cinttypes>
#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls {

namespace S = ControlService;
using Math::Matrix44;
using Math::Vector;

// kPi / 180 is formed first and then multiplied in, while the reverse conversion multiplies before
// it divides; changing either order can alter the last bits of a result.
float DegreesToRadians(float degrees) { return degrees * (kPi / 180.0f); }
float RadiansToDegrees(float radians) { return radians * 180.0f / kPi; }

// A non-finite phase has to stop here, because CalcTurbulence feeds the result back in on its next
// step and a NaN would never leave the sum again. 2.75 gives 0.75, and -0.25 gives -0.25 - (-1) =
// 0.75, so a negative frequency runs through the cycle backwards.
float WrapPhase(float phase) {
    if (!std::isfinite(phase)) return 0.0f;
    return phase - std::floor(phase);
}

namespace Local {

namespace {

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Adds all four components, w included, and does nothing for a null offset. The scale lets the
// angle controls add an offset given in degrees to a value held in radians.
void AddOffset(Vector& value, const Vector* offset, float scale = 1.0f) {
    if (!offset) return;
    for (int i = 0; i < 4; ++i) value[i] += (*offset)[i] * scale;
}

// Writes x, y and z and leaves w as it was; a null input keeps the whole value from before.
void CopyXyz(Vector& value, const Vector* input) {
    if (!input) return;
    value.x = input->x, value.y = input->y, value.z = input->z;
}

// The marker is a bit pattern kept in root.x and compared as an integer, so float comparison rules
// (a NaN equals nothing, -0 equals 0) cannot blur it. The other components say nothing about the
// capture.
bool Captured(const Vector& root) {
    std::uint32_t word;
    std::memcpy(&word, &root.x, 4);
    return word != kNotCaptured;
}

void MarkNotCaptured(Vector& root) {
    const std::uint32_t word = kNotCaptured;
    std::memcpy(&root.x, &word, 4);
}

// The format must take one address and then three doubles, in that order. The address is that of
// the stored vector, and the scale changes the printed numbers alone.
void PrintXyz(Printer* printer, const char* format, const Vector& v, float scale = 1.0f) {
    printer->PrintDebug(format, Address(&v), static_cast<double>(v.x * scale), static_cast<double>(v.y * scale),
                        static_cast<double>(v.z * scale));
}

void PrintXyzw(Printer* printer, const char* format, const Vector& v) {
    printer->PrintDebug(format, Address(&v), static_cast<double>(v.x), static_cast<double>(v.y),
                        static_cast<double>(v.z), static_cast<double>(v.w));
}

// The elapsed count is an int32 living in the bits of base.w, not a float value, so memcpy moves
// it without conversion. Code that assigns base as a whole vector wipes the count and must set it
// again, as ConstructGenerated does.
std::int32_t ElapsedOf(const GeneratedWork* w) {
    std::int32_t elapsed;
    std::memcpy(&elapsed, &w->base.w, 4);
    return elapsed;
}

void SetElapsed(GeneratedWork* w, std::int32_t elapsed) { std::memcpy(&w->base.w, &elapsed, 4); }

}  // namespace

const char* CoordinateName(std::uint32_t id) {
    switch (id) {
    case 0: return "world";
    case 1: return "normal";
    case 2: return "local";
    case 3: return "pure";
    default: return "unknown";
    }
}

// Gives kNoKind when the work has no control node or the node has no module.
std::uint32_t CoordinateOfWork(const void* work) {
    ControlNode* node = S::GetControlNode_Static(work);
    return node && node->GetModule() ? node->GetModule()->coordinateId : kNoKind;
}

std::uint32_t CoordinateOfSlot(const void* slot) { return CoordinateOfWork(S::GetSlotOwner_Static(slot)); }

// Picks one byte of the control's first value word, byte 0 being the lowest: for 0x04030201, byte
// 2 shifts by 16 and gives 0x03. Missing data, an empty value list and a byte above 3 all give 0,
// which a caller cannot tell from a stored 0.
std::uint8_t ControlDataByte(const void* work, std::uint32_t byte) {
    ControlNode* node = S::GetControlNode_Static(work);
    const Data::ControlData* data = node ? node->GetControlData() : nullptr;
    if (!data || !data->Record().values || data->Record().valueCount == 0 || byte > 3) return 0;
    return static_cast<std::uint8_t>(Data::ReadU32(data->Record().values) >> (8 * byte));
}

// w starts at 1 here because CalcPosition copies x, y and z from the input but not w.
bool ConstructPosition(void* work) {
    static_cast<ValueWork*>(work)->value = Vector(0, 0, 0, 1);
    return true;
}

bool ConstructScale(void* work) {
    static_cast<ValueWork*>(work)->value = Vector(1, 1, 1, 1);
    return true;
}

// Marks the root instead of reading the matrix now; the first calc does the capture, so the root
// reflects the matrix at that moment and not at construction.
bool ConstructWorld(void* work) {
    auto* w = static_cast<WorldValueWork*>(work);
    MarkNotCaptured(w->root);
    w->value = Vector(0, 0, 0, 1);
    return true;
}

bool ConstructScaleWorld(void* work) {
    auto* w = static_cast<WorldValueWork*>(work);
    MarkNotCaptured(w->root);
    w->value = Vector(1, 1, 1, 1);
    return true;
}

// Unlike the other world controls, the colour root is taken right here and not on the first calc.
// No marker is set, and CalcColorWorld multiplies by the root without testing it.
bool ConstructColorWorld(void* work) {
    auto* w = static_cast<WorldValueWork*>(work);
    w->value = Vector(1, 1, 1, 1);
    w->root = S::GetResultColor_Static(work);
    return true;
}

// SetElapsed has to follow the assignment of base, whose w holds the count.
bool ConstructGenerated(void* work) {
    auto* w = static_cast<GeneratedWork*>(work);
    w->value = Vector(0, 0, 0, 1);
    w->base = w->speed = w->acceleration = Vector(0, 0, 0, 0);
    SetElapsed(w, 0);
    return true;
}

bool CalcPosition(void* work, std::int32_t) {
    auto* w = static_cast<ValueWork*>(work);
    CopyXyz(w->value, w->input);
    AddOffset(w->value, w->offset);
    return true;
}

// The input is already in radians and the offset is in degrees: an offset of 90 adds about 1.5708.
bool CalcAngle(void* work, std::int32_t) {
    auto* w = static_cast<ValueWork*>(work);
    CopyXyz(w->value, w->input);
    AddOffset(w->value, w->offset, kPi / 180.0f);
    return true;
}

// Takes alpha from the input along with the colour, where CalcColorRGB leaves alpha at its earlier
// value and ignores the offset.
bool CalcColorRGBA(void* work, std::int32_t) {
    auto* w = static_cast<ValueWork*>(work);
    if (w->input) w->value = *w->input;
    AddOffset(w->value, w->offset);
    return true;
}

bool CalcColorRGB(void* work, std::int32_t) {
    auto* w = static_cast<ValueWork*>(work);
    CopyXyz(w->value, w->input);
    return true;
}

bool CalcColorPureWorld(void* work, std::int32_t) {
    auto* w = static_cast<ValueWork*>(work);
    if (w->input) w->value = *w->input;
    return true;
}

// The offset goes in before the product, so it is tinted too: input 0.5, offset 0.25 and result
// colour 0.5 give (0.5 + 0.25) * 0.5 = 0.375.
bool CalcColorRoot(void* work, std::int32_t) {
    auto* w = static_cast<ValueWork*>(work);
    if (w->input) w->value = *w->input;
    AddOffset(w->value, w->offset);
    const Vector result = S::GetResultColor_Static(work);
    w->value.mulComponents(w->value, result);
    return true;
}

// Repeats the whole calc. With an input connected the value is reloaded first, so the result
// colour is not multiplied in twice.
void SecondPassColorRoot(void* work) { CalcColorRoot(work, 0); }

// The root is the translation row of the result matrix, read once on the first calc and held from
// then on; later moves reach it through EventPositionWorld. Each step rebuilds x, y and z from the
// root, so root (10, 0, 0) with input (1, 2, 3) gives (11, 2, 3) every time.
bool CalcPositionWorld(void* work, std::int32_t) {
    auto* w = static_cast<WorldValueWork*>(work);
    if (!Captured(w->root)) {
        const Matrix44 m = S::GetResultMatrix_Static(work);
        w->root = Vector(m.row[3].x, m.row[3].y, m.row[3].z, w->root.w);
    }
    const Vector in = w->input ? *w->input : Vector(0, 0, 0, 0);
    w->value = Vector(w->root.x + in.x, w->root.y + in.y, w->root.z + in.z, w->value.w);
    AddOffset(w->value, w->offset);
    return true;
}

// Same capture scheme as CalcPositionWorld, with the root held as Euler angles in radians. Root
// and input are summed axis by axis, which is not the same as multiplying two rotations.
bool CalcAngleWorld(void* work, std::int32_t) {
    auto* w = static_cast<WorldValueWork*>(work);
    if (!Captured(w->root)) {
        Vector angles;
        EulerFromMatrix(angles, S::GetResultMatrix_Static(work));
        w->root = Vector(angles.x, angles.y, angles.z, w->root.w);
    }
    const Vector in = w->input ? *w->input : Vector(0, 0, 0, 0);
    w->value = Vector(w->root.x + in.x, w->root.y + in.y, w->root.z + in.z, w->value.w);
    AddOffset(w->value, w->offset, kPi / 180.0f);
    return true;
}

// The captured root is the length of each of the first three matrix rows: a row (0, 2, 0, 0) gives
// 2 whatever the rotation. The input multiplies it, so 1.5 gives 3, and the offset is added after
// the product.
bool CalcScaleWorld(void* work, std::int32_t) {
    auto* w = static_cast<WorldValueWork*>(work);
    if (!Captured(w->root)) {
        const Matrix44 m = S::GetResultMatrix_Static(work);
        float length[3];
        for (int i = 0; i < 3; ++i) {
            const Vector& r = m.row[i];
            length[i] = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
        }
        w->root = Vector(length[0], length[1], length[2], w->root.w);
    }
    // Ones, not zeros, stand in for a missing input because the root is multiplied here.
    const Vector in = w->input ? *w->input : Vector(1, 1, 1, 1);
    w->value = Vector(w->root.x * in.x, w->root.y * in.y, w->root.z * in.z, w->value.w);
    AddOffset(w->value, w->offset);
    return true;
}

// Without an input the value stays as it was, at first the white set by ConstructColorWorld.
bool CalcColorWorld(void* work, std::int32_t) {
    auto* w = static_cast<WorldValueWork*>(work);
    if (w->input) w->input->mulComponents(w->value, w->root);
    return true;
}

// Shifts the captured root by the change in translation: with x going from 5 to 8, a root x of 10
// becomes 13.
void EventPositionWorld(void* work, const void* event) {
    const auto* e = static_cast<const EffectEvent*>(event);
    if (!e || e->type != kEventMatrixMoved || !e->newMatrix || !e->oldMatrix) return;
    auto* w = static_cast<WorldValueWork*>(work);
    // Before the capture there is nothing to shift: the first calc will read the moved matrix
    // itself, and adding the move here would also destroy the marker in root.x.
    if (!Captured(w->root)) return;
    w->root.x += e->newMatrix->row[3].x - e->oldMatrix->row[3].x;
    w->root.y += e->newMatrix->row[3].y - e->oldMatrix->row[3].y;
    w->root.z += e->newMatrix->row[3].z - e->oldMatrix->row[3].z;
}

// Rotations cannot be added as Euler angles, so the root is turned into a matrix, combined with
// the event's difference and turned back into angles. An uncaptured root is left for the first
// calc, as in EventPositionWorld.
void EventAngleWorld(void* work, const void* event) {
    const auto* e = static_cast<const EffectEvent*>(event);
    if (!e || e->type != kEventMatrixMoved || !e->difference) return;
    auto* w = static_cast<WorldValueWork*>(work);
    if (!Captured(w->root)) return;
    Matrix44 r;
    MakeRotation(r, 0, w->root);
    Matrix44 product;
    r.multiply(product, *e->difference);  // D x R
    Vector angles;
    EulerFromMatrix(angles, product);
    w->root = Vector(angles.x, angles.y, angles.z, w->root.w);
}

namespace {

// Returns 1 when the start record was taken and 0 for another message or a null record. The base
// is written by component so that the elapsed count in base.w survives; the message therefore does
// not restart the time.
std::intptr_t Generation(void* work, std::uint32_t message, void* argument, bool scaled) {
    const auto* record = static_cast<const GenerationRecord*>(argument);
    if (message != 2 || !record) return 0;
    auto* w = static_cast<GeneratedWork*>(work);
    const float speedScale = scaled ? record->speedScale : 1.0f;
    const float accelerationScale = scaled ? record->accelerationScale : 1.0f;
    w->base.x = record->position.x, w->base.y = record->position.y, w->base.z = record->position.z;
    w->speed.x = record->speed.x * speedScale, w->speed.y = record->speed.y * speedScale;
    w->speed.z = record->speed.z * speedScale;
    w->acceleration.x = record->acceleration.x * accelerationScale;
    w->acceleration.y = record->acceleration.y * accelerationScale;
    w->acceleration.z = record->acceleration.z * accelerationScale;
    return 1;
}

}  // namespace

// The position form applies the record's speed and acceleration scales; MessageGenerated takes
// both vectors as they are.
std::intptr_t MessagePositionGenerated(void* work, std::uint32_t message, void* argument) {
    return Generation(work, message, argument, true);
}

std::intptr_t MessageGenerated(void* work, std::uint32_t message, void* argument) {
    return Generation(work, message, argument, false);
}

// Evaluates base + speed * t + acceleration * t * t / 2 from the total elapsed time, so rounding
// does not build up from step to step. An elapsed count of 10000 gives t = 2; base 1, speed 3 and
// acceleration 2 then give 1 + 6 + 4 = 11, to which input and offset are added.
bool CalcGenerated(void* work, std::int32_t step) {
    auto* w = static_cast<GeneratedWork*>(work);
    // Added as unsigned because signed overflow is undefined in C++.
    const std::int32_t elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(ElapsedOf(w)) +
                                                           static_cast<std::uint32_t>(step));
    SetElapsed(w, elapsed);
    const float t = static_cast<float>(elapsed) / 5000.0f;
    const Vector in = w->input ? *w->input : Vector(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        w->value[i] = in[i] + (w->base[i] + (0.5f * t * t * w->acceleration[i] + w->speed[i] * t));
    AddOffset(w->value, w->offset);
    return true;
}

namespace {

// The position pointer aims at storage inside the same record, so it holds only while that record
// stays where it is. w is written as 1 whatever the value carries.
void FillPosition(void* out, const Vector& value) {
    auto* c = static_cast<Components*>(out);
    c->positionStorage = Vector(value.x, value.y, value.z, 1);
    c->position = &c->positionStorage;
}

void ClearComponents(void* out) { *static_cast<Components*>(out) = Components{}; }

}  // namespace

// The order matters: clear, let the input's side fill the record, then put this control's own
// position over whatever position came from there.
void ComponentsPosition(void* work, void* out) {
    if (!out) return;
    auto* w = static_cast<ValueWork*>(work);
    ClearComponents(out);
    S::CallComponentsOfSlot_Static(w->input, out);
    FillPosition(out, w->value);
}

void ComponentsPositionWorld(void* work, void* out) {
    if (!out) return;
    auto* w = static_cast<WorldValueWork*>(work);
    ClearComponents(out);
    S::CallComponentsOfSlot_Static(w->input, out);
    FillPosition(out, w->value);
}

bool ConstructMergeSrt(void* work) {
    auto* w = static_cast<MergeSrtWork*>(work);
    w->translation = w->rotation = w->scale = Vector(0, 0, 0, 1);
    return true;
}

// The slots are fixed as 0 translation, 1 rotation and 2 scale; an unconnected slot keeps its
// vector from before.
bool CalcMergeSrt(void* work, std::int32_t) {
    auto* w = static_cast<MergeSrtWork*>(work);
    CopyXyz(w->translation, w->inputs[0]);
    CopyXyz(w->rotation, w->inputs[1]);
    CopyXyz(w->scale, w->inputs[2]);
    return true;
}

// Asks the translation input alone for its components, then replaces the position with the merged
// translation.
void ComponentsMergeSrt(void* work, void* out) {
    if (!out) return;
    auto* w = static_cast<MergeSrtWork*>(work);
    ClearComponents(out);
    S::CallComponentsOfSlot_Static(w->inputs[0], out);
    FillPosition(out, w->translation);
}

bool ConstructTurbulence(void* work) {
    static_cast<TurbulenceWork*>(work)->phase = Vector(0, 0, 0, 0);
    return true;
}

// The phase counts cycles, so a frequency of 1 completes one cycle per 300000 units of step. Phase
// 0.25 is 90 degrees, where the output equals the amplitude. A missing frequency freezes the
// phase; a missing amplitude gives 0 while the phase runs on.
bool CalcTurbulence(void* work, std::int32_t step) {
    auto* w = static_cast<TurbulenceWork*>(work);
    const float dt = static_cast<float>(step) / 300000.0f;
    for (int i = 0; i < 4; ++i) {
        const float frequency = w->frequency ? (*w->frequency)[i] : 0.0f;
        const float amplitude = w->amplitude ? (*w->amplitude)[i] : 0.0f;
        // A frequency from data can push the phase past 2^24, where stepping by 1 stops
        // changing it: wrap by the floor instead.
        w->phase[i] = WrapPhase(w->phase[i] + frequency * dt);
        w->output[i] = std::sin(w->phase[i] * 360.0f * kPi / 180.0f) * amplitude;
    }
    return true;
}

// Has no value of its own: the result is the effect's 2-D position, left untouched without an
// input.
bool CalcCoord2d(void* work, std::int32_t) {
    auto* w = static_cast<Coord2dWork*>(work);
    if (w->input) S::SetEffectPosition2D_Static(work, w->input->x, w->input->y);
    return true;
}

bool ConstructCurrentActor(void* work) {
    static_cast<ActorIndexWork*>(work)->actorIndex = 0;
    return true;
}

// Reads a single byte, so the index lies in 0 to 255; a leaf without a parameter selects 0.
bool LeafConstructLeafActor(void* work, const void* parameter) {
    static_cast<ActorIndexWork*>(work)->actorIndex = parameter ? *static_cast<const std::uint8_t*>(parameter) : 0;
    return true;
}

bool CalcNothing(void*, std::int32_t) { return true; }
bool DrawConstructNothing(void*) { return true; }

void PrintPosition(void* work, Printer* printer) {
    auto* w = static_cast<ValueWork*>(work);
    switch (CoordinateOfWork(work)) {
    case 0: printer->PrintDebug("position3d coordinate id = world"); break;
    case 1: printer->PrintDebug("position3d coordinate id = normal"); break;
    case 2: printer->PrintDebug("position3d coordinate id = local"); break;
    default: printer->PrintDebug("position3d coordinate id = ..."); break;
    }
    PrintXyz(printer, "position(x%08" PRIxPTR ") %f, %f, %f", w->value);
}

void PrintPositionWorld(void* work, Printer* printer) {
    auto* w = static_cast<WorldValueWork*>(work);
    PrintXyz(printer, "trans(x%08" PRIxPTR ") %f, %f, %f", w->value);
    PrintXyz(printer, "root (x%08" PRIxPTR ") %f, %f, %f", w->root);
}

void PrintPositionGenerated(void* work, Printer* printer) {
    PrintXyz(printer, "position(x%08" PRIxPTR ") %f, %f, %f", static_cast<GeneratedWork*>(work)->value);
}

// The stored value is in radians and is turned into degrees for the print alone.
void PrintAngle(void* work, Printer* printer) {
    PrintXyz(printer, "angle-deg(x%08" PRIxPTR ") %f, %f, %f", static_cast<ValueWork*>(work)->value, 180.0f / kPi);
}

void PrintAngleWorld(void* work, Printer* printer) {
    auto* w = static_cast<WorldValueWork*>(work);
    PrintXyz(printer, "angle-deg(x%08" PRIxPTR ") %f, %f, %f", w->value, 180.0f / kPi);
    PrintXyz(printer, "root-deg (x%08" PRIxPTR ") %f, %f, %f", w->root, 180.0f / kPi);
}

// Prints the stored numbers unconverted, unlike PrintAngle.
void PrintAngleGenerated(void* work, Printer* printer) {
    auto* w = static_cast<GeneratedWork*>(work);
    PrintXyz(printer, "angle(x%08" PRIxPTR ") %f, %f, %f", w->value);
    PrintXyz(printer, "gened angle(x%08" PRIxPTR ") %f, %f, %f", w->base);
    PrintXyz(printer, "gened speed(x%08" PRIxPTR ") %f, %f, %f", w->speed);
    PrintXyz(printer, "gened accel(x%08" PRIxPTR ") %f, %f, %f", w->acceleration);
}

void PrintScale(void* work, Printer* printer) {
    PrintXyz(printer, "scale(x%08" PRIxPTR ") %f, %f, %f", static_cast<ValueWork*>(work)->value);
}

void PrintScaleWorld(void* work, Printer* printer) {
    auto* w = static_cast<WorldValueWork*>(work);
    PrintXyz(printer, "scale(x%08" PRIxPTR ") %f, %f, %f", w->value);
    PrintXyz(printer, "root (x%08" PRIxPTR ") %f, %f, %f", w->root);
}

void PrintScaleGenerated(void* work, Printer* printer) {
    auto* w = static_cast<GeneratedWork*>(work);
    PrintXyz(printer, "Scale(x%08" PRIxPTR ") %f, %f, %f", w->value);
    PrintXyz(printer, "gened Scale(x%08" PRIxPTR ") %f, %f, %f", w->base);
    PrintXyz(printer, "gened speed(x%08" PRIxPTR ") %f, %f, %f", w->speed);
    PrintXyz(printer, "gened accel(x%08" PRIxPTR ") %f, %f, %f", w->acceleration);
}

void PrintColor(void* work, Printer* printer) {
    PrintXyzw(printer, "color(x%08" PRIxPTR ") %f, %f, %f, %f", static_cast<ValueWork*>(work)->value);
}

void PrintColorWorld(void* work, Printer* printer) {
    auto* w = static_cast<WorldValueWork*>(work);
    PrintXyzw(printer, "color(x%08" PRIxPTR ") %f, %f, %f, %f", w->value);
    PrintXyzw(printer, "root (x%08" PRIxPTR ") %f, %f, %f, %f", w->root);
}

// Names each input's own coordinate space next to its vector. The extra text argument comes before
// the address, which is why PrintXyz cannot serve here.
void PrintMergeSrt(void* work, Printer* printer) {
    auto* w = static_cast<MergeSrtWork*>(work);
    const char* formats[3] = {"trans[%s](x%08" PRIxPTR ") %f, %f, %f", "rot[%s](x%08" PRIxPTR ") %f, %f, %f",
                              "scl[%s](x%08" PRIxPTR ") %f, %f, %f"};
    const Vector* vectors[3] = {&w->translation, &w->rotation, &w->scale};
    for (int i = 0; i < 3; ++i)
        printer->PrintDebug(formats[i], CoordinateName(CoordinateOfSlot(w->inputs[i])), Address(vectors[i]),
                            static_cast<double>(vectors[i]->x), static_cast<double>(vectors[i]->y),
                            static_cast<double>(vectors[i]->z));
}

}  // namespace Local

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls
