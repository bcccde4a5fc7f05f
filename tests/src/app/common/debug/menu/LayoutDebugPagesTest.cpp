// The layout debug pages over a real layout world and the game's layout manager with test
// instances, drawing into a recording sink: the browser's selection steps and sub-type rows,
// the draw range, the requests, the listener's registration, the list pages and the drawers
// of the attribute and physics pages.
#include "../LoadViewer/ViewerFixture.h"
#include "LayoutDoubles.h"
#include "../../db/DbSheetFixture.h"
#include "../../scene/DemoSheets.h"

#include <app/common/debug/menu/LayoutDebugPages.h>
#include <app/common/prototype/Items.h>
#include <app/common/prototype/MenuCommand.h>
#include <app/common/prototype/PrototypeMenuApi.h>
#include <app/common/prototype/PrototypeMenuManager.h>
#include <app/common/prototype/Window.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/layout/VireoLayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vireo::DebugMenu {
namespace {

namespace Kit = PrototypeMenu;
namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace Mem = ::Varn::Kiva::Engine::Memory;
using Instance = scene::Layout::VireoLayoutInstanceObject;
using Vector = ::Varn::Kiva::Engine::Math::Vector;

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new viewer_test::ProgramSpaces);

// Camera at the origin; every point projects to (x, z).
class RecordingSink : public LayDrawSink {
public:
    // Each cross appends its point and its size together, so crosses[i] and sizes[i] belong to the
    // same call.
    void cross(const Vector& p, float size, const float*) override {
        crosses.push_back(p);
        sizes.push_back(size);
    }
    // Text and height are appended together, so ys[i] is the height of texts[i]; x and colour are
    // dropped because no test looks at them.
    void text(float x, float y, std::uint32_t, const char* t) override {
        texts.push_back(t);
        ys.push_back(y);
    }
    // Segments are only counted. The shape tests compare this total with the number of segments
    // the figure needs, not with their positions.
    void line(const Vector&, const Vector&, const float*) override { ++lines; }
    void rectangle(float x0, float y0, float x1, float y1, const float*) override {
        rectangles.push_back({x0, y0, x1, y1});
    }
    // Height is dropped and no point is ever refused, so nothing goes missing from a pass because
    // of the projection; what is left out was left out by the page.
    bool project(const Vector& p, float out[2]) override {
        out[0] = p.x;
        out[1] = p.z;
        return true;
    }
    // With the camera at the origin, an instance placed on one axis has its coordinate as its
    // distance, which keeps the numbers of the range tests readable.
    bool camera(Vector* out) override {
        *out = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        return true;
    }
    std::vector<Vector> crosses;
    std::vector<float> sizes, ys;
    std::vector<std::string> texts;
    std::vector<std::vector<float>> rectangles;
    int lines = 0;
};

// The engine side of the instances as a test sets it.
class DetailsDouble : public LayInstanceDetails {
public:
    // Entries are keyed by the instance's address. An instance without an entry answers false and
    // leaves *out untouched, which stands for an instance that has no sound object.
    bool sound(const Instance& i, SoundObject* out) override {
        const auto found = sounds.find(&i);
        if (found == sounds.end()) return false;
        *out = found->second;
        return true;
    }
    // Has no separate success flag: -1 is the answer for an instance without a shape, while 0 is a
    // real shape.
    std::int32_t triggerShape(const Instance& i) override {
        const auto found = shapes.find(&i);
        return found == shapes.end() ? -1 : found->second;
    }
    bool effect(const Instance& i, EffectState* out) override {
        const auto found = effects.find(&i);
        if (found == effects.end()) return false;
        *out = found->second;
        return true;
    }
    bool chip(const Instance& i, ChipState* out) override {
        const auto found = chips.find(&i);
        if (found == chips.end()) return false;
        *out = found->second;
        return true;
    }
    std::map<const Instance*, SoundObject> sounds;
    std::map<const Instance*, std::int32_t> shapes;
    std::map<const Instance*, EffectState> effects;
    // Copies the four floats of the stored node; false means the instance has no such node and its
    // placement counts.
    bool chipNode(const Instance& i, float out[4]) override {
        const auto found = nodes.find(&i);
        if (found == nodes.end()) return false;
        for (int k = 0; k < 4; ++k) out[k] = found->second[k];
        return true;
    }
    std::map<const Instance*, ChipState> chips;
    std::map<const Instance*, std::array<float, 4>> nodes;
};

// Sets up a live layout world, a layout manager that reads the fixture's instances, and a browser
// page that draws into sink_. Tests add instances with add(), change the page's state or send it
// keys, and then call pass() and printed() to see what one drawing pass drew and logged.
class LayoutPages : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        // The log switch is process-wide, so its old value is kept for TearDown. It is forced on
        // here because printed() has nothing to read when the pages' log output is switched off.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        Mem::Space* backing = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "LayTestBacking");
        ASSERT_NE(backing, nullptr);
        // The backing space is set before the world is created with a layout tag, and TearDown
        // withdraws it only after the world is gone.
        ASSERT_TRUE(Lay::SetLayoutMemoryBackingSpace(backing, true));
        world_ = new (Lay::LayTag("Kiva.Lay.Layout.World")) Lay::Layout::LayoutWorld();
        Lay::SetLayoutWorld(world_);
        manager_ = std::make_unique<scene::Layout::VireoLayoutManager>();
        // The manager gets a pointer to the fixture's vector, not a copy, so instances added later
        // in a test are seen by the next pass.
        manager_->instances = &instances_;
        page_ = std::make_unique<DebugMenuPageLayMain>();
        page_->sink = &sink_;
        // Drops whatever the setup logged, so that printed() starts with the test's own output.
        capture_.Clear();
    }
    void TearDown() override {
        // The page goes first, while the world it may still be registered with exists. The manager
        // follows before the instances it points to, and the world goes last.
        page_.reset();
        manager_.reset();
        instances_.clear();
        Lay::SetLayoutWorld(nullptr);  // deletes the world it held
        world_ = nullptr;
        Lay::SetLayoutMemoryBackingSpace(nullptr, false);
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    // Returns a borrowed pointer. The instance is owned by instances_ through a unique_ptr, so the
    // pointer stays valid when the vector grows and can serve as a key in DetailsDouble.
    Instance* add(const std::string& name, std::int32_t type, std::int32_t kind, float x, float y = 0.0f,
                  float z = 0.0f) {
        instances_.push_back(std::make_unique<Instance>(name.c_str(), type, kind));
        const float p[4] = {x, y, z, 1.0f};
        instances_.back()->setPlacedPosition(p);
        return instances_.back().get();
    }
    // Finds the row by its exact name, or returns -1. Tests name their row this way and do not
    // depend on its number in the table.
    static std::int32_t rowNamed(const char* name) {
        for (std::int32_t i = 0; i < kLayCategoryCount; ++i)
            if (std::string(layCategoryRow(i).name) == name) return i;
        return -1;
    }
    // The names drawn by one pass.
    std::vector<std::string> pass() {
        // The recorder is overwritten in place, because the page holds the address of sink_. Every
        // pass thus starts from empty lists and a line count of zero.
        sink_ = RecordingSink{};
        page_->drawPass();
        return sink_.texts;
    }
    // Hands out the captured log and empties it, so two calls in a row tell which pass printed a
    // line.
    std::string printed() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }

    // Not owned here: SetLayoutWorld takes the world over and deletes it when another one, or
    // null, is set.
    Lay::Layout::LayoutWorld* world_ = nullptr;
    std::vector<std::unique_ptr<Instance>> instances_;
    std::unique_ptr<scene::Layout::VireoLayoutManager> manager_;
    std::unique_ptr<DebugMenuPageLayMain> page_;
    RecordingSink sink_;
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

// Samples the first and last rows of the larger families. A family's row has sub-type -1 and its
// sub-types follow in order: PositionMarker is row 1, so sub-type s is row 2 + s and sub-type 15
// is row 17. TriggerBox at 18 puts sub-type 28 at 19 + 28 = 47 in the same way.
TEST_F(LayoutPages, CategoryTableHasItsRowsInOrder) {
    struct Row {
        std::int32_t index, type, subType;
        const char* name;
    };
    const Row rows[] = {{0, -1, -1, "off"},         {1, 5, -1, "PositionMarker"}, {2, 5, 0, "Pos:PLAYERENTRY"},
                        {17, 5, 15, "Pos:FAOBJECT"}, {18, 8, -1, "TriggerBox"},    {47, 8, 28, "Tri:LIVECAMERA"},
                        {48, 9, -1, "CollisionBox"}, {52, 9, 3, "Col:MAPCOLLISION"}, {53, 11, -1, "Attribute"},
                        {55, 17, -1, "CubeMap"},    {57, 1, -1, "BGChip"},        {61, 16, -1, "Null"}};
    for (const Row& r : rows) {
        EXPECT_EQ(layCategoryRow(r.index).type, r.type) << r.name;
        EXPECT_EQ(layCategoryRow(r.index).subType, r.subType) << r.name;
        EXPECT_STREQ(layCategoryRow(r.index).name, r.name);
    }
    // An index one past the last row checked above is expected to read as "off", like row 0.
    EXPECT_STREQ(layCategoryRow(62).name, "off");
    const LayMainState fresh;
    EXPECT_EQ(fresh.category, 0);
    EXPECT_EQ(fresh.drawRange, 5);
    // The selection is kept per row, and -1 means that nothing is selected in it.
    EXPECT_EQ(fresh.selection[61], -1);
}

TEST_F(LayoutPages, PendingStepsSkipOtherSubTypesAndStopAtTheEnds) {
    // The markers are added out of name order, so the expected lists below hold only if the page
    // sorts by name.
    add("mk_d_key", 5, 10, 1.0f);
    add("mk_a_key", 5, 10, 2.0f);
    add("mk_b_home", 5, 6, 3.0f);
    add("mk_c_key", 5, 10, 4.0f);
    add("tb_key", 8, 10, 5.0f);  // another type with the same sub-type
    add("mk_e_wild", 5, 40, 6.0f);  // outside the family's sub-types
    const std::int32_t row = rowNamed("Pos:KEYFRAME");
    // This row takes type 5 with sub-type 10, so of the six instances only the three "key" markers
    // belong to it.
    page_->state.category = row;
    EXPECT_EQ(pass(), (std::vector<std::string>{"mk_a_key", "mk_c_key", "mk_d_key"})) << "by name, no selection";
    struct Step {
        std::int32_t step;
        const char* selected;
    };
    // Sorted: mk_a_key, mk_b_home, mk_c_key, mk_d_key, mk_e_wild.
    const Step steps[] = {{+1, "mk_a_key"}, {+1, "mk_c_key"}, {+1, "mk_d_key"}, {+1, "mk_d_key"},
                          {-1, "mk_c_key"}, {-1, "mk_a_key"}, {-1, "mk_a_key"}};
    // From no selection, +1 lands on mk_a_key. The next +1 passes over mk_b_home, whose sub-type
    // is 6, to mk_c_key. At mk_d_key a further +1 finds only mk_e_wild behind it and the selection
    // stays; -1 at mk_a_key stays likewise.
    for (const Step& s : steps) {
        page_->state.pendingStep = s.step;
        EXPECT_EQ(pass(), (std::vector<std::string>{s.selected})) << s.step;
        // A pass uses the step up and puts it back to 0, otherwise the selection would move on
        // with each frame.
        EXPECT_EQ(page_->state.pendingStep, 0);
    }
    page_->onKey(2, 2, 0);  // decide: no selection
    EXPECT_EQ(page_->state.selection[row], -1);
    // The key for the next entry on the same item moves forward from no selection, which gives the
    // first entry again.
    page_->onKey(1, 2, 0);
    EXPECT_EQ(pass(), (std::vector<std::string>{"mk_a_key"}));
    // The selection just made belongs to the KEYFRAME row, so this row still has none and draws
    // all its markers in range. mk_e_wild stays out because the table has no row for sub-type 40.
    page_->state.category = rowNamed("PositionMarker");
    EXPECT_EQ(pass(), (std::vector<std::string>{"mk_a_key", "mk_b_home", "mk_c_key", "mk_d_key"}))
        << "the family's row takes every sub-type it has";
}

TEST_F(LayoutPages, WithoutSelectionTheDrawRangeDecidesWithOneOnlyTheSelected) {
    // The default range step of 5 has its limit between 49.9 and 50.1. The second marker lies on
    // the z axis, so the distance cannot be taken from x alone.
    add("near", 5, 1, 49.9f);
    add("far", 5, 1, 0.0f, 0.0f, 50.1f);
    add("very_far", 5, 1, 500.0f);
    page_->state.category = rowNamed("PositionMarker");
    EXPECT_EQ(pass(), (std::vector<std::string>{"near"}));
    ASSERT_EQ(sink_.crosses.size(), 1u);
    EXPECT_FLOAT_EQ(sink_.crosses[0].x, 49.9f);
    EXPECT_FLOAT_EQ(sink_.sizes[0], 1.0f);
    // One step up in range lets 50.1 in but still not 500, so very_far is missing from the
    // expected list.
    page_->onKey(1, 1, 0);  // range 6
    EXPECT_EQ(pass(), (std::vector<std::string>{"far", "near"}));
    // Sorted by name the markers are far, near, very_far, which makes very_far entry 2. Once
    // selected it is drawn at distance 500, as the range is not applied to a selection.
    page_->state.selection[page_->state.category] = 2;  // "very_far"
    EXPECT_EQ(pass(), (std::vector<std::string>{"very_far"}));
    page_->state.category = 0;
    EXPECT_TRUE(pass().empty()) << "off";
    page_->state.category = rowNamed("PositionMarker");
    // The fixture never hands the page its manager, so the page has to look the current one up.
    // With the manager gone and a row switched on, a pass is expected to draw nothing.
    scene::Layout::VireoLayoutManager* gone = manager_.release();
    delete gone;
    EXPECT_TRUE(pass().empty()) << "no layout manager";
    manager_ = std::make_unique<scene::Layout::VireoLayoutManager>();
    manager_->instances = &instances_;
}

TEST_F(LayoutPages, RequestsActOnTheSelectedInstanceOnce) {
    Instance* cube = add("cube_a", 17, 0, 1.0f);
    static const int texture = 0;
    cube->cubeMapTextures[1] = &texture;
    cube->cubeMapFade = 1.5f;
    add("cube_b", 17, 0, 2.0f);
    page_->state.category = rowNamed("CubeMap");
    page_->state.selection[page_->state.category] = 0;
    // The three keys only leave requests in the page's state; the instance changes and the text is
    // printed in the pass that follows.
    page_->onKey(0, 3, 0);  // previous: hide it
    page_->onKey(2, 4, 0);
    page_->onKey(2, 5, 0);
    pass();
    EXPECT_FALSE(cube->isVisible());
    EXPECT_EQ(cube->visibleRequests() & 2u, 0u) << "the second display switch toggled off";
    const std::string text = printed();
    char slot1[32];
    // The address is cut to its low 32 bits, as the expected text has eight hex digits even where
    // pointers are wider.
    std::snprintf(slot1, sizeof slot1, "slot1: 0x%08X\n", unsigned(reinterpret_cast<std::uintptr_t>(&texture)));
    for (const std::string& line : {std::string("--------------------------------------\n"),
                                    std::string("name: cube_a\n"), std::string("slot0: <none>\n"),
                                    std::string(slot1), std::string("fade: 1.5 sec\n\n")})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // The mask 0x0E is bits 1, 2 and 3. Other bits of the same word, such as the listener's
    // registration, are left out of the check.
    EXPECT_EQ(page_->state.requests & 0x0E, 0) << "each request clears its bit";
    // A request that stayed pending would show here: the description would be printed again, and
    // the display switch would toggle back on.
    pass();
    EXPECT_EQ(printed().find("name: cube_a"), std::string::npos) << "once";
    EXPECT_EQ(cube->visibleRequests() & 2u, 0u);
}

TEST_F(LayoutPages, DetailsShowTheStatusLineAndAnEffectWithoutControllerIsReported) {
    add("vfx_a", 15, 0, 1.0f);
    add("vfx_b", 15, 0, 2.0f);
    page_->state.category = rowNamed("VFX");
    // Item 6 turns the details on. No details double is set in this test, so neither effect has a
    // controller to report.
    page_->onKey(2, 6, 0);
    const std::vector<std::string> lines = pass();
    // Three lines for each of the two instances: name, status and the instance's own visibility.
    // The controller's lines are missing, and the log gets a message for each instance instead.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "vfx_a");
    EXPECT_EQ(lines[1], "[O]vis/[O]enab/[X]user/[X]rig/[X]tch/[0]mpblk/[X]one");
    EXPECT_EQ(lines[2], "inst show");
    EXPECT_EQ(lines[3], "vfx_b") << "drawing goes on";
    // Consecutive lines of one instance are 16 units apart in height.
    EXPECT_FLOAT_EQ(sink_.ys[1] - sink_.ys[0], 16.0f);
    const std::string text = printed();
    EXPECT_NE(text.find("pVfxManip==NULL <vfx_a>"), std::string::npos) << text;
    EXPECT_NE(text.find("pVfxManip==NULL <vfx_b>"), std::string::npos) << text;
}

TEST_F(LayoutPages, LongNamesAreCutInTheirLine) {
    const std::string name(300, 'n');
    add(name, 16, 0, 1.0f);
    page_->state.category = rowNamed("Null");
    page_->state.selection[page_->state.category] = 0;
    const std::vector<std::string> lines = pass();
    ASSERT_EQ(lines.size(), 1u);
    // Of 300 characters 255 remain, which is what fits into 256 bytes together with the
    // terminator.
    EXPECT_EQ(lines[0], std::string(255, 'n'));
}

// Names come from layout data: an instance without one sorts as "" and draws an empty line.
TEST_F(LayoutPages, AnInstanceWithoutANameSortsFirst) {
    add("b_null", 16, 0, 1.0f);
    add("", 16, 0, 2.0f);
    add("a_null", 16, 0, 3.0f);
    page_->state.category = rowNamed("Null");
    EXPECT_EQ(pass(), (std::vector<std::string>{"", "a_null", "b_null"}));
    // Stepping from no selection lands on the nameless instance as entry 0, so an empty name
    // counts as a real selection and is not mistaken for none.
    page_->state.pendingStep = +1;
    EXPECT_EQ(pass(), (std::vector<std::string>{""}));
    EXPECT_EQ(page_->state.selection[page_->state.category], 0);
}

TEST_F(LayoutPages, TheListenerIsRegisteredWhileTheWindowShows) {
    page_->onOpen();
    EXPECT_NE(page_->state.requests & LayMainState::kRequestRegistered, 0);
    // Opening a page that is already registered must not add it a second time. The two removals
    // below prove it: the first finds the page and the second finds nothing.
    page_->onOpen();
    EXPECT_TRUE(world_->RemoveListener(page_.get())) << "registered once";
    EXPECT_FALSE(world_->RemoveListener(page_.get()));
    // The test took the listener out behind the page's back, so the registered bit no longer
    // matches the world and is cleared by hand before the page is opened again.
    page_->state.requests = 0;
    page_->onOpen();
    // A choice left over from the instance list is dropped when the window closes, so it cannot
    // select something the next time the browser opens.
    gLayChosenInstance = 4;
    page_->onClose();
    EXPECT_FALSE(world_->RemoveListener(page_.get())) << "hidden: out of the world";
    EXPECT_EQ(gLayChosenInstance, -1);
    page_->onOpen();
    // The callback is called directly with no layout; it is expected to take the page out of the
    // world just as closing does.
    page_->OnLayoutRemoved(world_, nullptr);
    EXPECT_FALSE(world_->RemoveListener(page_.get())) << "a layout went";
    // Drawing notifications reach a registered page; its destruction takes it out.
    add("mk", 5, 0, 1.0f);
    page_->state.category = rowNamed("PositionMarker");
    page_->onOpen();
    // Here the world does the drawing call instead of pass(), which shows that registration alone
    // is enough for the page to draw.
    world_->Display();
    EXPECT_EQ(sink_.texts, (std::vector<std::string>{"mk"}));
    // The conversion to the listener type is made while the page is alive. Afterwards the pointer
    // serves only as an address to look for.
    Lay::Layout::ILayoutWorldListener* listener = page_.get();
    page_.reset();
    EXPECT_FALSE(world_->RemoveListener(listener)) << "destruction takes it out";
    world_->Display();  // would reach a destroyed page
}

TEST_F(LayoutPages, ListPagesTakeTheChoiceAndCloseTheirWindow) {
    FixedName sounds[4] = {};
    ASSERT_NE(Kit::createPrototypeMenuManager(sounds), nullptr);
    Kit::createWindow(DebugMenuPageLayMainSelectInstance::kWindow, true);
    Kit::createWindow(DebugMenuPageLayMainSelectDrawEnv::kWindow, true);
    Kit::openWindow(DebugMenuPageLayMainSelectInstance::kWindow, 0);
    DebugMenuPageLayMainSelectInstance instances;
    // Key 1 is movement in the list and leaves the choice alone; key 7 is the decision that stores
    // the item and closes the window.
    EXPECT_EQ(instances.onKey(1, 3, 0), 0);
    EXPECT_EQ(gLayChosenInstance, -1) << "only a choice counts";
    EXPECT_EQ(instances.onKey(7, 3, 0), 0);
    EXPECT_EQ(gLayChosenInstance, 3);
    EXPECT_EQ(Kit::isWindowVisible(DebugMenuPageLayMainSelectInstance::kWindow, nullptr), 0);
    // The browser selects the chosen entry on its next pass.
    add("a", 5, 0, 1.0f);
    add("b", 5, 0, 2.0f);
    add("c", 5, 0, 900.0f);
    page_->state.category = rowNamed("PositionMarker");
    // The stored choice is 3, but the sorted entries are 0 to 2, so the selection ends on the last
    // one, c. It lies at 900, beyond the range, and is drawn only because it is selected.
    EXPECT_EQ(pass(), (std::vector<std::string>{"c"}));
    // The pass takes the choice over and sets it back to -1, so it is applied once.
    EXPECT_EQ(gLayChosenInstance, -1);

    DebugMenuPageLayMainSelectDrawEnv environments;
    Kit::openWindow(DebugMenuPageLayMainSelectDrawEnv::kWindow, 0);
    std::int32_t waiting = -1;
    // No target is set yet, so this decision has nowhere to write its value and must do without
    // one.
    environments.onKey(7, 5, 0);
    EXPECT_EQ(waiting, -1);
    // The target is a local of this test. The page writes the chosen item through it once and
    // clears the pointer, so no later choice can write to a variable that is gone.
    gLayDrawEnvTarget = &waiting;
    Kit::openWindow(DebugMenuPageLayMainSelectDrawEnv::kWindow, 0);
    environments.onKey(7, 6, 0);
    EXPECT_EQ(waiting, 6);
    EXPECT_EQ(gLayDrawEnvTarget, nullptr);
    EXPECT_EQ(Kit::isWindowVisible(DebugMenuPageLayMainSelectDrawEnv::kWindow, nullptr), 0);
    Kit::destroyPrototypeMenuManager();
}

// The instance list the browser's item opens: the row's instances of its sub-type only, by
// name, each entry its place in the sorted list; deciding one closes the list and the next
// pass draws only that instance, however far.
TEST_F(LayoutPages, TheInstanceListOffersTheRowsInstancesAndItsChoiceIsSelectedNext) {
    FixedName sounds[4] = {};
    ASSERT_NE(Kit::createPrototypeMenuManager(sounds), nullptr);
    add("k2", 5, 10, 900.0f);
    add("a5", 5, 5, 1.0f);
    add("k1", 5, 10, 2.0f);
    page_->state.category = rowNamed("Pos:KEYFRAME");
    // The entries are numbered within all position markers by name: a5 is 0, k1 is 1, k2 is 2.
    // Leaving a5 out does not renumber the others, which is why the list starts at "1" and its
    // choice can be used as the selection directly.
    ASSERT_TRUE(page_->buildInstanceList());
    const char* list = DebugMenuPageLayMainSelectInstance::kWindow;
    EXPECT_EQ(Kit::getItemText(list, "0"), nullptr) << "a marker of another kind is no entry";
    ASSERT_NE(Kit::getItemText(list, "1"), nullptr);
    EXPECT_EQ(std::string(Kit::getItemText(list, "1")), "k1");
    EXPECT_EQ(std::string(Kit::getItemText(list, "2")), "k2");
    ASSERT_TRUE(page_->buildInstanceList()) << "built again over the old one";

    Kit::openWindow(list, 0);
    Kit::PrototypeMenuManager* m = Kit::getPrototypeMenuManager();
    // The window is looked up and the key handled under the menu lock. The lock is given back
    // before the callbacks are dispatched, and the list is seen closed after that dispatch.
    Kit::takeLock(&m->menuLock, "menuLock");
    Kit::Window* w = Kit::findWindow(list, false);
    w->handleKey(Kit::kKeyDecide, w->findItem("2"));
    Kit::giveLock(&m->menuLock, "menuLock");
    Kit::dispatchCallBackEvents();
    EXPECT_EQ(Kit::isWindowVisible(list, nullptr), 0);
    // k2 is at 900, so it can appear only as the selected instance; k1, though in range, is not
    // drawn beside it.
    EXPECT_EQ(pass(), (std::vector<std::string>{"k2"}));
    EXPECT_EQ(page_->state.selection[page_->state.category], 2);

    page_->state.category = 0;
    ASSERT_TRUE(page_->buildInstanceList()) << "an empty list for off";
    EXPECT_EQ(Kit::getItemText(list, "0"), nullptr);
    Kit::destroyPrototypeMenuManager();
}

TEST_F(LayoutPages, CollectFillsAtMostTheRoomGiven) {
    for (int i = 0; i < 5; ++i) add("m" + std::to_string(i), 5, 0, 0.0f);
    add("t", 8, 0, 0.0f);
    Instance* out[8] = {};
    // Five markers match but there is room for three: the call stops there and returns the number
    // stored, in the order they were added. The trigger box is not counted.
    EXPECT_EQ(manager_->collectInstances(5, out, 3), 3);
    EXPECT_STREQ(out[2]->getInstanceName(), "m2");
    EXPECT_EQ(manager_->collectInstances(8, out, 8), 1);
    EXPECT_EQ(manager_->collectInstances(5, out, 0), 0);
}

// Details of the types with an engine side: a sound object's kind, group, distances and plan;
// a trigger box's shape, drawn and named; an effect controller's states; a chip's speed.
TEST_F(LayoutPages, DetailsShowEachTypesEngineSide) {
    using Sound = LayInstanceDetails::SoundObject;
    DetailsDouble engine;
    // The page only borrows the double, which is a local of this test, so all passes that read it
    // have to run before the test body ends.
    page_->details = &engine;
    page_->onKey(2, 6, 0);
    auto linesOf = [&](const char* row) {
        page_->state.category = rowNamed(row);
        std::vector<std::string> lines = pass();
        // With details on, an instance that is drawn has at least its name and status line, so two
        // lines can be cut. This works for one instance per row; a second one's name would stay in
        // the result.
        if (!lines.empty()) lines.erase(lines.begin(), lines.begin() + 2);  // the name and the status line
        return lines;
    };

    Instance* point = add("se_point", 6, 0, 1.0f);
    Sound p;
    p.kind = Sound::kPoint;
    p.group = 0x2a;
    p.hasDistances = true;
    p.inner = 4.0f;
    p.outer = 12.0f;
    engine.sounds[point] = p;
    // The group is printed in hex, so 0x2a gives "2a".
    EXPECT_EQ(linesOf("SE"), (std::vector<std::string>{"Point ", "group 2a"}));
    // One sphere for the inner and one for the outer distance, each of three circles with 24
    // segments: 2 * 3 * 24 = 144 lines.
    EXPECT_EQ(sink_.lines, 2 * 3 * 24) << "two spheres of three circles";

    Sound a;
    a.kind = Sound::kSurface;
    a.hasPlan = true;
    a.heights[0] = 5.0f;
    a.heights[1] = 1.5f;
    const float xz[4][2] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    // A plan of 4 by 3 at height 2. The corners go round it in order, and the expected p0 to p3
    // lines keep that order.
    for (int i = 0; i < 4; ++i) a.corners[i] = Vector(xz[i][0], 2.0f, xz[i][1], 1.0f);
    engine.sounds[point] = a;
    EXPECT_EQ(linesOf("SE"), (std::vector<std::string>{"Surface", "group 00", "h0 5.00, h1 1.50", "p0) 0.00, 2.00, 0.00",
                                                       "p1) 4.00, 2.00, 0.00", "p2) 4.00, 2.00, 3.00",
                                                       "p3) 0.00, 2.00, 3.00"}));
    // Three outlines of four edges and one upright at each of the four corners make 16 lines.
    // hasDistances is not set, so no spheres are added.
    EXPECT_EQ(sink_.lines, 3 * 4 + 4) << "the plan, raised and lowered, and its corners";
    Sound other;
    // Without a known kind the record's type number is shown in place of the kind's name.
    other.kind = Sound::kNoKind;
    other.recordType = 10;
    engine.sounds[point] = other;
    EXPECT_EQ(linesOf("SE"), (std::vector<std::string>{"type 10 ", "group 00"}));
    engine.sounds.clear();
    EXPECT_TRUE(linesOf("SE").empty()) << "no sound object, no details";

    struct Shape {
        std::int32_t shape;
        const char* name;
        int lines;
    };
    // Segments per figure: a box has 12 edges, a sphere 3 * 24 = 72, a cylinder two circles and
    // four uprights, 52. Shape 0 is a box without a name line, 3 is drawn as a box but named
    // unknown, and -1 draws nothing.
    const Shape shapes[] = {{0, nullptr, 12}, {1, "sphere", 3 * 24}, {5, "sphere", 3 * 24},
                            {4, "cylinder", 2 * 24 + 4}, {3, "unknown", 12}, {-1, nullptr, 0}};
    Instance* box = add("tri_box", 8, 0, 2.0f);
    for (const Shape& sh : shapes) {
        SCOPED_TRACE(sh.shape);
        engine.shapes[box] = sh.shape;
        const std::vector<std::string> lines = linesOf("TriggerBox");
        EXPECT_EQ(lines, sh.name ? std::vector<std::string>{sh.name} : std::vector<std::string>{});
        EXPECT_EQ(sink_.lines, sh.lines);
    }

    Instance* fx = add("fx_a", 15, 0, 3.0f);
    LayInstanceDetails::EffectState e;
    e.shown = true;
    e.playing = true;
    engine.effects[fx] = e;
    EXPECT_EQ(linesOf("VFX"), (std::vector<std::string>{"inst show", "mani show", "playing"}));
    e = {};
    e.waiting = true;
    e.ended = true;
    engine.effects[fx] = e;
    // The two visibility lines have different sources: "inst" follows the instance itself, hidden
    // here, and "mani" the controller's shown state. A hidden instance still gets its debug lines.
    fx->setVisible(false);
    EXPECT_EQ(linesOf("VFX"), (std::vector<std::string>{"inst hide", "mani hide", "waiting", "end"}));
    EXPECT_EQ(printed().find("pVfxManip==NULL"), std::string::npos) << "a controller is no error";

    Instance* chip = add("chip_a", 1, 0, 4.0f);
    LayInstanceDetails::ChipState c;
    c.speed = 1.5f;
    engine.chips[chip] = c;
    EXPECT_EQ(linesOf("BGChip"), (std::vector<std::string>{"speed:1.5"}));
    // Gives the number of layer entries that are in use; while it was 0 only the speed was shown.
    c.playing = 2;
    c.layers[0] = {0, 12.0f};
    // The second entry carries number 2, so the expected "2)" shows that the printed number comes
    // from the layer and not from its place in the array.
    c.layers[1] = {2, 3.5f};
    engine.chips[chip] = c;
    EXPECT_EQ(linesOf("BGChip"), (std::vector<std::string>{"speed:1.5", "0)playing:12.0", "2)playing:3.5"}))
        << "by number without a scene data sheet";
    std::snprintf(c.layers[0].name, sizeof c.layers[0].name, "%s", "chip_sway");
    engine.chips[chip] = c;
    {
        // Makes SetUp and TearDown public and gives the fixture an empty body, so that another
        // test can use it as a plain object for the time it needs a database.
        struct Sheets : db::test::DbSheetTest {
            void SetUp() override { db::test::DbSheetTest::SetUp(); }
            void TearDown() override { db::test::DbSheetTest::TearDown(); }
            void TestBody() override {}
        } sheets;
        sheets.SetUp();
        scene::test::addDemoTables();
        {
            scene::SceneDataSheet sheet;
            // The current sheet is a pointer to this local. It is set back to null before the
            // inner block ends, and the sheet is gone before the tables under it are torn down.
            scene::setCurrentDataSheet(&sheet);
            EXPECT_EQ(linesOf("BGChip"),
                      (std::vector<std::string>{"speed:1.5", "chip_sway)playing:12.0", "2)playing:3.5"}))
                << "by the motion's name with a sheet; a layer without one by its number";
            scene::setCurrentDataSheet(nullptr);
        }
        sheets.TearDown();
    }
    engine.chips.clear();
    EXPECT_TRUE(linesOf("BGChip").empty());
}

// A chip stands at its model's "trans" node when it has one: the range test and the cross use
// the node, not the placement.
TEST_F(LayoutPages, AChipStandsAtItsTransNode) {
    DetailsDouble engine;
    page_->details = &engine;
    page_->state.category = rowNamed("BGChip");
    page_->state.drawRange = 5;
    Instance* far = add("chip_far", 1, 0, 400.0f);
    Instance* near = add("chip_near", 1, 0, 4.0f);
    EXPECT_EQ(pass(), (std::vector<std::string>{"chip_near"}));
    // The nodes swap the result: chip_far is placed at 400 but its node is 10 away in x, while
    // chip_near is placed at 4 and its node is 300 away in z.
    engine.nodes[far] = {10.0f, 2.0f, 0.0f, 1.0f};
    engine.nodes[near] = {0.0f, 0.0f, 300.0f, 1.0f};
    EXPECT_EQ(pass(), (std::vector<std::string>{"chip_far"}));
    ASSERT_EQ(sink_.crosses.size(), 1u);
    EXPECT_FLOAT_EQ(sink_.crosses[0].x, 10.0f);
    EXPECT_FLOAT_EQ(sink_.crosses[0].y, 2.0f);
    Instance* marker = add("marker_a", 5, 0, 400.0f);
    // The double would answer with a near node for this marker too. The marker is still judged by
    // its placement at 400 and left out.
    engine.nodes[marker] = {1.0f, 0.0f, 0.0f, 1.0f};
    page_->state.category = rowNamed("PositionMarker");
    EXPECT_TRUE(pass().empty()) << "only chips have a node";
}

// Instances made by name have no engine side: the default reader answers none for each.
TEST_F(LayoutPages, WithoutAnEngineInstanceTheEngineSideAnswersNone) {
    LayInstanceDetails engine;
    Instance* any = add("any", 6, 0, 0.0f);
    LayInstanceDetails::SoundObject sound;
    LayInstanceDetails::EffectState effect;
    LayInstanceDetails::ChipState chip;
    EXPECT_FALSE(engine.sound(*any, &sound));
    // The shape's "none" is -1, since this call has no flag to return.
    EXPECT_EQ(engine.triggerShape(*any), -1);
    EXPECT_FALSE(engine.effect(*any, &effect));
    EXPECT_FALSE(engine.chip(*any, &chip));
    float node[4];
    EXPECT_FALSE(engine.chipNode(*any, node));
}

namespace Doubles = ::Varn::Kiva::Engine::Lay::Calyra::Layout::testdoubles;

class BlockDouble : public Doubles::NullBlock {
public:
    // The cell is stored in 16 bits per axis, as in the layout's own coordinate type; y stays 0.
    BlockDouble(std::int32_t x, std::int32_t z, std::uint32_t count) : count_(count) {
        at_.x = std::int16_t(x);
        at_.z = std::int16_t(z);
    }
    const LayLayout::LayoutBlockCoordinate* GetPosition() override { return &at_; }
    std::uint32_t GetInstanceObjectCount() override { return count_; }

private:
    LayLayout::LayoutBlockCoordinate at_{};
    std::uint32_t count_;
};

// A grid of 4 x 3 blocks with some loaded.
class GridDouble : public Doubles::NullLayoutManager {
public:
    // Axis 0 is the grid's width of 4 and axis 2 its depth of 3; the height has a single layer.
    std::int32_t GetBlockCount(std::int32_t axis) override { return axis == 0 ? 4 : axis == 2 ? 3 : 1; }
    std::int32_t GetLoadedBlockCount() override { return std::int32_t(blocks.size()); }
    // Hands out a pointer into the vector, so blocks must not be changed while the page is reading
    // it.
    LayLayout::ILayoutBlock* GetLoadedBlock(std::int32_t i) override { return &blocks[std::size_t(i)]; }
    std::vector<BlockDouble> blocks;
};

// The block map: the header, one line per loaded block with its index, cell and count, the
// grid's frame and a cell for each block inside the grid (one outside it is only listed).
TEST_F(LayoutPages, TheBlockMapListsTheLoadedBlocksAndMarksTheirCells) {
    GridDouble grid;
    // The first two blocks lie inside the grid. The third has x = 7 where the columns run from 0
    // to 3, so it gets a line in the list but no cell.
    grid.blocks = {BlockDouble(1, 2, 5), BlockDouble(3, 0, 0), BlockDouble(7, 1, 2)};
    manager_->engineLayout = &grid;
    page_->state.blockMap = 1;
    const std::vector<std::string> lines = pass();
    EXPECT_EQ(lines, (std::vector<std::string>{"3 blocks, world size 4, tex size 12", "00 (1, 2)[5]", "01 (3, 0)[0]",
                                                "02 (7, 1)[2]"}));
    for (std::size_t i = 2; i < sink_.ys.size(); ++i) EXPECT_FLOAT_EQ(sink_.ys[i] - sink_.ys[i - 1], 16.0f);
    ASSERT_EQ(sink_.rectangles.size(), 3u) << "the frame and the two blocks inside the grid";
    const float left = DebugMenuPageLayMain::kBlockMapLeft, top = DebugMenuPageLayMain::kBlockMapTop,
                cell = DebugMenuPageLayMain::kBlockCell;
    EXPECT_EQ(sink_.rectangles[0], (std::vector<float>{left, top, left + 4 * cell, top + 3 * cell}));
    // Block (1, 2) fills column 1 and row 2, drawn one unit inside the cell's edges on each side
    // so that neighbouring cells stay apart.
    EXPECT_EQ(sink_.rectangles[1],
              (std::vector<float>{left + cell + 1, top + 2 * cell + 1, left + 2 * cell - 1, top + 3 * cell - 1}));
    page_->state.blockMap = 0;
    EXPECT_TRUE(pass().empty()) << "switched off";
    // The grid is a local and the manager lives on until TearDown, so the pointer is taken back
    // here.
    manager_->engineLayout = nullptr;
}

// Counts through pointers to the test's own variables, so a deletion can still be read after the
// drawer itself is gone.
class DrawerDouble : public LayoutDebugDrawer {
public:
    DrawerDouble(int* draws, int* deleted) : draws_(draws), deleted_(deleted) {}
    ~DrawerDouble() override { ++*deleted_; }
    void draw() override { ++*draws_; }

private:
    int* draws_;
    int* deleted_;
};

TEST_F(LayoutPages, AttributeAndPhysicsPagesDrawOnlyWhenSwitchedAndLoseTheirDrawerWithTheWorld) {
    int draws = 0, deleted = 0;
    {
        DebugMenuPageLayAttribute attribute;
        EXPECT_EQ(attribute.flags, 4);
        EXPECT_FLOAT_EQ(attribute.value, 20.0f);
        attribute.OnAfterDisplay();  // no drawer
        // The page takes ownership: it deletes the drawer when the world is destroyed or when the
        // page itself is.
        attribute.drawer = new DrawerDouble(&draws, &deleted);
        attribute.OnAfterDisplay();
        EXPECT_EQ(draws, 0);
        // The initial flags, 4, do not include drawing; the bit is added to them and the page
        // draws from the next notification on.
        attribute.flags |= DebugMenuPageLayAttribute::kFlagDraw;
        attribute.OnAfterDisplay();
        EXPECT_EQ(draws, 1);
        // Only the notification is sent, the world itself stays alive. The page has to clear its
        // pointer along with the deletion, or the next display would use a deleted drawer.
        attribute.OnWorldDestroyed(world_);
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(attribute.drawer, nullptr);
        attribute.OnAfterDisplay();
        EXPECT_EQ(draws, 1);
        // This second drawer is left in place on purpose, so that the end of the block shows the
        // destructor deleting it.
        attribute.drawer = new DrawerDouble(&draws, &deleted);
    }
    EXPECT_EQ(deleted, 2) << "destruction deletes the drawer";
    {
        DebugMenuPagePhysicsMain physics;
        physics.drawer = new DrawerDouble(&draws, &deleted);
        physics.OnAfterDisplay();
        EXPECT_EQ(draws, 1);
        // The physics page is switched by a global, not by a flag of its own. It is set back to 0
        // below so that later tests do not find it on.
        gPhysicsDebugDraw.store(1);
        physics.OnAfterDisplay();
        EXPECT_EQ(draws, 2);
        gPhysicsDebugDraw.store(0);
        physics.OnWorldDestroyed(world_);
        EXPECT_EQ(deleted, 3);
        physics.OnAfterDisplay();
        EXPECT_EQ(draws, 2);
    }
    // The count stays at 3 after the page is destroyed: the drawer went with the world and is not
    // deleted twice.
    EXPECT_EQ(deleted, 3);
}

}  // namespace
}  // namespace vireo::DebugMenu
