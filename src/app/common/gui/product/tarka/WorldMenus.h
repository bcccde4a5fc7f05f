// The small menus of the world as far as the GUI manager and the facade drive them: the train
// talk posting menu and the mount's rename menu, and the shared world-menu base. The field's
// small screens are in field/ (the direction board, code dial, member change and colosseum
// included here for this file's users).
#pragma once
#include <app/common/gui/product/GuiFieldHud.h>
#include <app/common/gui/product/tarka/field/CodeInputMenu.h>
#include <app/common/gui/product/tarka/field/DirectionBoardMenu.h>
#include <app/common/gui/product/tarka/field/MemberChangeMenu.h>
#include <app/common/gui/product/tarka/field/TsyColosseumMenu.h>

#include <cstdint>
#include <string>

namespace vireo::gui::tarka {
namespace field {

// A world menu: a named HUD screen that may take the pad.
class WorldMenu : public GuiHudScreen {
public:
    WorldMenu(const char* name, bool takesInput) : GuiHudScreen(name) { setFlags(kFlagFocusable, takesInput); }
};

}  // namespace field

namespace common {

// The posting menu of the train talk: it posts once.
class TrainHalcyraTalkMenu : public field::WorldMenu {
public:
    explicit TrainHalcyraTalkMenu(std::int32_t a) : WorldMenu("#TrainHalcyTalk", true), value_(a) {}
    std::int32_t getValue() const { return value_; }
    void post() { ++posts_; }
    bool hasPosted() const { return posts_ != 0; }
    std::int32_t postCount() const { return posts_; }

private:
    std::int32_t value_;
    std::int32_t posts_ = 0;
};

// The mount's rename menu "#GalloonRename": invisible, it runs the on-screen message editor
// over the stored name and keeps the result word (-1 while the editor runs, 1 when a name was
// stored, 0 when the entry ended without one), then destroys itself. The message editor is
// not in this build: the entry ends at once as cancelled (one line says so).
class GalloonRenameMenu : public GuiProduct {
public:
    static constexpr std::size_t kNameBytes = 32;
    GalloonRenameMenu();
    ~GalloonRenameMenu() override;
    // Starts the editor; without one the entry is cancelled at once.
    void start();
    // The editor's answers: a non-empty text becomes the mount name (result 1), an empty one
    // leaves it (result 0); either way the menu goes.
    void onDecided(const char* text);
    void onCancelled();
    std::int32_t result() const { return result_; }
    const char* startingName() const { return name_; }

private:
    char name_[kNameBytes] = {};
    std::int32_t result_ = -1;
};

}  // namespace common
}  // namespace vireo::gui::tarka
