// The package player over a folder tree the test writes: package lists from the list writer,
// effect and texture files from the resource writers, the walk over the tree, shared entries,
// the state machine from load to unload (end, time limit, restart), the status lines, and
// damaged lists; and over the demo folder the tools write.
#include "EffectNodeScope.h"
#include "LogCapture.h"

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/KivaVfx/Kax/Debug/VeffbinPlayer.h>
#include <Kiva/Engine/KivaVfx/RenderInterface/Core.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/IVfxObject/IResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>

#include <writers/PklWriter.h>
#include <writers/VeffWriter.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace P = Varn::Kiva::Engine::KivaVfx::Kax::Debug;
namespace IV = Varn::Kiva::Engine::Vfx::IVfxObject;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace Mat = Varn::Kiva::Engine::Vfx::VfxResourceModel::Material;
namespace VMem = Varn::Kiva::Engine::Vfx::Common::Memory;
using namespace vfxtest::nodes;
using fixtures::PklEntry;
using fixtures::WritePkl;

// Binary mode keeps the bytes as given on every platform, which both the effect files and the
// exact list lengths need. An existing file is replaced. The folder has to exist already: a failed
// open is not reported here and shows up only in the test's later checks.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Gives the plain effect of the node scope another rid, so that the two files differ in the name
// they carry and not in how they play.
std::string Veff(const char* rid) {
    fixtures::VeffDescription d = vfxtest::scope::Plain();
    d.rid = rid;
    const std::vector<std::uint8_t> bytes = fixtures::VeffWriter(d).Build(1);
    return std::string(bytes.begin(), bytes.end());
}

// Takes all 16 characters without looking for a terminator, so the padding spaces remain: the id
// of "spark" comes back with eleven spaces after it.
std::string Id(const P::PklFile& f) { return std::string(reinterpret_cast<const char*>(f.id), 16); }

// A folder with the effects the lists name: "spark.ps3.veff" and "flash.ps3.veff".
class VeffbinPlayerTest : public ::testing::Test {
protected:
    // The lists name "spark.*.veff", and the first ".*." is rewritten to ".ps3.", so the files
    // have to carry that form on disk to be found.
    void SetUp() override {
        WriteFile(Root() + "/spark.ps3.veff", Veff("spark"));
        WriteFile(Root() + "/flash.ps3.veff", Veff("flash"));
    }
    std::string Root() const { return folder.Path(); }
    // The engine's frame comes first, so an effect that it lets go during the frame is already
    // gone when the player updates, and the player can move on within the same call.
    void Frame(P::VeffbinPlayer& player) {
        scope.Frame();
        player.Update(5000);
    }
    plat::fs::testing::TempFolder folder;
    // Declared after folder and so destroyed before it: the effects are gone before the files are
    // removed.
    NodeScope scope;
};

TEST_F(VeffbinPlayerTest, PlaysEveryPackageOfTheTreeInOrderToItsEnd) {
    // root: a.pkl (spark); sub/b.pkl (flash); empty/ has none.
    WriteFile(Root() + "/a.pkl", WritePkl({{"spark", "veff", "spark.*.veff"}}));
    ASSERT_TRUE(plat::fs::createFolder((Root() + "/sub").c_str()) != plat::fs::CreateResult::Failed);
    ASSERT_TRUE(plat::fs::createFolder((Root() + "/empty").c_str()) != plat::fs::CreateResult::Failed);
    WriteFile(Root() + "/sub/b.pkl", WritePkl({{"flash", "veff", "flash.*.veff"}}));
    std::unique_ptr<P::VeffbinPlayer> player = P::CreateVeffbinPlayerFromFolder(Root().c_str());
    ASSERT_NE(player, nullptr);
    // Counts packages, not folders: a.pkl and sub/b.pkl make two, while "empty" adds nothing and
    // still appears among the children below.
    EXPECT_EQ(player->GetTotal(), 2);
    // Ten seconds for 3,000,000 ticks means 300,000 ticks a second, so a step of 5,000 is a
    // sixtieth of a second and the limit is 600 frames away.
    EXPECT_EQ(player->timeLimit, 3000000) << "ten seconds";
    ASSERT_EQ(player->root.children.size(), 2u);
    EXPECT_EQ(player->root.children[0]->name, "empty") << "children in name order";

    vfxtest::LogCapture log;
    ASSERT_TRUE(player->Play(0));
    std::vector<std::string> played;
    for (int frame = 0; frame < 40 && player->IsPlaying(); ++frame) {
        // The life runs in frames 0 to 4 of each ten and is off in frames 5 to 9. Each off stretch
        // lets the current effect end, and the next on stretch lets the following one live. Forty
        // frames hold four such rounds, enough for two packages.
        vfxtest::scope::root.lifeRunning = frame % 10 < 5;
        Frame(*player);
        // GetEffect is tested first, so the current package is read only while an effect exists. A
        // path is added only when it differs from the last one, which turns many frames of one
        // package into one entry.
        if (player->GetEffect() && (played.empty() || played.back() != player->GetCursor().CurrentPackage()->GetPath()))
            played.push_back(player->GetCursor().CurrentPackage()->GetPath());
    }
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(played, (std::vector<std::string>{Root() + "/a.pkl", Root() + "/sub/b.pkl"}));
    EXPECT_TRUE(log.Contains("[VeffbinPlayer] play end."));
    EXPECT_EQ(player->resources.GetEntryCount(), 0u) << "every package unloaded";
    EXPECT_TRUE(scope.effects.context->GetList(vfxtest::scope::Kax::kListAll).IsEmpty());
}

// The demo folder written by "vireo-pack" (list, effect, texture, model): the effect is built
// from its own tables (not the stand-in), its references are the package's, and it plays out.
TEST_F(VeffbinPlayerTest, TheDemoFolderOfTheToolsPlaysItsEffectToItsEnd) {
    // The model is built on the render device with the default material parameters.
    struct Device {
        // Sets up what building a model needs: the device first, then the singletons, then the
        // material parameter table, which has to exist before the defaults are registered and
        // their indices cached.
        Device() {
            RI::Initialize();
            RI::CreateDevice(0, 0);
            RI::ResetDeviceState();
            ::Varn::Kiva::Engine::KivaVfx::RenderInterface::CreateSingletons();
            Mat::CreateMaterialParameterTable();
            Mat::RegisterDefaultMaterialParameters();
            Mat::CacheMaterialParameterIndices();
            // temporal is declared below but is already allocated here, because members are
            // initialised before the constructor's body runs.
            VMem::SetTemporalBuffer(temporal.data(), temporal.size());
        }
        ~Device() {
            // The buffer is withdrawn before temporal is freed, and the singletons go before the
            // device that they were created on.
            VMem::ClearTemporalBuffer();
            ::Varn::Kiva::Engine::KivaVfx::RenderInterface::DestroySingletons();
            RI::Finalize();
        }
        std::vector<std::uint8_t> temporal = std::vector<std::uint8_t>(64 * 1024);
    } device;
    // Declared after device, so the player and its resources are destroyed while the render device
    // still exists.
    std::unique_ptr<P::VeffbinPlayer> player = P::CreateVeffbinPlayerFromFolder(VIREO_DEMO_VEFFBIN);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->GetTotal(), 1);
    vfxtest::LogCapture log;
    ASSERT_TRUE(player->Play(0));
    // Play only starts the state machine; the package is loaded and its effect created by the next
    // update. A step of 0 does that without using up any of the time limit.
    player->Update(0);
    ASSERT_NE(player->GetEffect(), nullptr);
    EXPECT_EQ(player->resources.GetEntryCount(), 3u) << "texture, model and effect";
    const auto* resource = player->GetCursor().CurrentPackage()->GetEffectResource();
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(resource->GetEffectData(), nullptr);
    EXPECT_TRUE(resource->GetEffectData()->IsConformable());
    ::FixedName name{};
    // Names are compared over the full 16 characters, so "md_spark" is written with its eight
    // trailing spaces.
    std::memcpy(name.chars, "md_spark        ", 16);
    EXPECT_NE(player->resources.FindResource(IV::kResourceTypeVmdl, name), nullptr);
    std::memcpy(name.chars, "tx_spark        ", 16);
    EXPECT_NE(player->resources.FindResource(IV::kResourceTypeVtex, name), nullptr);
    for (int frame = 0; frame < 40 && player->IsPlaying(); ++frame) {
        // Keeps the life running for five frames and then off for good, so the one effect ends by
        // itself. Even all 40 frames are 200,000 ticks, far below the default limit, so a
        // "timeout." line would mean the limit was not respected.
        vfxtest::scope::root.lifeRunning = frame < 5;
        Frame(*player);
    }
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(log.Contains("[VeffbinPlayer] play end."));
    EXPECT_FALSE(log.Contains("timeout."));
    EXPECT_EQ(player->resources.GetEntryCount(), 0u);
    // Each logged line has to be free of both texts; printing the line on failure shows which one
    // broke the rule.
    for (const vfxtest::LoggedLine& line : vfxtest::LogCapture::Lines())
        EXPECT_TRUE(line.text.find("[vfx.w1]") == std::string::npos &&
                    line.text.find("dummy") == std::string::npos)
            << line.text;
}

TEST_F(VeffbinPlayerTest, TheManagerUpdatesAnAttachedPlayerAndAStartPastTheLastEndsAtOnce) {
    WriteFile(Root() + "/a.pkl", WritePkl({{"spark", "veff", "spark.*.veff"}}));
    std::unique_ptr<P::VeffbinPlayer> player = P::CreateVeffbinPlayerFromFolder(Root().c_str());
    ASSERT_NE(player, nullptr);
    scope.effects.effects.SetPackagePlayer(player.get());
    // Start index 5 is past the single package, yet Play accepts it and the player counts as
    // playing. The end is found at the next update, here made by the manager in EndedGcPhase
    // rather than by the test.
    ASSERT_TRUE(player->Play(5));
    EXPECT_TRUE(player->IsPlaying());
    scope.effects.effects.EndedGcPhase();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->GetEffect(), nullptr);
    // The manager was given a plain pointer, and the player dies at the end of this test before
    // the scope does, so it has to be detached first.
    scope.effects.effects.SetPackagePlayer(nullptr);

    // A player made without a folder has no package tree, so Play refuses instead of starting and
    // ending at once.
    P::VeffbinPlayer unready;
    EXPECT_FALSE(unready.Play(0)) << "not ready";
}

TEST_F(VeffbinPlayerTest, AnEffectPastTheTimeLimitIsReleasedAndTheEndWaitsForTheRelease) {
    WriteFile(Root() + "/a.pkl", WritePkl({{"spark", "veff", "spark.*.veff"}}));
    std::unique_ptr<P::VeffbinPlayer> player = P::CreateVeffbinPlayerFromFolder(Root().c_str());
    ASSERT_NE(player, nullptr);
    // With steps of 5,000 the elapsed time goes 5,000, 10,000, 15,000, so the limit of 12,000 is
    // passed at the third step and not before.
    player->timeLimit = 12000;
    ASSERT_TRUE(player->Play(0));
    player->Update(0);
    ASSERT_NE(player->GetEffect(), nullptr);
    EXPECT_EQ(player->GetState(), P::VeffbinPlayer::kPlaying);
    vfxtest::LogCapture log;
    // The player alone is updated here, without scope.Frame. The engine stands still, so the
    // effect cannot end by itself and the release can come only from the time limit.
    player->Update(5000);
    player->Update(5000);
    EXPECT_FALSE(log.Contains("timeout."));
    player->Update(5000);
    EXPECT_TRUE(log.Contains("[VeffbinPlayer] timeout."));
    EXPECT_EQ(player->GetState(), P::VeffbinPlayer::kPlaying) << "until the engine lets the effect go";
    // The player is not updated between this frame and the two checks, so it is the engine's
    // release of the effect that moves the state to kUnload. The update after that unloads the
    // package and, with no other left, ends the run.
    scope.Frame();
    EXPECT_EQ(player->GetEffect(), nullptr);
    EXPECT_EQ(player->GetState(), P::VeffbinPlayer::kUnload);
    player->Update(0);
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(VeffbinPlayerTest, PlayWhilePlayingRestartsOnceTheEffectIsGone) {
    WriteFile(Root() + "/a.pkl", WritePkl({{"spark", "veff", "spark.*.veff"}}));
    std::unique_ptr<P::VeffbinPlayer> player = P::CreateVeffbinPlayerFromFolder(Root().c_str());
    ASSERT_TRUE(player->Play(0));
    player->Update(0);
    ASSERT_NE(player->GetEffect(), nullptr);
    vfxtest::LogCapture log;
    // Play during a run succeeds but does not load at once: it releases the running effect and
    // waits in kRestart. The old package's resources must not go while that effect still uses
    // them.
    ASSERT_TRUE(player->Play(0));
    EXPECT_TRUE(log.Contains("[VeffbinPlayer] play retry."));
    EXPECT_EQ(player->GetState(), P::VeffbinPlayer::kRestart);
    // No engine frame has run since the release, so the effect is still alive and this update must
    // leave the entry in place.
    player->Update(0);
    EXPECT_EQ(player->resources.GetEntryCount(), 1u) << "held while the released effect lives";
    scope.Frame();
    // After the engine's frame the effect is gone, so this update unloads and moves to kLoad;
    // loading itself takes the next update.
    player->Update(0);
    EXPECT_EQ(player->GetState(), P::VeffbinPlayer::kLoad);
    player->Update(0);
    EXPECT_NE(player->GetEffect(), nullptr) << "the start package plays again";
}

TEST_F(VeffbinPlayerTest, PackagesNamingOneFileShareItsEntry) {
    const std::string list = WritePkl({{"spark", "veff", "spark.*.veff"}});
    WriteFile(Root() + "/a.pkl", list);
    WriteFile(Root() + "/b.pkl", list);
    P::PackageResourceSet set;
    set.root = Root();
    // Both packages refer to set, which is declared before them and therefore outlives them.
    P::Pkl a(&set, Root() + "/a.pkl"), b(&set, Root() + "/b.pkl");
    ASSERT_TRUE(a.CreateResources());
    ASSERT_TRUE(b.CreateResources());
    // Both lists resolve to the same file, so the second package takes the existing entry and
    // raises its use count to 2 instead of loading again. Each release lowers the count by one,
    // and the entry disappears at zero.
    EXPECT_EQ(set.GetEntryCount(), 1u);
    ASSERT_EQ(a.GetEntries().size(), 1u);
    EXPECT_EQ(a.GetEntries()[0], b.GetEntries()[0]);
    EXPECT_EQ(a.GetEntries()[0]->GetUseCount(), 2u);
    EXPECT_NE(a.GetEffectResource(), nullptr);
    a.ReleaseResources();
    EXPECT_EQ(set.GetEntryCount(), 1u) << "the second package still uses it";
    EXPECT_EQ(b.GetEntries()[0]->GetUseCount(), 1u);
    ::FixedName name{};
    // The rest of name is zero bytes, and the stored id is padded with spaces, so the two differ
    // from the sixth character on.
    std::memcpy(name.chars, "spark", 5);
    EXPECT_EQ(set.FindResource(IV::kResourceTypeVeff, name), nullptr) << "ids are the list's 16 characters";
    std::memcpy(name.chars, "spark           ", 16);
    EXPECT_EQ(set.FindResource(IV::kResourceTypeVeff, name), b.GetEntries()[0]->GetNode());
    b.ReleaseResources();
    EXPECT_EQ(set.GetEntryCount(), 0u);
}

TEST_F(VeffbinPlayerTest, DamagedListsFallBackWithoutStopping) {
    struct Case {
        const char* what;
        std::string list;
        bool created;
        bool effect;
        const char* logged;
    };
    P::PackageResourceSet set;
    set.root = Root();
    std::string big(200, 'x');
    // Smaller than the 200 characters of big, so the first case is refused for its size before any
    // parsing.
    set.textCapacity = 128;
    // Only the oversized list makes CreateResources fail. The others report success with no
    // effect, because a bad entry is logged and passed over while the package itself stays usable.
    const Case cases[] = {
        {"larger than the buffer", big, false, false, "larger than the text buffer"},
        {"cut after 20 characters", std::string("#file,\"spark           \"", 20), true, false, "is cut short"},
        {"no closing quote", "#file,\"spark           \",\"veff\",\"spark.*.veff", true, false, "no closing quote"},
        {"no .*.", WritePkl({{"spark", "veff", "spark.veff"}}), true, false, "has no \".*.\""},
        {"type abcd", WritePkl({{"spark", "abcd", "spark.*.veff"}}), true, false, "unknown type"},
        {"last entry a model", WritePkl({{"spark", "vmdl", "spark.*.veff"}}), true, false, "[Pkl] non sgnode."},
        {"unreadable file", WritePkl({{"gone", "veff", "gone.*.veff"}}), true, false, "load file error."},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new file name for each case keeps a list from being confused with that of an earlier
        // case.
        const std::string path = Root() + "/damaged" + std::to_string(n++) + ".pkl";
        WriteFile(path, c.list);
        P::Pkl package(&set, path);
        vfxtest::LogCapture log;
        EXPECT_EQ(package.CreateResources(), c.created) << c.what;
        EXPECT_EQ(package.GetEffectResource() != nullptr, c.effect) << c.what;
        EXPECT_TRUE(log.Contains(c.logged)) << c.what;
        package.ReleaseResources();
        // Picks out the 200-character list: once it has been tried, the usual capacity returns, so
        // that the later cases reach the parser instead of stopping at the size check.
        if (c.list.size() > 100) set.textCapacity = P::PackageResourceSet::kTextCapacity;
    }
    // The set is shared by all the cases, so an entry that any of them left behind would show
    // here.
    EXPECT_EQ(set.GetEntryCount(), 0u);
    P::Pkl missing(&set, Root() + "/no-such.pkl");
    EXPECT_FALSE(missing.CreateResources());
}

TEST(PackageListParse, PathsAreRewrittenCutAndRooted) {
    struct Case {
        std::string path;
        const char* root;
        std::vector<std::string> prefixes;
        std::string expected;
    };
    // The prefix case passes over "none/", which does not occur, and cuts after the second
    // "data/", leaving "fx.*.veff". In the rooted case the root, a slash, the folder "sub/" and
    // the path are joined in that order.
    const Case cases[] = {
        {"fx.*.veff", "", {}, "fx.ps3.veff"},
        {"a.*.b.*.veff", "", {}, "a.ps3.b.*.veff"},  // the first only
        {"data\\fx\\spark.*.veff", "", {}, "data/fx/spark.ps3.veff"},
        {"x/data/y/data/fx.*.veff", "", {"none/", "data/"}, "fx.ps3.veff"},  // after the last occurrence
        {"fx.*.veff", "/root", {}, "/root/sub/fx.ps3.veff"},
    };
    for (const Case& c : cases) {
        const std::string text = WritePkl({{"spark", "veff", c.path}});
        // The folder is passed only together with a root, so the cases without one show the bare
        // rewritten path.
        const std::vector<P::PklFile> files =
            P::ParsePackageList(text.data(), text.size(), "t.pkl", c.root, *c.root ? "sub/" : "", c.prefixes);
        // Has to stop the test on failure, because files[0] is read right after it.
        ASSERT_EQ(files.size(), 1u) << c.path;
        EXPECT_EQ(files[0].path, c.expected) << c.path;
        EXPECT_EQ(files[0].type, IV::kResourceTypeVeff);
        EXPECT_EQ(Id(files[0]), "spark           ");
    }
    // Text between entries is ignored; each search resumes 23 characters after the hit.
    const std::string two = "header\n" + WritePkl({{"tex", "vtex", "t.*.vtex"}, {"fx", "veff", "f.*.veff"}}, "");
    // The header line must not yield an entry, and the second entry must still be found after the
    // first, which the count of two checks.
    const std::vector<P::PklFile> files = P::ParsePackageList(two.data(), two.size(), "t.pkl", "", "", {});
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].type, IV::kResourceTypeVtex);
    EXPECT_EQ(files[1].path, "f.ps3.veff");
}

TEST_F(VeffbinPlayerTest, TheStatusShowsTheDirectoryAndThePackage) {
    WriteFile(Root() + "/a.pkl", WritePkl({{"spark", "veff", "spark.*.veff"}}));
    std::unique_ptr<P::VeffbinPlayer> player = P::CreateVeffbinPlayerFromFolder(Root().c_str());
    // The printing lambda has no captures so that it can be passed as a plain function, and such a
    // lambda can reach only variables with static storage. A static list survives from one run to
    // the next, hence the clear.
    static std::vector<std::tuple<std::string, int, int>> lines;
    lines.clear();
    auto print = [](const char* text, std::int32_t x, std::int32_t y) { lines.emplace_back(text, x, y); };
    // Lines are 16 apart: the directory at y 20, the package at 36, and the result 52 is where a
    // caller can go on. The package line is also indented by 16, from x 10 to 26.
    EXPECT_EQ(player->DrawStatus(10, 20, print), 52);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::make_tuple("directory(" + Root() + ")", 10, 20));
    EXPECT_EQ(lines[1], std::make_tuple(std::string("stop(1)"), 26, 36));
    lines.clear();
    ASSERT_TRUE(player->Play(0));
    player->Update(0);
    EXPECT_EQ(player->DrawStatus(10, 20, print), 52);
    ASSERT_EQ(lines.size(), 2u);
    // Once playing, the line shows the index of the current package before the total, so the first
    // of one reads 0/1, and the rid keeps its padding to 16 characters.
    EXPECT_EQ(std::get<0>(lines[1]), "play(0/1), rid(spark           )");
    EXPECT_EQ(std::get<2>(lines[1]) - std::get<2>(lines[0]), 16);
}

}  // namespace
