// The data sheet's debug display: its lines under the debug switches, the weather step names,
// the activation and death-zone lines, effect names, trigger boxes and instance labels.
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/scene/action/FootSeDebugView.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetDebug.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../DemoSheets.h"
#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

using Layout::VireoLayoutInstanceObject;

// Stands in for the services the sheet's debug display asks for. The getters hand back the public
// fields or fixed values, and the box and hook calls are recorded so a test can count them. The
// sheet gets a raw pointer to it through setSheetDebugServices, so each test owns its instance as
// a local.
class RecordingDebugServices : public ISheetDebugServices {
public:
    std::uint32_t playerControllerState() override { return state; }
    const char* formationAiStateName() override { return "NearPlayer"; }
    bool npcFindSwitch() override { return npcFind; }
    std::int32_t boxDebugSwitch() override { return boxSwitch; }
    std::int32_t debugClockValue() override { return clock; }
    std::int32_t debugClockThreshold() override { return 10; }
    std::int32_t secondDebugValue() override { return second; }
    // The low 16 bits are 0xFFFF, which read as a signed 16-bit value is -1. The folder line
    // prints it as "NpcFind(-1)", which shows that bit 16 is dropped.
    std::int32_t fieldDebugValue() override { return 0x1FFFF; }  // 16 bits: -1
    // These values feed the ADZ line. The timer 450000 prints as 1.5, that is 450000 / 300000, and
    // the world time prints in minutes: 1 * 1440 + 2 * 60 + 3 = 1563.
    bool deathZoneView(SheetDeathZoneView& out) override {
        out.names[0] = FixedName::fromText("dz_north");
        out.names[1] = FixedName::fromText("fix_a");
        out.timer = 450000;
        out.worldTimeSet = true;
        out.day = 1;
        out.hour = 2;
        out.minute = 3;
        out.stateName = "wait";
        return true;
    }
    bool applicationBit9() override { return bit9; }
    bool debugDrawSuppressed() override { return suppressed; }
    void fieldDebugHook() override { ++hooks; }
    void forEachLiveEffect(EffectVisitor visit, void* user) override {
        const float at[3] = {0.0f, 0.0f, 0.0f};
        visit("ef_fire", at, user);
    }
    // Records "name/style", so one string comparison checks which boxes were drawn, in what order
    // and with which style.
    void drawTriggerBox(VireoLayoutInstanceObject* box, std::int32_t style) override {
        boxes.push_back(std::string(box->getInstanceName()) + "/" + std::to_string(style));
    }
    std::uint32_t state = 0;
    bool npcFind = false, bit9 = false, suppressed = false;
    std::int32_t boxSwitch = 0, clock = 0, second = 0, hooks = 0;
    std::vector<std::string> boxes;
};

class SceneDataSheetDebugTest : public SceneTest {
protected:
    // The datasheet manager has to exist before the demo tables are added, and the sheet is built
    // after both. The option words are saved before the two display bits are cleared, so every
    // test starts with them off whatever the process had set.
    void SetUp() override {
        SceneTest::SetUp();
        ds::DatasheetManager::createInstance();
        addDemoTables();
        sheet_ = std::make_unique<SceneDataSheet>();
        saved_[0] = debugOptionWord(0);
        saved_[1] = debugOptionWord(1);
        setDebugOptionBits(0, 1u << 21, false);
        setDebugOptionBits(1, 1u << 15, false);
        // The labels project through the scene camera: an identity view puts the origin in front.
        Varn::Kiva::Engine::Math::Matrix44 identity;
        identity.setIdentity();
        scene_->setCameraMatrices(identity, identity, 0.5f);
        // Taking the texts also empties the list, so a test's first reading holds nothing from an
        // earlier one.
        debug::testing::takeDrawnTexts();
    }
    // A test's local services object is already destroyed when this runs, so the pointer to it is
    // cleared before anything else. The sheet goes before the manager it was built under, and
    // before the instances it was given.
    void TearDown() override {
        setSheetDebugServices(nullptr);
        // Puts back just the one bit from the saved word and leaves the others in that word as
        // they are.
        setDebugOptionBits(0, 1u << 21, (saved_[0] & (1u << 21)) != 0);
        setDebugOptionBits(1, 1u << 15, (saved_[1] & (1u << 15)) != 0);
        sheet_.reset();
        ds::DatasheetManager::destroyInstance();
        debug::testing::takeDrawnTexts();
        SceneTest::TearDown();
    }
    // Adds an instance of the given subtype to the sheet. The fixture keeps ownership and the
    // sheet receives a raw pointer, which stays valid when the vector grows because only the
    // unique_ptr moves.
    VireoLayoutInstanceObject* place(const char* name, std::int32_t subtype) {
        instances_.push_back(std::make_unique<VireoLayoutInstanceObject>(name, 0, 0));
        EXPECT_TRUE(sheet_->addMapInstance(0, subtype, instances_.back().get()));
        return instances_.back().get();
    }
    // Returns the first text that starts with the prefix, or an empty string if there is none. An
    // absent line therefore fails the caller's comparison instead of crashing the test.
    static std::string line(const std::vector<std::string>& texts, const std::string& prefix) {
        for (const std::string& t : texts)
            if (t.compare(0, prefix.size(), prefix) == 0) return t;
        return "";
    }
    std::unique_ptr<SceneDataSheet> sheet_;
    // Declared after sheet_, so it would be destroyed first. TearDown resets the sheet explicitly
    // to keep these objects alive longer than it.
    std::vector<std::unique_ptr<VireoLayoutInstanceObject>> instances_;
    std::uint32_t saved_[2] = {};
};

// The two name tables have gaps in different places. Step 9 has an exit name but no weather name,
// step 11 the reverse, and 10 and -1 have neither, so both functions fall back to the number.
TEST_F(SceneDataSheetDebugTest, StepNamesAndAStepWithoutANamePrintsItsNumber) {
    struct Case {
        std::int32_t step;
        const char* weather;
        const char* exit;
    } cases[] = {
        {0, "<WeaterStep_STOP>", "<WeaterExitStep_STOP>"},
        {1, "<WeaterStep_INIT>", "<WeaterExitStep_CELESTIAL_RES_DEL>"},
        {9, "9", "<WeaterExitStep_END>"},
        {10, "10", "10"},
        {11, "<WeaterStep_EFFECT_INS_DEL>", "11"},
        {28, "<WeaterStep_CHR_TEX_RES_ADD_SYNC>", "28"},
        {33, "<WeaterStep_END>", "33"},
        {-1, "-1", "-1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SceneDataSheet::weatherStepName(c.step), c.weather) << c.step;
        EXPECT_EQ(SceneDataSheet::weatherExitStepName(c.step), c.exit) << c.step;
    }
}

TEST_F(SceneDataSheetDebugTest, TheLinesNeedTheDisplaySwitchAndSayWhatIsAbsent) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        // The member initializer runs before the constructor body, so this holds the word as it
        // was before the switch went on. The destructor writes the whole word back when the test
        // body ends, also after a failed ASSERT, and before TearDown restores its own bits.
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    // A step with a name is set while the display switch is still off, so the empty result comes
    // from the switch and not from a lack of things to print.
    sheet_->weatherStep = 27;
    sheet_->onDebugDraw();
    EXPECT_TRUE(debug::testing::takeDrawnTexts().empty());

    setDebugOptionBits(0, 1u << 21, true);
    sheet_->screenEnvName = FixedName::fromText("env_day");
    sheet_->cubeMapEnv.cubeMapName = FixedName::fromText("cube_e");
    sheet_->weatherExitStep = 10;
    sheet_->onDebugDraw();
    std::vector<std::string> texts = debug::testing::takeDrawnTexts();
    // No services are installed and no activation exists here, so the BST line shows a zero state
    // and "***", and the ADZ line shows two blank names padded to 15 characters. Exit step 10 has
    // no name and prints as its number.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "SCRENV [env_day] CubeEnv[cube_e] CubeChr[]",
                         "<WeaterStep_CHR_TEX_RES_ADD>",
                         "10",
                         "BST [0x0000] <***>  × [/(0)]",
                         "ADZ[               ]Fix[               ]○:[0.0]×:[  0] <>",
                     }));

    // The mask reasons of the current activation follow the "***".
    sheet_->weatherStep = 0;
    // With both steps at 0 the two weather lines disappear. The list shrinks from five texts to
    // three and the BST line moves from index 3 to index 1.
    sheet_->weatherExitStep = 0;
    // Reason 1 prints as "Near" and reason 7 as "Diff", in array order.
    sheet_->activationMaskReasons[0] = 1;
    sheet_->activationMaskReasons[1] = 7;
    sheet_->activationMaskReasonCount = 2;
    sheet_->onDebugDraw();
    texts = debug::testing::takeDrawnTexts();
    // An ASSERT and not an EXPECT, because the next line indexes the vector and would read out of
    // bounds if it were too short.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "BST [0x0000] <***, Near, Diff>  × [/(0)]");
}

TEST_F(SceneDataSheetDebugTest, TheFolderLineShowsTheFirstAutomaticActivation) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    RecordingDebugServices services;
    setSheetDebugServices(&services);
    setDebugOptionBits(0, 1u << 21, true);
    // One record is both head and tail of the list. The test does not delete it itself; it leaves
    // the sheet through clearAutoActivations at the end.
    auto* record = new AutoActivateInfo;
    record->folderName = FixedName::fromText("auto_wolves");
    record->linkName = FixedName::fromText("bsi_wolf");
    record->dummyFolder.generatorName = FixedName::fromText("gen_a");
    // State 3 prints as "popWait", the timer 450000 as 1.5, and the four-bit value 2 as
    // "MonNnAction_NpcNoAction".
    record->state = 3;
    record->timer = 450000;
    record->fourBitValue = 2;
    sheet_->autoFirst = sheet_->autoLast = record;
    // Bit 25 of the controller state selects the "○" after the timer. With the state at 0 further
    // down, the same place shows "×".
    services.state = 1u << 25;
    services.npcFind = true;
    sheet_->onDebugDraw();
    std::vector<std::string> texts = debug::testing::takeDrawnTexts();
    EXPECT_EQ(line(texts, "BST"),
              "BST [0x0000] <auto_wolves> / BSI <bsi_wolf> / Sha<gen_a> (popWait) [1.5] ○ "
              "[NearPlayer/NpcFind(-1)][MonNnAction_NpcNoAction]");
    EXPECT_EQ(line(texts, "ADZ"), "ADZ[dz_north       ]Fix[fix_a          ]○:[1.5]×:[1563] <wait>");
    record->fourBitValue = 9;  // no such action kind
    services.state = 0;
    sheet_->onDebugDraw();
    texts = debug::testing::takeDrawnTexts();
    // Only the tail of the line has changed, so a substring is enough: the mark turns to "×" and
    // the unknown kind 9 prints as "___". A missing line gives an empty string, in which nothing
    // is found, so that fails too.
    EXPECT_NE(line(texts, "BST").find("[1.5] × [NearPlayer/NpcFind(-1)][___]"), std::string::npos);
    sheet_->clearAutoActivations();
}

TEST_F(SceneDataSheetDebugTest, EffectNamesTriggerBoxesAndTheFieldHookFollowTheirSwitches) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    RecordingDebugServices services;
    setSheetDebugServices(&services);
    place("tb_one", 9);
    place("tb_two", 9);
    // Subtype 8 is the control: its name must not appear among the boxes, while the two instances
    // of subtype 9 must.
    place("other", 8);
    sheet_->onDebugDraw();
    EXPECT_TRUE(debug::testing::takeDrawnTexts().empty());
    EXPECT_TRUE(services.boxes.empty());
    // The field hook ran although both display bits are off, so it does not depend on them.
    EXPECT_EQ(services.hooks, 1);

    setDebugOptionBits(1, 1u << 15, true);
    services.boxSwitch = 1;
    struct Case {
        // The style combines two conditions: 1 if the clock is above the threshold of 10, plus 2
        // if the second value is not zero. Clock 10 gives 0 because the limit itself does not
        // count, and clock 11 with second value 5 gives 1 + 2 = 3.
        std::int32_t clock, second, style;
    } cases[] = {{10, 0, 0}, {11, 0, 1}, {0, 1, 2}, {11, 5, 3}};
    for (const Case& c : cases) {
        services.clock = c.clock;
        services.second = c.second;
        // The recorder keeps adding to its list, so it is emptied before each draw to leave just
        // this row's boxes.
        services.boxes.clear();
        sheet_->onDebugDraw();
        const std::string s = std::to_string(c.style);
        EXPECT_EQ(services.boxes, (std::vector<std::string>{"tb_one/" + s, "tb_two/" + s}));
        EXPECT_EQ(debug::testing::takeDrawnTexts(), (std::vector<std::string>{"ef_fire"}));
    }
    // Switch value 2 draws no boxes although bit 15 is still on. Bit 9 is tested in the same draw
    // and stops the field hook, whose count is reset first because the draws above raised it.
    services.boxSwitch = 2;
    services.boxes.clear();
    services.bit9 = true;
    services.hooks = 0;
    sheet_->onDebugDraw();
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_EQ(services.hooks, 0);
}

TEST_F(SceneDataSheetDebugTest, InstanceLabelsFollowTheInstanceMode) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    RecordingDebugServices services;
    setSheetDebugServices(&services);
    place("s0", 0);
    place("s5", 5);
    place("s28", 28);
    place("s29", 29);  // past the 29 label subtypes
    // Mode 0 shows nothing and mode 1 shows every label subtype. From 2 up the mode picks one
    // subtype, (mode - 2) % 29: mode 30 gives 28, mode 31 wraps to 0, and mode 36 gives 34 % 29 =
    // 5. Subtype 29 appears in no row.
    struct Case {
        std::uint16_t mode;
        std::vector<std::string> shown;
    } cases[] = {
        {0, {}}, {1, {"s0", "s5", "s28"}}, {2, {"s0"}}, {7, {"s5"}}, {30, {"s28"}}, {31, {"s0"}}, {36, {"s5"}},
    };
    for (const Case& c : cases) {
        sheet_->debugInstanceMode = c.mode;
        sheet_->onDebugDraw();
        std::vector<std::string> labels;
        for (const std::string& t : debug::testing::takeDrawnTexts()) labels.push_back(t.substr(7));  // "name : "
        EXPECT_EQ(labels, c.shown) << c.mode;
    }
}

// The foot-sound collector is drawn by the sheet's draw step unless drawing is suppressed:
// values as text at their marker (an integer marker truncated), never a box's -1, and both
// lists emptied.
TEST_F(SceneDataSheetDebugTest, TheDrawStepDrawsAndEmptiesTheFootSoundCollector) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    RecordingDebugServices services;
    setSheetDebugServices(&services);
    FootSeDebugView view;
    // The collector is a raw pointer to a local, so the switches are reset at the end of the test,
    // before the view goes out of scope.
    footSeDebug().collector = &view;
    const float origin[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    ASSERT_TRUE(addFootSeValueMarker(origin, white, 0.25f, false, -1));
    // The flag marks an integer value, so 7.9 is drawn as "7" and not rounded to 8.
    ASSERT_TRUE(addFootSeValueMarker(origin, white, 7.9f, true, FootSeMarker::kAxisCross));
    ASSERT_TRUE(addFootSeContactBox(origin, white));
    ASSERT_TRUE(addFootSeLine(FootSeLine{}));
    services.suppressed = true;
    sheet_->onDebugDraw();
    // The two values and the contact box all count as markers, which makes three. A suppressed
    // draw leaves them in place for the next one.
    EXPECT_EQ(3u, view.markerCount());
    std::vector<std::string> texts = debug::testing::takeDrawnTexts();
    EXPECT_EQ(0, std::count(texts.begin(), texts.end(), "0.250000"));
    services.suppressed = false;
    sheet_->onDebugDraw();
    EXPECT_EQ(0u, view.markerCount());
    EXPECT_EQ(0u, view.lineCount());
    texts = debug::testing::takeDrawnTexts();
    // Counts single strings instead of comparing the whole list, so the test does not depend on
    // what else is drawn. A count of 1 also rules out a marker drawn twice.
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "0.250000"));
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "7"));
    EXPECT_EQ(0, std::count(texts.begin(), texts.end(), "-1.000000"));
    footSeDebug() = FootSeDebugSwitches{};
}

}  // namespace
}  // namespace vireo::scene::test
