/*
 * Wraps each request to a built-in control in a ControlCommand, hands it to the ByKax handler of
 * the control with the wanted id, and reads the answer back from the record's first word. Setters
 * report only whether such a control was found, while getters turn a zero answer into a default.
 * Colours and matrices travel as addresses inside integer words, so the objects behind them must
 * stay alive during the call. Events take another path: a record on the stack is broadcast from
 * the root unit. CombineTransforms uses neither path and works on its arguments alone.
 */
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/DefaultLeafControl.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

// The first control with the id takes the command and ends the search. True means the command was
// delivered, not that the module knew it or acted on it.
bool SendControlCommand(Unit::UnitNode* unit, std::int16_t controlId, ControlCommand* command) {
    if (!unit) return false;
    for (std::uint32_t i = 0; i < unit->GetControlCount(); ++i) {
        ControlNode* node = unit->GetControlNode(i);
        if (node->GetControlData()->GetControlId() != controlId) continue;
        // Controls with another id were skipped above, so only the addressed one needs a handler.
        if (!node->GetModule()->handlers.byKax) Common::Io::StopProgram("ByKax が定義されていない");
        node->GetModule()->handlers.byKax(node->GetWork(), command);
        return true;
    }
    return false;
}

namespace {

// Sends command with up to two argument words; the first result word, or 0 when the unit has
// no such control.
std::uintptr_t Send(Unit::UnitNode* root, std::int16_t id, std::uint32_t code, std::uintptr_t a = 0,
                    std::uintptr_t b = 0, bool* sent = nullptr) {
    // The record starts zeroed, so the third word is 0 for the handler. Word 0 is both first
    // argument and result: a getter passes 0 there, so a command the handler leaves unanswered
    // reads as null.
    ControlCommand command;
    command.command = code;
    command.words[0] = a;
    command.words[1] = b;
    const bool ok = SendControlCommand(root, id, &command);
    if (sent) *sent = ok;
    // Without a control, word 0 would still hold the argument, so 0 is returned instead of echoing
    // it.
    return ok ? command.words[0] : 0;
}

// The answer is the address of a vector; it is copied here, so callers keep no pointer into the
// control.
Math::Vector ColourOr1(std::uintptr_t answer) {
    return answer ? *reinterpret_cast<const Math::Vector*>(answer) : Math::Vector(1, 1, 1, 1);
}

void MatrixOrIdentity(std::uintptr_t answer, Math::Matrix44& out) {
    if (answer)
        out = *reinterpret_cast<const Math::Matrix44*>(answer);
    else
        out.setIdentity();
}

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

}  // namespace

bool SetColor(Unit::UnitNode* root, const Math::Vector& colour) {
    bool sent = false;
    // Success comes through sent because word 0 goes in holding the colour's address and says
    // nothing about delivery.
    Send(root, kColorControlId, 0, Address(&colour), 0, &sent);
    return sent;
}

Math::Vector GetColor(Unit::UnitNode* root) { return ColourOr1(Send(root, kColorControlId, 1)); }

Math::Vector GetResultColor(Unit::UnitNode* root) { return ColourOr1(Send(root, kColorControlId, 4)); }

bool SetMatrix(Unit::UnitNode* root, const Math::Matrix44& matrix, bool immediate) {
    bool sent = false;
    Send(root, kMatrixControlId, 0, Address(&matrix), immediate ? 1 : 0, &sent);
    return sent;
}

bool SetPosition(Unit::UnitNode* root, const Math::Matrix44& matrix, bool immediate) {
    bool sent = false;
    Send(root, kMatrixControlId, 2, Address(&matrix), immediate ? 1 : 0, &sent);
    return sent;
}

void GetMatrix(Unit::UnitNode* root, Math::Matrix44& out) { MatrixOrIdentity(Send(root, kMatrixControlId, 1), out); }

void GetLocalMatrix(Unit::UnitNode* root, Math::Matrix44& out) {
    MatrixOrIdentity(Send(root, kMatrixControlId, 3), out);
}

void GetResultMatrix(Unit::UnitNode* root, Math::Matrix44& out) {
    MatrixOrIdentity(Send(root, kMatrixControlId, 4), out);
}

// Only the low byte of the answer counts: 0x01 means running, but 0x100 does not.
bool IsLifeRunning(Unit::UnitNode* root) { return (Send(root, kLifeControlId, 0) & 0xFF) != 0; }

bool SetTimeControlMode(Unit::UnitNode* root, std::uint32_t mode) {
    bool sent = false;
    Send(root, kLifeControlId, 1, mode, 0, &sent);
    return sent;
}

bool SetTimeControlStart(Unit::UnitNode* root, std::int32_t start) {
    bool sent = false;
    // Going through uint32 keeps a negative start from being sign-extended: with 64-bit words, -1
    // arrives as 0x00000000FFFFFFFF, and its low 32 bits still read as -1.
    Send(root, kLifeControlId, 2, static_cast<std::uint32_t>(start), 0, &sent);
    return sent;
}

bool SetTimeControlEnd(Unit::UnitNode* root, std::int32_t end) {
    bool sent = false;
    Send(root, kLifeControlId, 3, static_cast<std::uint32_t>(end), 0, &sent);
    return sent;
}

std::uint8_t GetTimeControlMode(Unit::UnitNode* root) {
    return static_cast<std::uint8_t>(Send(root, kLifeControlId, 4) & 0xFF);
}

void BroadcastEffectEvent(Unit::UnitNode* root, std::uint32_t type, std::intptr_t value) {
    if (!root) return;
    // The record lives on this stack frame, so a handler that needs it after the broadcast must
    // copy it. The matrix pointers stay null for these events.
    EffectEvent event;
    event.type = type;
    event.value = value;
    root->BroadcastEvent(type, &event, true);
}

void BroadcastMoveEvent(Unit::UnitNode* root, const Math::Matrix44& oldMatrix, const Math::Matrix44& newMatrix) {
    if (!root) return;
    Math::Matrix44 inverse, difference;
    if (!oldMatrix.inverseGeneral(inverse)) inverse.setIdentity();
    // With old a translation by (1, 0, 0) and new by (4, 0, 0), the difference translates by (3,
    // 0, 0).
    newMatrix.multiply(difference, inverse);  // inverse (old) first, then new
    difference[3].w = 0.0f;
    EffectEvent event;
    event.type = kEventMatrixMoved;
    // These point at the caller's matrices and a local one, valid only until the broadcast
    // returns.
    event.oldMatrix = &oldMatrix;
    event.newMatrix = &newMatrix;
    event.difference = &difference;
    root->BroadcastEvent(kEventMatrixMoved, &event, true);
}

// Each output may be the same object as its matching input, since its value is complete in a
// temporary before the assignment. Scales 2 and 3 give 6; translations (1, 0, 0) and (0, 2, 0)
// give (1, 2, 0) whatever the rotations are.
void CombineTransforms(const Math::Vector& scale1, const Math::Vector& rotation1, const Math::Vector& translation1,
                       const Math::Vector& scale2, const Math::Vector& rotation2, const Math::Vector& translation2,
                       Math::Vector& scaleOut, Math::Vector& rotationOut, Math::Vector& translationOut) {
    Math::Matrix44 first, second, product;
    first.makeRotationEuler(rotation1.x, rotation1.y, rotation1.z);
    second.makeRotationEuler(rotation2.x, rotation2.y, rotation2.z);
    first.multiply(product, second);  // second x first: the second applies first
    Math::Vector rotation;
    product.toEuler(rotation);
    scaleOut = Math::Vector(scale1.x * scale2.x, scale1.y * scale2.y, scale1.z * scale2.z, scale1.w * scale2.w);
    rotationOut = rotation;
    translationOut = Math::Vector(translation1.x + translation2.x, translation1.y + translation2.y,
                                  translation1.z + translation2.z, translation1.w + translation2.w);
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control
