// The draw controller object hands the renderer the tags of its items, front to back, within
// the capacity it is given; items stay their makers' and leave its ring when it goes. Listed,
// it sits in the renderer layer of its draw layer and follows a change of layer.
#include <Kiva/Engine/KivaVfx/Kax/Dwnode/DrawControllerObject.h>
#include <gtest/gtest.h>

#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <algorithm>

#include <memory>
#include <vector>

namespace {

namespace Dwnode = Varn::Kiva::Engine::KivaVfx::Kax::Dwnode;
namespace Draw = Varn::Kiva::Engine::Vfx::Kax::Draw;
namespace Dr = Varn::Kiva::Engine::Dw::Renderer;

class PlainTag : public Dr::DrawTag {
public:
    Varn::Kiva::Engine::Math::Vector GetCenter() const override { return {0, 0, 0, 1}; }
    void Draw() override {
        ++draws;
        const Dr::DrawContext* context = Dr::GetDrawContext();
        before = context ? context->currentTag : nullptr;
    }
    int draws = 0;
    const Dr::DrawTag* before = nullptr;  // the context's tag while this one drew
};

// An item with a fixed set of tags.
class TagItem : public Draw::DrawControllerItem {
public:
    explicit TagItem(int n) : tags_(n) {}
    std::int32_t collectTags(Dr::DrawTag** out, std::int32_t capacity) override {
        std::int32_t written = 0;
        for (PlainTag& tag : tags_) {
            if (written == capacity) break;
            out[written++] = &tag;
        }
        return written;
    }
    Dr::DrawTag* tag(int i) { return &tags_[i]; }

private:
    std::vector<PlainTag> tags_;
};

TEST(DrawControllerObject, ItemsGiveTheirTagsInRingOrderWithinTheCapacity) {
    TagItem a(2), b(1), c(3);
    {
        Dwnode::DrawControllerObject object(Dwnode::kLayerMenu);
        object.SetAutoDelete(false);
        object.AddItem(&a);
        object.AddItem(&b);
        object.InsertItem(&c);  // at the front
        EXPECT_EQ(object.GetItemCount(), 3);
        EXPECT_EQ(object.GetFirstItem(), &c);
        Dr::DrawTag* tags[8] = {};
        ASSERT_EQ(object.CollectTags(tags, 8), 6);
        EXPECT_EQ(tags[0], c.tag(0));
        EXPECT_EQ(tags[3], a.tag(0));
        EXPECT_EQ(tags[5], b.tag(0));
        EXPECT_EQ(object.CollectTags(tags, 4), 4);
        object.RemoveItem(&c);
        EXPECT_FALSE(c.IsLinked());
        EXPECT_EQ(object.CollectTags(tags, 8), 3);
        EXPECT_EQ(object.GetDrawLayer(), Dwnode::kLayerMenu);
        object.SetDrawLayer(Dwnode::kLayerEff);
        EXPECT_EQ(object.GetDrawLayer(), Dwnode::kLayerEff);
    }
    // The object went: its items are alone again, not deleted.
    EXPECT_FALSE(a.IsLinked());
    EXPECT_FALSE(b.IsLinked());
    EXPECT_EQ(a.layer, -1);
    EXPECT_EQ(a.sortDepth, Draw::kDrawItemFarDepth);
}

TEST(DrawControllerObject, AnEffectItemWithoutADrawableGivesNothingAndLayersHaveNames) {
    Draw::DrawEffectControllerItem item(nullptr);
    Dr::DrawTag* tags[2] = {};
    EXPECT_EQ(item.collectTags(tags, 2), 0);
    const char* names[] = {"MODEL", "FILTER", "EFF", "MENU", "FIXEDMENU", "COMPOSITE", "BG", "3DMENU", "INSERTION"};
    for (int i = 0; i < Dwnode::kEffectDrawLayerCount; ++i) EXPECT_STREQ(Dwnode::EffectDrawLayerName(i), names[i]);
    EXPECT_EQ(Dwnode::EffectDrawLayerName(9), nullptr);
    EXPECT_EQ(Dwnode::EffectDrawLayerName(-1), nullptr);
}

// A renderer with nine named layers on one bucket set, made and gone with the test.
class ListedControllerObject : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = new (Varn::Kiva::Engine::Memory::MakeTag("Test")) Dr::DrawManager();
        renderer->AddBucketSet(4, 4, 0);
        for (int i = 0; i < Dwnode::kEffectDrawLayerCount; ++i) renderer->AddDrawLayer(Dwnode::EffectDrawLayerName(i), 0);
    }
    void TearDown() override { delete renderer; }
    bool lists(int layer, const Dr::CullingObject* object) const {
        const auto& objects = renderer->Layer(layer)->objects;
        return std::any_of(objects.begin(), objects.end(), [object](const auto& o) { return o.Get() == object; });
    }
    int listedCount() const {
        int n = 0;
        for (int i = 0; i < renderer->LayerCount(); ++i) n += int(renderer->Layer(i)->objects.size());
        return n;
    }
    Dr::DrawManager* renderer = nullptr;
};

TEST_F(ListedControllerObject, ItSitsInTheLayerOfItsDrawLayerFollowsAMoveAndIsDrawnByThatLayersPass) {
    TagItem item(2);
    Dwnode::DrawControllerObject object(Dwnode::kLayerMenu);
    object.SetAutoDelete(false);
    object.AddItem(&item);
    // Never culled: the unit box round an identity matrix.
    EXPECT_EQ(object.localBox.min.x, -1.0f);
    EXPECT_EQ(object.localBox.max.z, 1.0f);
    EXPECT_EQ(object.matrix[3].x, 0.0f);
    EXPECT_EQ(object.matrix[0].x, 1.0f);

    object.SetRendererListed(true);
    object.SetRendererListed(true);  // once only
    EXPECT_TRUE(object.IsRendererListed());
    EXPECT_TRUE(lists(Dwnode::kLayerMenu, &object));
    EXPECT_EQ(listedCount(), 1);
    EXPECT_EQ(object.GetRefCount(), 1u);

    // Only the menu layer enabled: its pass asks the node for its tags and draws them.
    renderer->UpdateClip();
    for (int i = 0; i < renderer->LayerCount(); ++i) renderer->Layer(i)->enabled = i == Dwnode::kLayerMenu;
    renderer->SetBucketSetMask(1);
    renderer->DrawLayerPass();
    auto* first = static_cast<PlainTag*>(item.tag(0));
    auto* second = static_cast<PlainTag*>(item.tag(1));
    EXPECT_EQ(first->draws, 1);
    EXPECT_EQ(second->draws, 1);
    // Each tag sees the one drawn before it in its list, the first none (the list is far to
    // near, the second tag inserted last drawn first).
    EXPECT_TRUE((first->before == nullptr && second->before == first) ||
                (second->before == nullptr && first->before == second));
    // A second pass starts afresh.
    renderer->DrawLayerPass();
    EXPECT_TRUE(first->before == nullptr || second->before == nullptr);

    object.SetDrawLayer(Dwnode::kLayerEff);
    EXPECT_TRUE(lists(Dwnode::kLayerEff, &object));
    EXPECT_EQ(listedCount(), 1);
    EXPECT_EQ(object.layerIndex, Dwnode::kLayerEff);
    renderer->UpdateClip();
    renderer->DrawLayerPass();  // the menu layer no longer lists it
    EXPECT_EQ(first->draws, 2);

    object.SetRendererListed(false);
    EXPECT_FALSE(object.IsRendererListed());
    EXPECT_EQ(listedCount(), 0);
    EXPECT_EQ(object.GetRefCount(), 0u);
    // Unlisted, a move only changes the layer.
    object.SetDrawLayer(Dwnode::kLayerMenu);
    EXPECT_EQ(listedCount(), 0);
    EXPECT_EQ(object.layerIndex, Dwnode::kLayerMenu);
}

TEST(DrawControllerObject, WithoutARendererNothingIsListed) {
    ASSERT_EQ(Dr::GetDrawManager(), nullptr);
    Dwnode::DrawControllerObject object(Dwnode::kLayerMenu);
    object.SetAutoDelete(false);
    object.SetRendererListed(true);
    EXPECT_FALSE(object.IsRendererListed());
    EXPECT_EQ(object.GetRefCount(), 0u);
}

}  // namespace
