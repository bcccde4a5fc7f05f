// The small menus of the world as far as the GUI manager and the facade drive them: quest
// emblems and the reward window, the inn, the currency plate, the train talk posting menu and
// the bulletin board. The direction board, the code dial, the member change and the colosseum
// are in field/ (included here for this file's users). Each one here keeps what it is given
// and the words the facade reads, opening and closing through the screen base; their parts,
// input and drawing are not built yet.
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

class QuestRewardInfo : public WorldMenu {
public:
    QuestRewardInfo(const char* quest, std::int32_t a, std::int32_t b)
        : WorldMenu("#QuestRwdInfo", false), quest_(quest ? quest : ""), values_{a, b} {}
    const std::string& quest() const { return quest_; }
    std::int32_t value(std::int32_t i) const { return i == 0 || i == 1 ? values_[i] : 0; }

private:
    std::string quest_;
    std::int32_t values_[2];
};

class QuestDiscoveredEmblem : public WorldMenu {
public:
    explicit QuestDiscoveredEmblem(std::int32_t a) : WorldMenu("#QuestDiscoverd", false), value_(a) {}
    std::int32_t getValue() const { return value_; }

private:
    std::int32_t value_;
};

class QuestStatusEmblem : public WorldMenu {
public:
    QuestStatusEmblem(std::int32_t a, std::int32_t b) : WorldMenu("#QuestEmblem", false), values_{a, b} {}
    std::int32_t value(std::int32_t i) const { return i == 0 || i == 1 ? values_[i] : 0; }

private:
    std::int32_t values_[2];
};

// The inn: its result word stays -1 until the player has chosen.
class InnMenu : public WorldMenu {
public:
    explicit InnMenu(std::int32_t a) : WorldMenu("#InnMenu", true), value_(a) {}
    std::int32_t getValue() const { return value_; }
    std::int32_t result() const { return result_; }
    void setResult(std::int32_t result) { result_ = result; }

private:
    std::int32_t value_;
    std::int32_t result_ = -1;
};

// The currency plate: a value, a text (may be none) and a second value.
class DovinPlate : public WorldMenu {
public:
    DovinPlate(std::int32_t a, const char* text, std::int32_t b) : WorldMenu("#DovinPlate", false), value_(a) {
        setText(text, b);
    }
    void setText(const char* text, std::int32_t b) {
        text_ = text ? text : "";
        value2_ = b;
    }
    const std::string& text() const { return text_; }
    std::int32_t getValue() const { return value_; }
    std::int32_t getValue2() const { return value2_; }

private:
    std::int32_t value_;
    std::string text_;
    std::int32_t value2_ = 0;
};

// The bulletin board, which the main menu's page makes: the word the facade reads.
class BulletinBoardMenu : public WorldMenu {
public:
    BulletinBoardMenu() : WorldMenu("#BulletinMenu", true) {}
    std::int32_t state() const { return state_; }
    void setState(std::int32_t state) { state_ = state; }

private:
    std::int32_t state_ = 0;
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
