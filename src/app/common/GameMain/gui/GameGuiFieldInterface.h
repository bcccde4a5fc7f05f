// The GUI's questions to the field, answered by the field's objects: the bookshelf of the
// field object manager. The field's notice, restart and menu-pause entries have no owner in
// the field yet and say so once. Main thread.
#pragma once
#include <app/common/gui/GuiFieldInterface.h>

namespace vireo {

class GameGuiFieldInterface final : public gui::IGuiFieldInterface {
public:
    void notify(std::int32_t value) override;
    bool isRestartAllowed() override;
    void beginMenuPause() override;
    void endMenuPause() override;

    bool hasBookshelf() override;
    void getShelfBook(std::int32_t place, char name16[16]) override;
    std::int32_t countShelfBook(const char* name16) override;
    std::int32_t shelfBookCount() override;
    std::int32_t shelfCapacity() override;
    std::int32_t shelfThickness() override;
    bool canSwapShelfBook(const char* newName16, const char* oldName16) override;
    bool setShelfBook(const char* name16, std::int32_t place) override;
    bool clearShelfBook(std::int32_t place) override;
    void compactShelf() override;
    void setAutoShelving(bool on) override;
};

// The one instance the resident start-up registers with the GUI frame object.
GameGuiFieldInterface& gameGuiFieldInterface();

}  // namespace vireo
