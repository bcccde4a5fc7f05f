// The field API's frame over a live field root and scene: object lookup with the special
// names, the player's handle markers, the encounter switch on the main thread, the field
// start-up step, and the root's flag words.
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldHidInterface.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/MessageManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/DelegateQueue.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "../scene/SceneFixture.h"

namespace vireo::field {
namespace {

using scene::test::name;

// A smaller fixture than FieldApiTest: a root over a fresh scene, with no host hooks installed. A
// test that needs hooks sets them and must clear them again, since TearDown does not.
class FieldApiFrameTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The game cycle is not part of the root, so a test's change would outlast it; the old
        // value is kept here and put back in TearDown.
        cycle_ = api::GetGameCycle();
        root_ = FieldInterface::create();
        objects_ = FieldObjectManager::getInstance();
        player_ = PlayerController::getInstance();
    }
    void TearDown() override {
        FieldInterface::destroy();
        api::SetGameCycle(cycle_);
        // Done while the scene still exists, before the base class takes it down.
        scene::api::SetEncountSwitch(0);
        SceneTest::TearDown();
    }
    // Creates a nameable record and ties it to a scene handle, with -1 for none. The record is
    // used without a check, so the table must still have a free slot.
    std::int32_t make(const char* objectName, std::int32_t handle = -1) {
        const std::int32_t id = objects_->createObject(name(objectName), FixedName{}, 0);
        objects_->getObject(id)->sceneHandle = handle;
        return id;
    }
    FieldInterface* root_ = nullptr;
    FieldObjectManager* objects_ = nullptr;
    PlayerController* player_ = nullptr;
    std::int32_t cycle_ = 1;
};

TEST_F(FieldApiFrameTest, FindObjectIdByNameHonoursThePlayerAndTheMount) {
    const std::int32_t pcObject = make("pc1");
    const std::int32_t first = make("en_npc_1998");
    const std::int32_t second = make("en_npc_1999");
    make("gloon");
    const std::int32_t hero = make("hero");
    // The terminating zero stands at index 3, so both names read "pc1" as text and differ only in
    // a byte behind it. Names are compared over all their bytes, so this one is neither the
    // special name nor any object's name.
    FixedName pc1Tail = name("pc1");
    pc1Tail.chars[5] = 'x';  // differs only after the terminating zero
    // "pc1" answers the player's id, or -1 without a player. "gloon" answers en_npc_1998 in the
    // first cycle and en_npc_1999 in the second, although an object called "gloon" is in the
    // table. Other names are looked up as they stand.
    struct Case {
        const char* label;
        FixedName name;
        std::int32_t playerId, cycle, expected;
    } const cases[] = {
        {"pc1 with a player", name("pc1"), hero, 1, hero},
        {"pc1 without a player", name("pc1"), -1, 1, -1},
        {"bytes after the zero", pc1Tail, hero, 1, -1},
        {"gloon, first cycle", name("gloon"), hero, 1, first},
        {"gloon, second cycle", name("gloon"), hero, 2, second},
        {"a plain name", name("hero"), -1, 1, hero},
        {"unknown", name("nobody"), hero, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        player_->setPlayer(c.playerId, -1, -1, -1);
        api::SetGameCycle(c.cycle);
        EXPECT_EQ(c.expected, api::FindObjectIdByName(c.name));
    }
    EXPECT_NE(-1, pcObject);  // the table's own "pc1" is never the answer
    // The object table knows nothing of special names; the replacement happens in the API alone.
    EXPECT_EQ(pcObject, objects_->findObjectId(name("pc1")));
    // Without a root both the plain and the special name answer -1. TearDown calls destroy again,
    // so a second call has to be harmless.
    FieldInterface::destroy();
    EXPECT_EQ(-1, api::FindObjectIdByName(name("hero")));
    EXPECT_EQ(-1, api::FindObjectIdByName(name("pc1")));
}

TEST_F(FieldApiFrameTest, FindObjectIdBySceneObjectGoesThroughTheSceneName) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    ASSERT_NE(-1, handle);
    // The lookup first asks the scene for the handle's name and then searches the field table for
    // it, so both sides need the same name.
    scene::api::SetObjectName(handle, name("villager"));
    const std::int32_t id = make("villager", handle);
    make("", 77);  // a record without a name must not answer the stale handle
    EXPECT_EQ(id, api::FindObjectIdBySceneObject(handle));
    scene::api::DeleteObject(handle);
    // The main command lists must run before the deletion counts. After that the handle has no
    // name, and the nameless record made above would match if an empty name were searched for.
    scene_->runMainCommandLists();
    EXPECT_EQ(-1, api::FindObjectIdBySceneObject(handle));
    EXPECT_EQ(-1, api::FindObjectIdBySceneObject(-1));
}

TEST_F(FieldApiFrameTest, GetObjectLayoutInstanceMarksThePlayersHandles) {
    const std::int32_t own = make("pc", 0x10001), second = make("a", 0x10002), third = make("b", 0x10003);
    const std::int32_t other = make("c", 0x10004), none = make("d");
    // The player holds three handles, and with the mark set they are answered as -2, -3 and -4 in
    // this order. Without the mark the real handle comes back, as for own with 0x10001.
    player_->setPlayer(own, 0x10001, 0x10002, 0x10003);
    // Created and deleted at once, so its id lies within the table but names no object.
    const std::int32_t freed = make("gone", 0x10005);
    objects_->deleteObject(freed);
    // Id 564 is one past the last slot. An id without an object answers -1 with or without the
    // mark, and so does an object without a scene handle. A handle that is not the player's, such
    // as 0x10004, comes back unchanged even with the mark.
    struct Case {
        std::int32_t id, mark, expected;
    } const cases[] = {
        {564, 0, -1}, {564, 1, -1}, {-1, 0, -1}, {-1, 1, -1}, {freed, 1, -1},
        {own, 1, -2}, {second, 1, -3}, {third, 1, -4}, {own, 0, 0x10001}, {third, 0, 0x10003},
        {other, 1, 0x10004}, {none, 1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, api::GetObjectLayoutInstance(c.id, c.mark)) << c.id << "," << c.mark;
}

TEST_F(FieldApiFrameTest, ObjectTableRefusesThe565thObject) {
    // Slots are given out in rising order from 0, so the id equals the loop counter until all 564
    // are taken.
    for (std::int32_t i = 0; i < kFieldObjectCount; ++i)
        ASSERT_EQ(i, objects_->createObject(name(("o" + std::to_string(i)).c_str()), FixedName{}, 0));
    EXPECT_EQ(-1, objects_->createObject(name("extra"), FixedName{}, 0));
    objects_->deleteObject(100);
    EXPECT_EQ(nullptr, objects_->getObject(100));
    // The new object takes the freed slot, so an id kept from before a deletion can later name a
    // different object.
    EXPECT_EQ(100, objects_->createObject(name("extra"), FixedName{}, 0));
    EXPECT_EQ(nullptr, objects_->getObject(564));
    EXPECT_EQ(nullptr, objects_->getObject(-1));
}

// The main queue as the program installs it for the scene data sheet.
DelegateQueue* gMainQueue = nullptr;

// Adds a live main queue, which calls from other threads need in order to reach the main thread.
// The queue is a global because the source lambda captures nothing.
class EncountTest : public FieldApiFrameTest {
protected:
    void SetUp() override {
        FieldApiFrameTest::SetUp();
        gMainQueue = new DelegateQueue(nullptr, 4096);
        gMainQueue->setAlive(true);
        scene::setMainQueueSource([] { return gMainQueue; });
    }
    void TearDown() override {
        // The source is taken away before the queue is deleted, so nobody can fetch the dead
        // pointer.
        scene::setMainQueueSource(nullptr);
        delete gMainQueue;
        gMainQueue = nullptr;
        FieldApiFrameTest::TearDown();
    }
    // The switch is visible in two places, the scene API's value and bit 0x40 of the scene's
    // flags; it counts as on only when both say so.
    bool switchOn() const { return scene::api::GetEncountSwitch() == 1 && (scene_->flags() & 0x40u) != 0; }
};

TEST_F(EncountTest, OnTheMainThreadTheSwitchIsThrownBeforeTryEncountReturns) {
    // The main queue is never run in this test, so the switch can be on only if the call threw it
    // directly.
    api::TryEncount();
    EXPECT_TRUE(switchOn());
    EncountGauge& gauge = root_->messageManager().encountGauge();
    // Bit 0 is set beside the busy bit to show that EncountFail clears the busy bit alone and
    // leaves 1 behind.
    gauge.flags = EncountGauge::kFlagEncountBusy | 1u;
    gauge.touchedObject = 9;
    gauge.counters[0] = 4;
    gauge.displayRunning = true;
    gauge.idle = false;
    // The call gives a pointer to the stored position itself, so this write changes what
    // EncountFail has to clear.
    api::GetEncountPosition()[0] = 3.0f;
    api::EncountFail();
    EXPECT_EQ(0u, scene::api::GetEncountSwitch());
    EXPECT_EQ(0u, scene_->flags() & 0x40u);
    EXPECT_EQ(1u, gauge.flags);
    EXPECT_EQ(-1, gauge.touchedObject);
    EXPECT_EQ(0, gauge.counters[0]);
    EXPECT_FALSE(gauge.displayRunning);
    EXPECT_TRUE(gauge.idle);
    EXPECT_EQ(0.0f, api::GetEncountPosition()[0]);
}

// Atomic because the script thread writes it while the main thread polls it.
std::atomic<bool> gScriptDone{false};
// Runs on the script thread. The flag is set only after onSymbolTouched has returned, so seeing it
// means that the wait for the main thread is over.
void touchFromScript(std::uint32_t id, std::uint32_t) {
    FieldObjectManager::getInstance()->onSymbolTouched(std::int32_t(id));
    gScriptDone.store(true);
}

TEST_F(EncountTest, FromAScriptThreadTheTouchWaitsForTheMainThreadThenRecordsTheObject) {
    const std::int32_t symbol = make("en_wolf");
    // Without the symbol kind the touch would be ignored and nothing would ever be queued.
    objects_->getObject(symbol)->setKindBits(FieldObjectManager::kKindSymbol);
    gScriptDone.store(false);
    auto* thread = new AppThread();
    // The symbol's id travels as the thread argument and arrives in touchFromScript as id.
    thread->start(touchFromScript, AppThread::kMinStackSize, std::uint64_t(symbol), nullptr, "FieldScript", false, 0);
    // The script thread cannot finish before the main thread runs its call.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gMainQueue->getPendingCount() == 0 && std::chrono::steady_clock::now() < deadline) ThreadUtil::sleep(1);
    EXPECT_FALSE(gScriptDone.load());
    EXPECT_FALSE(switchOn());
    // The queue is run on this thread, which plays the main thread, until the script thread
    // reports that it is through.
    while (!gScriptDone.load() && std::chrono::steady_clock::now() < deadline) {
        gMainQueue->run();
        ThreadUtil::sleep(1);
    }
    thread->release();
    delete thread;
    EXPECT_TRUE(gScriptDone.load());
    EXPECT_TRUE(switchOn());
    EXPECT_EQ(symbol, root_->messageManager().encountGauge().touchedObject);
}

TEST_F(EncountTest, TouchingAnObjectThatIsNoSymbolThrowsNothing) {
    const std::int32_t npc = make("villager");
    // Kind bits 3 do not make the villager a symbol. The touch with -1 has no object at all and
    // must be ignored as well.
    objects_->getObject(npc)->setKindBits(3);
    objects_->onSymbolTouched(npc);
    objects_->onSymbolTouched(-1);
    EXPECT_FALSE(switchOn());
    EXPECT_EQ(-1, root_->messageManager().encountGauge().touchedObject);
}

// A start-up that finishes on its third step and then tells the listener.
struct ThreeStepStartup : FieldInterface::IStartupSequence {
    int steps = 0;
    bool step(FieldInterface::StartupContext& context) override {
        // The first two calls answer false. The third calls the listener that InitializeField put
        // into the context, so the context must not be stepped before that.
        if (++steps < 3) return false;
        context.listener->onInitialized();
        return true;
    }
};

// Global because the hook lambdas below capture nothing.
std::vector<std::pair<bool, std::uint32_t>> gPauses;
int gDenyLowered = 0;

TEST_F(EncountTest, InitializeFieldIsTrueOnlyOnceTheStartUpFinishes) {
    ThreeStepStartup startup;
    // The root keeps a pointer to this local object, so it is taken back at the end of the test.
    root_->setStartupSequence(&startup);
    gPauses.clear();
    gDenyLowered = 0;
    api::FieldHostHooks hooks;
    hooks.setPause = [](bool pause, std::uint32_t flags) { gPauses.emplace_back(pause, flags); };
    hooks.lowerDenyCounter = [] { ++gDenyLowered; };
    api::setFieldHostHooks(hooks);
    // Stands for a load request that has already paused the game and raised the deny counter; only
    // then does the finish have something to undo.
    root_->setLoadPending(true);
    FieldInterface::StartupContext context;
    EXPECT_FALSE(api::InitializeField(&context));
    EXPECT_NE(nullptr, context.listener);
    // An unfinished step must leave the request standing, with no pause lifted and the run counter
    // still at 0.
    EXPECT_TRUE(root_->getFlag(FieldInterface::kFlagLoadPending));
    EXPECT_FALSE(api::InitializeField(&context));
    EXPECT_TRUE(root_->getFlag(FieldInterface::kFlagLoadPending));
    EXPECT_TRUE(gPauses.empty());
    EXPECT_EQ(0, root_->getRunCounter());
    EXPECT_TRUE(api::InitializeField(&context));
    EXPECT_FALSE(root_->getFlag(FieldInterface::kFlagLoadPending));
    // The started field runs: the player may act until the zone lowers the counter.
    EXPECT_EQ(1, root_->getRunCounter());
    ASSERT_EQ(1u, gPauses.size());
    // false lifts the pause, with the flags 0x100, and the deny counter is lowered exactly once.
    EXPECT_EQ(std::make_pair(false, 0x100u), gPauses[0]);
    EXPECT_EQ(1, gDenyLowered);
    // A missing context is refused, even though the start-up has already finished.
    EXPECT_FALSE(api::InitializeField(nullptr));
    api::setFieldHostHooks({});
    root_->setStartupSequence(nullptr);
}

// The zone's road starts the field without a load request when its script asked for none:
// nothing was paused or raised, so nothing is undone.
TEST_F(EncountTest, AStartUpWithoutALoadRequestUndoesNoPause) {
    gPauses.clear();
    gDenyLowered = 0;
    api::FieldHostHooks hooks;
    hooks.setPause = [](bool pause, std::uint32_t flags) { gPauses.emplace_back(pause, flags); };
    hooks.lowerDenyCounter = [] { ++gDenyLowered; };
    api::setFieldHostHooks(hooks);
    // No start-up sequence is set here, so the first call already finishes.
    FieldInterface::StartupContext context;
    EXPECT_TRUE(api::InitializeField(&context));
    EXPECT_TRUE(gPauses.empty());
    EXPECT_EQ(0, gDenyLowered);
    // The second call differs from the first only in the pending request, and now one pause is
    // lifted and the counter is lowered once.
    root_->setLoadPending(true);
    EXPECT_TRUE(api::InitializeField(&context));
    EXPECT_EQ(1u, gPauses.size());
    EXPECT_EQ(1, gDenyLowered);
    api::setFieldHostHooks({});
}

// A queued safe-action cinema script holds the player's input back until the field's frame
// starts it: once the zone stands idle in the field with no event and no cinema running, one
// entry a frame, oldest first, as the script cinema of its three names.
std::int32_t gSafeActionZoneState = 0;
// The hooks read these globals when called, so the test can open and close each condition between
// two frames.
bool gSafeActionCinemaRunning = false;
std::vector<std::string> gSafeActionStarted;

// Each condition is tried alone while the others allow the start: first the zone state, then a
// running cinema, then a running event. The queue must keep both entries through all three frames.
TEST_F(FieldApiFrameTest, TheFieldsFrameStartsTheQueuedSafeActionCinemasOneByOne) {
    gSafeActionZoneState = 7;  // not the idle field state
    gSafeActionCinemaRunning = false;
    gSafeActionStarted.clear();
    api::FieldHostHooks hooks;
    hooks.zoneState = [] { return gSafeActionZoneState; };
    hooks.cinemaRunning = [] { return gSafeActionCinemaRunning; };
    hooks.startScriptCinema = [](const FixedName& n, const FixedName& s, const FixedName& e) {
        // Joins the three names with slashes, so one comparison covers their values and their
        // order; an entry with only the first name reads "cin_two//".
        gSafeActionStarted.push_back(std::string(n.c_str()) + "/" + s.c_str() + "/" + e.c_str());
        return true;
    };
    api::setFieldHostHooks(hooks);
    objects_->pushSafeActionCinemaScript(name("_sys_esc_call"), name("suc_esc"), name("esc_end"));
    objects_->pushSafeActionCinemaScript(name("cin_two"), FixedName{}, FixedName{});
    // No time needs to pass; the start hangs on the frame, not on the ticks.
    root_->updateFrame(0);
    EXPECT_TRUE(gSafeActionStarted.empty()) << "not while the zone is elsewhere";
    // State 3 is the idle field state; with 7 the queue was held.
    gSafeActionZoneState = 3;
    gSafeActionCinemaRunning = true;
    root_->updateFrame(0);
    EXPECT_TRUE(gSafeActionStarted.empty()) << "not while a cinema runs";
    gSafeActionCinemaRunning = false;
    root_->setStateBit(FieldInterface::kStateEventRunning, true);
    root_->updateFrame(0);
    EXPECT_TRUE(gSafeActionStarted.empty()) << "not while an event runs";
    root_->setStateBit(FieldInterface::kStateEventRunning, false);
    // All the conditions hold now, so this frame starts the older entry and leaves the younger for
    // the next one.
    root_->updateFrame(0);
    EXPECT_EQ(gSafeActionStarted, std::vector<std::string>{"_sys_esc_call/suc_esc/esc_end"});
    EXPECT_EQ(objects_->getSafeActionCinemaScriptCount(), 1) << "one a frame";
    root_->updateFrame(0);
    EXPECT_EQ(gSafeActionStarted.size(), 2u);
    EXPECT_EQ(gSafeActionStarted[1], "cin_two//");
    EXPECT_EQ(objects_->getSafeActionCinemaScriptCount(), 0) << "her input is free again";
    // The fixture leaves installed hooks in place, so they are removed here before another test
    // can meet them.
    api::setFieldHostHooks({});
}

TEST_F(FieldApiFrameTest, FlagBitsPastTheWordsAreIgnored) {
    // Bits 9 and 127 are within the words and must hold. Setting 1000 or -1 must write nothing, as
    // it would otherwise reach memory outside the words, and reading 1000 answers false.
    root_->setFlag(9, true);
    root_->setFlag(127, true);
    root_->setFlag(1000, true);
    root_->setFlag(-1, true);
    EXPECT_TRUE(root_->getFlag(9));
    EXPECT_TRUE(root_->getFlag(127));
    EXPECT_FALSE(root_->getFlag(1000));
    // A neighbour of bit 9, to show that setting one bit does not spill into the next.
    EXPECT_FALSE(root_->getFlag(8));
    EXPECT_FALSE(root_->getFlag(128));
    root_->setFlag(9, false);
    EXPECT_FALSE(root_->getFlag(9));
    root_->addRunCounter(2);
    root_->addRunCounter(-1);
    // The counter adds what it is given, with its sign: 0 + 2 - 1 = 1.
    EXPECT_EQ(1, root_->getRunCounter());
}

TEST_F(FieldApiFrameTest, TheRootsQueueIsNullOutsideTheRootsLife) {
    EXPECT_NE(nullptr, FieldInterface::getDelegateQueue());
    FieldInterface::destroy();
    EXPECT_EQ(nullptr, FieldInterface::getDelegateQueue());
    EXPECT_EQ(nullptr, FieldInterface::getInstance());
    // Without a root the position is a null pointer, so callers have to check it before reading.
    EXPECT_EQ(nullptr, api::GetEncountPosition());
    FieldInterface::StartupContext context;
    // A valid context is not enough; starting also needs the root, and without one the call
    // answers false instead of failing.
    EXPECT_FALSE(api::InitializeField(&context));
}

TEST_F(FieldApiFrameTest, ThePlayersMatrixIsCopiedWhole) {
    float m[16], out[16];
    // Sixteen different values, so a swapped or transposed entry would show. Halves are exact in a
    // float, which allows the byte comparison.
    for (int i = 0; i < 16; ++i) m[i] = float(i) + 0.5f;
    player_->setWorldMatrix(m);
    player_->copyWorldMatrix(out);
    EXPECT_EQ(0, std::memcmp(m, out, sizeof m));
}

TEST_F(FieldApiFrameTest, JoinedNamesTakeFourSlotsWithMaskBitsFromTwo) {
    PartyChangeNotice& notice = root_->messageManager().partyChangeNotice();
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (const char* n : names) notice.addJoinedName(name(n));
    // Each name taken sets the bit two above its slot: 4 + 8 + 16 + 32 = 0x3C for slots 0 to 3.
    // The fifth name finds no slot and changes neither the mask nor the names.
    EXPECT_EQ(0x3Cu, notice.mask);
    EXPECT_EQ(name("a"), notice.joined[0]);
    EXPECT_EQ(name("d"), notice.joined[3]);
}

TEST_F(FieldApiFrameTest, TheInputClientHandsPadZerosRightStickToTheFieldCamera) {
    io::Hid hid;
    io::PadState pad;
    pad.rightStick = Varn::Kiva::Engine::Math::Vector(0.25f, -0.5f, 0.0f, 0.0f);
    // The device object only borrows the pad, so the pad has to stay alive for as long as it is
    // entered here.
    hid.pads[0] = &pad;
    io::setHid(&hid);
    io::HidCallback* client = makeFieldHidInterface();
    // The update passes the stick on to the field camera, which keeps it as its stick input with
    // the signs unchanged.
    client->onUpdate();
    EXPECT_EQ(0.25f, FieldCameraController::getInstance()->stickInput().x);
    EXPECT_EQ(-0.5f, FieldCameraController::getInstance()->stickInput().y);
    // The client outlives the field, so it must look for the camera anew on each update rather
    // than keep a pointer to it.
    FieldInterface::destroy();
    client->onUpdate();  // no field: nothing to hand over
    EXPECT_EQ(nullptr, FieldCameraController::getInstance());
    // The client was made for the caller, who has to delete it.
    delete client;
    // hid is a local, so the global pointer to it is cleared before the function ends.
    io::setHid(nullptr);
    // Locals are destroyed in reverse order, pad before hid, so the slot is emptied while both
    // still exist.
    hid.pads[0] = nullptr;
}

}  // namespace
}  // namespace vireo::field
