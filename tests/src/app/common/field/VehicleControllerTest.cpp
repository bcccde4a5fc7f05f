// The dismount control over a host double: when getting off is offered, when the guide hears of
// it, and when the dismount script runs.
#include <app/common/field/VehicleController.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vireo::field {
namespace {

struct HostDouble : VehicleHost {
    bool riding = true, hasMount = true, busy = false, flag14 = false, restricted = false, physics = true,
         hit = false;
    std::int32_t state = 3, readiness = 1;
    bool button = false, expired = false, option22 = false, signal = false, canDraw = true, mayAct = true,
         player = true;
    std::vector<std::string> calls;
    bool isRiding() override { return riding; }
    bool mountRecord(std::int32_t* s, bool* b, std::int32_t* r) override {
        *s = state, *b = busy, *r = readiness;
        return hasMount;
    }
    bool sceneFlag14() override { return flag14; }
    bool inRestrictedStates(scene::SceneActor*) override { return restricted; }
    bool hasPhysicsWorld() override { return physics; }
    bool queryHits(float radius, std::uint32_t mask) override {
        calls.push_back("query " + std::to_string(int(radius * 10)) + " " + std::to_string(mask));
        return hit;
    }
    void showDismountGuide(bool show) override { calls.push_back(show ? "guide on" : "guide off"); }
    bool buttonPressed(std::uint32_t mask) override { return button && mask == 0x100; }
    bool timedWindowExpired() override { return expired; }
    bool applicationOption(std::int32_t bit) override { return bit == 22 && option22; }
    bool namedSignal() override { return signal; }
    bool canDrawWeapon(scene::SceneActor*) override { return canDraw; }
    bool playerMayAct() override { return mayAct; }
    void callScript(const char* f) override { calls.push_back(std::string("call ") + f); }
    bool isPlayerCharacter(scene::SceneActor*) override { return player; }
    void clearHeadingRequest() override { calls.push_back("clear heading"); }
};

class VehicleControllerTest : public ::testing::Test {
protected:
    void SetUp() override { setVehicleHost(&host_); }
    void TearDown() override { setVehicleHost(nullptr); }
    HostDouble host_;
    VehicleController vehicle_;
};

TEST_F(VehicleControllerTest, DismountIsOfferedOnlyWhenAllIsClear) {
    const struct {
        const char* what;
        void (*change)(HostDouble&);
        bool allowed;
    } cases[] = {
        {"all clear", [](HostDouble&) {}, true},
        {"walking", [](HostDouble& h) { h.riding = false; }, false},
        {"no mount record", [](HostDouble& h) { h.hasMount = false; }, false},
        {"mount state 2", [](HostDouble& h) { h.state = 2; }, false},
        {"mount busy", [](HostDouble& h) { h.busy = true; }, false},
        {"mount not ready", [](HostDouble& h) { h.readiness = 0; }, false},
        {"scene flag 14", [](HostDouble& h) { h.flag14 = true; }, false},
        {"restricted states", [](HostDouble& h) { h.restricted = true; }, false},
        {"something within 3 m", [](HostDouble& h) { h.hit = true; }, false},
        {"no physics world", [](HostDouble& h) { h.physics = false, h.hit = true; }, true},
    };
    for (const auto& c : cases) {
        HostDouble h;
        c.change(h);
        setVehicleHost(&h);
        VehicleController v;
        v.onUpdate(nullptr);
        EXPECT_EQ(c.allowed, v.dismountAllowed()) << c.what;
        // The guide hears of a change only; the query is the 3 m one with mask 0x40000.
        EXPECT_EQ(c.allowed ? 1 : 0, std::count(h.calls.begin(), h.calls.end(), "guide on")) << c.what;
        if (c.allowed && h.physics) {
            EXPECT_EQ("query 30 262144", h.calls.at(0)) << c.what;
        }
    }
}

TEST_F(VehicleControllerTest, TheGuideIsToldOnChangesOnly) {
    for (int i = 0; i < 3; ++i) vehicle_.onUpdate(nullptr);
    host_.hit = true;
    vehicle_.onUpdate(nullptr);
    vehicle_.onUpdate(nullptr);
    host_.hit = false;
    vehicle_.onUpdate(nullptr);
    std::vector<std::string> guide;
    for (const std::string& c : host_.calls)
        if (c.rfind("guide", 0) == 0) guide.push_back(c);
    EXPECT_EQ((std::vector<std::string>{"guide on", "guide off", "guide on"}), guide);
}

TEST_F(VehicleControllerTest, TheButtonStartsTheDismountScriptOnce) {
    auto calls = [&] { return std::count(host_.calls.begin(), host_.calls.end(), "call _sys_mgch_b_end"); };
    vehicle_.onLateUpdate(nullptr);  // not offered yet
    host_.button = true;
    vehicle_.onLateUpdate(nullptr);
    EXPECT_EQ(0, calls());
    vehicle_.onUpdate(nullptr);
    host_.button = false;
    vehicle_.onLateUpdate(nullptr);
    EXPECT_EQ(0, calls());
    host_.button = true;
    vehicle_.onLateUpdate(nullptr);
    EXPECT_EQ(1, calls());
    EXPECT_EQ("clear heading", host_.calls.back());
    // Blocked: the player may not act, cannot draw, or the mount is busy.
    for (auto block : {+[](HostDouble& h) { h.mayAct = false; }, +[](HostDouble& h) { h.canDraw = false; },
                       +[](HostDouble& h) { h.busy = true; }, +[](HostDouble& h) { h.flag14 = true; }}) {
        HostDouble saved = host_;
        block(host_);
        vehicle_.onLateUpdate(nullptr);
        host_ = saved;
    }
    EXPECT_EQ(1, calls());
    // Another character's dismount leaves the heading request alone.
    host_.player = false;
    host_.calls.clear();
    vehicle_.onLateUpdate(nullptr);
    EXPECT_EQ((std::vector<std::string>{"call _sys_mgch_b_end"}), host_.calls);
}

TEST_F(VehicleControllerTest, AnExpiredWindowRequestsUnlessOption22LetsTheButtonDecide) {
    vehicle_.onUpdate(nullptr);
    host_.calls.clear();
    host_.expired = true;
    vehicle_.onLateUpdate(nullptr);
    EXPECT_EQ(1, std::count(host_.calls.begin(), host_.calls.end(), "call _sys_mgch_b_end"));
    host_.option22 = true;
    host_.calls.clear();
    vehicle_.onLateUpdate(nullptr);
    EXPECT_TRUE(host_.calls.empty());
    host_.button = true;
    vehicle_.onLateUpdate(nullptr);
    EXPECT_EQ(1, std::count(host_.calls.begin(), host_.calls.end(), "call _sys_mgch_b_end"));
    // The named signal stands in for the request.
    host_.button = false;
    host_.signal = true;
    host_.calls.clear();
    vehicle_.onLateUpdate(nullptr);
    EXPECT_EQ(1, std::count(host_.calls.begin(), host_.calls.end(), "call _sys_mgch_b_end"));
}

}  // namespace
}  // namespace vireo::field
