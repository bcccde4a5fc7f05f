// The face icon over the GUI's face ring (a loader double whose face loads finish when the
// test says) and the texture manager on the stand-in device: the region, the texture name,
// one slot reference per face, hidden while loading, shown once the texture exists, and the
// slot handed back by the destructor.
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <app/common/gui/component/GuiBattleFaceIcon.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/render/GuiTextureManager.h>

#include <memory>
#include <set>
#include <string>

#include "../GuiFixture.h"

namespace vireo::gui::test {
namespace {

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;

class FaceLoads : public GuiLoadServices {
public:
    std::uint32_t faceCommand(std::int32_t, bool) override {
        live.insert(++next);
        return next;
    }
    bool isTaskKnown(std::uint32_t task) override { return live.count(task) != 0; }
    bool cancelTask(std::uint32_t task) override { return live.erase(task) != 0; }
    void destroyGuiTextures(const char*) override {}
    void log(const char*) override {}
    void notice(const char*) override {}
    std::set<std::uint32_t> live;
    std::uint32_t next = 0;
};

class GuiBattleFaceIconTest : public GuiHeapTest {
protected:
    void SetUp() override {
        RI::Initialize();
        RI::CreateDevice(0, 0);
        GuiHeapTest::SetUp();
        ASSERT_NE(GuiLoadManager::createInstance(&loads), nullptr);
        ASSERT_NE(GuiTextureManager::createInstance(), nullptr);
    }
    void TearDown() override {
        GuiTextureManager::destroyInstance();
        GuiLoadManager::destroyInstance();
        GuiHeapTest::TearDown();
        RI::Finalize();
    }
    static GuiLoadManager& ring() { return *GuiLoadManager::instance(); }
    // The references the ring holds on a face, 0 when no slot holds it.
    static std::int32_t references(std::int32_t face) {
        for (std::int32_t s = 0; s < kFaceSlotCount; ++s)
            if (ring().faceSlotId(s) == face) return ring().faceSlotCount(s);
        return 0;
    }
    static bool hidden(const GuiActionObject& o) { return (o.flags & kObjectHidden) != 0; }
    void makeTexture(const char* name) {
        GuiTextureManager::getInstance()->createTextures(name, nullptr, 0, &source);
    }
    FaceLoads loads;
    int source = 0;
};

TEST_F(GuiBattleFaceIconTest, TheRegionIsCentredAndTheTextureNamedByTheFace) {
    GuiBattleFaceIcon icon(90, 42);
    EXPECT_EQ(icon.regionU(), 83);
    EXPECT_EQ(icon.regionV(), 11);
    EXPECT_EQ(icon.width, 90);
    EXPECT_EQ(icon.height, 42);
    EXPECT_TRUE(hidden(icon));
    EXPECT_EQ(icon.getFaceId(), -1);
    icon.setFace(7, 100);
    EXPECT_EQ(icon.regionU(), 100);
    EXPECT_EQ(icon.regionV(), 11);
    EXPECT_STREQ(icon.textureName(), "face007");
    icon.setFace(1234, 0);
    EXPECT_STREQ(icon.textureName(), "face1234");
    EXPECT_EQ(references(7), 0);  // handed back when the face changed
    EXPECT_EQ(references(1234), 1);
}

TEST_F(GuiBattleFaceIconTest, ALoadingFaceShowsOnceItsTextureExists) {
    GuiBattleFaceIcon icon(90, 42);
    icon.setFace(-1, 5);  // a fresh icon: nothing changes
    EXPECT_EQ(icon.regionU(), 83);
    EXPECT_TRUE(hidden(icon));
    EXPECT_EQ(references(-1), 0);

    icon.setFace(7, 100);
    icon.setFace(7, 50);  // the same face: one reference, u kept
    EXPECT_EQ(references(7), 1);
    EXPECT_EQ(icon.regionU(), 100);
    EXPECT_TRUE(icon.isPending());
    icon.update(16.0f);
    EXPECT_TRUE(hidden(icon));  // still loading
    loads.live.clear();
    icon.update(16.0f);
    EXPECT_TRUE(hidden(icon));  // loaded, but no texture yet
    makeTexture("face007");
    icon.update(16.0f);
    EXPECT_FALSE(hidden(icon));
    EXPECT_FALSE(icon.isPending());

    // The owner hides a ready icon; the same face again shows it.
    icon.setHidden(true);
    icon.setFace(7, 0);
    EXPECT_FALSE(hidden(icon));
    EXPECT_EQ(references(7), 1);
}

TEST_F(GuiBattleFaceIconTest, AFaceWithoutASlotStaysHiddenAndTheDestructorHandsTheSlotBack) {
    std::unique_ptr<GuiBattleFaceIcon> others[4];
    for (int i = 0; i < 4; ++i) {
        others[i] = std::make_unique<GuiBattleFaceIcon>(90, 42);
        others[i]->setFace(10 + i, 0);
    }
    loads.live.clear();
    for (int i = 0; i < 4; ++i) makeTexture(("face0" + std::to_string(10 + i)).c_str());
    GuiBattleFaceIcon late(90, 42);
    late.setFace(20, 0);
    makeTexture("face020");
    for (int i = 0; i < 3; ++i) late.update(16.0f);
    EXPECT_TRUE(hidden(late));
    EXPECT_TRUE(late.isPending());
    EXPECT_EQ(references(20), 0);

    {
        GuiBattleFaceIcon same(90, 42);
        same.setFace(10, 0);
        EXPECT_FALSE(same.isPending());  // loaded already: shown at once
        EXPECT_FALSE(hidden(same));
        EXPECT_EQ(references(10), 2);
    }
    EXPECT_EQ(references(10), 1);
    others[0].reset();
    EXPECT_EQ(references(10), 0);
}

}  // namespace
}  // namespace vireo::gui::test
