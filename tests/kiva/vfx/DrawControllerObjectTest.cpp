// The draw controller object hands the renderer the tags of its items, front to back, within
// the capacity it is given; items stay their makers' and leave its ring when it goes.
#include <Kiva/Engine/KivaVfx/Kax/Dwnode/DrawControllerObject.h>
#include <gtest/gtest.h>

#include <Kiva/Engine/Dw/Renderer/DrawTag.h>

#include <memory>
#include <vector>

namespace {

namespace Dwnode = Varn::Kiva::Engine::KivaVfx::Kax::Dwnode;
namespace Draw = Varn::Kiva::Engine::Vfx::Kax::Draw;
namespace Dr = Varn::Kiva::Engine::Dw::Renderer;

class PlainTag : public Dr::DrawTag {
public:
    Varn::Kiva::Engine::Math::Vector GetCenter() const override { return {0, 0, 0, 1}; }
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

}  // namespace
