// The viewer manager: at most one page of each viewer kind, the switches that open and close
// them, the per-frame refresh in the table's order, the tiling over the screen and the draw
// pass. One instance, made by the application from the debug space ("Vireo.Debug") unless
// the debug tools are off. Main thread; the framework takes no locks.
#pragma once
#include <cstdint>

#include <app/common/debug/LoadViewer/Component.h>
#include <app/common/debug/LoadViewer/DrawManager.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/debug_terminal/Shell.h>

namespace vireo::debug::LoadViewer {

class MemoryDumper;

// Every viewer kind, in update order; the memory dumper last, which is no page.
enum class ViewerKind : std::uint8_t {
    CostBar, SectionList, CostList, ThreadList, MemoryList, MemoryBlock, MemoryBlockAlternative, MemoryLeak,
    MemoryWatchman, ActorList, DwResourceInfo, ActorSize, CutScheduleList, CutBoardList, CameraList, DrawLayerList,
    MotionList, CharFsmList, VireoActorDbgInfo, PhysicsList, CinemaContextList, ScreenEnvHolderList,
    IntermediateResolveList, FieldDebugAutoTalk, BattleDebugAutoTalk, CharaPopInfo, CharaPopResource,
    CharaSimpleResource, BGMLayer, Shutter, DeathZone, BGM, FieldEffect, SE, ScriptTimer, MissionLoadViewer,
    LightProbeCost, Bookshelf, MonsterExtinct, QuestControl, QuestList, ItemDrop, MainQuest, LightList,
    FieldEffectList, CurrentIo, MemoryDumper,
};
constexpr std::int32_t kPageKindCount = 46;
constexpr std::int32_t kViewerKindCount = kPageKindCount + 1;

// The kind's name as the shell takes it (the page's class name), or null past the table.
const char* viewerKindName(ViewerKind kind);
// -1 for an unknown name.
std::int32_t findViewerKind(const char* name);

class ViewerManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    static constexpr std::uint32_t kVertexBytes = 49152;

    // A second manager stops the program.
    ViewerManager();
    // Switches every kind off; stops the program when this is not the registered manager.
    ~ViewerManager() override;
    ViewerManager(const ViewerManager&) = delete;
    ViewerManager& operator=(const ViewerManager&) = delete;
    static ViewerManager* instance();  // null while none exists

    // On makes the kind's page from the debug space when none is open (a kind whose page
    // this build does not have stays closed, with one log line); off destroys it.
    void setViewerEnabled(ViewerKind kind, bool on);
    bool isViewerOpen(ViewerKind kind) const;
    Component* getViewer(ViewerKind kind) const;

    // Refreshes the open pages in table order, then lays them out.
    void update();
    void layout();
    // The debug draw pass: each open page's frame, overlay and text, in table order; the
    // batch is flushed before each page's text so the text stands over its panel.
    void draw();

    bool isAnyViewerOpen() const;
    // On makes the sample recorder (its trigger cleared) when there is none; off frees it.
    // Each update steps it. It is no viewer: isAnyViewerOpen does not count it.
    void setSampleRecorderEnabled(bool on);
    ViewerSampleRecorder* sampleRecorder() const { return recorder_; }
    bool isCharaPopInfoOpen() const { return isViewerOpen(ViewerKind::CharaPopInfo); }
    Component* getCharaPopInfo() const { return getViewer(ViewerKind::CharaPopInfo); }

    DrawManager& drawManager() { return draw_; }
    // The layout limits once computed (0 before the first layout).
    std::uint32_t rightLimit() const { return right_; }
    std::uint32_t bottomLimit() const { return bottom_; }

private:
    Component* slots_[kPageKindCount] = {};
    MemoryDumper* dumper_ = nullptr;
    ViewerSampleRecorder* recorder_ = nullptr;
    DrawManager draw_{kVertexBytes};
    bool limitsSet_ = false;
    std::uint32_t right_ = 0, bottom_ = 0;
};

// The application's manager: made from the debug space ("Vireo.Debug") with the shell's
// "viewer" command attached to the debug terminal (null, with no command, when the memory
// cannot be had; the one already made when there is one), and destroyed with the command
// taken off again.
ViewerManager* createViewerManager();
void destroyViewerManager();

// The debug shell's "viewer" command: "viewer <name> on|off", "viewer list", "viewer actor
// next|prev" (steps the actor information page), "viewer section <0-8> [0|1]" (the section
// and mode the section page measures) and "viewer profile on|off" (the framework's
// task-profiling switch the cost pages read), over the manager that exists when it runs.
terminal::ICommand& viewerCommand();

namespace testing {
// The screen size the layout limits come from instead of the graphics manager's (0, 0: the
// graphics manager again).
void setScreenSize(std::uint32_t width, std::uint32_t height);
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
