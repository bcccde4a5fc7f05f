// What the GUI manager asks of the save and load screen "#SaveLoadWin32". The screen itself
// lives with the platform's game code above the GUI library, so it publishes a factory here;
// without one no save screen can be made (logged once by the manager).
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiSaveLoadScreen : public GuiProduct {
public:
    using Factory = GuiSaveLoadScreen* (*)(bool saveMode, std::int32_t count, bool gameEntryFlag,
                                           std::int32_t gameEntryIndex);

    explicit GuiSaveLoadScreen(const char* name) : GuiProduct(name) {}

    // True once the operation has finished; slot gets the chosen entry.
    virtual bool getResult(std::int32_t* slot) const = 0;
    // Back to choosing, the result forgotten.
    virtual void restart() = 0;
    // True once the screen has finished without a result: its owner stops waiting for one.
    virtual bool isAbandoned() const { return false; }
    virtual bool isIdle() const = 0;
    // The description line in its first (0) or second form.
    virtual void showDescription(std::int32_t kind) = 0;
    // The served request ended: a successful save shows its notice; the screen stays busy
    // (not idle) until the notice has closed. Nothing by default.
    virtual void reportResult(bool success) {}
    // The entry's thumbnail made now (an entry outside the list makes none).
    virtual void createThumbnail(std::int32_t entry) = 0;
    // The entry's save icon picture arrived (present) or went: a picture that comes after the
    // focus's delay is shown then; one that goes takes its thumbnail with it.
    virtual void onThumbnailPicture(std::int32_t entry, bool present) = 0;
    // After a deletion: the entry is disabled and the list laid out again.
    virtual void onSlotChanged(std::int32_t entry) = 0;

    static void setFactory(Factory factory);
    static Factory getFactory();
};

}  // namespace vireo::gui
