/*
 * Keeps the open debug pages, at most one per kind, and updates, places and draws them. A table
 * ties each kind to its name and to the function that builds its page, and the manager's slots are
 * indexed by the same number. The shell's "viewer" command finds the manager through a single
 * global pointer and opens or closes pages by name. An update runs the pages first, then places
 * them by their sizes, then steps the sample recorder; drawing is a separate pass. The memory
 * dumper is opened and closed like a page but takes no part in updating, layout or drawing here.
 */
#include <app/common/debug/LoadViewer/ViewerManager.h>

#include <app/common/debug/DebugMenuHidInterface.h>
#include <app/common/debug/LoadViewer/ActorViewers.h>
#include <app/common/debug/LoadViewer/CameraViewers.h>
#include <app/common/debug/LoadViewer/CharaPopViewers.h>
#include <app/common/debug/LoadViewer/CostViewers.h>
#include <app/common/debug/LoadViewer/CutViewers.h>
#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <app/common/debug/LoadViewer/MemoryViewers.h>
#include <app/common/debug/LoadViewer/MotionViewers.h>
#include <app/common/debug/LoadViewer/MusicViewers.h>
#include <app/common/debug/LoadViewer/RenderViewers.h>
#include <app/common/debug/LoadViewer/ScheduleViewers.h>
#include <app/common/debug/LoadViewer/SectionViewers.h>
#include <app/common/debug/LoadViewer/VireoActorDbgInfo.h>
#include <app/common/debug_terminal/Terminal.h>
#include <util/lib_sys/DebugLog.h>
#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <plat/os/Process.h>

#include <algorithm>
#include <new>
#include <cstring>

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace vireo::debug::LoadViewer {
namespace {

// Set by the manager's constructor and cleared by its destructor, so page destructors run by the
// latter can still reach the manager. Null means the viewers are off.
ViewerManager* gManager = nullptr;
// Either one being non-zero replaces the real screen size with both values, so 1280 and 0 gives a
// height of 0. Both zero goes back to the graphics manager.
std::uint32_t gTestWidth = 0, gTestHeight = 0;

using Maker = Component* (*)(Mem::Space* space, const Mem::AllocTag& tag);

template <class Page>
Component* make(Mem::Space* space, const Mem::AllocTag& tag) {
    return new (space, tag) Page();
}

// A row's position in the table is its ViewerKind value, so rows and enumerators have to stay in
// the same order. A row left out would leave a null name at the end, which findViewerKind would
// pass to strcmp.
struct KindRow {
    const char* name;
    Maker maker;  // null: this build has no page of the kind
};

// In update order; the dumper's row last.
constexpr KindRow kKinds[kViewerKindCount] = {
    {"CostBar", &make<CostBar>},
    {"SectionList", &make<SectionList>},
    {"CostList", &make<CostList>},
    {"ThreadList", &make<ThreadList>},
    {"MemoryList", &make<MemoryList>},
    {"MemoryBlock", &make<MemoryBlock>},
    {"MemoryBlockAlternative", &make<MemoryBlockAlternative>},
    {"MemoryLeak", &make<MemoryLeak>},
    {"MemoryWatchman", &make<MemoryWatchman>},
    {"ActorList", &make<ActorList>},
    {"DwResourceInfo", &make<DwResourceInfo>},
    {"ActorSize", &make<ActorSize>},
    {"CutScheduleList", &make<CutScheduleList>},
    {"CutBoardList", &make<CutBoardList>},
    {"CameraList", &make<CameraList>},
    {"DrawLayerList", &make<DrawLayerList>},
    {"MotionList", &make<MotionList>},
    {"CharFsmList", &make<CharFsmList>},
    {"VireoActorDbgInfo", &make<VireoActorDbgInfo>},
    {"PhysicsList", &make<PhysicsList>},
    {"CinemaContextList", &make<CinemaContextList>},
    {"ScreenEnvHolderList", &make<ScreenEnvHolderList>},
    {"IntermediateResolveList", &make<IntermediateResolveList>},
    {"field::DebugAutoTalk", nullptr},
    {"battle::DebugAutoTalk", nullptr},
    {"CharaPopInfo", &make<CharaPopInfo>},
    {"CharaPopResource", &make<CharaPopResource>},
    {"CharaSimpleResource", &make<CharaSimpleResource>},
    {"BGMLayer", &make<BGMLayer>},
    {"Shutter", &make<Shutter>},
    {"DeathZone", &make<DeathZone>},
    {"BGM", &make<BGM>},
    {"FieldEffect", &make<FieldEffect>},
    {"SE", &make<SE>},
    {"ScriptTimer", &make<ScriptTimer>},
    {"MissionLoadViewer", &make<MissionLoadViewer>},
    {"LightProbeCost", &make<LightProbeCost>},
    {"Bookshelf", &make<Bookshelf>},
    {"MonsterExtinct", &make<MonsterExtinct>},
    {"QuestControl", &make<QuestControl>},
    {"QuestList", &make<QuestList>},
    {"ItemDrop", &make<ItemDropView>},  // the page makes the field's drop log and takes it away
    {"MainQuest", &make<MainQuest>},
    {"LightList", &make<LightList>},
    {"FieldEffectList", &make<FieldEffectList>},
    {"CurrentIo", &make<CurrentIo>},
    {"MemoryDumper", nullptr},  // no page: held beside the slots
};

constexpr auto kMemoryWatchman = std::int32_t(ViewerKind::MemoryWatchman);
constexpr auto kFieldEffectList = std::int32_t(ViewerKind::FieldEffectList);
constexpr auto kDumper = std::int32_t(ViewerKind::MemoryDumper);

// Gives 0 by 0 when there is neither a test size nor a graphics manager.
void screenSize(std::uint32_t& width, std::uint32_t& height) {
    width = height = 0;
    if (gTestWidth != 0 || gTestHeight != 0) {
        width = gTestWidth;
        height = gTestHeight;
    } else if (auto* graphics = ::Varn::Kiva::Engine::Fw::Framework::Graphics::GetGraphicsManager()) {
        width = graphics->screenWidth;
        height = graphics->screenHeight;
    }
}

// The layout order: the update order with MemoryWatchman moved after FieldEffectList.
template <class Visit>
void forLayoutOrder(Visit visit) {
    for (std::int32_t i = 0; i < kPageKindCount; ++i) {
        if (i == kMemoryWatchman) continue;
        visit(i);
        // Skipped at its own index and visited here instead, so MemoryWatchman is still placed
        // once per pass, in the corner left by the pages up to FieldEffectList.
        if (i == kFieldEffectList) visit(kMemoryWatchman);
    }
}

}  // namespace

const char* viewerKindName(ViewerKind kind) {
    const auto i = std::int32_t(kind);
    return i >= 0 && i < kViewerKindCount ? kKinds[i].name : nullptr;
}

// The match is exact and case-sensitive: "CostBar" gives 0, "costbar" gives -1. Kinds without a
// page are found too, so a result of 0 or more does not mean the kind can be opened.
std::int32_t findViewerKind(const char* name) {
    if (name == nullptr) return -1;
    for (std::int32_t i = 0; i < kViewerKindCount; ++i)
        if (std::strcmp(kKinds[i].name, name) == 0) return i;
    return -1;
}

ViewerManager::ViewerManager() {
    if (gManager != nullptr) plat::os::fatal("[ViewerManager] a second viewer manager");
    gManager = this;
    // The debug-page switcher asks through the debug module, which sits below the viewers.
    setViewerOpenQuery([] { return gManager != nullptr && gManager->isAnyViewerOpen(); });
}

ViewerManager::~ViewerManager() {
    for (std::int32_t i = 0; i < kViewerKindCount; ++i) setViewerEnabled(ViewerKind(i), false);
    setSampleRecorderEnabled(false);
    if (gManager != this) plat::os::fatal("[ViewerManager] destroyed while not registered");
    gManager = nullptr;
    setViewerOpenQuery(nullptr);
}

ViewerManager* ViewerManager::instance() { return gManager; }

// Repeating a request changes nothing: opening an open page keeps it and its state, and closing a
// closed one deletes null. The manager owns what it builds here, and out-of-range kinds are
// ignored.
void ViewerManager::setViewerEnabled(ViewerKind kind, bool on) {
    const auto i = std::int32_t(kind);
    if (i < 0 || i >= kViewerKindCount) return;
    // The dumper has a null maker and its own pointer, so it has to be handled before the slot
    // code.
    if (i == kDumper) {
        if (!on) {
            delete dumper_;
            dumper_ = nullptr;
        } else if (dumper_ == nullptr) {
            dumper_ = new (viewerSpace(), Mem::MakeTag("Vireo.Debug.LoadViewer")) MemoryDumper();
        }
        return;
    }
    if (!on) {
        delete slots_[i];
        slots_[i] = nullptr;
        return;
    }
    if (slots_[i] != nullptr) return;
    if (kKinds[i].maker == nullptr) {
        debugPrintf("[ViewerManager] %s: this build has no such page\n", kKinds[i].name);
        return;
    }
    // A failed allocation leaves the slot empty; the space has said why.
    slots_[i] = kKinds[i].maker(viewerSpace(), Mem::MakeTag("Vireo.Debug.LoadViewer"));
}

bool ViewerManager::isViewerOpen(ViewerKind kind) const {
    const auto i = std::int32_t(kind);
    if (i == kDumper) return dumper_ != nullptr;
    return i >= 0 && i < kPageKindCount && slots_[i] != nullptr;
}

// Null for the dumper even while it is open; isViewerOpen is the one to ask there.
Component* ViewerManager::getViewer(ViewerKind kind) const {
    const auto i = std::int32_t(kind);
    return i >= 0 && i < kPageKindCount ? slots_[i] : nullptr;
}

bool ViewerManager::isAnyViewerOpen() const {
    if (dumper_ != nullptr) return true;
    return std::any_of(std::begin(slots_), std::end(slots_), [](const Component* c) { return c != nullptr; });
}

void ViewerManager::update() {
    for (Component* page : slots_)
        if (page != nullptr) page->update();
    // Layout reads each page's width and height, so it follows the updates and works with the
    // sizes they leave.
    layout();
    if (recorder_ != nullptr) recorder_->step();
}

// Turning it on while it already runs leaves the recorder and its trigger alone. If the allocation
// fails the recorder stays null, which update() treats as off.
void ViewerManager::setSampleRecorderEnabled(bool on) {
    if (on && recorder_ == nullptr) {
        recorder_ = new (std::nothrow) ViewerSampleRecorder();
        ViewerSampleRecorder::setTrigger(false);
    } else if (!on) {
        delete recorder_;
        recorder_ = nullptr;
    }
}

void ViewerManager::layout() {
    if (!limitsSet_) {
        // Kept for the manager's life, as the screen size was at the first layout.
        std::uint32_t width = 0, height = 0;
        screenSize(width, height);
        // Leaves room for the 32 and 16 added to each position below: a 1280 by 720 screen gives
        // limits of 1216 and 688. Smaller screens clamp to 0, since the unsigned subtraction would
        // wrap to a huge limit.
        right_ = width > 64 ? width - 64 : 0;
        bottom_ = height > 32 ? height - 32 : 0;
        limitsSet_ = true;
    }
    struct Corner {
        std::uint32_t x = 0, y = 0;
    } c[4];
    // Each open page takes the first corner where it fits. With limits of 1216 by 688, a 300 by
    // 400 page goes to (0, 0); a 300 by 300 page then fails below it, as 400 + 300 is 700, and
    // goes to (300, 0). Closed pages take no room.
    forLayoutOrder([&](std::int32_t i) {
        Component* page = slots_[i];
        if (page == nullptr) return;
        const std::uint32_t w = page->getWidth(), h = page->getHeight();
        // A page that fits at no corner stays at the origin and may overlap others.
        Corner at{};
        for (const Corner& candidate : c) {
            // Summed in 64 bits so that a very large size cannot wrap round and seem to fit.
            if (std::uint64_t(candidate.x) + w <= right_ && std::uint64_t(candidate.y) + h <= bottom_) {
                at = candidate;
                break;
            }
        }
        page->setPosition(at.x + 32, at.y + 16);
        // Corners for the next page, in order of preference: below this one, the top of a new
        // column past the furthest right edge so far, beside this one, and the origin.
        c[0] = {at.x, at.y + h};
        c[1] = {std::max(c[1].x, at.x + w), 0};
        c[2] = {at.x + w, at.y};
        c[3] = {0, 0};
    });
}

// Goes in slot order, not layout order. The flush sends out what the frame and overlay left in
// draw_ before the page draws its contents.
void ViewerManager::draw() {
    for (Component* page : slots_) {
        if (page == nullptr) continue;
        page->drawFrame();
        page->drawOverlay();
        draw_.flush();
        page->draw();
    }
    draw_.flush();
}

// ---- the shell command ----

namespace {

class ViewerCommand : public terminal::ICommand {
public:
    void execute(const terminal::ShellString&, const std::vector<terminal::ShellString>& arguments,
                 terminal::IOutputStream& output) override {
        ViewerManager* manager = ViewerManager::instance();
        if (manager == nullptr) {
            output.write("viewer: the viewers are off in this run");
            return;
        }
        if (arguments.size() == 1 && arguments[0] == "list") {
            for (std::int32_t i = 0; i < kViewerKindCount; ++i) {
                terminal::ShellString line = manager->isViewerOpen(ViewerKind(i)) ? "  on  " : "  off ";
                line += kKinds[i].name;
                // The dumper's maker is null as well, but it can be opened, so it is not marked.
                if (kKinds[i].maker == nullptr && i != kDumper) line += " (no page)";
                output.write(line);
            }
            return;
        }
        // When a helper returns false the words go on to the next test, and at last to the usage
        // text.
        if (arguments.size() == 2 && arguments[0] == "actor" && stepActorInfo(arguments[1], output)) return;
        if (selectSection(arguments, output)) return;
        if (selectResourcePage(arguments, output)) return;
        // Tested before the general on/off form, which would look for a viewer named "profile".
        if (arguments.size() == 2 && arguments[0] == "profile" && (arguments[1] == "on" || arguments[1] == "off")) {
            // The cost pages show what the task profiler records, which it does only while on.
            namespace Fw = ::Varn::Kiva::Engine::Fw::Framework;
            if (Fw::Framework* framework = Fw::GetApplication())
                framework->SetProfilerEnabled(arguments[1] == "on");
            else
                output.write("viewer: no framework in this run");
            return;
        }
        if (arguments.size() == 2 && (arguments[1] == "on" || arguments[1] == "off")) {
            const std::int32_t kind = findViewerKind(arguments[0].c_str());
            if (kind < 0) {
                output.write(terminal::ShellString("viewer: no viewer named ") + arguments[0]);
                return;
            }
            const bool on = arguments[1] == "on";
            manager->setViewerEnabled(ViewerKind(kind), on);
            // Asks the manager afterwards, because setViewerEnabled returns nothing; a kind
            // without a page and a failed allocation both end here.
            if (on && !manager->isViewerOpen(ViewerKind(kind)))
                output.write(terminal::ShellString("viewer: ") + arguments[0] + " could not be opened");
            return;
        }
        output.write(
            "usage: viewer <name> on|off, viewer list, viewer actor next|prev, viewer section <0-8> [0|1], viewer dwres page "
            "<0-15>, viewer profile on|off");
    }
};

ViewerCommand gViewerCommand;

}  // namespace

terminal::ICommand& viewerCommand() { return gViewerCommand; }

// A second call returns the existing manager without attaching the command again. The constructor
// registers the manager, so nothing is assigned here.
ViewerManager* createViewerManager() {
    if (gManager != nullptr) return gManager;
    auto* manager = new (viewerSpace(), Mem::MakeTag("Vireo.Debug")) ViewerManager();
    if (manager != nullptr) terminal::attachShellCommand("viewer", &gViewerCommand);
    return manager;
}

void destroyViewerManager() {
    if (gManager == nullptr) return;
    // Detached first, so the command is gone from the shell before the manager is. The destructor
    // clears gManager, which makes a second call do nothing.
    terminal::detachShellCommand(&gViewerCommand);
    delete gManager;
}

namespace testing {
// Has to come before the manager's first layout to affect placement, since the limits are worked
// out only then.
void setScreenSize(std::uint32_t width, std::uint32_t height) {
    gTestWidth = width;
    gTestHeight = height;
}
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
