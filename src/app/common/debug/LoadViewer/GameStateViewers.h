// The game-state pages: the field's book shelf, the newest input and output lines, the
// renderer's lights, the field effects, the item-drop log, light-probe lookups, the quest
// blocks of the level page, monster extinction and the field quests. Each prints a snapshot of
// its source while it is open and reads the source again on every update; a missing source
// gives an empty page. Main thread, in the viewer manager's update and draw pass.
#pragma once
#include <cstdint>

#include <app/common/debug/LoadViewer/Component.h>
#include <Kiva/Engine/Common/FixedName.h>

namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawableNode;
class LightManager;
class SHManager;
}  // namespace Varn::Kiva::Engine::Dw::Renderer

namespace vireo::debug::LoadViewer {

// The page's text colours (red in the low byte).
namespace colors {
constexpr std::uint32_t kLightGrey = 0xFFE0E0E0u;
constexpr std::uint32_t kSkyBlue = 0xFFEBCE87u;
constexpr std::uint32_t kGreenYellow = 0xFF2FFFADu;
constexpr std::uint32_t kOrange = 0xFF00A5FFu;
constexpr std::uint32_t kYellow = 0xFF00FFFFu;
constexpr std::uint32_t kLightPink = 0xFFC1B6FFu;
constexpr std::uint32_t kLightCyan = 0xFFFFFFE0u;
constexpr std::uint32_t kBright = 0xFFFFFFFFu;
constexpr std::uint32_t kOrchid = 0xFFE080E0u;
}  // namespace colors

// Yes, no and the other marks of the boolean columns, in Shift_JIS.
constexpr const char* kMarkYes = "\x81\x9b";      // ○
constexpr const char* kMarkNo = "\x81\x7e";       // ×
constexpr const char* kMarkEnabled = "\x81\x9d";  // ◎

class Bookshelf : public Pane {
public:
    Bookshelf();
    ~Bookshelf() override;
    void update() override;
    void draw() override;
};

class CurrentIo : public Pane {
public:
    static constexpr std::int32_t kLines = 32;
    static constexpr std::int32_t kLineSize = 512;
    using Table = char[kLines][kLineSize];
    // Fills up to max lines of the table and returns how many it wrote.
    using Provider = std::int32_t (*)(std::int32_t max, Table& lines);

    CurrentIo();
    ~CurrentIo() override;
    void update() override;
    void draw() override;
    std::int32_t firstCount() const { return counts_[0]; }
    std::int32_t secondCount() const { return counts_[1]; }

private:
    [[maybe_unused]] std::int32_t spare_[2] = {0, 5};
    std::int32_t counts_[2] = {};
    Table tables_[2] = {};
};
// The debug shell's newest output lines, newest first.
std::int32_t listShellOutput(std::int32_t max, CurrentIo::Table& lines);
namespace testing {
// The providers of the two tables (null: the shell's output and none).
void setIoProviders(CurrentIo::Provider first, CurrentIo::Provider second);
}  // namespace testing

class LightList : public Pane {
public:
    static constexpr std::int32_t kLines = 32;  // the header and 31 lights
    static constexpr std::int32_t kLineSize = 128;
    LightList();
    ~LightList() override;
    void update() override;
    void draw() override;
    std::int32_t lineCount() const { return lineCount_; }
    const char* line(std::int32_t i) const { return i >= 0 && i < lineCount_ ? lines_[i] : nullptr; }

private:
    char lines_[kLines][kLineSize] = {};
    std::int32_t lineCount_ = 0;
};

class FieldEffectList : public Pane {
public:
    static constexpr std::int32_t kRowsPerPage = 20;
    FieldEffectList();
    ~FieldEffectList() override;
    void update() override;
    void draw() override;
    std::int32_t page = 0;
    std::int32_t rowsPerPage = kRowsPerPage;
    std::int32_t cursor = 0;  // wrapped into the effect count by the update
};

// The page of the item-drop log: the log itself is the field's (LoadViewerItemDrop.h); this
// page makes it when it opens, shows it, and takes it away when it closes.
class ItemDropView : public Pane {
public:
    static constexpr std::int32_t kBrightLines = 5;
    ItemDropView();
    ~ItemDropView() override;
    void update() override;
    void draw() override;
};

class LightProbeCost : public Pane {
public:
    static constexpr std::int32_t kObjects = 20;
    static constexpr std::int32_t kBlockColours = 32;
    LightProbeCost();
    ~LightProbeCost() override;
    static LightProbeCost* instance();  // null while the page is closed
    void update() override;
    void drawOverlay() override;
    void draw() override;
    void clearObjects() { count_ = 0; }
    void addObject(const ::Varn::Kiva::Engine::Dw::Renderer::DrawableNode* object);
    void setBlockColour(std::int32_t index, const float colour[4]);
    std::int32_t objectCount() const { return count_; }

private:
    std::int32_t count_ = 0;
    const ::Varn::Kiva::Engine::Dw::Renderer::DrawableNode* objects_[kObjects] = {};
    float colours_[kBlockColours][4] = {};
};

class MainQuest : public Pane {
public:
    MainQuest();
    ~MainQuest() override;
    void update() override;
    void draw() override;

private:
    [[maybe_unused]] std::int32_t page_ = 0, rows_ = 10;
};

class QuestList : public Pane {
public:
    QuestList();
    ~QuestList() override;
    void update() override;
    void draw() override;

private:
    [[maybe_unused]] std::int32_t page_ = 0, rows_ = 10;
};

class MonsterExtinct : public Pane {
public:
    static constexpr std::int32_t kSpecs = 128;
    static constexpr std::int32_t kScenes = 12;
    MonsterExtinct();
    ~MonsterExtinct() override;
    void update() override;
    void draw() override;
    std::int32_t count() const { return count_; }
    const FixedName& spec(std::int32_t i) const { return specs_[i]; }
    const FixedName& key() const { return key_; }
    // Rebuilds the table from the encounter table's battle scenes when key differs from the
    // one held (ids: the table's twelve scene ids, 0 for none).
    void rebuild(const FixedName& key, const std::int32_t (&ids)[kScenes]);
    // The Extinct column: with a last one, "○" while d < t, else "LA" while d2 < t2 or t2 = 0,
    // else "×"; without, "◎" for t = 0, "○" while d < t, else "×".
    static const char* extinctMark(std::int32_t d, std::int32_t t, bool lastOne, std::int32_t d2, std::int32_t t2);
    std::int32_t highlighted = 0;  // 1-based row, 0 none

private:
    FixedName key_{};
    FixedName specs_[kSpecs] = {};
    [[maybe_unused]] FixedName second_[32] = {};
    std::int32_t count_ = 0;
};

class QuestControl : public Pane {
public:
    static constexpr std::int32_t kSlotsPerPage = 10;
    QuestControl();
    ~QuestControl() override;
    void update() override;
    void draw() override;
    std::int32_t page = 0;
    std::int32_t pageCount() const { return pageCount_; }

private:
    std::int32_t pageCount_ = 1;
};

namespace testing {
// The renderer's light and light-probe managers the pages read instead of the draw
// manager's (null: the draw manager's again).
void setLightManager(::Varn::Kiva::Engine::Dw::Renderer::LightManager* manager);
void setShManager(::Varn::Kiva::Engine::Dw::Renderer::SHManager* manager);
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
