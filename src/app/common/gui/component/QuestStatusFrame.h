// The quest menu's two frames beside its list: cleared quests of the ordinary and bulletin-board
// kinds, and how far the party leader has grown past the leader's starting values. Both read
// their values once, while they are built. GUI thread.
#pragma once
#include <app/common/gui/component/BaseStatusFrame.h>

namespace vireo::gui {

class QuestStatusFrame : public BaseStatusFrame {
public:
    const char* getTitleText() override { return "$f_qclear_00"; }
    bool setupRow(std::int32_t index) override;
    std::int32_t getRowCount() override { return 2; }
};

class GrowUpStatusFrame : public BaseStatusFrame {
public:
    const char* getTitleText() override { return "$f_qclear_03"; }
    bool setupRow(std::int32_t index) override;
    std::int32_t getRowCount() override { return 6; }
    // Row index's current and start values for the leader; false outside the rows.
    static bool rowValues(std::int32_t index, std::int32_t* current, std::int32_t* start);
};

}  // namespace vireo::gui
