// The connector's slots and the default set-up and tear-down of the bridge managers.
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Lay/Default/External/Dw/LayDrawManager.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/LayPhysicsManager.h>
#include <Kiva/Engine/Lay/Default/External/Sd/LaySoundManager.h>
#include <Kiva/Engine/Lay/Default/External/Vfx/LayEffectManager.h>
#include <Kiva/Engine/Lay/Default/External/LayExternalManagerConnector.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../memory/LogCapture.h"

namespace {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace CE = Lay::External;
namespace DE = Varn::Kiva::Engine::Lay::Default::External;

using Trace = std::vector<std::string>;

// Checks how long the four bridge managers live, from layout initialisation to termination. The
// set-up callback fills the draw, sound, effect and physics slots and installs a connector, and
// the termination callback deletes the managers. The slots are shared by all connectors, so a
// connector built locally in a test shows what they hold. The doubles write their name to a trace
// when destroyed, which makes both the deletion and its order visible.
struct DrawDouble : Lay::LayoutMemoryObject, CE::ILayDrawManager {
    explicit DrawDouble(Trace* t) : trace(t) {}
    ~DrawDouble() override { trace->push_back("draw"); }
    void Reset() override {}
    Trace* trace;
};
struct SoundDouble : Lay::LayoutMemoryObject, CE::ILaySoundManager {
    explicit SoundDouble(Trace* t) : trace(t) {}
    ~SoundDouble() override { trace->push_back("sound"); }
    void Reset() override {}
    Trace* trace;
};
struct EffectDouble : Lay::LayoutMemoryObject, CE::ILayEffectManager {
    explicit EffectDouble(Trace* t) : trace(t) {}
    ~EffectDouble() override { trace->push_back("effect"); }
    void Reset() override {}
    Trace* trace;
};
// The real physics bridge, recording its deletion.
struct PhysicsDouble : DE::Kinet::LayPhysicsManager {
    explicit PhysicsDouble(Trace* t) : trace(t) {}
    // Runs ahead of the real bridge's destructor, so the entry is written even before the base
    // part is taken down.
    ~PhysicsDouble() override { trace->push_back("physics"); }
    Trace* trace;
};

class ExternalConnectorTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Covers tests that leave the layout system running, or that stop early on a failed
        // ASSERT. Tests that already terminated it skip this call.
        if (Lay::GetLayoutSystem() || Lay::GetLayoutWorld()) Lay::TerminateLayoutSystem(&DE::TerminateDefaultExternalManagers);
        // The slots outlast a single test, so they are emptied to keep one test's managers from
        // showing up in the next.
        DE::testing::InstallExternalManagers(nullptr, nullptr, nullptr, nullptr);
        Lay::SetLayoutMemoryRemainCheck(false);
    }
    static void ExpectAllNull(CE::ILayExternalManagerConnector& c) {
        EXPECT_EQ(c.GetDrawManager(), nullptr);
        EXPECT_EQ(c.GetSoundManager(), nullptr);
        EXPECT_EQ(c.GetEffectManager(), nullptr);
        EXPECT_EQ(c.GetPhysicsManager(), nullptr);
    }
    memtest::LogCapture quiet_;
};

TEST_F(ExternalConnectorTest, GettersAnswerNullBeforeSetUp) {
    // No layout system has been initialised here: a connector can be built and asked at any time
    // and reports empty slots as null.
    DE::LayExternalManagerConnector connector;
    ExpectAllNull(connector);
}

TEST_F(ExternalConnectorTest, SetUpInstallsThePhysicsBridgeBehindAnOwnedConnector) {
    ASSERT_EQ(Lay::InitializeLayoutSystem(&DE::SetupDefaultExternalManagers, nullptr), 0);
    CE::ILayExternalObjectManager* external = Lay::GetLayExternalObjectManager();
    ASSERT_NE(external, nullptr);
    ASSERT_NE(external->GetConnector(), nullptr);
    // The casts check for the concrete default classes, since a non-null pointer alone would also
    // fit another implementation of the interface.
    EXPECT_NE(dynamic_cast<DE::Kinet::LayPhysicsManager*>(external->GetPhysicsManager()), nullptr);
    EXPECT_NE(dynamic_cast<DE::Dw::LayDrawManager*>(external->GetDrawManager()), nullptr);
    EXPECT_EQ(Lay::GetLayoutDrawManager(), external->GetDrawManager());
    EXPECT_NE(dynamic_cast<DE::Sd::LaySoundManager*>(external->GetSoundManager()), nullptr);
    auto* effects = dynamic_cast<DE::Vfx::LayEffectManager*>(external->GetEffectManager());
    ASSERT_NE(effects, nullptr);
    EXPECT_NE(effects->GetManipulatorFactory(), nullptr);
    external->ResetManagers();
}

TEST_F(ExternalConnectorTest, SetUpTwiceDeletesTheFirstSetAndLeavesNothingBehind) {
    ASSERT_EQ(Lay::InitializeLayoutSystem(&DE::SetupDefaultExternalManagers, nullptr), 0);
    CE::ILayExternalManagerConnector* firstConnector = Lay::GetLayExternalObjectManager()->GetConnector();
    ASSERT_NE(firstConnector, nullptr);
    Trace trace;
    // The doubles come from tagged layout memory because the bridge code deletes them, and because
    // the remain check at termination then covers them too.
    auto* installed = new (Lay::LayTag("Kiva.Lay.Extrn.Kinet")) PhysicsDouble(&trace);
    auto* draw = new (Lay::LayTag("Kiva.Lay.Extrn.Dw")) DrawDouble(&trace);
    ASSERT_NE(installed, nullptr);
    ASSERT_NE(draw, nullptr);
    // Sound and effect are left empty on purpose, so the second set-up meets filled and empty
    // slots alike.
    DE::testing::InstallExternalManagers(draw, nullptr, nullptr, installed);
    EXPECT_TRUE(DE::SetupDefaultExternalManagers(nullptr));
    EXPECT_EQ(trace, (Trace{"draw", "physics"})) << "the managers already in the slots are replaced";
    // Built after the second set-up and never told about it, yet it must find the new physics
    // manager through the shared slots.
    DE::LayExternalManagerConnector connector;
    ASSERT_NE(connector.GetPhysicsManager(), nullptr);

    // The remain check at termination lists every layout block still in use, so a manager
    // or connector of the first set that was not deleted would show up here.
    memtest::LogCapture log;
    EXPECT_EQ(Lay::TerminateLayoutSystem(&DE::TerminateDefaultExternalManagers), 0);
    ExpectAllNull(connector);
    EXPECT_EQ(Lay::GetLayExternalObjectManager(), nullptr);
    EXPECT_EQ(Lay::GetLayoutMemoryBackingSpace(), nullptr);
    // The heading proves that the check really ran. Without it, the missing "InUse" below would
    // say nothing about leftover blocks.
    EXPECT_NE(log.Text().find("===Lay Memory Remain Check...\n"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("InUse"), std::string::npos) << log.Text();
}

TEST_F(ExternalConnectorTest, TearDownDeletesPhysicsEffectSoundDrawInThisOrder) {
    ASSERT_EQ(Lay::InitializeLayoutSystem(&DE::SetupDefaultExternalManagers, nullptr), 0);
    Trace trace;
    // The arguments go draw, sound, effect, physics. Termination deletes in the opposite order,
    // which the trace below fixes.
    DE::testing::InstallExternalManagers(new (Lay::LayTag("Kiva.Lay.Extrn.Dw")) DrawDouble(&trace),
                                         new (Lay::LayTag("Kiva.Lay.Extrn.Sd")) SoundDouble(&trace),
                                         new (Lay::LayTag("Kiva.Lay.Extrn.Vfx")) EffectDouble(&trace),
                                         new (Lay::LayTag("Kiva.Lay.Extrn.Kinet")) PhysicsDouble(&trace));
    CE::ILayExternalObjectManager* external = Lay::GetLayExternalObjectManager();
    // The object manager reaches the doubles although it was set up before they were installed,
    // because it reads the slots at the time of the call.
    EXPECT_NE(external->GetDrawManager(), nullptr);
    EXPECT_NE(external->GetSoundManager(), nullptr);
    EXPECT_NE(external->GetEffectManager(), nullptr);
    EXPECT_NE(external->GetPhysicsManager(), nullptr);

    EXPECT_EQ(Lay::TerminateLayoutSystem(&DE::TerminateDefaultExternalManagers), 0);
    // Comparing the whole trace checks the order and also that each manager is deleted exactly
    // once: a second deletion would add a fifth entry.
    EXPECT_EQ(trace, (Trace{"physics", "effect", "sound", "draw"}));
    DE::LayExternalManagerConnector connector;
    ExpectAllNull(connector);
    EXPECT_EQ(Lay::GetLayExternalObjectManager(), nullptr) << "the default termination ran";
    EXPECT_EQ(Lay::GetLayoutWorld(), nullptr);
}

}  // namespace
