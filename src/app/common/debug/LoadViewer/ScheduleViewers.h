// The field's schedule pages: each draws one time-schedule manager's table inside its panel
// (death zones, shutters, the field effect schedule twice at two heights, the script timers),
// and the death-zone and shutter pages one line more about the selected entry. They read the
// managers afresh every draw and never change a selection. Main thread, in the viewer pass.
#pragma once
#include <cstdint>

#include <app/common/debug/LoadViewer/Component.h>

namespace vireo::DebugMenu {
class DebugTimeScheduleManager;
}

namespace vireo::debug::LoadViewer {

enum class ViewerKind : std::uint8_t;

// The page pattern of the five: the size is set by update, the table drawn at the client
// corner.
class ScheduleTablePage : public Pane {
public:
    void update() override;
    void draw() override;

protected:
    ScheduleTablePage(ViewerKind kind, std::uint32_t height) : kind_(kind), height_(height) {}
    // The manager the page shows, or null.
    const DebugMenu::DebugTimeScheduleManager* manager() const;
    // The line under the table, into 128 bytes; false: none.
    virtual bool extraLine(const DebugMenu::DebugTimeScheduleManager&, char*) const { return false; }

private:
    ViewerKind kind_;
    std::uint32_t height_;
};

class DeathZone : public ScheduleTablePage {
public:
    DeathZone();
    ~DeathZone() override;

protected:
    bool extraLine(const DebugMenu::DebugTimeScheduleManager& manager, char* text) const override;
};

class Shutter : public ScheduleTablePage {
public:
    Shutter();
    ~Shutter() override;

protected:
    bool extraLine(const DebugMenu::DebugTimeScheduleManager& manager, char* text) const override;
};

class FieldEffect : public ScheduleTablePage {
public:
    FieldEffect();
    ~FieldEffect() override;
};

class SE : public ScheduleTablePage {
public:
    SE();
    ~SE() override;
};

class ScriptTimer : public ScheduleTablePage {
public:
    ScriptTimer();
    ~ScriptTimer() override;
};

namespace testing {
// The manager a schedule page shows in place of the field's (null: the field's again).
void setScheduleManager(ViewerKind kind, const DebugMenu::DebugTimeScheduleManager* manager);
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
