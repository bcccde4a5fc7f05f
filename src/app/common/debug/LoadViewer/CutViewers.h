// The cutscene player's running schedules: one row per cutscene with its name, status, times,
// sync, block and speed (CutScheduleList), and a clapper board counting the cuts of the first
// one (CutBoardList). Times show as 30-per-second frames with two decimals and as whole
// 29.97-per-second frames. Both only read the player. Main thread, in the viewer pass.
#pragma once
#include <cstdint>

#include <app/common/debug/LoadViewer/Component.h>

namespace vireo::debug::LoadViewer {

// What the pages read of one cutscene (ticks of 1/300,000 s).
struct CutView {
    char scheduleName[16];
    std::int32_t state;
    std::int64_t baseTime, syncTime;
    std::uint32_t blockStart;
    char blockName[32];
    bool synced;
    float speed;
};

// The cutscenes the pages list: the player's objects that have a schedule.
class CutSource {
public:
    virtual ~CutSource() = default;
    virtual std::uint32_t count() = 0;
    // False past the end.
    virtual bool view(std::uint32_t index, CutView& out) = 0;
};

// "Empty", "Ready", "Run", "Stop", "Quit"; "None" for another state.
const char* cutStateName(std::int32_t state);

class CutScheduleList : public Pane {
public:
    static constexpr std::uint32_t kMaxRows = 54;
    class Row : public ::Varn::Kiva::Engine::Memory::Object {
    public:
        char text[256] = {};
        std::uint32_t color = 0;
        std::uint32_t x = 0, y = 0;
    };

    CutScheduleList();
    ~CutScheduleList() override;
    void update() override;
    void drawFrame() override;
    void draw() override;

    std::uint32_t objectCount() const { return objectCount_; }
    std::uint32_t rowCount() const { return rowCount_; }

private:
    void deleteRows();
    Row* rows_[kMaxRows] = {};
    std::uint32_t rowCount_ = 0;
    Row* header_ = nullptr;
    std::uint32_t objectCount_ = 0;
};

class CutBoardList : public Pane {
public:
    CutBoardList();
    ~CutBoardList() override;
    void update() override;
    void draw() override;

    std::uint32_t cutNumber() const { return cutNumber_; }
    const char* line1() const { return line1_; }
    const char* line2() const { return line2_; }

private:
    std::uint32_t objectCount_ = 0;
    char scheduleName_[32] = {};
    char blockName_[32] = {};
    std::uint32_t cutNumber_ = 0;
    char line1_[128] = {};
    char line2_[128] = {};
};

namespace testing {
// The cutscenes the pages read instead of the player's (null: the player's again).
void setCutSource(CutSource* source);
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
