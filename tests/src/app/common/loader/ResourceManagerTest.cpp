// The game's resource manager over loader doubles: which misses are reported and with which
// role, the effect graph's placement rules, the cutscene view, the counts and collections,
// and cutscene packs tracked through a real loader 5.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/PackedResource.h>
#include <app/common/loader/ResourceManager.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>

using namespace vireo::loader;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace R = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Mem = Varn::Kiva::Engine::Memory;

namespace {

// Names are fixed-size, with 16 bytes read as at most 15 characters; "ev_z010_010_b00" and
// "sys_movie_surf0" both use the full 15.
FixedName N(const char* text) { return FixedName::fromText(text); }
// Packs the letters with the first in the highest byte, so "vtex" gives 0x76746578 and the shorter
// "fsb" gives 0x667362.
constexpr std::uint32_t T(const char* text) { return R::MakeTypeCode(text); }
const Mem::AllocTag kTag = Mem::MakeTag("Test.ResMgr");

// A node that refers to the listed resources and answers its ready queries as told.
class TestNode : public SG::NodeTrait<TestNode, R::ResourceNode> {
public:
    // Ties the class to the engine's own type system; the registration below the class names
    // ResourceNode's type info as its parent.
    static SG::NodeTypeInfo typeInfo;
    std::vector<std::pair<FixedName, std::uint32_t>> references;
    // The defaults describe a finished, successful build, so a test changes one flag only when it
    // wants a waiting or a failed node.
    bool built = true;
    bool failed = false;
    // The listener receives addresses inside the references vector, so they hold only as long as
    // that vector is not changed.
    void RequestReferences(R::IReferenceRequestListener* listener) override {
        for (const auto& [id, type] : references) listener->OnReferenceRequest(&id, &type, nullptr, nullptr);
    }
    bool IsBuilt() const override { return built; }
    bool HasBuildFailed() const override { return failed; }
};
VIREO_REGISTER_NODE_TYPE(TestNode, &R::ResourceNode::typeInfo);

// Returns a raw pointer that no reference holds yet. The caller must put it in a ReferencePtr at
// once, as Held does or as the tests do when passing it to AddChild.
TestNode* MakeNode(const char* id, const char* type) {
    auto* node = new (Mem::GetGlobalSpace(), kTag) TestNode();
    node->SetResourceId(N(id));
    node->SetResourceType(T(type));
    return node;
}

// Keeps one reference for the test's life; the graphs take their own.
struct Held {
    // Belongs to the fixture, so these references are dropped only after TearDown has deleted the
    // manager and its graphs.
    std::vector<SG::ReferencePtr<R::ResourceNode>> nodes;
    // The vector keeps the reference and the caller gets a plain pointer, which stays valid for
    // the test even after a graph detaches the node.
    TestNode* make(const char* id, const char* type) {
        TestNode* node = MakeNode(id, type);
        nodes.emplace_back(node);
        return node;
    }
};

// Supplies the node for the movie surface when a manager is constructed. It ignores the name and
// data, starts from a "null" node with an empty id and then gives it the requested type.
class TxbFactory : public R::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SG::ReferencePtr<R::ResourceNode>& out, const std::uint32_t* type, const char*,
                              const void*, std::uint32_t, std::int32_t) override {
        out = MakeNode("", "null");
        out->SetResourceType(*type);
    }
    bool TakesHandle() const override { return false; }
};

// Answers the manager's questions about loaded data from fields a test can set. The node pointers
// start as null, so without any setup these lookups miss.
class Sources : public ResourceSources {
public:
    R::ResourceNode* block = nullptr;
    R::ResourceNode* character = nullptr;
    R::ResourceNode* blockByName = nullptr;
    R::ResourceNode* phb = nullptr;
    // The last name passed to the block or the character lookup. The other lookups leave it alone,
    // so a test can still read it after later rows that ask elsewhere.
    FixedName asked{};
    // The check of node matters because block is null by default; without it a null start would
    // count as held by the background.
    bool backgroundHolds(R::ResourceNode* node) override { return node && node == block; }
    R::ResourceNode* backgroundBlockNode(const FixedName& name) override {
        asked = name;
        return blockByName;
    }
    bool characterHolds(R::ResourceNode* node) override { return node && node == character; }
    // Records the name and then misses, since the tests look only at which name was asked for and
    // which role is reported.
    R::ResourceNode* characterEntryNode(const FixedName& name) override {
        asked = name;
        return nullptr;
    }
    // Only "b01" can be answered, and only once phb is set; "x01" and "b02" miss in either case.
    R::ResourceNode* scenePacked(std::int32_t, const FixedName& name) override {
        return name == N("b01") ? phb : nullptr;
    }
    // Actors named "hero" carry game character data "p_hy".
    std::vector<std::string> actionAsks;
    R::ResourceNode* action = nullptr;
    FixedName actionName{};
    // The two output names are written only when the answer is true; for other actors they stay as
    // the caller left them.
    bool actorCharacter(Varn::Kiva::Engine::Fw::SceneObject::Actor* actor, FixedName* spec,
                        FixedName* second) override {
        // Going through std::string compares the text and not the addresses.
        if (actor->GetName() != std::string("hero")) return false;
        *spec = N("p_hy");
        *second = N("w_hy");
        return true;
    }
    R::ResourceNode* actionResource(std::int32_t kind, const FixedName& name, const FixedName& spec,
                                    const FixedName& second) override {
        // Recorded before the answer is decided, so failed tries show up too and the order of the
        // tries can be checked.
        actionAsks.push_back(std::to_string(kind) + ":" + name.c_str() + "@" + spec.c_str() + "/" + second.c_str());
        return name == actionName ? action : nullptr;
    }
    // Knows a single path, so RequestPack can be tested both with an alias and without one.
    bool cutscenePackAlias(const FixedName& path, char pack[4]) override {
        if (path != N("ev_z010_010_b00")) return false;
        // Copies the three letters without a terminator; pack[3] keeps whatever the caller put
        // there.
        std::memcpy(pack, "b00", 3);
        return true;
    }
};

// Holds its own copies of the texts, so a test can read them after the listener call has returned.
struct Miss {
    std::uint32_t role;
    std::string type, name, start;
};

class Recorder : public MissingResourceListener {
public:
    std::vector<Miss> misses;
    void onMissingResource(std::uint32_t role, const char* type, const char* name, const char* start) override {
        // A null start means the lookup had no start node to name. It is turned into "(none)"
        // because a std::string cannot be built from a null pointer.
        misses.push_back({role, type, name, start ? start : "(none)"});
    }
};

// Gives each test a fresh manager wired to the test's sources and recorder. Both are members of
// the fixture and are handed over by address, so the manager has to be deleted before they go,
// which TearDown does.
class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The death test then runs in a freshly started process instead of a bare fork, which is
        // unreliable once other threads exist.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        vireo::initDebugLog();
        // Many tests look for report text in the captured debug output. TearDown clears the bit
        // again so the setting does not carry over to later tests.
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        vireo::ThreadUtil::initialize();
        vireo::main::initScriptTaskIds(0);
        // Must come before the manager is constructed: the constructor makes the movie surface
        // through the "txb" factory, and without one the movie node stays childless.
        R::GetResourceFactorySet()->RegisterFactory(T("txb"), new (Mem::GetGlobalSpace(), kTag) TxbFactory());
        manager_ = new ResourceManager(nullptr);
        manager_->setSources(&sources_);
        manager_->addMissingListener(&recorder_);
    }
    // The manager goes first because it may have been given loaders_ through setAsyncLoaders.
    // Tests that never made loaders leave the pointer null, and deleting null does nothing.
    void TearDown() override {
        delete manager_;
        delete loaders_;
        R::GetResourceFactorySet()->RegisterFactory(T("txb"), nullptr);
        // Only tests that call registerGameFactories put a factory here; clearing the entry in
        // every case keeps the shared factory set from carrying it into the next test.
        R::GetResourceFactorySet()->RegisterFactory(T("xwd"), nullptr);
        vireo::main::testing::resetScriptTaskIds();
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
    }

    ResourceManager* manager_ = nullptr;
    AsyncLoaderManager* loaders_ = nullptr;
    Sources sources_;
    Recorder recorder_;
    Held held_;
};

// Zero bytes are skipped wherever they stand, not just at the front: 0x00740062 has the bytes 00,
// 74, 00, 62 and reads as "tb", and a code of 0 gives an empty text.
TEST(ResourceTypeText, NonZeroBytesFromTheHighestDown) {
    const struct {
        std::uint32_t code;
        const char* text;
    } rows[] = {{T("txb"), "txb"}, {T("vtex"), "vtex"}, {0x76746578u, "vtex"}, {0x00740062u, "tb"}, {0, ""}};
    for (const auto& row : rows) {
        // Room for four letters and the terminator, the longest text a 32-bit code can give.
        char text[5];
        typeCodeText(row.code, text);
        EXPECT_STREQ(row.text, text) << std::hex << row.code;
    }
}

TEST_F(ResourceManagerTest, MissesAreReportedWithTheRoleOfTheirKindUnlessQuiet) {
    R::ResourceNode* block = held_.make("blk01", "null");
    // From here on a miss that starts at this node is counted as the background's; the next node
    // does the same for characters.
    sources_.block = block;
    R::ResourceNode* chr = held_.make("", "null");
    sources_.character = chr;
    // Shows how a miss is classified. A "nulltex_" prefix is quiet when it is wholly lower or
    // wholly upper case, but "NULLtex_grass" and a bare "nulltex" are reported. With a start node
    // the role follows whoever holds that node; without one it follows the type or the "b_" or
    // "c_" prefix. "vins" is quiet with and without a start.
    const struct {
        const char* name;
        const char* type;
        R::ResourceNode* start;
        std::int32_t role;  // -1: not reported
    } rows[] = {
        {"nulltex_grass", "txb", block, -1},
        {"NULLTEX_grass", "txb", block, -1},
        {"nulltex", "txb", block, kRoleBackgroundDesigner},
        {"NULLtex_grass", "txb", block, kRoleBackgroundDesigner},
        {"anything", "mpm", block, -1},
        {"wall", "txb", block, kRoleBackgroundDesigner},
        {"hair", "txb", chr, kRoleCharacterDesigner},
        {"frame", "txb", manager_->movieNode(), kRoleMovieProgrammer},
        {"plain", "txb", nullptr, kRoleAnyDesigner},
        {"inst01", "vins", nullptr, -1},
        {"inst01", "vins", block, -1},
        {"plain", "mig", nullptr, kRoleSystemApp},
        {"b_m01_b02", "mig", nullptr, kRoleBackgroundDesigner},
        {"c_chr001", "trb", nullptr, kRoleCharacterDesigner},
        {"x01", "phb", nullptr, kRoleFieldPlanner},
        {"b02", "phb", nullptr, kRoleFieldPlanner},
        {"bank", "hxqf", nullptr, kRoleSoundEditor},
    };
    for (const auto& row : rows) {
        // Each row expects exactly one miss or none, so the misses of earlier rows must not be
        // left in.
        recorder_.misses.clear();
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_EQ(nullptr, manager_->findResource(N(row.name), T(row.type), row.start)) << row.name;
        const bool reported = capture.Text().find("リそースが見つかりません") != std::string::npos;
        EXPECT_EQ(row.role >= 0, reported) << row.name << " " << row.type;
        // A quiet row must be silent on both channels, the log and the listener; there is then no
        // entry to read, hence the skip.
        if (row.role < 0) {
            EXPECT_TRUE(recorder_.misses.empty()) << row.name;
            continue;
        }
        ASSERT_EQ(1u, recorder_.misses.size()) << row.name;
        EXPECT_EQ(std::uint32_t(row.role), recorder_.misses[0].role) << row.name << " " << row.type;
        EXPECT_EQ(row.type, recorder_.misses[0].type);
        EXPECT_EQ(row.name, recorder_.misses[0].name);
    }
    EXPECT_EQ(N("chr001"), sources_.asked);  // the character's entry name without "c_"
}

TEST_F(ResourceManagerTest, TheReportNamesTheStartNodeWhenItHasAnId) {
    R::ResourceNode* block = held_.make("blk01", "null");
    sources_.block = block;
    // Both lookups write into this one capture. The first has a start with an id and prints
    // "[blk01 / wall]", the second has none and prints just "[plain]".
    plat::os::testing::DebugOutputCapture capture;
    manager_->findResource(N("wall"), T("txb"), block);
    manager_->findResource(N("plain"), T("txb"), nullptr);
    EXPECT_NE(std::string::npos, capture.Text().find("リそースが見つかりません <種別 txb>[blk01 / wall]"));
    EXPECT_NE(std::string::npos, capture.Text().find("リそースが見つかりません <種別 txb>[plain]"));
    ASSERT_EQ(2u, recorder_.misses.size());
    EXPECT_EQ("blk01", recorder_.misses[0].start);
    EXPECT_EQ("(none)", recorder_.misses[1].start);
}

TEST_F(ResourceManagerTest, SwitchedOffNothingIsReportedAndNoListenerHears) {
    // The switch affects reporting only: the lookups still run and return null. The "phb" request
    // is included because it goes through the scene's packed data and not the graph.
    manager_->setReportMissing(false);
    EXPECT_FALSE(manager_->reportsMissing());
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(nullptr, manager_->findResource(N("plain"), T("txb"), nullptr));
    EXPECT_EQ(nullptr, manager_->findResource(N("x01"), T("phb"), nullptr));
    EXPECT_EQ(std::string::npos, capture.Text().find("リそースが見つかりません"));
    EXPECT_TRUE(recorder_.misses.empty());
    manager_->setReportMissing(true);
    manager_->findResource(N("plain"), T("txb"), nullptr);
    EXPECT_EQ(1u, recorder_.misses.size());
}

// A listener is told once however often it was added; once removed it hears nothing.
TEST_F(ResourceManagerTest, AListenerAddedTwiceHearsOnceAndNothingAfterItsRemoval) {
    // SetUp has already added the recorder, so this is the second time.
    manager_->addMissingListener(&recorder_);
    manager_->findResource(N("plain"), T("txb"), nullptr);
    EXPECT_EQ(1u, recorder_.misses.size());
    // One removal undoes both additions, which shows that they are not counted.
    manager_->removeMissingListener(&recorder_);
    manager_->removeMissingListener(&recorder_);  // not in the list: nothing happens
    manager_->findResource(N("plain"), T("txb"), nullptr);
    EXPECT_EQ(1u, recorder_.misses.size());
}

// A removal made while the listener is being told returns only after the notice has ended,
// so the listener can be destroyed right after it.
TEST_F(ResourceManagerTest, ARemovalWaitsForTheNoticeBeingTold) {
    // Stays inside the notice until released. The flags are atomic because the finder thread and
    // the test's thread both touch them.
    struct Blocking : MissingResourceListener {
        std::atomic<bool> inside{false}, release{false}, done{false};
        void onMissingResource(std::uint32_t, const char*, const char*, const char*) override {
            inside = true;
            // The wait is bounded so that a failing test ends after five seconds instead of
            // hanging.
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!release.load() && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Set as the very last step, so a true value after the removal proves that the notice
            // had run to its end.
            done = true;
        }
    } blocking;
    // Leaves the blocking listener as the only one, so the recorder's plain vector is not written
    // from another thread.
    manager_->removeMissingListener(&recorder_);
    manager_->addMissingListener(&blocking);
    // The lookup tells its listeners on the calling thread and will block there, so it needs a
    // thread of its own.
    std::thread finder([&] { manager_->findResource(N("plain"), T("txb"), nullptr); });
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!blocking.inside.load() && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(blocking.inside.load());
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        manager_->removeMissingListener(&blocking);
        removed = true;
    });
    // Gives the remover time to come back early, which it would do if it did not wait for the
    // notice.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(removed.load()) << "the removal returned while the listener was still being told";
    // Has to come before the joins: the finder is held by this flag and the remover is held by the
    // finder.
    blocking.release = true;
    remover.join();
    finder.join();
    EXPECT_TRUE(blocking.done.load());
    EXPECT_TRUE(removed.load());
}

TEST_F(ResourceManagerTest, FoundResourcesComeFromTheStartSubtreeOrTheLoaders) {
    R::ResourceNode* block = held_.make("blk01", "null");
    TestNode* wall = MakeNode("wall", "txb");
    // The new node goes straight into a reference, and from then on its parent keeps it alive.
    block->AddChild(SG::ReferencePtr<SG::DagNode>(wall));
    sources_.block = block;
    EXPECT_EQ(wall, manager_->findResource(N("wall"), T("txb"), block));
    // A null start sends names with "b_" to the background lookup. The name is passed on whole,
    // unlike "c_chr001", which is asked for as "chr001".
    sources_.blockByName = block;
    EXPECT_EQ(block, manager_->findResource(N("b_m01_b02"), T("mig"), nullptr));
    EXPECT_EQ(N("b_m01_b02"), sources_.asked);
    sources_.phb = held_.make("b01", "phb");
    EXPECT_EQ(sources_.phb, manager_->findResource(N("b01"), T("phb"), nullptr));
    // The movie node is matched by its name alone; it is returned here for "rsrt" and elsewhere
    // for "mig".
    EXPECT_EQ(manager_->movieNode(), manager_->findResource(N("sys_movie"), T("rsrt"), nullptr));
    // An empty name or a type of 0 returns null without being treated as a miss, as the empty
    // recorder at the end confirms.
    EXPECT_EQ(nullptr, manager_->findResource(N(""), T("txb"), nullptr));
    EXPECT_EQ(nullptr, manager_->findResource(N("wall"), 0, block));
    EXPECT_TRUE(recorder_.misses.empty());
}

TEST_F(ResourceManagerTest, ANameFillingAllSixteenBytesIsReadAsFifteen) {
    FixedName full;
    // Fills the whole array, so code that reads on to a terminator would run past the name. The
    // expected result is the first 15 characters.
    std::memset(full.chars, 'x', sizeof full.chars);  // no terminator
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(nullptr, manager_->findResource(full, T("txb"), nullptr));
    ASSERT_EQ(1u, recorder_.misses.size());
    EXPECT_EQ(std::string(15, 'x'), recorder_.misses[0].name);
}

TEST_F(ResourceManagerTest, TheMovieSurfaceIsFoundBelowTheMovieNodeWhateverTheStart) {
    R::ResourceNode* movie = manager_->movieNode();
    ASSERT_NE(nullptr, movie);
    EXPECT_EQ(N("sys_movie"), movie->GetResourceId());
    // No type is given to this search, so the type is checked separately below.
    R::ResourceNode* surface = movie->FindChildResource(nullptr, N("sys_movie_surf0"), true);
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(T("txb"), surface->GetResourceType());
    auto* effects = manager_->effectGraph();
    // The starts are null, the waiting root, the upper-case root and a node outside the graph. The
    // casts give the braced list a single element type, which the range-for needs.
    for (R::ResourceNode* start : {static_cast<R::ResourceNode*>(nullptr), manager_->effectRoot(1),
                                   manager_->effectRoot(3), static_cast<R::ResourceNode*>(held_.make("elsewhere", "null"))})
        EXPECT_EQ(surface, effects->FindNodeBelow(N("sys_movie_surf0"), T("txb"), start));
    EXPECT_EQ(surface, manager_->findResource(N("sys_movie_surf0"), T("txb"), movie));
}

TEST_F(ResourceManagerTest, WithoutATextureFactoryTheMovieNodeHasNoChild) {
    delete manager_;
    R::GetResourceFactorySet()->RegisterFactory(T("txb"), nullptr);
    // Stored back in the fixture so that TearDown deletes this manager in place of the first.
    manager_ = new ResourceManager(nullptr);
    ASSERT_NE(nullptr, manager_->movieNode());
    EXPECT_EQ(nullptr, manager_->movieNode()->GetFirstChild());
}

// Root 0 is the parent of roots 2 and 3, while root 1 sits beside it, so instances waiting there
// are outside the tree that GetRoot returns.
TEST_F(ResourceManagerTest, TheEffectGraphHasItsFourRoots) {
    R::ResourceNode* ref = manager_->effectRoot(0);
    R::ResourceNode* vins = manager_->effectRoot(1);
    R::ResourceNode* main = manager_->effectRoot(2);
    R::ResourceNode* acc = manager_->effectRoot(3);
    auto* effects = manager_->effectGraph();
    ASSERT_TRUE(ref && vins && main && acc);
    EXPECT_EQ(N("__vfxRootRef"), ref->GetResourceId());
    EXPECT_EQ(ref->GetParent(), vins->GetParent());
    EXPECT_EQ(ref, main->GetParent());
    EXPECT_EQ(ref, acc->GetParent());
    EXPECT_EQ(ref, effects->GetRoot());
    // Narrows the graph's root from the reference root to the main root below it.
    manager_->setEffectUseMainRoot(true);
    EXPECT_EQ(main, effects->GetRoot());
}

TEST_F(ResourceManagerTest, EffectNodesArePlacedByTypeAndCase) {
    TestNode* lower = held_.make("fx01", "veff");
    TestNode* upper = held_.make("FX01", "veff");
    TestNode* mixed = held_.make("Fx01", "veff");
    TestNode* inst = held_.make("FX02", "vins");
    // The attach and detach functions take no manager; the nodes land in the published one, which
    // is the fixture's. Only a fully upper-case name goes to root 3, so "Fx01" joins "fx01" under
    // root 2.
    for (TestNode* node : {lower, upper, mixed}) attachEffectNode(node);
    inst->references = {};  // no references: placed at once
    EXPECT_EQ(manager_->effectRoot(2), lower->GetParent());
    EXPECT_EQ(manager_->effectRoot(3), upper->GetParent());
    EXPECT_EQ(manager_->effectRoot(2), mixed->GetParent());
    detachEffectNode(upper);
    detachEffectNode(lower);
    EXPECT_EQ(nullptr, upper->GetParent());
    EXPECT_EQ(nullptr, lower->GetParent());
    attachEffectNode(nullptr);  // nothing
}

// The effects bridge asks the world's graph for an effect's textures and models: they are the
// parts the packs put in the effect graph, found there under either root; gone, they are missed.
TEST_F(ResourceManagerTest, EffectTexturesAndModelsAreFoundInTheEffectGraph) {
    // The lower-case name places this node under the main root and the upper-case "MD01" goes
    // under root 3, so the lookups below cover both.
    TestNode* texture = held_.make("tx01", "vtex");
    TestNode* model = held_.make("MD01", "vmdl");
    attachEffectNode(texture);
    attachEffectNode(model);
    recorder_.misses.clear();
    EXPECT_EQ(texture, manager_->findResource(N("tx01"), T("vtex"), nullptr));
    EXPECT_EQ(model, manager_->findResource(N("MD01"), T("vmdl"), nullptr));
    EXPECT_EQ(nullptr, manager_->findResource(N("tx01"), T("vmdl"), nullptr)) << "the type must match";
    // The node itself lives on through held_, so the next lookup fails because the graph lost it
    // and not because it was destroyed.
    detachEffectNode(texture);
    EXPECT_EQ(nullptr, manager_->findResource(N("tx01"), T("vtex"), nullptr));
    // Two lookups missed: the one with the wrong type and the one after the detach. The role is
    // checked on the second.
    ASSERT_EQ(2u, recorder_.misses.size());
    EXPECT_EQ(std::uint32_t(kRoleEffectDesigner), recorder_.misses[1].role);
    detachEffectNode(model);
}

TEST_F(ResourceManagerTest, AnInstanceWaitsUnderVinsUntilItsOneResourceIsUnderMain) {
    TestNode* inst = held_.make("inst01", "vins");
    // A single reference to a texture that is not in the graph yet is what makes the instance
    // wait.
    inst->references = {{N("tex01"), T("vtex")}};
    TestNode* twoRefs = held_.make("inst02", "vins");
    twoRefs->references = {{N("tex01"), T("vtex")}, {N("tex02"), T("vtex")}};
    manager_->addVfxNode(inst);
    manager_->addVfxNode(twoRefs);
    EXPECT_EQ(manager_->effectRoot(1), inst->GetParent());
    EXPECT_EQ(manager_->effectRoot(2), twoRefs->GetParent());  // only single references wait
    manager_->addVfxNode(held_.make("tex01", "vtex"));
    EXPECT_EQ(manager_->effectRoot(1), inst->GetParent());  // a texture attach looks at nobody
    // Attaching a leaf makes the graph look at the waiting instances again. "tex01" is under the
    // main root by now, so the instance moves there.
    manager_->addVfxNode(held_.make("leaf01", "leaf"));
    EXPECT_EQ(manager_->effectRoot(2), inst->GetParent());
    manager_->removeVfxNode(inst);
    EXPECT_EQ(nullptr, inst->GetParent());
    // One still waiting is taken from the waiting root.
    TestNode* waiting = held_.make("inst03", "vins");
    // Nothing named "tex09" is ever added, so this instance is still under the waiting root when
    // it is removed.
    waiting->references = {{N("tex09"), T("vtex")}};
    manager_->addVfxNode(waiting);
    manager_->removeVfxNode(waiting);
    EXPECT_EQ(nullptr, waiting->GetParent());
}

TEST_F(ResourceManagerTest, CountsAndCollectionsWalkTheSubtreeDepthFirst) {
    R::ResourceNode* top = held_.make("top", "txb");
    TestNode* a = MakeNode("a", "txb");
    TestNode* b = MakeNode("b", "txb");
    TestNode* c = MakeNode("c", "txb");
    TestNode* leafReady = MakeNode("l1", "leaf");
    TestNode* leafWaiting = MakeNode("l2", "leaf");
    TestNode* leafFailed = MakeNode("l3", "leaf");
    // Not built and failed are separate states: one leaf is still waiting, the other is finished
    // but unusable, and the two queries below treat them differently.
    leafWaiting->built = false;
    leafFailed->failed = true;
    top->AddChild(SG::ReferencePtr<SG::DagNode>(a));
    a->AddChild(SG::ReferencePtr<SG::DagNode>(b));
    top->AddChild(SG::ReferencePtr<SG::DagNode>(c));
    for (TestNode* leaf : {leafReady, leafWaiting, leafFailed}) top->AddChild(SG::ReferencePtr<SG::DagNode>(leaf));
    // The start node counts too: top, a, b and c make four.
    EXPECT_EQ(4, manager_->CountNodesBelow(T("txb"), top));
    EXPECT_EQ(2, manager_->CountNodesBelow(T("leaf"), top));  // the waiting one does not count
    R::ResourceNode* out[8] = {};
    // Four results again with top included, though a, b and c take the first three slots. Node b
    // comes before c because the subtree of a is finished first.
    EXPECT_EQ(4, manager_->GetNodesBelow(out, 8, T("txb"), top, 1));
    EXPECT_EQ(a, out[0]);
    EXPECT_EQ(b, out[1]);
    EXPECT_EQ(c, out[2]);
    // Four matches do not fit into two slots, and the answer is -1 instead of a shortened list.
    EXPECT_EQ(-1, manager_->GetNodesBelow(out, 2, T("txb"), top, 0));
    // Two as in the count above, but a different two: the count leaves out the waiting leaf, this
    // call leaves out the failed one.
    EXPECT_EQ(2, manager_->GetNodesBelow(out, 8, T("leaf"), top, 0));  // the failed one is passed over
    EXPECT_EQ(0, manager_->CountNodesBelow(T("txb"), nullptr));
}

TEST_F(ResourceManagerTest, TheCutsceneViewForwardsLookupsButNeverCounts) {
    auto* cut = manager_->cutsceneGraph();
    R::ResourceNode* top = held_.make("top", "txb");
    EXPECT_EQ(manager_->movieNode(), cut->FindNode(N("sys_movie"), T("mig")));
    // The start is itself a "txb" node and would be counted by the manager's own graph, so the 0
    // comes from the view.
    EXPECT_EQ(0, cut->CountNodesBelow(T("txb"), top));
    R::ResourceNode* out[2];
    EXPECT_EQ(0, cut->GetNodesBelow(out, 2, T("txb"), top, 0));
    EXPECT_EQ(0, cut->RegisterRequest("0123456789abcdef"));
    EXPECT_EQ(manager_->GetRoot(), cut->GetRoot());
    // A sound bank named by cutscene data is reported, not fatal.
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(nullptr, cut->FindNode(N("bank01"), T("hxqf")));
    EXPECT_NE(std::string::npos, capture.Text().find("<種別 hxqf>[bank01]"));
}

TEST_F(ResourceManagerTest, TheGameFactoryMakesPlaceholderNodes) {
    manager_->registerGameFactories();
    const std::uint32_t type = T("xwd");
    R::IResourceNodeFactory* factory = R::GetResourceFactorySet()->GetFactory(&type);
    ASSERT_NE(nullptr, factory);
    SG::ReferencePtr<R::ResourceNode> node;
    // Null data of size 0 is enough, because the placeholder is made without a payload. It comes
    // back with the null type, not the "xwd" that was asked for.
    factory->CreateNodeFromMemory(node, &type, "w", nullptr, 0, 0);
    ASSERT_TRUE(node);
    EXPECT_EQ(R::kTypeNull, node->GetResourceType());
    EXPECT_FALSE(factory->TakesHandle());
}

// The foot-sound data factory is registered with the others and copies its payload.
TEST_F(ResourceManagerTest, TheFootSoundAndIkLimitFactoriesAreRegisteredForTheirTypeCodes) {
    manager_->registerGameFactories();
    const std::uint32_t type = T("fsb");
    ASSERT_EQ(0x667362u, type);
    R::IResourceNodeFactory* factory = R::GetResourceFactorySet()->GetFactory(&type);
    ASSERT_NE(nullptr, factory);
    EXPECT_TRUE(factory->TakesHandle());
    SG::ReferencePtr<R::ResourceNode> node;
    // An empty payload still yields a node, and unlike the placeholder it keeps the type that was
    // asked for.
    factory->CreateNodeFromMemory(node, &type, "c001.fsb", nullptr, 0, 0);
    ASSERT_TRUE(node);
    EXPECT_EQ(type, node->GetResourceType());
    // And the IK target limits' beside it.
    const std::uint32_t limits = T("iklb");
    ASSERT_EQ(0x696B6C62u, limits);
    R::IResourceNodeFactory* limitFactory = R::GetResourceFactorySet()->GetFactory(&limits);
    ASSERT_NE(nullptr, limitFactory);
    EXPECT_TRUE(limitFactory->TakesHandle());
    // Reuses the same reference, so the node made for "fsb" is released when the new one takes its
    // place.
    limitFactory->CreateNodeFromMemory(node, &limits, "c001.iklb", nullptr, 0, 0);
    ASSERT_TRUE(node);
    EXPECT_EQ(limits, node->GetResourceType());
}

// Global because the engine's log callback is a plain function pointer and has no way to carry a
// test object.
std::vector<std::pair<int, std::string>> gEngineLog;
int EngineCapture(const char* text, int level) {
    gEngineLog.emplace_back(level, text);
    return 0;
}

// A character's resources come from its action packs, with the name and then the name
// without its first two characters; other actors look in their own references.
TEST_F(ResourceManagerTest, ActorResourcesComeFromTheCharactersActionPacks) {
    namespace SO = Varn::Kiva::Engine::Fw::SceneObject;
    // A null actor gives null before the sources are consulted.
    EXPECT_EQ(nullptr, manager_->findActorResource(N("a1run"), T("mcb"), nullptr));
    SO::Actor hero("hero", 0, nullptr);
    SO::Actor prop("prop", 0, nullptr);
    // The packs are asked by resource kind, not by type code, so the expected entries are built
    // from this number.
    const std::int32_t mcb = getPackResourceKindFromCode(T("mcb"));
    TestNode* found = held_.make("run", "mcb");
    sources_.action = found;
    struct Case {
        const char* name;
        const char* want;  // the name the packs answer to
        bool found;
        std::vector<std::string> asks;
    };
    const std::string k = std::to_string(mcb) + ":";
    // The second row shows the retry: "a1run" misses, the first two characters are cut and "run"
    // is found. The third row fails both times, asking for "a1walk" and then "walk".
    const Case cases[] = {
        {"a1run", "a1run", true, {k + "a1run@p_hy/w_hy"}},
        {"a1run", "run", true, {k + "a1run@p_hy/w_hy", k + "run@p_hy/w_hy"}},
        {"a1walk", "run", false, {k + "a1walk@p_hy/w_hy", k + "walk@p_hy/w_hy"}},
        {"r", "run", false, {k + "r@p_hy/w_hy"}},  // no second try without two characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log of asks is compared as a whole, so it must start empty for each case.
        sources_.actionAsks.clear();
        sources_.actionName = N(c.want);
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_EQ(c.found ? found : nullptr, manager_->findActorResource(N(c.name), T("mcb"), &hero));
        EXPECT_EQ(c.asks, sources_.actionAsks);
        // The message names the resource as first requested and appears only after the last try
        // has failed; a hit on the second try stays silent.
        EXPECT_EQ(!c.found, capture.Text().find(std::string("no resource [") + c.name + "]") != std::string::npos)
            << capture.Text();
    }
    // "vins" misses stay quiet.
    {
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_EQ(nullptr, manager_->findActorResource(N("fx"), T("vins"), &hero));
        EXPECT_EQ(std::string::npos, capture.Text().find("no resource")) << capture.Text();
    }
    // Without game character data: the engine actor's references, which this one lacks.
    auto* saved = Varn::Kiva::Engine::engineLogCallback;
    Varn::Kiva::Engine::engineLogCallback = EngineCapture;
    gEngineLog.clear();
    sources_.actionAsks.clear();
    EXPECT_EQ(nullptr, manager_->findActorResource(N("a1run"), T("mcb"), &prop));
    Varn::Kiva::Engine::engineLogCallback = saved;
    // Without character data the action packs are never asked, not even once.
    EXPECT_TRUE(sources_.actionAsks.empty());
    ASSERT_EQ(1u, gEngineLog.size());
    EXPECT_EQ(3, gEngineLog[0].first);
    EXPECT_NE(std::string::npos, gEngineLog[0].second.find("ReferenceResourceが初期化されていません[prop]"));
}

// A renderer texture node for the movie surface.
class TextureTxbFactory : public R::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SG::ReferencePtr<R::ResourceNode>& out, const std::uint32_t* type, const char*,
                              const void*, std::uint32_t, std::int32_t) override {
        out = new (Mem::GetGlobalSpace(), kTag) Varn::Kiva::Engine::Dw::Renderer::TextureResourceNode();
        out->SetResourceType(*type);
    }
    bool TakesHandle() const override { return false; }
};

TEST_F(ResourceManagerTest, TheMovieTextureIsLentToTheSurfaceNode) {
    namespace Renderer = Varn::Kiva::Engine::Dw::Renderer;
    // The surface is made while a manager is constructed, so the manager has to be rebuilt after
    // the factory is replaced.
    delete manager_;
    R::GetResourceFactorySet()->RegisterFactory(T("txb"), new (Mem::GetGlobalSpace(), kTag) TextureTxbFactory());
    manager_ = new ResourceManager(nullptr);
    auto* surface = SG::DownCast<Renderer::TextureResourceNode>(
        manager_->movieNode()->FindChildResource(nullptr, N("sys_movie_surf0"), true));
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(nullptr, surface->GetTexture());
    // Stand-ins: the node never destroys a texture it does not own.
    alignas(16) static unsigned char frames[2][64];
    // Only the addresses are compared and nothing reads through them; two different ones are
    // needed to see that the second replaces the first.
    auto* first = reinterpret_cast<Varn::Kiva::Engine::Dw::RenderInterface::Texture*>(frames[0]);
    auto* second = reinterpret_cast<Varn::Kiva::Engine::Dw::RenderInterface::Texture*>(frames[1]);
    manager_->setMovieTexture(first);
    ASSERT_NE(nullptr, surface->GetHolder());
    EXPECT_EQ(first, surface->GetTexture());
    // The texture is lent, so the node must not destroy it; whoever passed it to setMovieTexture
    // remains responsible for it.
    EXPECT_FALSE(surface->GetHolder()->Owns());
    manager_->setMovieTexture(second);
    EXPECT_EQ(second, surface->GetTexture());
    // Null takes the texture back, and the node is then empty as it was at the start.
    manager_->setMovieTexture(nullptr);
    EXPECT_EQ(nullptr, surface->GetTexture());
}

TEST_F(ResourceManagerTest, TheDirectChildSearchStops) {
    // The call runs in a child process that is expected to die with this text on its error output,
    // so the manager of this process carries on unharmed.
    EXPECT_DEATH(manager_->FindChild("x", nullptr), "direct-child search");
}

// Holds loader 5 until released, so a later command stays queued.
class Gate : public AsyncLoadListener {
public:
    // Static because the loader manager creates the listener itself and the test has no object to
    // set. The wait in onStart has no time limit, so loader 5 goes no further until this turns
    // true.
    static inline std::atomic<bool> open{false};
    void onStart() override {
        while (!open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void onComplete() override {}
};

// Polls once a millisecond for up to ten seconds. The condition is tested before the clock, so one
// that already holds returns true at once.
template <class F>
bool Eventually(F condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST_F(ResourceManagerTest, APackCountsAsLoadedOnceLoaderFiveHasRunItsCommand) {
    loaders_ = new AsyncLoaderManager;
    manager_->setAsyncLoaders(loaders_);
    // The flag outlives a single test, so it is closed again before the gate is queued.
    Gate::open = false;
    AsyncLoader* five = loaders_->loader(5);
    // Must be queued before the pack: the loader stops in the gate and the pack's command stays
    // behind it, which keeps the pack pending for the checks below.
    five->requestNotify(loaders_->newListener<Gate>());
    ASSERT_TRUE(manager_->RequestPack("ev_z010_010_b00"));
    EXPECT_EQ(1, manager_->pendingPackCount());
    EXPECT_FALSE(manager_->IsPackLoaded("ev_z010_010_b00"));
    // Loaded here means that nothing is pending for the path, so a pack that was never requested
    // also counts.
    EXPECT_TRUE(manager_->IsPackLoaded("ev_z020_020_b00"));  // never requested
    Gate::open = true;
    EXPECT_TRUE(Eventually([&] { return manager_->IsPackLoaded("ev_z010_010_b00"); }));
    EXPECT_EQ(0, manager_->pendingPackCount());
    // Waits until the loader has neither queued nor running work before TearDown deletes it.
    EXPECT_TRUE(Eventually([&] { return five->isIdle(0) && !five->isExecuting(0); }));
}

TEST_F(ResourceManagerTest, APackPathWithoutAnAliasIsReportedAndNothingIsQueued) {
    loaders_ = new AsyncLoaderManager;
    manager_->setAsyncLoaders(loaders_);
    plat::os::testing::DebugOutputCapture capture;
    // The sources know no alias for this path, so the request is refused before anything reaches
    // loader 5.
    EXPECT_FALSE(manager_->RequestPack("ev_z999_999_b00"));
    manager_->ReleasePack("ev_z999_999_b00");
    EXPECT_EQ(0, manager_->pendingPackCount());
    EXPECT_TRUE(loaders_->loader(5)->isIdle(0));
    // The text is one character short of the path, so it matches whether the report prints all 15
    // characters or only 14.
    EXPECT_NE(std::string::npos, capture.Text().find("[ev_z999_999_b0"));
    // A null path is refused in the same way, with false.
    EXPECT_FALSE(manager_->RequestPack(nullptr));
}

TEST_F(ResourceManagerTest, OnlyOneManagerIsPublished) {
    EXPECT_EQ(manager_, getResourceManager());
    // The first manager stays published both while the second exists and after it is deleted, so
    // destroying an unpublished manager must not clear the pointer.
    ResourceManager* second = new ResourceManager(nullptr);
    EXPECT_EQ(manager_, getResourceManager());
    delete second;
    EXPECT_EQ(manager_, getResourceManager());
}

}  // namespace
