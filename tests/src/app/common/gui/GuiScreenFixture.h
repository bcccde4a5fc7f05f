// A started GUI for one test: the heap, the product id pool and a published, initialised
// manager; and a test screen whose root plays an opening and a closing action of given
// lengths, answers one accessor slot and counts what the manager asks of it.
#pragma once
#include "GuiFixture.h"

#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/manager/GuiManager.h>

#include <vector>

namespace vireo::gui::test {

class TestScreen : public GuiProduct {
public:
    // openMs or closeMs 0: no such action; withRoot false: no tree at all.
    explicit TestScreen(const char* name, std::int32_t accessor = 0, float openMs = 100.0f, float closeMs = 100.0f,
                        bool withRoot = true)
        : GuiProduct(name), accessor_(accessor) {
        if (!withRoot) return;
        auto* root = new GuiFrame();
        if (openMs > 0) addTimedAction(root, 1, openMs);
        if (closeMs > 0) addTimedAction(root, 3, closeMs);
        setRoot(root);
    }
    ~TestScreen() override {
        if (log) log->push_back(getId());
    }
    static void addTimedAction(GuiActionObject* object, std::uint32_t id, float ms) {
        GuiAction* action = GuiAction::create(id, nullptr, 0, 0);
        action->endTime = ms;
        object->addAction(action);
    }

    GuiProduct* getAccessor(std::int32_t slot) override { return slot == accessor_ ? this : nullptr; }
    void update(float ms) override {
        ++updates;
        lastMs = ms;
        if (order) order->push_back(getId());
        GuiProduct::update(ms);
    }
    void onManagerNotify(std::int32_t, std::int32_t b, std::int32_t) override {
        ++notifies;
        lastNotify = b;
    }
    void setStateForTest(std::uint8_t state) { setState(state); }

    std::int32_t updates = 0;
    float lastMs = 0.0f;
    std::int32_t notifies = 0;
    std::int32_t lastNotify = -1;
    std::vector<std::int32_t>* log = nullptr;    // ids, as the screens are deleted
    std::vector<std::int32_t>* order = nullptr;  // ids, as the screens are updated

private:
    std::int32_t accessor_;
};

class GuiScreenTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        ASSERT_TRUE(createProductIds());
        manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
    }
    void TearDown() override {
        delete manager;  // destroys what the test left live or queued
        setGuiManager(nullptr);
        destroyProductIds();
        GuiHeapTest::TearDown();
    }
    // A screen added to the manager (live after the next update).
    TestScreen* make(const char* name, std::int32_t accessor = 0, float openMs = 100.0f, float closeMs = 100.0f) {
        auto* screen = new TestScreen(name, accessor, openMs, closeMs);
        manager->addProduct(screen);
        return screen;
    }
    std::vector<GuiProduct*> live() const {
        std::vector<GuiProduct*> out;
        for (GuiProduct* p = manager->firstProduct(); p; p = p->newer()) out.push_back(p);
        return out;
    }
    void frame(float seconds = 0.016f) { manager->update(seconds); }

    GuiManager* manager = nullptr;
};

}  // namespace vireo::gui::test
