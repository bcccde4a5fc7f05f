#include <app/common/field/FieldHidInterface.h>

namespace vireo::field {

void FieldHidInterface::onUpdate() {
    io::Hid* hid = io::getHid();
    if (!hid || !hid->pads[0]) return;
    // No field exists in this build: there is no camera to take the right stick.
}

io::HidCallback* makeFieldHidInterface() { return new FieldHidInterface(); }

}  // namespace vireo::field
