// The small menus of the world as far as the GUI manager and the facade drive them: quest
// emblems and the reward window, the inn, the direction board, the code dial, the currency
// plate, the train talk posting menu, the member change, the bulletin board and the
// colosseum. Each keeps what it is given and the words the facade reads, opening and closing
// through the screen base; their parts, input and drawing are not built yet.
#pragma once
#include <app/common/gui/product/GuiFieldHud.h>

#include <cstdint>
#include <string>

namespace vireo::gui::tarka {
namespace field {

// A world menu: a named HUD screen that may take the pad.
class WorldMenu : public GuiHudScreen {
public:
    WorldMenu(const char* name, bool takesInput) : GuiHudScreen(name) { setFlags(kFlagFocusable, takesInput); }
};

class DirectionBoardMenu : public WorldMenu {
public:
    explicit DirectionBoardMenu(const char* const texts[5]);
    const std::string& text(std::int32_t i) const { return texts_[i >= 0 && i < 5 ? i : 0]; }

private:
    std::string texts_[5];
};

// The code dial at a place: its result word (-1 until entered) and its four digits.
class CodeInputMenu : public WorldMenu {
public:
    CodeInputMenu(float x, float y, float z, const char* text);
    const float* place() const { return place_; }
    const std::string& text() const { return text_; }
    std::int32_t result() const { return result_; }
    void enter(std::int32_t result, const std::int32_t digits[4]);
    std::int32_t digit(std::int32_t i) const { return i >= 0 && i < 4 ? digits_[i] : 0; }

private:
    float place_[3];
    std::string text_;
    std::int32_t result_ = -1;
    std::int32_t digits_[4] = {};
};

class MemberChangeMenu : public WorldMenu {
public:
    MemberChangeMenu(std::int32_t a, std::int32_t b) : WorldMenu("#MemberChange", true), values_{a, b} {}
    std::int32_t value(std::int32_t i) const { return i == 0 || i == 1 ? values_[i] : 0; }

private:
    std::int32_t values_[2];
};

class CityColosseumMenu : public WorldMenu {
public:
    CityColosseumMenu() : WorldMenu("#TsyColosseum", true) {}
    std::int32_t entryState() const { return entryState_; }
    void setEntryState(std::int32_t state) { entryState_ = state; }

private:
    std::int32_t entryState_ = 0;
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
