/*
 * Checks the bus manager and the listener against recording proxies, then the proxies themselves
 * against the running sound driver. In the recording half, each manager call turns into text lines
 * or stored matrices, and a test compares what has gathered since it last looked. In the driver
 * half, the sound system is initialised from a short bus configuration before each test and shut
 * down after it. Both halves build on the heap fixture, whose set-up runs first and whose
 * tear-down runs last.
 */
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <app/common/sound/BusManager.h>
#include <app/common/sound/Listener.h>
#include <app/common/sound/driver/BusProxy.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>
#include <plat/os/Process.h>

#include <cmath>
#include <string>
#include <vector>

#include "SoundTestHeaps.h"

using namespace vireo::sound;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every proxy call as one line.
class RecordingBusProxy final : public driver::IBusProxy {
public:
    explicit RecordingBusProxy(std::vector<std::string>* lines) : lines_(lines) {}
    void setVolume(std::int32_t bus, float volume, float) override {
        lines_->push_back("volume " + std::to_string(bus) + " " + std::to_string(volume));
    }
    void pause(std::int32_t bus, float) override { lines_->push_back("pause " + std::to_string(bus)); }
    void pauseHard(std::int32_t bus, float) override { lines_->push_back("hard " + std::to_string(bus)); }
    void resume(std::int32_t bus, float) override { lines_->push_back("resume " + std::to_string(bus)); }
    void stopSounds(std::int32_t bus, float) override { lines_->push_back("stop " + std::to_string(bus)); }

private:
    std::vector<std::string>* lines_;
};

using Lines = std::vector<std::string>;

class BusManagerTest : public SoundHeapsTest {
protected:
    // The proxy writes into the fixture's lines member, which outlives the manager, so calls the
    // manager makes while being deleted still have somewhere to go.
    void SetUp() override {
        SoundHeapsTest::SetUp();
        manager = new BusManager(new RecordingBusProxy(&lines));
    }
    void TearDown() override {
        delete manager;
        SoundHeapsTest::TearDown();
    }
    // Swapping hands over the recorded lines and leaves the member empty, so each expectation sees
    // just the calls made since the previous take().
    Lines take() {
        Lines out;
        out.swap(lines);
        return out;
    }
    Lines lines;
    BusManager* manager = nullptr;
};

// The arguments are layer, bus, volume and a time. Manager bus numbers and driver bus numbers are
// different sets: manager bus 2 drives driver buses 2 and 10 to 13 itself, and 8 and 9 are reached
// as well.
TEST_F(BusManagerTest, DriverBusesReceiveTheProductOfTheirOwnerAndItsParent) {
    manager->setVolume(0, 2, 0.5f, 0.0f);
    EXPECT_EQ(take(), (Lines{"volume 2 0.500000", "volume 8 0.500000", "volume 9 0.500000", "volume 10 0.500000",
                             "volume 11 0.500000", "volume 12 0.500000", "volume 13 0.500000"}));
    // Manager bus 9 drives driver bus 8 and has bus 2 as its parent, so the driver gets 0.5 * 0.5
    // = 0.25.
    manager->setVolume(0, 9, 0.5f, 0.0f);
    EXPECT_EQ(take(), (Lines{"volume 8 0.250000"}));
    // Layers on one bus multiply too: 0.5 on layer 0, 0.5 on layer 3 and the parent's 0.5 give
    // 0.125. The parent's own result stays at 0.5.
    manager->setVolume(3, 9, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(manager->getEffectiveVolume(9), 0.125f);
    EXPECT_FLOAT_EQ(manager->getEffectiveVolume(2), 0.5f);
    EXPECT_FLOAT_EQ(manager->getLayerVolume(3, 9), 0.5f);
    manager->setVolume(8, 2, 1.0f, 0.0f);  // exactly 1.0 is allowed
    EXPECT_FLOAT_EQ(manager->getLayerVolume(8, 2), 1.0f);
    // Out-of-range input ends the program instead of being clamped. Layer 8 was accepted just
    // above, so 9 is the first layer refused.
    EXPECT_DEATH(manager->setVolume(0, 2, 1.01f, 0.0f), "above 1.0");
    EXPECT_DEATH(manager->setVolume(9, 2, 0.5f, 0.0f), "out of range");
    EXPECT_DEATH(manager->getEffectiveVolume(23), "out of range");
}

// Manager bus 3 drives driver buses 3 and 14. The hard pause on layer 4 is sent although layer 1
// has already paused them, and a resume is sent once no layer holds the bus any more.
TEST_F(BusManagerTest, LayeredPausesNestAndAParentsPauseHoldsItsChildren) {
    manager->pauseBus(1, 3, 0.0f, false);
    manager->pauseBus(4, 3, 0.0f, true);
    EXPECT_EQ(take(), (Lines{"pause 3", "pause 14", "hard 3", "hard 14"}));
    manager->resumeBus(1, 3, 0.0f);
    EXPECT_EQ(take(), Lines{}) << "layer 4 still pauses bus 3";
    manager->resumeBus(4, 3, 0.0f);
    EXPECT_EQ(take(), (Lines{"resume 3", "resume 14"}));

    manager->pauseBus(0, 2, 0.0f, false);
    manager->pauseBus(2, 9, 0.0f, false);
    // Drops the lines of the two pauses, so the next check covers the resume alone.
    take();
    manager->resumeBus(2, 9, 0.0f);
    EXPECT_EQ(take(), Lines{}) << "the parent's flag still counts for driver bus 8";
    manager->resumeBus(0, 2, 0.0f);
    EXPECT_EQ(take(), (Lines{"resume 2", "resume 8", "resume 9", "resume 10", "resume 11", "resume 12", "resume 13"}));
}

// Each stop reaches the driver buses of that manager bus, while the spoken warning is given for
// the environment bus. Equal first and last positions of the report prove that it was printed a
// single time.
TEST_F(BusManagerTest, StoppingTheEnvironmentBusReportsOnce) {
    plat::os::testing::DebugOutputCapture capture;
    manager->stopBusSounds(5, 0.5f);
    EXPECT_EQ(take(), (Lines{"stop 5", "stop 15", "stop 16"}));
    manager->stopBusSounds(6, 0.0f);
    EXPECT_EQ(take(), (Lines{"stop 6", "stop 17"}));
    const std::string text = capture.Text();
    const std::string report = "サウンド: 環境音をバス単位で消しています。次のzoneまで環境音が鳴らなくなりますよ?";
    EXPECT_TRUE(has(text, report)) << text;
    EXPECT_EQ(text.find(report), text.rfind(report)) << "once";
    // Deleted inside the test to see what the destructor sends: driver bus 0 goes back to full
    // volume and is resumed. The null pointer then makes the delete in TearDown do nothing.
    delete manager;
    manager = nullptr;
    EXPECT_EQ(take(), (Lines{"volume 0 1.000000", "resume 0"}));
}

// A negative parent means the bus has none, so a parent must itself have no parent. The last line
// pins the answer for a number outside the table to -1.
TEST(BusManagerTable, EveryDriverBusHasOneOwnerThatDrivesIt) {
    for (std::int32_t d = 0; d < BusManager::kDriverBusCount; ++d) {
        const std::int32_t owner = BusManager::ownerOf(d);
        ASSERT_GE(owner, 0) << d;
        const std::int32_t parent = BusManager::parentOf(owner);
        EXPECT_TRUE(parent < 0 || BusManager::parentOf(parent) < 0) << "one level of parents";
    }
    EXPECT_EQ(BusManager::ownerOf(19), -1);
}

// The proxies on the real driver: the bus controller's own volume and the listener manager.
class DriverProxyTest : public SoundHeapsTest {
protected:
    // The output is chosen before the driver starts. The configuration declares two buses, which
    // makes 40 an unknown number in the test below.
    void SetUp() override {
        SoundHeapsTest::SetUp();
        plat::audio::setOutput(plat::audio::Output::Null);
        SoundSystem::Initialize(0, "MAX_SOUND 16\nMAX_BANK 4\nBUS MUSIC 4 2D\nBUS SE 8 3D\nEND\n");
    }
    void TearDown() override {
        SoundSystem::StopEverything();
        SoundSystem::Shutdown(false);
        SoundSystem::testing::Reset();
        plat::audio::testing::reset();
        SoundHeapsTest::TearDown();
    }
};

TEST_F(DriverProxyTest, TheBusProxyReachesTheBusControllerAndIgnoresUnknownBuses) {
    driver::IBusProxy* proxy = driver::createBusProxy();
    // The volume is read back from the controller after one pass of both driver updates.
    proxy->setVolume(1, 0.25f, 0.0f);
    SoundSystem::UpdateMSEC();
    SoundSystem::UpdateVSYNC(10);
    Varn::Kiva::Engine::Sd::Driver::BusController bus;
    SoundSystem::GetBusController(bus, 1);
    EXPECT_NEAR(bus.GetVolume(), 0.25f, 1e-6);
    plat::os::testing::DebugOutputCapture capture;
    proxy->setVolume(40, 0.5f, 0.0f);
    proxy->pause(40, 0.0f);
    proxy->resume(40, 0.0f);
    proxy->stopSounds(40, 0.0f);
    // Only the driver's own line for each call; the proxy adds nothing.
    std::string text = capture.Text();
    const std::string line = "[sd][Driver] Invalid Bus (Number: 40)\n";
    // rfind with position 0 tests whether the text starts with the line. Cutting one line off per
    // round and ending with an empty text proves exactly four reports and nothing else.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(text.rfind(line, 0), 0u) << text;
        text.erase(0, line.size());
    }
    EXPECT_EQ(text, "");
    SoundSystem::GetBusController(bus, 1);
    EXPECT_NEAR(bus.GetVolume(), 0.25f, 1e-6);
    delete proxy;
}

TEST_F(DriverProxyTest, ListenerProxiesOwnOneListenerEachForTheirLife) {
    auto* manager = SoundSystem::GetListenerManager();
    ASSERT_NE(manager, nullptr);
    // The cast gives access to listenerId(), which the test needs to ask the driver's manager
    // about each listener.
    auto* first = static_cast<driver::ListenerProxy*>(driver::createListenerProxy());
    auto* second = static_cast<driver::ListenerProxy*>(driver::createListenerProxy());
    ASSERT_NE(first->listenerId(), 0);
    EXPECT_EQ(second->listenerId(), first->listenerId() + 1);
    EXPECT_TRUE(manager->IsActive(first->listenerId()));
    EXPECT_EQ(manager->GetPriority(first->listenerId()), 10u);
    Matrix44 view;
    view.setIdentity();
    // Row 3 holds the translation. Without rotation the inverse of the view just negates it, so -3
    // becomes a position of +3.
    view[3] = Vector(-3.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(second->setMatrix(view));
    Vector where(9, 9, 9, 9);
    second->getPosition(where);
    EXPECT_NEAR(where.x, 3.0f, 1e-5) << "the camera of a view moved by -3 stands at +3";
    // The id is copied first because the proxy can't be asked once it is deleted.
    const std::int32_t gone = first->listenerId();
    delete first;
    EXPECT_FALSE(manager->IsActive(gone));
    EXPECT_TRUE(manager->IsActive(second->listenerId()));
    delete second;
}

// Records the matrices the listener sends.
class RecordingListenerProxy final : public driver::IListenerProxy {
public:
    bool setMatrix(const Matrix44& view) override {
        listener.push_back(view);
        return true;
    }
    void setViewMatrix(const Matrix44& view) override { views.push_back(view); }
    bool moveMatrix(const Matrix44&) override { return true; }
    // A fixed answer with different components lets a test see that a position was passed through
    // from the proxy.
    void getPosition(Vector& out) override { out = Vector(1, 2, 3, 1); }
    std::vector<Matrix44> listener, views;
};

// Compares with a tolerance because blended positions and rotations carry rounding errors.
void expectMatrix(const Matrix44& a, const Matrix44& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[r][c], b[r][c], 1e-5) << r << "," << c;
}

class ListenerTest : public SoundHeapsTest {};

// With the ratio at 0.5, a camera at x = 0 and a target at x = 10 put the listener at x = 5. Its
// view matrix therefore has a translation of -5, while the camera's own view is sent on unchanged.
TEST_F(ListenerTest, TheListenerStandsBetweenCameraAndTargetWithTheCamerasOrientation) {
    auto* proxy = new RecordingListenerProxy;
    auto* listener = new Listener(proxy);
    EXPECT_FLOAT_EQ(listener->blendRatio(), 0.5f);
    Matrix44 view;  // the camera at the origin looking along +z
    view.setIdentity();
    EXPECT_TRUE(listener->updateFromCameraAndTarget(view, Vector(10, 0, 0, 1)));
    EXPECT_FLOAT_EQ(listener->position().x, 5.0f);
    EXPECT_FLOAT_EQ(listener->position().w, 1.0f);
    Matrix44 moved;
    moved.setIdentity();
    moved[3] = Vector(-5, 0, 0, 1);
    ASSERT_EQ(proxy->listener.size(), 1u);
    expectMatrix(proxy->listener[0], moved);
    expectMatrix(proxy->views[0], view);

    // A turned, moved camera alone: the listener matrix is its view.
    Matrix44 turned;
    turned.makeRotationY(0.7f);
    turned[3] = Vector(2, -1, 4, 1);
    EXPECT_TRUE(listener->updateFromCamera(turned));
    expectMatrix(proxy->listener.back(), turned);
    // Two updates sent two listener matrices and two views; the refresh adds a third listener
    // matrix.
    listener->refresh();
    EXPECT_EQ(proxy->listener.size(), 3u);
    EXPECT_EQ(proxy->views.size(), 2u) << "refresh sends only the listener matrix";

    // The w component is blended like the others: 1 from the camera and 0 from the target give
    // 0.5.
    listener->updateFromCameraAndTarget(view, Vector(10, 0, 0, 0));
    EXPECT_FLOAT_EQ(listener->position().w, 0.5f);
    Vector out;
    listener->getPosition(out);
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    delete listener;
}

}  // namespace
