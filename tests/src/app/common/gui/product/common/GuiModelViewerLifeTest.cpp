// The model viewer's life over a journal of its scene, database and GUI calls and the real
// GUI load manager: show and hide apply and restore once, specs map to resources, the model
// is made once its request loads, placed by item kind, parts and held items attach, and the
// style slots are prepared in their order, and the garb's colours reach each model made.
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/product/common/GuiModelViewer.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;

// A name that fills its whole array has no terminator, so the length is bounded by kSize to keep
// the read inside it.
std::string text(const FixedName& n) { return std::string(n.chars, strnlen(n.chars, FixedName::kSize)); }

// Answers the viewer in place of the scene, the database and the GUI. Calls that a test wants to
// see leave a line of text in order, queries are answered from fields the test sets beforehand,
// and the rest do nothing.
class Journal : public GuiModelViewerServices {
public:
    std::vector<std::string> calls;
    std::map<std::string, GuiModelRecord> records;
    std::map<std::string, GuiDecorationRow> decorations;
    // For example style 1, slot 0 is key 10 and style 0, slot 1 is key 1. Keys stay distinct as
    // long as slots are below 10.
    std::map<std::int32_t, FixedName> equipment;  // style * 10 + slot
    bool menuContext = true;
    bool paused = false;
    bool footSteps = true;
    // The first three and icons go up on a call and down on its counterpart, so 0 means balanced.
    // nextHandle is not advanced, so actors get handle 40 unless a test changes it.
    std::int32_t lit = 0, cameras = 0, layers = 0, nextHandle = 40, icons = 0;
    std::int32_t style = 0;
    Matrix44 lastWarp;

    void note(const std::string& s) { calls.push_back(s); }
    // Matches a whole line, so the expected text must contain every part that the call wrote.
    bool saw(const std::string& s) const {
        for (const auto& c : calls)
            if (c == s) return true;
        return false;
    }
    // Counts the lines that begin with the prefix, because rfind from position 0 can match only
    // there. So "light" does not count "unlight", and "group" would not count "sub group".
    std::int32_t count(const std::string& prefix) const {
        std::int32_t n = 0;
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }

    // Differs from the 30 that createCamera returns, so the line written on deletion shows which
    // camera was removed and which one was put back.
    std::int32_t currentCamera() override { return 7; }
    std::int32_t createCamera(GuiModelCameraControl*) override {
        ++cameras;
        note("camera");
        return 30;
    }
    void deleteCamera(std::int32_t camera, std::int32_t saved) override {
        --cameras;
        note("delete camera " + std::to_string(camera) + " back to " + std::to_string(saved));
    }
    std::int32_t createActor(const FixedName& resource, scene::ISceneActorModelListener* listener) override {
        // Records whether a listener came along: "framed" means the viewer asked to be told about
        // the model in order to frame it, "recorded" that it passed none.
        note("actor " + text(resource) + (listener ? " framed" : " recorded"));
        return nextHandle;
    }
    void deleteObjects(std::int32_t) override {}
    bool hasEngineActor(std::int32_t) override { return true; }
    bool isPaused(std::int32_t) override { return paused; }
    // Not 1, so a test can tell that the camera's base scale was really taken from the actor.
    float actorScale(std::int32_t) override { return 1.5f; }
    void pause(std::int32_t) override { note("pause"); }
    void resume(std::int32_t, std::int32_t children) override { note("resume " + std::to_string(children)); }
    void enableAttachPoint(std::int32_t, std::int32_t point, bool on) override {
        note("point " + std::to_string(point) + (on ? " on" : " off"));
    }
    void attachProp(std::int32_t, std::int32_t point, const FixedName& name, std::int32_t motion) override {
        note("attach " + std::to_string(point) + " " + text(name) + " " + std::to_string(motion));
    }
    void detachProp(std::int32_t, std::int32_t point) override { note("detach " + std::to_string(point)); }
    void playPropMotion(std::int32_t, std::int32_t point, const char* motion, std::int32_t) override {
        note("motion " + std::to_string(point) + " " + motion);
    }
    void showProp(std::int32_t, std::int32_t) override {}
    void changeHeldMotion(std::int32_t, std::int32_t motion) override { note("held " + std::to_string(motion)); }
    void switchActorOn(std::int32_t) override { note("on"); }
    void setLayerSetting(std::int32_t, std::uint32_t, float) override { note("layer setting"); }
    void setRenderFlags(std::int32_t, std::uint32_t, std::uint32_t) override {}
    void setNodeGroup(std::int32_t, std::int32_t group, bool shown) override {
        note("group " + std::to_string(group) + (shown ? " shown" : " hidden"));
    }
    void setSubActorNodeGroup(std::int32_t, std::int32_t group, bool) override {
        note("sub group " + std::to_string(group));
    }
    void finishActorSetup(std::int32_t) override { note("setup"); }
    void playMotion(std::int32_t, const char* motion, std::int32_t) override { note(std::string("play ") + motion); }
    void decorationCommand(std::int32_t, std::uint32_t) override {}
    void warp(std::int32_t, const Matrix44& m, bool) override { lastWarp = m; }
    void placeThroughRenderNode(std::int32_t, const Matrix44&) override {}
    std::int32_t createEffect(std::int32_t, const FixedName& name, std::int32_t) override {
        note("effect " + text(name));
        return 3;
    }
    void releaseEffect(std::int32_t) override { note("effect off"); }

    std::int32_t currentStyle() override { return style; }
    // A slot without an entry answers an empty name, which stands for nothing worn there.
    FixedName styleEquipmentName(std::int32_t s, std::int32_t slot) override {
        auto it = equipment.find(s * 10 + slot);
        return it == equipment.end() ? FixedName{} : it->second;
    }
    FixedName styleDecorationName(std::int32_t) override { return {}; }
    FixedName styleHeldName(std::int32_t) override { return {}; }
    std::int32_t styleMotionIndex(std::int32_t) override { return -1; }
    bool isItemValid(const FixedName&) override { return false; }
    // Only this one item asks for the second node group, so the held item test can tell that the
    // viewer followed the answer.
    bool itemShowsSecondGroup(const FixedName& item) override { return text(item) == "it_second"; }
    // A field, so a test can empty it to stand for a party without a leader.
    FixedName leader = FixedName::fromText("c001");
    FixedName leaderModelName() override { return leader; }
    bool isBattleSpecValid(const FixedName& spec) override { return text(spec) != "nobody"; }
    GuiModelRecord loadRecord(const FixedName& key) override {
        // A key without an entry gives a default record, so the viewer finds none and has to frame
        // the model itself.
        auto it = records.find(text(key));
        return it == records.end() ? GuiModelRecord{} : it->second;
    }
    bool decorationRow(const FixedName& resource, GuiDecorationRow* out) override {
        auto it = decorations.find(text(resource));
        // Returns before writing, so the caller's row is left as it was when the resource is
        // unknown.
        if (it == decorations.end()) return false;
        *out = it->second;
        return true;
    }
    // The colour store's garbs: their parts' colours in the current set.
    std::map<std::string, std::vector<std::array<float, 4>>> garbColours;
    // While false, setNodeColour refuses, as it would for an actor whose drawable does not exist
    // yet. The viewer then has to try again later.
    bool drawableReady = true;
    std::int32_t garbColourParts(const FixedName& garb) override {
        auto it = garbColours.find(text(garb));
        return it == garbColours.end() ? 0 : std::int32_t(it->second.size());
    }
    bool garbPartColour(const FixedName& garb, std::int32_t part, float rgba[4]) override {
        auto it = garbColours.find(text(garb));
        // The garb is tested first, because the part count may be read only from an existing
        // entry. Any failure leaves the caller's colour untouched.
        if (it == garbColours.end() || part < 0 || part >= std::int32_t(it->second.size())) return false;
        for (int i = 0; i < 4; ++i) rgba[i] = it->second[std::size_t(part)][std::size_t(i)];
        return true;
    }
    bool setNodeColour(std::int32_t handle, const FixedName& outfit, std::int32_t node, const float rgba[4]) override {
        // A refused call leaves no line, so counting the colour lines counts only the colours that
        // were taken.
        if (!drawableReady) return false;
        char line[96];
        // Writes handle, garb, node and three colour channels with two decimals. The fourth
        // channel is not written, so no test here can check it by the line.
        std::snprintf(line, sizeof line, "colour %d %s %d %.2f %.2f %.2f", handle, text(outfit).c_str(), node,
                      double(rgba[0]), double(rgba[1]), double(rgba[2]));
        note(line);
        return true;
    }
    void setFootStepSounds(bool on) override { footSteps = on; }
    void applyLighting() override {
        ++lit;
        note("light");
    }
    void restoreLighting() override {
        --lit;
        note("unlight");
    }
    void invalidateDrawVector() override {}
    void restoreBattleDrawVector() override {}
    bool inBattle() override { return false; }
    bool isInMenuContext() override { return menuContext; }
    bool isSpecialZone() override { return false; }
    std::uint32_t debugWord0() override { return 0; }
    bool dumpButtonPressed() override { return false; }
    void enterModelLayer(std::int32_t layer) override {
        ++layers;
        note("enter layer " + std::to_string(layer));
    }
    void leaveModelLayer() override {
        --layers;
        note("leave layer");
    }
    void pushScreenEnv() override {}
    void popScreenEnv() override {}
    std::int32_t createMapIcon() override {
        ++icons;
        return 77;
    }
    void destroyMapIcon(std::int32_t) override { --icons; }
    void openLoadingScreen(std::int32_t) override { note("loading"); }
    void closeLoadingScreen() override {}
    void destroyLoadingScreen() override {}
    void updateLoadingScreen() override {}
};

class GuiModelViewerLife : public ::testing::Test {
protected:
    void SetUp() override { GuiLoadManager::createInstance(); }
    void TearDown() override { GuiLoadManager::destroyInstance(); }

    // Serves the load manager until every character request is loaded.
    static void serve() {
        // Runs a fixed number of updates without asking whether loading is done. Twenty are enough
        // for the few requests a test makes. The viewer notices the result only at its own next
        // update.
        for (int i = 0; i < 20; ++i) GuiLoadManager::instance()->update();
    }
    // The list's last character request (the style slots' requests share list H).
    static GuiLoadRequest* lastOf(std::int32_t list) {
        // Walks the whole list and keeps overwriting, so the newest character request remains.
        // Requests of other types are passed over, and the result is null when there is none.
        GuiLoadRequest* last = nullptr;
        for (GuiLoadRequest* r = GuiLoadManager::instance()->listFirst(list); r; r = r->next)
            if (r->type == kLoadChara) last = r;
        return last;
    }

    // Belongs to the fixture while the viewers are locals of the tests, so it outlives them. That
    // matters because a viewer's destructor still calls it to hide.
    Journal journal;
};

TEST_F(GuiModelViewerLife, ShowAndHideApplyAndRestoreOnceAndTheFootStepsFollowTheViewer) {
    {
        GuiModelViewer viewer(6, &journal);
        EXPECT_FALSE(journal.footSteps) << "off while a viewer exists";
        viewer.show();
        // Both calls are doubled on purpose: a second show must not take another camera, layer or
        // lighting, and a second hide must not give one back that was never taken.
        viewer.show();
        EXPECT_TRUE(viewer.isShown());
        EXPECT_EQ(journal.lit, 1);
        EXPECT_EQ(journal.cameras, 1);
        EXPECT_EQ(journal.layers, 1);
        EXPECT_TRUE(journal.saw("enter layer 6"));
        viewer.hide();
        viewer.hide();
        EXPECT_FALSE(viewer.isShown());
        EXPECT_EQ(journal.lit, 0);
        EXPECT_EQ(journal.cameras, 0);
        EXPECT_EQ(journal.layers, 0);
        EXPECT_TRUE(journal.saw("delete camera 30 back to 7"));
        // The counters alone would also read 0 after two full pairs, so the lines are counted to
        // prove that each call came exactly once.
        EXPECT_EQ(journal.count("light"), 1);
        EXPECT_EQ(journal.count("unlight"), 1);
        viewer.show();  // the destructor hides
    }
    // The scope above ended with the viewer shown, so balanced counters prove that its destructor
    // did the hiding.
    EXPECT_EQ(journal.lit, 0);
    EXPECT_EQ(journal.cameras, 0);
    EXPECT_TRUE(journal.footSteps);
}

TEST_F(GuiModelViewerLife, ASpecLoadsItsResourceAndTheModelIsMadeOnceLoaded) {
    GuiModelViewer viewer(6, &journal);
    // The spec and the resource it leads to differ here: w910 stays as the key while m800 is what
    // gets loaded.
    viewer.loadModel(FixedName::fromText("w910"));
    EXPECT_EQ(text(viewer.modelKey()), "w910");
    EXPECT_EQ(text(viewer.modelResource()), "m800");
    EXPECT_EQ(lastOf(kListH), nullptr) << "nothing is requested before the viewer shows";
    // Showing is what sends the request for a model chosen earlier. When the viewer is already
    // shown, as in the tests below, choosing the model sends it.
    viewer.show();
    GuiLoadRequest* request = lastOf(kListH);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->type, kLoadChara);
    EXPECT_EQ(text(request->name), "m800");
    EXPECT_TRUE(journal.saw("loading"));
    EXPECT_TRUE(viewer.flags() & GuiModelViewer::kModelPending);
    // Loading alone makes no actor. The request has to be served first, and the viewer's next
    // update then finds it loaded and creates the model.
    serve();
    viewer.update(16.0f);
    EXPECT_TRUE(journal.saw("actor m800 framed")) << "no record: the listener frames it";
    EXPECT_EQ(viewer.getModelHandle(), 40);
    // The camera dump goes by the key, not by the resource that was loaded for it.
    EXPECT_STREQ(guiCameraDumpName(), "w910");
    EXPECT_EQ(journal.count("actor"), 1);
    viewer.update(16.0f);
    EXPECT_EQ(journal.count("actor"), 1) << "made once";

    // A spec that is not valid drops the model.
    viewer.loadModel(FixedName::fromText("nobody"));
    // The handle falls back to -1 and the resource to an empty name, the state of a viewer with no
    // model.
    EXPECT_EQ(viewer.getModelHandle(), -1);
    EXPECT_TRUE(viewer.modelResource().isEmpty());
}

TEST_F(GuiModelViewerLife, ARecordSetsTheCameraAndItsNodeGroupsAndEffect) {
    GuiModelRecord record;
    record.found = true;
    record.camera = GuiCameraRecord{1.25f, 90.0f, 10.0f, 0.1f, -0.6f, true};
    // These are bit masks over the node groups: 0x5 has bits 0 and 2 set, so groups 0 and 2 are
    // shown, and 0x2 has bit 1 set, so group 1 is hidden. For the sub actor, mask 0x1 is expected
    // as group 1.
    record.showGroups = 0x5;
    record.hideGroups = 0x2;
    record.subActorHideGroups = 0x1;
    record.effect = FixedName::fromText("fx_glow");
    journal.records["m100"] = record;
    GuiModelViewer viewer(6, &journal);
    viewer.show();
    viewer.loadModel(FixedName::fromText("m100"));
    serve();
    viewer.update(16.0f);
    // With a record the camera values are known, so no listener is passed to frame the model from
    // its size.
    EXPECT_TRUE(journal.saw("actor m100 recorded"));
    GuiModelCameraControl* camera = viewer.getCameraControl();
    EXPECT_FLOAT_EQ(camera->zoom, 1.25f);
    EXPECT_FLOAT_EQ(camera->baseScale, 1.5f) << "the actor's scale";
    EXPECT_TRUE(camera->flags & GuiModelCameraControl::kLimited);
    EXPECT_TRUE(journal.saw("group 0 shown"));
    EXPECT_TRUE(journal.saw("group 2 shown"));
    EXPECT_TRUE(journal.saw("group 1 hidden"));
    EXPECT_TRUE(journal.saw("sub group 1"));
    EXPECT_TRUE(journal.saw("effect fx_glow"));
    viewer.hide();
    // The effect belongs to the shown model, so hiding the viewer has to release it.
    EXPECT_TRUE(journal.saw("effect off"));
}

TEST_F(GuiModelViewerLife, ItemKindsTurnTheModelAndSpinAddsThirtyDegreesASecond) {
    const struct {
        // The start angle in degrees depends on the item kind: 1 begins at 220, 9 at 312 and 0
        // without any turn.
        std::int32_t kind;
        float start;
    } cases[] = {{1, 220.0f}, {9, 312.0f}, {0, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each case has its own journal and viewer, so an angle reached in one cannot leak into
        // the next.
        Journal j;
        GuiModelViewer viewer(6, &j);
        viewer.show();
        viewer.loadModel(FixedName::fromText("m100"));
        serve();
        viewer.setItemKind(c.kind);
        // An update of no length places the model at its start angle without adding any spin.
        viewer.update(0.0f);
        EXPECT_FLOAT_EQ(viewer.spinAngle(), c.start);
        viewer.setSpin(true);
        // Times are in milliseconds, so this is one second and adds 30 degrees: 220 becomes 250,
        // 312 becomes 342 and 0 becomes 30. Adding the start angle a second time would give 470
        // for kind 1 before any wrapping.
        viewer.update(1000.0f);
        const float expected = c.start + 30.0f > 360.0f ? c.start + 30.0f - 360.0f : c.start + 30.0f;
        EXPECT_NEAR(viewer.spinAngle(), expected, 1e-3f) << "spin, and no second turn to the start";
    }
}

// Models face plus z, as they walk in the field; the framing camera looks from the side a
// model shows to the viewer, so its front (plus z) lies nearer the eye than its back.
TEST_F(GuiModelViewerLife, TheFramedModelShowsItsFrontToTheCamera) {
    using Varn::Kiva::Engine::Math::Vector;
    // The first box is wider in x than in z (1.0 against 0.6) and the second longer in z (0.4
    // against 2.0), so the result must not depend on which side is larger.
    const struct {
        const char* what;
        Vector min, max;
    } cases[] = {
        {"a person", {-0.5f, 0, -0.3f, 1}, {0.5f, 1.7f, 0.3f, 1}},
        {"long in z", {-0.2f, 0, -1, 1}, {0.2f, 1.5f, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Journal j;
        GuiModelViewer viewer(6, &j);
        viewer.show();
        viewer.loadModel(FixedName::fromText("m100"));
        serve();
        viewer.update(0.0f);
        GuiModelCameraControl camera;
        // The journal creates no real actor that could report its size, so the box is framed here
        // by hand with the function for that.
        frameModel(camera, c.min, c.max, 1.0f, "m100");
        Matrix44 view;
        camera.buildViewMatrix(&view);
        Vector front, back, frontSeen, backSeen;
        // Takes two points at the same height, half a unit before and behind the model's middle,
        // through the placement the viewer sent and then through the camera. They differ only in
        // z, so their order in the view tells which side faces the camera.
        j.lastWarp.transformPoint(front, Vector(0.0f, 1.0f, 0.5f, 1.0f));
        j.lastWarp.transformPoint(back, Vector(0.0f, 1.0f, -0.5f, 1.0f));
        view.transformPoint(frontSeen, front);
        view.transformPoint(backSeen, back);
        // The view looks down its minus z: the nearer point has the larger z.
        EXPECT_GT(frontSeen.z, backSeen.z);
    }
}

TEST_F(GuiModelViewerLife, PartsAttachOnceLoadedAndThePc008KeyTakesNoSecondPart) {
    GuiModelViewer viewer(6, &journal);
    viewer.show();
    // The key is pc008 while the resource is c001. The rule about the second part goes by the key,
    // not by the resource.
    viewer.setModel(FixedName::fromText("pc008"), FixedName::fromText("c001"));
    EXPECT_EQ(viewer.setPartName(-1, FixedName::fromText("wp_sword")), 0) << "no attach point below 0";
    EXPECT_EQ(viewer.setPartName(2, FixedName::fromText("wp_sword")), 0);
    viewer.setPartName(0, FixedName::fromText("wp_sword"));
    // For this key the second part is dropped at once: its name stays empty and list K, where its
    // request would go, gets nothing.
    viewer.setPartName(1, FixedName::fromText("shi_round"));
    EXPECT_TRUE(viewer.partName(1).isEmpty());
    EXPECT_EQ(text(lastOf(kListJ)->name), "wp_sword");
    EXPECT_EQ(lastOf(kListK), nullptr);
    serve();
    // Two updates, so that an attachment repeated on every update would be counted twice below.
    viewer.update(16.0f);
    viewer.update(16.0f);
    // Part 0 goes to attach point 1. Part 1 would go to point 2, where nothing may appear.
    EXPECT_TRUE(journal.saw("attach 1 wp_sword 0"));
    EXPECT_TRUE(journal.saw("motion 1 idle1"));
    EXPECT_EQ(journal.count("attach 2"), 0);
    EXPECT_EQ(journal.count("attach 1"), 1) << "attached once";
}

TEST_F(GuiModelViewerLife, TheWeaponsHideAndShowAtTheirTwoPointsOnlyOnAModel) {
    GuiModelViewer viewer(6, &journal);
    viewer.show();
    // Without an actor there is nothing to switch, so the call must pass without touching any
    // attach point.
    viewer.setWeaponsShown(false);
    EXPECT_EQ(journal.count("point "), 0) << "no model yet";
    viewer.setModel(FixedName::fromText("pc001"), FixedName::fromText("c001"));
    viewer.setPartName(0, FixedName::fromText("wp_sword"));
    serve();
    viewer.update(16.0f);
    viewer.update(16.0f);
    ASSERT_NE(viewer.getModelHandle(), -1);
    // Clears the lines of loading and attaching, so the whole journal can be compared and any
    // extra call would fail the test.
    journal.calls.clear();
    viewer.setWeaponsShown(false);
    // Both points are switched although only the first part was set.
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"point 1 off", "point 2 off"}));
    journal.calls.clear();
    viewer.setWeaponsShown(true);
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"point 1 on", "point 2 on"}));
}

TEST_F(GuiModelViewerLife, AHeldItemPlaysItsMotionAtPointFiveWithItsNodeGroups) {
    GuiModelViewer viewer(6, &journal);
    viewer.show();
    viewer.setModel(FixedName::fromText("c001"), FixedName::fromText("c001"));
    // Motion index 2 is expected to reach the attachment as 191. The item's own model is requested
    // through list I.
    viewer.setHeldMotion(2, FixedName::fromText("it_second"));
    EXPECT_EQ(text(lastOf(kListI)->name), "it_second");
    serve();
    viewer.update(16.0f);
    EXPECT_TRUE(journal.saw("attach 5 it_second 191"));
    EXPECT_TRUE(journal.saw("motion 5 z_idle1"));
    // The journal answers that this item shows its second group, so group 5 is turned on and group
    // 4 off.
    EXPECT_TRUE(journal.saw("group 5 shown"));
    EXPECT_TRUE(journal.saw("group 4 hidden"));
}

TEST_F(GuiModelViewerLife, StyleSlotsArePreparedOthersFirstAndTheCurrentLast) {
    journal.style = 1;
    GuiModelViewer viewer(6, &journal);
    const std::int32_t before = GuiLoadManager::instance()->listCount(kListH);
    viewer.prepareStyleSlots(3);
    std::vector<std::int32_t> slots;
    std::int32_t clears = 0;
    for (GuiLoadRequest* r = GuiLoadManager::instance()->listFirst(kListH); r; r = r->next) {
        // The slots show up in list H as clear requests. The one named "instance" is no slot and
        // is counted apart, while the others carry their slot number in argument2.
        if (r->type != kLoadClearChara) continue;
        if (text(r->name) == "instance")
            ++clears;
        else
            slots.push_back(r->argument2);
    }
    EXPECT_GT(GuiLoadManager::instance()->listCount(kListH), before);
    // With style 1 current, slots 0 and 2 keep their order and 1 is moved to the end.
    EXPECT_EQ(slots, (std::vector<std::int32_t>{0, 2, 1})) << "the others in order, the current last";
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(journal.icons, 1);
    EXPECT_EQ(viewer.mapIcon(), 77);
    EXPECT_EQ(viewer.styleSlotCount(), 3);
    for (std::int32_t s : {0, 1, 2}) EXPECT_EQ(viewer.styleSlotHandle(s), s);
    // Outside a menu nothing is prepared.
    Journal outside;
    // The viewer asks its services whether it is in a menu, so a second journal with the other
    // answer is enough to show the refusal: no slots, and -1 for a handle.
    outside.menuContext = false;
    GuiModelViewer other(6, &outside);
    other.prepareStyleSlots(3);
    EXPECT_EQ(other.styleSlotCount(), 0);
    EXPECT_EQ(other.styleSlotHandle(0), -1);
}

TEST_F(GuiModelViewerLife, TheCurrentStyleShowsTheLeaderInItsCostume) {
    // Keys 0 and 1 are style 0's garb and weapon.
    journal.equipment[0] = FixedName::fromText("cos_travel");
    journal.equipment[1] = FixedName::fromText("wp_sword");
    GuiModelViewer viewer(6, &journal);
    viewer.show();
    viewer.showStyle();
    EXPECT_EQ(text(viewer.modelKey()), "c001");
    // The key remains the leader's while the garb supplies the model that is loaded. The weapon in
    // slot 1 becomes the viewer's part 0.
    EXPECT_EQ(text(viewer.modelResource()), "cos_travel");
    EXPECT_EQ(text(viewer.partName(0)), "wp_sword");
    // A style without a garb shows the leader herself; without a leader nothing shows.
    journal.equipment.erase(0);
    // The style is shown again after each change, because the viewer reads the equipment and the
    // leader at that moment.
    viewer.showStyle();
    EXPECT_EQ(text(viewer.modelResource()), "c001");
    EXPECT_FALSE(viewer.flags() & GuiModelViewer::kNoResource);
    journal.leader = FixedName{};
    viewer.showStyle();
    EXPECT_TRUE(viewer.modelResource().isEmpty());
    EXPECT_TRUE(viewer.flags() & GuiModelViewer::kNoResource);
}

TEST_F(GuiModelViewerLife, TheStylesGarbTakesItsColoursOnEveryModelMadeUntilTheGarbChanges) {
    journal.equipment[0] = FixedName::fromText("cos_travel");
    journal.equipment[10] = FixedName::fromText("cos_plain");
    // Two parts with a colour each. Part i goes to node 6 + i, so these are expected on nodes 6
    // and 7.
    journal.garbColours["cos_travel"] = {{{0.5f, 0.25f, 0.0f, 1.0f}}, {{0.0f, 0.0f, 1.0f, 1.0f}}};
    GuiModelViewer viewer(6, &journal);
    viewer.show();
    // The drawable comes a frame after the actor: the colours wait for it.
    journal.drawableReady = false;
    viewer.showStyle();
    serve();
    viewer.update(16.0f);
    ASSERT_EQ(viewer.getModelHandle(), 40);
    // The model exists but its drawable refused the colours, so nothing was written. They must
    // stay waiting and be offered again at the next update.
    EXPECT_EQ(journal.count("colour"), 0);
    journal.drawableReady = true;
    viewer.update(16.0f);
    EXPECT_TRUE(journal.saw("colour 40 cos_travel 6 0.50 0.25 0.00"));
    EXPECT_TRUE(journal.saw("colour 40 cos_travel 7 0.00 0.00 1.00"));
    EXPECT_EQ(journal.count("colour"), 2);
    viewer.update(16.0f);
    EXPECT_EQ(journal.count("colour"), 2) << "applied once per drawable";

    // A preview of one part goes on at once and stays for the next model.
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Node 8 has no colour in the garb's set, so this preview adds one line to the two already
    // written and makes three.
    viewer.setNodeColour(8, red);
    EXPECT_TRUE(journal.saw("colour 40 cos_travel 8 1.00 0.00 0.00"));
    // Nodes outside 6-10 are none of the garb's parts.
    for (const std::int32_t node : {5, 11, -1}) {
        SCOPED_TRACE(node);
        // A node outside the range is neither sent to the model nor remembered. The null output
        // asks only whether a colour is stored.
        viewer.setNodeColour(node, red);
        EXPECT_FALSE(viewer.nodeColour(node, nullptr));
    }
    EXPECT_EQ(journal.count("colour"), 3);

    // Another style's garb without colours: the last garb's leave with it.
    journal.style = 1;
    viewer.showStyleBody(1);
    // Clears the preview on node 8 as well as the garb's own two colours, since all of them
    // belonged to the garb that was taken off.
    for (std::int32_t node = 6; node <= 10; ++node) EXPECT_FALSE(viewer.nodeColour(node, nullptr)) << node;
    // From here the count starts at zero. Two updates follow, so that colours arriving one update
    // after the model would still be seen.
    journal.calls.clear();
    serve();
    viewer.update(16.0f);
    viewer.update(16.0f);
    EXPECT_EQ(journal.count("colour"), 0);

    // Back to the coloured garb: its set goes onto the new model once it is made.
    viewer.showStyleBody(0);
    serve();
    viewer.update(16.0f);
    viewer.update(16.0f);
    // Two lines and not three: the garb's own set is read again, while the earlier preview on node
    // 8 does not come back.
    EXPECT_EQ(journal.count("colour"), 2);
    // Removing the model also forgets its colours, so they cannot reach whatever is shown next.
    viewer.clearModel();
    for (std::int32_t node = 6; node <= 10; ++node) EXPECT_FALSE(viewer.nodeColour(node, nullptr)) << node;
}

}  // namespace
}  // namespace vireo::gui::test
