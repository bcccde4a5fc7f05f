// The draw controller object hands the renderer the tags of its items, front to back, in
// batches of five with each item's draw words, within the capacity it is given; its update
// gives it the whole-world box and updates the items; items stay their makers' and leave its
// ring when it goes. Listed, it sits in the renderer layer of its draw layer and follows a
// change of layer.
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

// An item with a fixed set of tags (of the translucent pass unless told), recording where
// each batch was asked to start and its updates.
class TagItem : public Draw::DrawControllerItem {
public:
    explicit TagItem(int n, std::int32_t kind = Dr::DrawTag::kTranslucent) : tags_(n) {
        for (PlainTag& tag : tags_) tag.kind = kind;
    }
    std::int32_t collectTags(Dr::DrawTag** out, std::int32_t start, std::int32_t capacity) override {
        starts.push_back(start);
        std::int32_t written = 0;
        for (std::size_t i = std::size_t(start); i < tags_.size() && written < capacity; ++i)
            out[written++] = &tags_[i];
        return written;
    }
    void update() override { order.push_back(this); }
    Dr::DrawTag* tag(int i) { return &tags_[i]; }
    std::vector<std::int32_t> starts;
    static std::vector<const TagItem*> order;

private:
    std::vector<PlainTag> tags_;
};
std::vector<const TagItem*> TagItem::order;

TEST(DrawControllerObject, ItemsAreAskedInBatchesOfFiveAndAFullBatchIsFollowedByTheNext) {
    // name, tags of the item, the batch starts it is asked for
    struct Case {
        const char* name;
        int tags;
        std::vector<std::int32_t> starts;
    };
    const Case cases[] = {
        {"none", 0, {0}}, {"fewer than five", 3, {0}}, {"exactly five", 5, {0, 5}},
        {"eleven", 11, {0, 5, 10}}, {"ten", 10, {0, 5, 10}},
    };
    for (const Case& c : cases) {
        TagItem item(c.tags), after(1);
        item.drawWords[0] = 0x11;
        item.drawWords[1] = 0x22;
        after.drawWords[0] = 0x33;
        Dwnode::DrawControllerObject object(Dwnode::kLayerMenu);
        object.SetAutoDelete(false);
        object.AddItem(&item);
        object.AddItem(&after);
        Dr::DrawTag* tags[32] = {};
        EXPECT_EQ(object.CollectTags(tags, 32), c.tags + 1) << c.name;
        EXPECT_EQ(item.starts, c.starts) << c.name;
        EXPECT_EQ(after.starts, std::vector<std::int32_t>{0}) << c.name;
        for (int i = 0; i < c.tags; ++i) {
            EXPECT_EQ(tags[i], item.tag(i)) << c.name;
            EXPECT_EQ(tags[i]->drawWords[0], 0x11u) << c.name;
            EXPECT_EQ(tags[i]->drawWords[1], 0x22u) << c.name;
        }
        EXPECT_EQ(tags[c.tags], after.tag(0)) << c.name;
        EXPECT_EQ(tags[c.tags]->drawWords[0], 0x33u) << c.name;
    }
}

TEST(DrawControllerObject, TheUpdateGivesTheWholeWorldBoxAndUpdatesTheItemsInOrder) {
    Dwnode::DrawControllerObject empty(Dwnode::kLayerEff);
    empty.SetAutoDelete(false);
    Dr::DrawTag* tags[4] = {};
    EXPECT_EQ(empty.CollectTags(tags, 4), 0) << "no items, no tags";
    empty.matrix[3].x = 5.0f;
    empty.Update();
    EXPECT_EQ(empty.localBox.min.x, -1000000.0f);
    EXPECT_EQ(empty.localBox.min.y, -1000000.0f);
    EXPECT_EQ(empty.localBox.max.z, 1000000.0f);
    EXPECT_EQ(empty.localBox.max.w, 1.0f);
    EXPECT_EQ(empty.matrix[3].x, 0.0f) << "back at the identity";
    EXPECT_EQ(empty.flags & 0x3u, 0x3u) << "update asked for, box valid";

    Dwnode::DrawControllerObject held(Dwnode::kLayerEff);
    held.SetAutoDelete(false);
    held.flags = Dwnode::DrawControllerObject::kHold;
    TagItem a(1), b(1), c(1);
    held.AddItem(&a);
    held.AddItem(&b);
    held.AddItem(&c);
    // Removed and added again: last.
    held.RemoveItem(&a);
    held.AddItem(&a);
    TagItem::order.clear();
    held.Update();
    EXPECT_EQ(held.flags & 0x103u, 0x102u) << "held: no update asked for, the box still valid";
    EXPECT_EQ(TagItem::order, (std::vector<const TagItem*>{&b, &c, &a}));
    EXPECT_EQ(held.CollectTags(tags, 4), 3);
    EXPECT_EQ(tags[2], a.tag(0));
}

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
    EXPECT_EQ(item.collectTags(tags, 0, 2), 0);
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
    TagItem item(2), opaque(1, Dr::DrawTag::kOpaque);
    item.drawWords[0] = 7;
    item.drawWords[1] = 9;
    Dwnode::DrawControllerObject object(Dwnode::kLayerMenu);
    object.SetAutoDelete(false);
    object.AddItem(&item);
    object.AddItem(&opaque);
    // Made: the unit box round an identity matrix.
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
    EXPECT_EQ(first->drawWords[0], 7u);
    EXPECT_EQ(second->drawWords[1], 9u);
    EXPECT_EQ(static_cast<PlainTag*>(opaque.tag(0))->draws, 0) << "a tag of pass 0 is not filed";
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
