// The field's client of the input hub: every frame, once the field and pad 0 exist, it hands
// pad 0's right stick to the field camera. The field is not part of this build yet, so
// onUpdate finds no field and does nothing.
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
