// A scene with the API on, actors that carry a move control, a manual frame loop (33 ms
// frames: list 4, the high-level movement row, then the command lists) and a journal of the
// commands the executor takes.
#pragma once
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/object/SceneObjectHiMoveControl.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>
#include <app/common/scene/himove/SceneObjectHiMoveKinds.h>

#include <array>
#include <memory>
#include <vector>

#include "../DemoSheets.h"
#include "../SceneFixture.h"

namespace vireo::scene::test {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// {id, slot 0, slot 1, slot 2} of every executed command.
inline std::vector<std::array<std::int32_t, 4>>& executedCommands() {
    static std::vector<std::array<std::int32_t, 4>> seen;
    return seen;
}

// Actors with a move control and the manual frame loop over any scene fixture.
template <class Base>
class HiMoveActors : public Base {
protected:
    // An actor named name with a move control in row 7, at the position facing +z.
    std::int32_t makeActor(const char* actorName, const Vector& position = {0.0f, 0.0f, 0.0f, 1.0f}) {
        const std::int32_t handle = this->scene_->createObject(kSceneObjectActor);
        SceneActor* a = this->scene_->findActor(handle);
        a->rename(name(actorName));
        const std::int32_t move = SceneObjectMoveControl::createMoveControl();
        a->attachControl(move, true, 7, -1, false);
        a->setMoveControlHandle(move);
        place(handle, position);
        return handle;
    }
    void place(std::int32_t handle, const Vector& position) {
        SceneActor* a = this->scene_->findActor(handle);
        a->setPosition(position, true);
    }
    SceneActor* actor(std::int32_t handle) { return this->scene_->findActor(handle); }
    SceneObjectMoveControl* move(std::int32_t handle) {
        SceneObjectControlBase* r = this->scene_->findControlSlot(actor(handle)->moveControlHandle());
        return r ? dynamic_cast<SceneObjectMoveControl*>(r->control) : nullptr;
    }
    template <class T = SceneObjectHiMoveControl>
    T* control(std::int32_t handle) {
        SceneObject* o = this->scene_->findObject(handle);
        SceneObjectControlBase* r = o ? this->scene_->findControlSlot(o->hiMoveControlHandle()) : nullptr;
        return r ? dynamic_cast<T*>(r->control) : nullptr;
    }
    // The early list (as at a frame's start), then the main lists.
    void run() {
        this->scene_->runCommandList(4);
        this->scene_->runMainCommandLists();
        this->scene_->runCommandList(2);
    }
    void frame() {
        this->scene_->updateActors(9900);
        run();
        this->scene_->runUpdatePhase(kHiMoveControlRow, 0);
        run();
    }
};

class HiMoveTest : public HiMoveActors<SceneTest> {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        scene_->enableApi();
        executedCommands().clear();
        testing::setCommandObserver([](Scene&, SceneCommand& r) {
            executedCommands().push_back({r.id, r.arg(0), r.arg(1), r.arg(2)});
        });
    }
    void TearDown() override {
        lineCasts_.reset();
        SceneTest::TearDown();
    }
    // A current data sheet over the demo sheets whose layout line casts answer cast.
    class LineCasts {
    public:
        explicit LineCasts(bool (*cast)(const float*, const float*, std::uint32_t, LayoutRayHit*)) {
            ds::DatasheetManager::createInstance();
            addDemoTables();
            sheet_ = std::make_unique<SceneDataSheet>();
            setCurrentDataSheet(sheet_.get());
            MapServiceHooks hooks;
            hooks.castLayoutRay = cast;
            setMapServiceHooks(hooks);
        }
        ~LineCasts() {
            setMapServiceHooks({});
            setCurrentDataSheet(nullptr);
            sheet_.reset();
            ds::DatasheetManager::destroyInstance();
        }

    private:
        std::unique_ptr<SceneDataSheet> sheet_;
    };
    void castLinesWith(bool (*cast)(const float*, const float*, std::uint32_t, LayoutRayHit*)) {
        lineCasts_.reset();
        lineCasts_ = std::make_unique<LineCasts>(cast);
    }
    std::unique_ptr<LineCasts> lineCasts_;
    std::int32_t executed(std::int32_t id) const {
        std::int32_t n = 0;
        for (const auto& c : executedCommands()) n += c[0] == id;
        return n;
    }
};

}  // namespace vireo::scene::test
