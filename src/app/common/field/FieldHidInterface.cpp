/*
 * Looks up the hub, pad 0, the field root and the camera afresh on each update and keeps no
 * pointer; if one is null, that update does nothing.
 */
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldHidInterface.h>
#include <app/common/field/FieldInterface.h>

namespace vireo::field {

void FieldHidInterface::onUpdate() {
    io::Hid* hid = io::getHid();
    if (!hid || !hid->pads[0] || !FieldInterface::getInstance()) return;
    if (FieldCameraController* camera = FieldCameraController::getInstance()) camera->setStickInput(hid->pads[0]->rightStick);
}

io::HidCallback* makeFieldHidInterface() { return new FieldHidInterface(); }

}  // namespace vireo::field
