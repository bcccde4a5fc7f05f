// The debug UI toolkit over a stand-in device (with the render interface's debug utility and
// text printer), the input rig's mouse on a 1024 x 768 window, an empty pad-state table and a
// fresh 1024 x 768 desktop; journal readers for the 8-byte shape vertices.
#pragma once
#include <kiva/util/chervil/Component.h>
#include <kiva/util/chervil/DebugPadState.h>
#include <kiva/util/chervil/Desktop.h>
#include <kiva/util/chervil/Draw.h>
#include <kiva/util/inputdevice/Mouse.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <plat/gpu/Testing.h>
#include <plat/input/Testing.h>
#include <plat/window/Testing.h>
#include <plat/window/Window.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace chervil_test {

namespace ch = ::Varn::Kiva::Util::Chervil;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = ::plat::gpu::testing;
namespace rig = ::plat::input::testing;
namespace mouse = ::Varn::Kiva::Util::InputDevice::Mouse;

// The window exists only to give the mouse something to attach to, so every message gets the
// default handling.
inline std::int64_t windowProc(plat::window::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    return plat::window::defWindowProc(w, m, wp, lp);
}

// Counts its instances and records the mouse presses it is given.
class Probe : public ch::Component {
public:
    // The log is borrowed and may be null, in which case presses are not recorded. Several probes
    // can share one log, and their tags then show the order in which they were pressed.
    explicit Probe(int tag = 0, std::vector<int>* log = nullptr) : tag(tag), log(log) {
        ++alive;
        width = height = 10;
    }
    ~Probe() override { --alive; }
    bool OnLeftButtonDown(std::int32_t, std::int32_t) override {
        if (log) log->push_back(tag);
        const bool result = answer;  // onPress may delete this probe
        if (onPress) onPress(this);
        return result;
    }
    void Draw(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { ++draws; }
    // Repeats are counted whether or not they are passed on; the base class's navigation runs only
    // when a test turns navigate on.
    void OnDirectionRepeat(std::int32_t direction) override {
        ++repeats;
        if (navigate) ch::Component::OnDirectionRepeat(direction);
    }
    // Shared by all probes, so a component tree that fails to delete its children shows up as a
    // count above zero in TearDown.
    inline static int alive = 0;
    int tag;
    std::vector<int>* log;
    bool answer = true;
    bool navigate = false;
    int draws = 0, repeats = 0;
    void (*onPress)(Probe*) = nullptr;
};

// Matches the toolkit's shape vertex byte for byte: two 16-bit coordinates and four colour bytes,
// 8 in all. Shapes() picks draws by this size, so an added field would make it skip them.
struct ShapeVertex {
    std::int16_t x, y;
    std::uint8_t colour[4];
};

class ChervilTest : public ::testing::Test {
protected:
    // Built from the bottom up: device, target and open scene, then the utility and text printer,
    // then window and mouse, and last the toolkit. If an ASSERT fails here the test body is
    // skipped, but TearDown still runs.
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::ResetDeviceState();
        RI::BeginFrame();
        target_ = RI::CreateTexture2D(1024, 768, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
        RI::SetColorTarget(0, target_->levelSurface);
        RI::BeginScene();
        utility_ = new (::Varn::Kiva::Engine::Memory::MakeTag("Test.Chervil")) RI::Util::Utility();
        text_ = new (::Varn::Kiva::Engine::Memory::MakeTag("Test.Chervil"))
            RI::Util::DebugText::DebugTextManager(65536 * 12);
        rig::reset();
        plat::window::testing::reset();
        mouse::testing::reset();
        ASSERT_TRUE(plat::window::registerClass("ChervilTestWindow", &windowProc));
        window_ = plat::window::createWindow("ChervilTestWindow", "game", 0, 0, 0, 1024, 768, 0);
        plat::window::setForegroundWindow(window_);
        ASSERT_TRUE(mouse::Initialize(window_));
        ch::debugPadStateTable() = {};
        // Assigned directly instead of through SetDrawMode, so a mode left by an earlier test is
        // forgotten without any drawing work on the new device.
        ch::drawMode = ch::kDrawNone;
        ASSERT_TRUE(ch::Initialize(1024, 768));
        ch::desktop->SetSize(1024, 768);
        // Comes last, so tests count only their own device calls and none from the set-up.
        probe::clearJournal();
    }
    void TearDown() override {
        // The toolkit goes first, while the text printer, utility and device it draws with still
        // exist.
        ch::Shutdown();
        ch::drawMode = ch::kDrawNone;
        ch::debugPadStateTable() = {};
        delete text_;
        delete utility_;
        if (RI::InScene()) RI::EndScene();
        // The target is unbound before it is destroyed, so the device is not left pointing at a
        // dead surface.
        RI::SetColorTarget(0, nullptr);
        RI::DestroyTexture(target_);
        RI::Finalize();
        probe::reset();
        mouse::testing::reset();
        plat::window::testing::reset();
        rig::reset();
        EXPECT_EQ(0, Probe::alive);
        // Reset after the check, so one test's leak is reported once and does not fail the tests
        // after it.
        Probe::alive = 0;
    }

    // One host frame: the mouse poll, then the toolkit's step.
    static void Step(std::int32_t frames = 1) {
        // The poll comes first so that the toolkit sees this frame's pointer and buttons. PointAt
        // and the rig's button calls take effect only at the next Step.
        mouse::updateMouse();
        ch::Update(frames);
    }
    static void PointAt(std::int32_t x, std::int32_t y) { plat::window::setCursorPosition(x, y); }
    static void PadButton(std::int32_t bit, bool down) {
        ch::DebugPadStateTable& t = ch::debugPadStateTable();
        // Only pad 0 is used, and it stays connected after a release. Bit 5 sets or clears mask
        // 0x20 and leaves the other buttons as they were.
        t.connected[0] = 1;
        if (down)
            t.buttons[0] |= 1u << bit;
        else
            t.buttons[0] &= ~(1u << bit);
    }

    // Returns copies in journal order, so the result stays usable after the journal is cleared.
    static std::vector<probe::Entry> Entries(probe::Op op) {
        std::vector<probe::Entry> out;
        for (const probe::Entry& e : probe::journal())
            if (e.op == op) out.push_back(e);
        return out;
    }
    // The toolkit's shape draws (8-byte vertices).
    static std::vector<std::vector<ShapeVertex>> Shapes(std::vector<std::uint32_t>* types = nullptr) {
        // One inner vector per draw, in drawing order. Types are appended in step with them, so
        // the caller should pass an empty vector for the indices to agree.
        std::vector<std::vector<ShapeVertex>> out;
        for (const probe::Entry& e : Entries(probe::Op::DrawUser)) {
            if (e.stride != sizeof(ShapeVertex)) continue;
            // The vertex count comes from the byte size: a four-vertex box is 32 bytes, so 32 / 8
            // = 4.
            std::vector<ShapeVertex> v(e.vertices.size() / sizeof(ShapeVertex));
            std::memcpy(v.data(), e.vertices.data(), v.size() * sizeof(ShapeVertex));
            out.push_back(v);
            if (types) types->push_back(e.type);
        }
        return out;
    }

    // The fixture owns the texture, utility and text printer through these raw pointers; TearDown
    // releases them in the order they depend on each other.
    RI::Texture* target_ = nullptr;
    RI::Util::Utility* utility_ = nullptr;
    RI::Util::DebugText::DebugTextManager* text_ = nullptr;
    plat::window::Window window_ = 0;
};

}  // namespace chervil_test
