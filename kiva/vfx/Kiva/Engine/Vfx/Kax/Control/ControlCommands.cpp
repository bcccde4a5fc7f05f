#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/DefaultLeafControl.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

bool SendControlCommand(Unit::UnitNode* unit, std::int16_t controlId, ControlCommand* command) {
    if (!unit) return false;
    for (std::uint32_t i = 0; i < unit->GetControlCount(); ++i) {
        ControlNode* node = unit->GetControlNode(i);
        if (node->GetControlData()->GetControlId() != controlId) continue;
        if (!node->GetModule()->handlers.byKax) Common::Io::StopProgram("ByKax が定義されていない");
        node->GetModule()->handlers.byKax(node->GetWork(), command);
        return true;
    }
    return false;
}

Math::Vector GetColor(Unit::UnitNode* root) {
    ControlCommand command;
    command.command = 1;
    if (SendControlCommand(root, kColorControlId, &command) && command.words[0])
        return *reinterpret_cast<const Math::Vector*>(command.words[0]);
    return Math::Vector(1, 1, 1, 1);
}

void GetMatrix(Unit::UnitNode* root, Math::Matrix44& out) {
    ControlCommand command;
    command.command = 1;
    if (SendControlCommand(root, kMatrixControlId, &command) && command.words[0]) {
        out = *reinterpret_cast<const Math::Matrix44*>(command.words[0]);
        return;
    }
    out.setIdentity();
}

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
