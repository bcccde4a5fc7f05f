/*
 * Takes screens through construction, opening, input, closing and destruction, and checks the
 * state byte, flags, actions, draw node and manager after each step. Calling update on a screen
 * moves that screen alone, while frame() also lets the manager serve queued requests such as draw
 * attach and destroy. Parent links, the pause banner and effect items are checked on the same
 * screens.
 */
#include "../GuiScreenFixture.h"

#include <app/common/gui/render/GuiDrawBridge.h>
#include <app/common/io/Hid.h>

#include <Kiva/Engine/Dw/SceneGraph/DagNode.h>

namespace vireo::gui::test {
namespace {

namespace Dwnode = Varn::Kiva::Engine::KivaVfx::Kax::Dwnode;
using Varn::Kiva::Engine::Dw::SceneGraph::DagNode;

class GuiProductTest : public GuiScreenTest {};

// Counts its close calls, so that a loop of parents would show.
class CountingScreen : public TestScreen {
public:
    using TestScreen::TestScreen;
    // Counted before the base call, because it is the base close that passes on to the children; a
    // cycle leading back here would show as a second count.
    void close(bool immediate) override {
        ++closes;
        lastImmediate = immediate;
        TestScreen::close(immediate);
    }
    std::int32_t closes = 0;
    bool lastImmediate = false;
};

class RecordingListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        ++calls;
        lastHid = hidId;
        lastProduct = product;
    }
    std::int32_t calls = 0;
    std::uint32_t lastHid = 0;
    GuiProduct* lastProduct = nullptr;
};

// Runs updates of ms until the screen leaves state from (at most 20).
void settle(GuiProduct* screen, std::uint8_t from, float ms = 50.0f) {
    // The cap keeps a screen that never changes state from hanging the test. At the default 50 ms,
    // 20 updates cover 1,000 ms of animation.
    for (int i = 0; i < 20 && screen->stateByte() == from; ++i) screen->update(ms);
}

TEST_F(GuiProductTest, ConstructionGivesTheDefaultsAndQueuesTheDrawAttach) {
    auto* screen = new TestScreen(nullptr);
    std::string log = reports();
    EXPECT_EQ(count(log, "GuiProduct(): "), 1);
    EXPECT_NE(log.find("m_Id: " + std::to_string(screen->getId())), std::string::npos);
    EXPECT_STREQ(screen->getName().c_str(), "");
    delete screen;
    auto* plain = new GuiProduct();
    EXPECT_STREQ(plain->getName().c_str(), "#noname");
    EXPECT_EQ(plain->flags(), GuiProduct::kFlagFocusable | GuiProduct::kFlagTagOption);
    EXPECT_EQ(plain->stateByte(), GuiProduct::kConstructed);
    EXPECT_EQ(plain->getParentId(), -1);
    EXPECT_EQ(plain->getDrawLayer(), 10u);
    ASSERT_NE(plain->getDrawObject(), nullptr);
    EXPECT_EQ(plain->getDrawObject()->GetDrawLayer(), Dwnode::kLayerMenu);
    // The count is 1 while the node hangs nowhere; attaching it under a draw root takes it to 2.
    EXPECT_EQ(plain->getDrawObject()->GetRefCount(), 1u);
    ASSERT_EQ(plain->holderCount(), 1u);
    EXPECT_EQ(plain->firstHolder()->value, -1);
    EXPECT_EQ(plain->firstHolder()->item->layer, 10);
    EXPECT_EQ(plain->getDrawObject()->GetItemCount(), 1);
    // One request and not two, since deleting the first screen withdrew its own. The destructor
    // has to do this, or the manager would keep a request for a deleted screen.
    EXPECT_EQ(manager->pendingCount(), 1u);  // the attach request
    delete plain;                            // cancels it
    EXPECT_EQ(manager->pendingCount(), 0u);
    EXPECT_EQ(count(reports(), "~GuiProduct(): "), 2);
}

TEST_F(GuiProductTest, IdsGrowAndAFreedIdIsNotReusedBeforeTheWrap) {
    auto* a = new TestScreen("#a");
    auto* b = new TestScreen("#b");
    auto* c = new TestScreen("#c");
    EXPECT_EQ(a->getId(), 0);
    EXPECT_EQ(b->getId(), 1);
    EXPECT_EQ(c->getId(), 2);
    delete b;
    EXPECT_FALSE(isProductIdLive(1));
    auto* d = new TestScreen("#d");
    // Id 1 is free again, but the counter already stands at 3, so an old 1 kept somewhere does not
    // name the new screen.
    EXPECT_EQ(d->getId(), 3);
    delete a;
    delete c;
    delete d;
}

TEST_F(GuiProductTest, OpeningBecomesActiveWhenTheOpeningActionEnds) {
    TestScreen* screen = make("#open");
    // The second argument switches the input flag: true sets it here, and false clears it in the
    // later open.
    screen->open(false, true);
    EXPECT_EQ(screen->stateByte(), GuiProduct::kOpening);
    EXPECT_TRUE(screen->getRoot()->isActionPlaying(1));
    EXPECT_NE(screen->flags() & GuiProduct::kFlagInput, 0u);
    screen->update(50.0f);
    EXPECT_EQ(screen->stateByte(), GuiProduct::kOpening);
    settle(screen, GuiProduct::kOpening);
    EXPECT_EQ(screen->stateByte(), GuiProduct::kActive);
    // Open on an active screen replays nothing but still switches the input.
    screen->open(false, false);
    EXPECT_EQ(screen->stateByte(), GuiProduct::kActive);
    EXPECT_FALSE(screen->getRoot()->isAnyActionPlaying(1));
    EXPECT_EQ(screen->flags() & GuiProduct::kFlagInput, 0u);
}

TEST_F(GuiProductTest, CloseWhileOpeningFinishesTheClosingAtOnce) {
    // The closing action would last 1,000 ms, so being closed after a single 16 ms update shows
    // that it was cut short. Even then close stops at kClosing, and the next update takes the step
    // to kClosed.
    TestScreen* screen = make("#close", 0, 100.0f, 1000.0f);
    screen->open(false, false);
    screen->close(false);  // not active: immediate
    EXPECT_EQ(screen->stateByte(), GuiProduct::kClosing);
    EXPECT_FALSE(screen->getRoot()->isAnyActionPlaying(1));
    screen->update(16.0f);
    EXPECT_EQ(screen->stateByte(), GuiProduct::kClosed);
    // A closed screen keeps its tree and opens again.
    screen->open(true, false);
    EXPECT_EQ(screen->stateByte(), GuiProduct::kOpening);
}

TEST_F(GuiProductTest, ClosingAnActiveScreenWaitsForItsAnimationAndAutoDestroys) {
    TestScreen* screen = make("#auto", 0, 50.0f, 200.0f);
    frame();
    screen->open(true, false);
    settle(screen, GuiProduct::kOpening);
    ASSERT_EQ(screen->stateByte(), GuiProduct::kActive);
    // With this flag, reaching kClosed queues a destroy request. The screen still counts as a
    // product until the next frame() serves it, and the pointer must not be used after that.
    screen->setFlags(GuiProduct::kFlagAutoDestroy, true);
    screen->close(false);
    // This is 100 ms of a 200 ms closing action, so the second close arrives midway; settle then
    // runs out the rest.
    screen->update(100.0f);
    EXPECT_EQ(screen->stateByte(), GuiProduct::kClosing);
    screen->close(false);  // closing already: nothing
    settle(screen, GuiProduct::kClosing);
    EXPECT_EQ(screen->stateByte(), GuiProduct::kClosed);
    EXPECT_EQ(manager->productCount(), 1u);
    frame();  // the destroy request it queued
    EXPECT_EQ(manager->productCount(), 0u);
}

TEST_F(GuiProductTest, InputReachesTheListenerOnlyWhenActiveAndAPressSkipsTheOpening) {
    TestScreen* screen = make("#input");
    RecordingListener listener;
    screen->open(false, false);
    settle(screen, GuiProduct::kOpening);
    const std::uint8_t previous = GuiProduct::kOpening;
    // The caller supplies the state that was left. On a change from kOpening to kActive the call
    // registers the listener and sets kFlagActive, and only then does dispatchInput reach onInput.
    screen->onStateChanged(&previous, &listener);
    ASSERT_NE(screen->flags() & GuiProduct::kFlagActive, 0u);
    screen->dispatchInput();
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.lastHid, GuiProduct::kFirstPadHidId);
    EXPECT_EQ(listener.lastProduct, screen);
    manager->setInputBlocked(true);
    screen->dispatchInput();
    EXPECT_EQ(listener.calls, 1);
    manager->setInputBlocked(false);
    // Back to opening with the long opening action playing: the press ends it unseen.
    screen->setStateForTest(GuiProduct::kOpening);
    screen->getRoot()->playAction(1);
    // The listener is still registered, so its unchanged count shows that the press went into
    // ending the action. The short update that follows finds the action over and makes the screen
    // active.
    screen->dispatchInput();
    EXPECT_EQ(listener.calls, 1);
    screen->update(16.0f);
    EXPECT_EQ(screen->stateByte(), GuiProduct::kActive);
    // Leaving the active state drops the listener and the HID id.
    const std::uint8_t active = GuiProduct::kActive;
    screen->setStateForTest(GuiProduct::kClosing);
    screen->onStateChanged(&active, &listener);
    EXPECT_EQ(screen->getListener(), nullptr);
    EXPECT_EQ(screen->flags() & GuiProduct::kFlagActive, 0u);
}

// A screen as the menus are: it takes the pad once active, and notes each press it is given.
class PressNotingScreen : public TestScreen, public GuiProduct::HidListener {
public:
    using TestScreen::TestScreen;
    // The base update runs first, so a state reached in it is reported within the same call.
    // Storing seen_ last lets the next call compare against it; stored earlier, the change to
    // kActive would be missed and the listener not registered.
    void update(float ms) override {
        TestScreen::update(ms);
        onStateChanged(&seen_, this);
        seen_ = stateByte();
    }
    // Notes what the pad shows at the moment of delivery, so a held press is recorded correctly
    // only if the manager puts the kept bits back on the pad for the call.
    void onInput(std::uint32_t, GuiProduct*) override { presses.push_back(io::getHid()->pads[0]->pressed); }
    std::vector<std::uint32_t> presses;

private:
    std::uint8_t seen_ = kConstructed;
};

// The manager keeps a press that came while the focus screen still opened (a screen takes the
// pad only once open) and hands it to that screen once it is open, once: at the end of a frame
// without input or before the next input. A screen that loses the focus first never gets it.
TEST_F(GuiProductTest, APressWhileTheFocusScreenOpensReachesItOnceOpen) {
    io::PadState pad;
    // Installs itself as the global HID, where onInput looks for the pad. Being declared after the
    // pad it is destroyed first, so the global pointer is cleared before either local is gone.
    struct Hub : io::Hid {
        explicit Hub(io::PadState* pad) {
            pads[0] = pad;
            io::setHid(this);
        }
        ~Hub() {
            io::setHid(nullptr);
            pads[0] = nullptr;  // the pad is the test's
        }
    } hub(&pad);
    // The bits are up only during handleInput; by the time a held press is handed over, the pad
    // itself reads 0.
    auto pressDuringFrame = [&](std::uint32_t bits) {
        pad.pressed = bits;
        manager->handleInput();
        pad.pressed = 0;
    };
    for (bool nextInput : {false, true}) {
        SCOPED_TRACE(nextInput ? "then an input" : "then a quiet frame");
        auto* screen = new PressNotingScreen("#opening", 0, 500.0f);
        manager->addProduct(screen);
        frame();
        screen->open(false, true);
        frame();  // it has the focus, and opens for 500 ms
        ASSERT_EQ(screen->stateByte(), GuiProduct::kOpening);
        pressDuringFrame(io::pad::kLeftButtonDown);
        // Delivery is tried in each pass while the screen still opens, and has to keep the press
        // rather than drop it or hand it over early. The limit of 40 ends the loop if the screen
        // never opens.
        for (int f = 0; f < 40 && screen->stateByte() == GuiProduct::kOpening; ++f) {
            manager->deliverHeldInput();  // the frame's end
            EXPECT_TRUE(screen->presses.empty());
            frame();
        }
        ASSERT_EQ(screen->stateByte(), GuiProduct::kActive);
        // In the first round deliverHeldInput hands over the kept press. In the second,
        // handleInput must give the kept down press before its own up press, and deliverHeldInput
        // then has nothing left to add.
        if (nextInput) pressDuringFrame(io::pad::kLeftButtonUp);
        manager->deliverHeldInput();
        const std::vector<std::uint32_t> expected =
            nextInput ? std::vector<std::uint32_t>{io::pad::kLeftButtonDown, io::pad::kLeftButtonUp}
                      : std::vector<std::uint32_t>{io::pad::kLeftButtonDown};
        EXPECT_EQ(expected, screen->presses);
        frame();
        manager->deliverHeldInput();
        EXPECT_EQ(expected, screen->presses) << "taken twice";
        screen->setFlags(GuiProduct::kFlagAutoDestroy, true);
        screen->close(true);
        // Two frames, because an update must first bring the screen to kClosed, which queues the
        // destroy request, and the request must then be served before the next round makes its
        // screen.
        frame();
        frame();
    }
    // Another screen takes the focus before the first is open: the press is dropped.
    auto* first = new PressNotingScreen("#first", 0, 500.0f);
    // It opens in 0 ms and so can soon take input, yet the press made while the first screen had
    // the focus must not fall to it.
    auto* second = new PressNotingScreen("#second", 0, 0.0f);
    manager->addProduct(first);
    manager->addProduct(second);
    frame();
    first->open(false, true);
    frame();
    pressDuringFrame(io::pad::kLeftButtonDown);
    second->open(false, true);
    for (int f = 0; f < 3; ++f) {
        frame();
        manager->deliverHeldInput();
    }
    EXPECT_TRUE(first->presses.empty());
    EXPECT_TRUE(second->presses.empty());
}

TEST_F(GuiProductTest, ClosingAParentClosesItsChildrenWithTheSameImmediacy) {
    auto* parent = new CountingScreen("#parent");
    auto* child = new CountingScreen("#child");
    auto* other = new CountingScreen("#other");
    manager->addProduct(parent);
    manager->addProduct(child);
    manager->addProduct(other);
    // The link is kept as an id. The other screen keeps the default parent id of -1, so the
    // parent's close must pass it by.
    child->setParentId(parent->getId());
    frame();
    for (GuiProduct* p : live()) p->open(true, false);
    parent->close(true);
    EXPECT_EQ(child->closes, 1);
    EXPECT_TRUE(child->lastImmediate);
    EXPECT_EQ(other->closes, 0);
}

TEST_F(GuiProductTest, ASelfParentedScreenOrAParentCycleClosesOnce) {
    auto* self = new CountingScreen("#self");
    auto* a = new CountingScreen("#a");
    auto* b = new CountingScreen("#b");
    for (GuiProduct* p : {static_cast<GuiProduct*>(self), static_cast<GuiProduct*>(a), static_cast<GuiProduct*>(b)})
        manager->addProduct(p);
    // Here a close passed on without a check would come back to its start. For the pair, closing a
    // closes b, whose child is a again, and a must not be closed a second time.
    self->setParentId(self->getId());
    a->setParentId(b->getId());
    b->setParentId(a->getId());
    frame();
    self->close(true);
    EXPECT_EQ(self->closes, 1);
    a->close(true);
    EXPECT_EQ(a->closes, 1);
    EXPECT_EQ(b->closes, 1);
}

TEST_F(GuiProductTest, ThePauseBannerWithoutAResourceIsAnEmptyClosedFrame) {
    auto* banner = new TestScreen("#banner", 0, 0.0f, 0.0f, false);
    // The missing resource is reported and is not fatal: a root without children is still made,
    // the state goes straight to kClosed, and the kFlagFocusable set at construction is cleared.
    banner->buildPauseBanner();
    EXPECT_EQ(count(reports(), "no resource for the pause banner"), 1);
    ASSERT_NE(banner->getRoot(), nullptr);
    EXPECT_EQ(banner->getRoot()->getFirstChild(), nullptr);
    EXPECT_EQ(banner->stateByte(), GuiProduct::kClosed);
    EXPECT_EQ(banner->flags() & GuiProduct::kFlagFocusable, 0u);
    frame();
    // Closed does not mean destroyed, so the banner is still with the manager after a frame.
    EXPECT_EQ(manager->productCount(), 1u);
}

TEST_F(GuiProductTest, TheDrawNodeHangsUnderTheDrawRootOnceTheUpdateAttachesIt) {
    DagNode root;
    // The root is a local, so reference counting must not delete it. For the same reason the
    // manager's pointer to it is reset before the test returns.
    root.SetAutoDelete(false);
    manager->setDrawRoot(&root);
    TestScreen* screen = make("#draw");
    EXPECT_EQ(screen->getDrawObject()->GetParent(), nullptr);
    frame();
    EXPECT_NE(screen->flags() & GuiProduct::kFlagDrawAttached, 0u);
    EXPECT_EQ(screen->getDrawObject()->GetParent(), &root);
    EXPECT_EQ(screen->getDrawObject()->GetRefCount(), 2u);
    screen->detachDrawObject();
    EXPECT_EQ(root.GetFirstChild(), nullptr);
    // Attached again by hand, so that the destroy starts from an attached node and has to take it
    // off the root itself. The check follows without a frame, so this happens within the call.
    screen->attachDrawObject();
    manager->destroyProduct(screen->getId(), true);
    EXPECT_EQ(root.GetFirstChild(), nullptr);
    manager->setDrawRoot(nullptr);
}

TEST_F(GuiProductTest, DetachingANodeThatIsNotAttachedStops) {
    // The block runs in the death test's child process, so its screen needs no delete. The attach
    // request is queued but not yet served when detach is called.
    EXPECT_DEATH(
        {
            auto* screen = new TestScreen("#x");
            screen->detachDrawObject();
        },
        "not attached");
}

TEST_F(GuiProductTest, EffectItemsJoinTheDrawNodeAndLeaveByTheirValue) {
    TestScreen* screen = make("#fx");
    screen->setDrawLayer(7);
    screen->addEffectItem(nullptr, 5, true);
    screen->addEffectItem(nullptr, 6, false);
    // The product's own item from construction, plus the two effects.
    EXPECT_EQ(screen->holderCount(), 3u);
    auto* object = screen->getDrawObject();
    EXPECT_EQ(object->GetItemCount(), 3);
    EXPECT_NE(dynamic_cast<GuiDrawEffectControllerItem*>(object->GetFirstItem()), nullptr);
    EXPECT_EQ(object->GetFirstItem()->layer, 7);
    // Removal goes by the value given on adding, so the item with 6 and the own item, whose value
    // is -1, stay. The own item then comes first: true had put an effect ahead of it, and false
    // puts one behind.
    screen->removeEffectItems(nullptr, 5);
    EXPECT_EQ(screen->holderCount(), 2u);
    EXPECT_EQ(object->GetItemCount(), 2);
    EXPECT_NE(dynamic_cast<DrawGuiControllerItem*>(object->GetFirstItem()), nullptr);
    // The draw order moves the node to "EFF" and writes the tag options.
    screen->setDrawOrder(42, 3, false);
    EXPECT_EQ(object->GetDrawLayer(), Dwnode::kLayerEff);
    auto* own = dynamic_cast<DrawGuiControllerItem*>(screen->firstHolder()->item);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->layer, 3);
    EXPECT_EQ(own->firstTag()->tagOrder, 42u);
    EXPECT_EQ(own->firstTag()->options[1], 0);
    EXPECT_EQ(own->firstTag()->blendOption, 0u);
    EXPECT_EQ(screen->flags() & GuiProduct::kFlagTagOption, 0u);
}

}  // namespace
}  // namespace vireo::gui::test
