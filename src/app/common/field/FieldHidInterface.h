// The field's client of the input hub: every frame, once the field root and pad 0 exist, it
// hands pad 0's right stick to the field camera.
#pragma once
#include <app/common/io/Hid.h>

namespace vireo::field {

class FieldHidInterface : public io::HidCallback {
public:
    void onInput() override {}
    void onUpdate() override;
};

io::HidCallback* makeFieldHidInterface();

}  // namespace vireo::field
