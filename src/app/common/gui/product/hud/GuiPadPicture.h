// The controller picture: ten parts of "gr_controller" (part 0 the root at (170, 380), the
// others its children), one highlight shown per mode with its "push" action replayed. The
// GUI manager makes it once and keeps its id; it goes when closed. Without a resource it
// builds nothing and is never registered. GUI lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiActionObject;

class GuiPadPicture : public GuiProduct {
public:
    static constexpr std::int32_t kParts = 10;

    GuiPadPicture();
    ~GuiPadPicture() override;
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessPadPicture ? this : nullptr; }

    // False (nothing built, not queued) without a resource.
    bool build();
    // False when the mode is the current one or there is no resource; otherwise every part
    // hidden but the root and the mode's part (1: 2, 2: 4, 3: 6, 4: 8, 5: 1, others: 9).
    bool setMode(std::int32_t mode);
    std::int32_t getMode() const { return mode_; }
    GuiActionObject* part(std::int32_t i) const { return i >= 0 && i < kParts ? parts_[i] : nullptr; }
    static std::int32_t partOfMode(std::int32_t mode);

private:
    std::int32_t mode_ = -1;
    GuiActionObject* parts_[kParts] = {};  // part 0 is the root; the others its children
};

}  // namespace vireo::gui
