/*
 * Drives LayoutProxy against a fake world of placed sounds and checks what it queues, plays, stops
 * and reports. The proxy looks instances up by name in WorldDouble, which answers from plain
 * fields the tests set and writes down the calls it receives. Block loads fill the proxy's pending
 * list, and processPending offers entries of that list to an Operator. Registrations with the
 * schedule go through the hooks of a process-wide LayoutSoundHost, so the fixture installs them
 * before each test and empties them afterwards. Messages meant for the developer are read back
 * through a debug output capture. A last test, outside the fixture, covers SeBaseObject and its
 * creator with a layout memory space of its own.
 */
#include <app/common/sound/SoundResourceNode.h>
#include <app/common/sound/layout/LayoutProxy.h>
#include <app/common/sound/layout/LayoutSoundHost.h>
#include <app/common/sound/layout/SeBaseObject.h>
#include <plat/os/Process.h>

#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemoryReport.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SoundTestHeaps.h"

using namespace vireo::sound;
using namespace vireo::sound::layout;
using Varn::Kiva::Engine::Math::Vector;

namespace {

FixedName N(const std::string& text) { return FixedName::fromText(text.c_str()); }
std::string S(const FixedName& name) { return name.c_str(); }
// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The placed instances and their sound objects.
class WorldDouble final : public IPlacedSoundWorld {
public:
    // The defaults describe a sound that can be heard and played: ready, 5 units away, 3 seconds
    // long, no flags. A test therefore only writes `world.placed["x"];` to create one, then
    // changes the field it is about.
    struct Placed {
        std::int32_t kind = 1;
        float distance = 5.0f;
        std::uint32_t flags = 0;
        bool ready = true;
        bool hasObject = true;
        bool loops = false;
        float length = 3.0f;
        std::int32_t index = 0;
    };
    struct Play {
        std::string name;
        std::int32_t value, elapsed, count;
    };
    // Hands out the address of the map's own entry under the opaque instance type. std::map keeps
    // its entries in place when others are added, so these pointers hold while a test goes on
    // placing sounds.
    PlacedInstance* findInstance(const FixedName& name) override {
        auto it = placed.find(S(name));
        return it == placed.end() ? nullptr : reinterpret_cast<PlacedInstance*>(&it->second);
    }
    // Undoes the cast made in findInstance, so it is valid only for pointers that came from there.
    static Placed& of(PlacedInstance* instance) { return *reinterpret_cast<Placed*>(instance); }
    // Finds the name by comparing addresses, since an entry does not know its own key.
    std::string nameOf(PlacedInstance* instance) {
        for (auto& [name, p] : placed)
            if (&p == &of(instance)) return name;
        return "";
    }
    bool isReady(PlacedInstance* instance) override { return of(instance).ready; }
    std::uint32_t objectFlags(PlacedInstance* instance) override { return of(instance).flags; }
    std::int32_t soundKind(PlacedInstance* instance) override { return of(instance).kind; }
    float distanceMeasure(PlacedInstance* instance, const Vector&) override { return of(instance).distance; }
    // The listener's x is cut to a whole number and kept in the text, which lets a test see that
    // the listener position reached the world.
    void applySoundBlendAt(PlacedInstance* instance, const Vector& listener) override {
        blends.push_back(nameOf(instance) + " " + std::to_string(int(listener.x)));
    }
    FixedName resourceName(PlacedInstance* instance) override { return N("r_" + nameOf(instance)); }
    bool hasLayoutManager() override { return manager; }
    bool soundObject(PlacedInstance* instance, bool* loops, float* length) override {
        *loops = of(instance).loops;
        *length = of(instance).length;
        return of(instance).hasObject;
    }
    // Writes down the repetition count and start time the proxy worked out, then reports success.
    // The float argument is not recorded.
    bool play(PlacedInstance* instance, std::int32_t value, float, std::int32_t elapsed, std::int32_t count) override {
        plays.push_back({nameOf(instance), value, elapsed, count});
        return true;
    }
    std::int32_t soundIndex(PlacedInstance* instance) override { return of(instance).index; }
    bool stop(PlacedInstance* instance, std::int32_t fade) override {
        stops.push_back(nameOf(instance) + " " + std::to_string(fade));
        return true;
    }
    bool obstruction(PlacedInstance*, std::int32_t) override { return true; }
    void setExternalValue(float) override {}
    void setExternalControlCallback(Varn::Kiva::Engine::Sd::Layout::ISoundExtCtrlCallback*) override {}
    // A block without a record gives -1, while a recorded block with no names gives 0. Names
    // beyond the capacity are dropped.
    std::int32_t blockSoundNames(std::int32_t map, std::int32_t block, FixedName* out, std::int32_t capacity) override {
        auto it = blocks.find({map, block});
        if (it == blocks.end()) return -1;
        std::int32_t n = 0;
        for (const std::string& name : it->second)
            if (n < capacity) out[n++] = N(name);
        return n;
    }

    std::map<std::string, Placed> placed;
    std::map<std::pair<int, int>, std::vector<std::string>> blocks;
    std::vector<Play> plays;
    std::vector<std::string> stops, blends;
    bool manager = true;
};

// Remembers each name it was asked for, so isNew turns false after the first request. The set
// answers that question and the vector keeps the sequence in which the requests came.
class Operator final : public ILayoutProxy::IOperator {
public:
    bool isNew(const FixedName& name) override { return !requested.count(S(name)); }
    void request(const FixedName& name) override {
        requested.insert(S(name));
        order.push_back(S(name));
    }
    std::set<std::string> requested;
    std::vector<std::string> order;
};

// The lists are static because the host's lambdas capture nothing and so cannot reach the fixture.
// They outlive a single test, which is why SetUp clears them.
struct Schedule {
    static inline std::vector<std::string> registered, unregistered;
};

class LayoutProxyTest : public SoundHeapsTest {
protected:
    void SetUp() override {
        SoundHeapsTest::SetUp();
        Schedule::registered.clear();
        Schedule::unregistered.clear();
        LayoutSoundHost host;
        host.scheduleRegister = [](const FixedName& name, PlacedInstance*) { Schedule::registered.push_back(S(name)); };
        host.scheduleUnregister = [](const FixedName& name) { Schedule::unregistered.push_back(S(name)); };
        // Looks only at the list of registrations. Unregistering writes to the other list, so a
        // name stays known for the rest of the test.
        host.scheduleKnows = [](const FixedName& name, PlacedInstance*) {
            for (const std::string& known : Schedule::registered)
                if (known == S(name)) return true;
            return false;
        };
        setLayoutSoundHost(host);
    }
    void TearDown() override {
        // Replaces the hooks with an empty host, so that code run after this test no longer writes
        // into the schedule lists.
        setLayoutSoundHost({});
        SoundHeapsTest::TearDown();
    }
    WorldDouble world;
    // Declared after the world because it is built from the world's address. Members are destroyed
    // in reverse order, so the proxy also goes first.
    LayoutProxy proxy{&world};
    Vector listener{3, 0, 0, 1};
};

TEST_F(LayoutProxyTest, ANameListedBySixteenBlocksKeepsItsNodeUntilTheLastGoesAndA17thIsIgnored) {
    world.placed["se_wind"];
    // All 17 blocks have a record, so the refusal of the last one comes from the limit of 16 and
    // not from a lack of data.
    for (int b = 0; b < 17; ++b) world.blocks[{1, b}] = {"se_wind"};
    for (int b = 0; b < 16; ++b) proxy.onBlockLoaded(1, b);
    proxy.onBlockLoaded(1, 3);
    EXPECT_EQ(proxy.pendingBlockCount(N("se_wind")), 16) << "a block already listed is not added twice";
    {
        plat::os::testing::DebugOutputCapture capture;
        proxy.onBlockLoaded(1, 16);
        EXPECT_EQ(count(capture.Text(), "ブロックごとのSEの管理が、オーバーフローを起こします。"), 1u) << capture.Text();
    }
    EXPECT_EQ(proxy.pendingBlockCount(N("se_wind")), 16);
    EXPECT_EQ(Schedule::registered.size(), 1u) << "registered with the schedule once";
    // Block 0 is listed for map 1 only. The same block number on map 2 must not take an entry
    // away, so blocks are matched by map and number together.
    proxy.onBlockUnloaded(2, 0);
    EXPECT_EQ(proxy.pendingBlockCount(N("se_wind")), 16) << "another map's block";
    for (int b = 0; b < 15; ++b) proxy.onBlockUnloaded(1, b);
    EXPECT_EQ(proxy.pendingBlockCount(N("se_wind")), 1);
    EXPECT_TRUE(Schedule::unregistered.empty());
    // Removing the last of the 16 blocks drops the name itself: its count goes from 1 to -1, not
    // to 0, and only now is the schedule told.
    proxy.onBlockUnloaded(1, 15);
    EXPECT_EQ(proxy.pendingBlockCount(N("se_wind")), -1);
    EXPECT_EQ(Schedule::unregistered, std::vector<std::string>{"se_wind"});
}

TEST_F(LayoutProxyTest, ABlockNamingAMissingInstanceIsReportedAndTheOthersStillWait) {
    world.placed["se_a"];
    world.blocks[{0, 0}] = {"se_a", "se_gone", "", "se_after_empty"};
    // This name has an instance, so if it were read it would raise the pending count to 2. The
    // count of 1 shows that the reading ended before it.
    world.placed["se_after_empty"];
    plat::os::testing::DebugOutputCapture capture;
    proxy.onBlockLoaded(0, 0);
    EXPECT_NE(capture.Text().find("なんかずれてる。"), std::string::npos) << capture.Text();
    EXPECT_EQ(proxy.pendingCount(), 1) << "the names stop at the first empty text";
    proxy.onBlockLoaded(0, 9);  // no record
    EXPECT_EQ(proxy.pendingCount(), 1);
}

TEST_F(LayoutProxyTest, PlayCountsSkipTheRepetitionsAlreadyOver) {
    struct Case {
        const char* what;
        bool loops;
        float length;
        std::int32_t elapsed, count;
        bool result;
        std::int32_t playedElapsed, playedCount;  // -1: nothing played
        const char* report;
    };
    // Elapsed times are in milliseconds, lengths in seconds. At 7500 with 3 s x 5, two repetitions
    // are over: 7500 - 2 * 3000 = 1500 and 5 - 2 = 3 remain. At exactly 15000 the sound still
    // counts as being at the end of its fifth repetition, giving 3000 and 1, while 20000 is past
    // the total. A length of 2.9996 s becomes 3000 ms by rounding; cut to 2999 it would make the
    // start at 3000 come too late. An endless loop ignores the elapsed time and starts at 0.
    const Case cases[] = {
        {"loop with a count", true, 3.0f, 500, 2, false, -1, -1, "は再生回数指定する設定になっています"},
        {"loop without", true, 3.0f, 7500, 0, true, 0, 0, nullptr},
        {"3 s x 5 at 7.5 s", false, 3.0f, 7500, 5, true, 1500, 3, nullptr},
        {"3 s x 5 at 20 s", false, 3.0f, 20000, 5, false, -1, -1, nullptr},
        {"3 s x 5 at 15 s exactly", false, 3.0f, 15000, 5, true, 3000, 1, nullptr},
        {"length 0 x 2", false, 0.0f, 500, 2, true, 0, 2, "の再生時間が0になってる。"},
        {"one-shot over", false, 3.0f, 3001, 0, false, -1, -1, nullptr},
        {"one-shot inside", false, 3.0f, 2999, 0, true, 2999, 0, nullptr},
        {"length rounds", false, 2.9996f, 3000, 0, true, 3000, 0, nullptr},
    };
    world.placed["se_p"].index = 4;
    for (const Case& c : cases) {
        world.placed["se_p"].loops = c.loops;
        world.placed["se_p"].length = c.length;
        world.plays.clear();
        world.stops.clear();
        plat::os::testing::DebugOutputCapture capture;
        // Each call has to return within a second, including the case with length 0, where no
        // number of repetitions ever uses up the elapsed time.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(proxy.playPlaced(N("se_p"), c.elapsed, c.count, 9), c.result) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.what;
        if (c.playedElapsed < 0) {
            EXPECT_TRUE(world.plays.empty()) << c.what;
        } else {
            ASSERT_EQ(world.plays.size(), 1u) << c.what;
            EXPECT_EQ(world.plays[0].elapsed, c.playedElapsed) << c.what;
            EXPECT_EQ(world.plays[0].count, c.playedCount) << c.what;
            EXPECT_EQ(world.plays[0].value, 9) << c.what;
        }
        // A sound whose time is already over is stopped with fade 0 as well as refused. The
        // refused loop is left out of this check.
        if (!c.result && !c.loops) {
            EXPECT_EQ(world.stops, std::vector<std::string>{"se_p 0"}) << c.what;
        }
        if (c.report != nullptr) {
            EXPECT_NE(capture.Text().find(c.report), std::string::npos) << c.what;
        }
    }
    // The last case left a sound that does not loop, and a start at 0 lies inside its length, so
    // the refusal here comes from the absent manager alone.
    world.manager = false;
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(proxy.playPlaced(N("se_p"), 0, 0, 0));
    EXPECT_NE(capture.Text().find("の再生時に、ILayoutManagerが取得出来ない"), std::string::npos);
    // Restored first, so that the next refusal is due to the unknown name.
    world.manager = true;
    EXPECT_FALSE(proxy.playPlaced(N("se_none"), 0, 0, 0));
}

TEST_F(LayoutProxyTest, AudibilityFollowsTheKindTheDistanceAndTheMask) {
    struct Case {
        std::int32_t kind;
        float distance;
        std::uint32_t flags;
        bool audible;
    };
    // The mask passed below is 0x4. Distance 20 is still heard and 20.01 is not. Flags 0x4 share a
    // bit with the mask and silence the sound, while 0x8 does not. Kinds 8, 9 and 11 are silent
    // even at distance 1 with no flags.
    const Case cases[] = {{1, 20.0f, 0, true},  {7, 19.0f, 0, true},   {3, 20.01f, 0, false}, {2, 1.0f, 0x4, false},
                          {2, 1.0f, 0x8, true}, {8, 1.0f, 0, false},   {9, 1.0f, 0, false},   {11, 1.0f, 0, false}};
    for (const Case& c : cases) {
        world.placed["se_k"].kind = c.kind;
        world.placed["se_k"].distance = c.distance;
        world.placed["se_k"].flags = c.flags;
        EXPECT_EQ(proxy.isAudibleByName(N("se_k"), listener, 0x4), c.audible) << c.kind << " " << c.distance;
    }
    // Back to the defaults first: the last case left kind 11, which would be silent even for a
    // ready instance.
    world.placed["se_k"] = {};
    world.placed["se_k"].ready = false;
    EXPECT_FALSE(proxy.isAudibleByName(N("se_k"), listener, 0));
    EXPECT_FALSE(proxy.isAudibleByName(N("se_none"), listener, 0));
    // A blend box steers the blend and is never heard as a sound.
    world.placed["se_blend"].kind = 10;
    EXPECT_FALSE(proxy.isAudibleByName(N("se_blend"), listener, 0));
    // The 3 is the x of the fixture's listener. The call answers false but still passes the
    // position on to the blend.
    EXPECT_EQ(world.blends, std::vector<std::string>{"se_blend 3"});
    // A kind the data should not hold is told once.
    world.placed["se_bad"].kind = 12;
    world.placed["se_zero"].kind = 0;
    plat::os::testing::DebugOutputCapture capture;
    // Asked twice on purpose: the message for this name must appear once. The other name is still
    // reported afterwards, so one report does not silence the next name.
    EXPECT_FALSE(proxy.isAudibleByName(N("se_bad"), listener, 0));
    EXPECT_FALSE(proxy.isAudibleByName(N("se_bad"), listener, 0));
    EXPECT_FALSE(proxy.isAudibleByName(N("se_zero"), listener, 0));
    EXPECT_EQ(count(capture.Text(), "[se_bad]"), 1u) << capture.Text();
    EXPECT_EQ(count(capture.Text(), "[se_zero]"), 1u) << capture.Text();
}

TEST_F(LayoutProxyTest, PendingSoundsAreOfferedTenAtATimeInTurnAndKind9NeverStarts) {
    for (int i = 0; i < 12; ++i) {
        const std::string name = "se_" + std::to_string(i);
        world.placed[name];
        world.blocks[{0, 0}].push_back(name);
    }
    // Two of the first ten cannot start, one for its kind and one for its distance of 50. Being
    // looked at uses up their turn, so the first call offers eight names and not ten.
    world.placed["se_3"].kind = 9;
    world.placed["se_5"].distance = 50.0f;
    proxy.onBlockLoaded(0, 0);
    Operator op;
    proxy.processPending(op, listener, 0, FixedName{}, false);
    EXPECT_EQ(op.order, (std::vector<std::string>{"se_0", "se_1", "se_2", "se_4", "se_6", "se_7", "se_8", "se_9"}));
    proxy.processPending(op, listener, 0, FixedName{}, false);
    // The second call covers se_10 and se_11 and then wraps to the front, where isNew refuses the
    // names already requested. The total grows from 8 to 10.
    EXPECT_EQ(op.order.size(), 10u) << "the next call looks at the two after, then the first ones again";
    EXPECT_EQ(op.order[8], "se_10");
    EXPECT_EQ(op.order[9], "se_11");
    world.placed["se_5"].distance = 1.0f;
    // Three calls of ten looks each pass all 12 entries wherever the turn stands, so se_5, now
    // close enough, is sure to be reached.
    for (int i = 0; i < 3; ++i) proxy.processPending(op, listener, 0, FixedName{}, false);
    EXPECT_TRUE(op.requested.count("se_5"));
    EXPECT_FALSE(op.requested.count("se_3"));
}

TEST_F(LayoutProxyTest, NameNumbersIndexTheFlagAndTagTables) {
    struct Case {
        const char* name;
        std::int32_t number;
    };
    // The results agree with reading the last four characters and taking the digits they begin
    // with: "12ab" gives 12, while "a12x" begins with a letter and gives -1. A shorter name such
    // as "7" is read whole, and "0000" is a valid 0.
    const Case cases[] = {{"se_bell0127", 127}, {"se_bell0130", 130}, {"se_12ab", 12}, {"se_a12x", -1}, {"se_abcd", -1}, {"7", 7},
                          {"se_0000", 0}};
    for (const Case& c : cases) EXPECT_EQ(LayoutProxy::nameNumber(N(c.name)), c.number) << c.name;
    proxy.setTag(N("se_bell0127"), 5);
    proxy.setTag(N("se_bell0130"), 5);
    EXPECT_EQ(proxy.tagOf(127), 5);
    EXPECT_EQ(proxy.tagOf(130), -1) << "no entry above 127";
    // A blocked name is refused until its tag is cleared.
    world.placed["se_bell0127"];
    // Blocking goes by number, and playPlaced has to derive the same number from the name. The
    // identical call succeeds further down once the flag is gone, so the block is the only reason
    // for the refusal.
    proxy.setBlocked(127, true);
    EXPECT_FALSE(proxy.playPlaced(N("se_bell0127"), 0, 0, 0));
    // Only flags whose name carries the given tag are lifted. The name was tagged 5, so clearing
    // tag 4 changes nothing.
    proxy.clearTag(4);
    EXPECT_TRUE(proxy.isBlocked(127));
    proxy.clearTag(5);
    EXPECT_FALSE(proxy.isBlocked(127));
    EXPECT_TRUE(proxy.playPlaced(N("se_bell0127"), 0, 0, 0));
    proxy.setBlocked(3, true);
    // Number 3 was given no tag, so clearTag could not have been aimed at it. Clearing the pending
    // list resets the blocked flags as a whole.
    proxy.clearPending();
    EXPECT_FALSE(proxy.isBlocked(3));
    EXPECT_EQ(proxy.tagOf(127), -1);
}

TEST_F(LayoutProxyTest, StoppingWithoutASoundObjectOnThePageIsReported) {
    world.placed["se_s"].index = -1;
    proxy.stopPlaced(N("se_s"), 30);
    EXPECT_TRUE(world.stops.empty()) << "no sound index: nothing to stop";
    world.placed["se_s"].index = 2;
    proxy.stopPlaced(N("se_s"), 30);
    EXPECT_EQ(world.stops, std::vector<std::string>{"se_s 30"});
    // For an unknown name the stop only has to return. The lookup of its resource name gives an
    // empty name.
    proxy.stopPlaced(N("se_none"), 30);
    EXPECT_EQ(S(proxy.getResourceName(N("se_s"))), "r_se_s");
    EXPECT_TRUE(proxy.getResourceName(N("se_none")).isEmpty());
}

TEST(SeBaseObjectTest, TheSoundResourceIdIsTheAttachedNodesDataIdOrMinusOne) {
    namespace Mem = Varn::Kiva::Engine::Memory;
    SeBaseObjectCreator creator;
    EXPECT_EQ(creator.CreateBaseObject(), nullptr) << "no layout memory: none";
    // The creator returned null just before because layout memory had no backing. From here on the
    // objects come out of this space.
    Mem::Space* space = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "SeBaseObjectTest");
    ASSERT_TRUE(Varn::Kiva::Engine::Lay::Calyra::SetLayoutMemoryBackingSpace(space, true));
    EXPECT_EQ(creator.GetType(), 6);
    auto* object = dynamic_cast<SeBaseObject*>(creator.CreateBaseObject());
    ASSERT_NE(object, nullptr);
    // The value is -1 seen as an unsigned number, the answer while no node is attached.
    EXPECT_EQ(object->GetSoundResourceId(), 0xFFFFFFFFu);
    int data = 0;
    Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<SoundResourceNode> node =
        new (Varn::Kiva::Engine::Memory::MakeTag(kSoundResourceNodeLabel)) SoundResourceNode(N("se_x"), 77, &data);
    object->SetSoundResource(node.Get());
    EXPECT_EQ(object->GetSoundResourceId(), 77u);
    // The object goes back through the creator before the layout memory it was made from is
    // released.
    creator.DestroyObject(static_cast<Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutBaseObject*>(object));
    Varn::Kiva::Engine::Lay::Calyra::ReleaseLayoutSpaceObject();
}

}  // namespace
