// The field's party change notice over a writer-made "gr_btlparts01": its rows and their
// names, roles and faces, and the sequence of its phases on a manual clock.
#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"

#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiBattleFaceIcon.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/product/hud/GuiFieldPartyChange.h>

#include <cstring>
#include <vector>

namespace vireo::gui::test {
namespace partychange_test {

constexpr std::int32_t kNewStamp = 2009061500, kOldStamp = 2009061000;

grw::Component withActions(grw::Component c) {
    c.actions.push_back(grw::straightAction("nor_in", 12, 0.0f, 1.0f, 10));
    c.actions.push_back(grw::straightAction("nor_loop", 12, 1.0f, 1.0f, 10, 1));
    c.actions.push_back(grw::straightAction("nor_out", 12, 1.0f, 0.0f, 10));
    return c;
}

grw::Component textNode(std::uint32_t type, std::int32_t id, std::int32_t parent) {
    grw::Component c = guiNode(type, id, parent);
    grw::TextStyle style;
    style.boxWidth = 300;
    style.boxHeight = 24;
    c.tail = grw::textStyle(style);
    return c;
}

// The title 1215 (two font labels); for each list the row (1213, 1214) and the entry (1177,
// 1192): caption, name, role, the face placeholder at (-250, -10), then two marks.
std::vector<std::uint8_t> partsBytes(std::int32_t stamp) {
    grw::Resource r;
    r.stamp = stamp;
    r.components.push_back(withActions(guiNode(1, 1215, -1)));
    r.components.push_back(textNode(6, 12151, 1215));
    r.components.push_back(textNode(6, 12152, 1215));
    const std::int32_t lists[2][6] = {{1213, 1177, 1190, 1191, 1181, 1187}, {1214, 1192, 1204, 1203, 1201, 1199}};
    for (const auto& l : lists) {
        r.components.push_back(withActions(guiNode(1, l[0], -1)));
        r.components.push_back(guiNode(1, l[1], -1));
        r.components.push_back(textNode(6, l[2], l[1]));
        r.components.push_back(textNode(5, l[3], l[1]));
        r.components.push_back(textNode(6, l[4], l[1]));
        grw::Component face = guiPrimitive(l[5], l[1], 9000, -250.0f, -10.0f);
        face.actions.push_back(grw::straightAction("nor_in", 12, 0.0f, 1.0f, 10));
        r.components.push_back(face);
        r.components.push_back(guiPrimitive(l[1] * 10 + 1, l[1], 9001));
        r.components.push_back(guiPrimitive(l[1] * 10 + 2, l[1], 9001));
    }
    r.parts.push_back(guiImagePart(9000, 64, 64));
    r.parts.push_back(guiImagePart(9001, 400, 2));
    return grw::writeResource(r).bytes;
}

struct Member {
    std::int32_t id;
    std::int8_t role;
};

// The caller's 12-byte entries; the bytes past the role are filled, the notice reads none of them.
std::vector<std::uint8_t> entries(const std::vector<Member>& members) {
    std::vector<std::uint8_t> out(members.size() * 12, 0xEE);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::uint32_t id = std::uint32_t(members[i].id);
        for (int b = 0; b < 4; ++b) out[i * 12 + b] = std::uint8_t(id >> (8 * b));
        out[i * 12 + 4] = std::uint8_t(members[i].role);
    }
    return out;
}

class GuiFieldPartyChangeTest : public GuiSystemWindowTest {
protected:
    void setUpWith(std::int32_t stamp) {
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_btlparts01", partsBytes(stamp)}});
        GuiSystemWindowTest::SetUp();
        texts_ = plainTable({{"$pc_004", "Ondine"}, {"$role_02", "Guard"}, {"$m_res_mchg_out", "Leaves"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts_.data(), texts_.size()), 0);
        db::DatabaseMenu::createInstance();
    }
    void SetUp() override { setUpWith(kNewStamp); }
    void TearDown() override {
        db::DatabaseMenu::destroyInstance();
        GuiSystemWindowTest::TearDown();
    }
    GuiFieldPartyChange* show(const std::vector<Member>& joining, const std::vector<Member>& leaving,
                              std::int32_t ms = 6000) {
        const std::vector<std::uint8_t> in = entries(joining), out = entries(leaving);
        const std::int32_t id = api::showPartyChange(in.data(), std::int32_t(joining.size()), out.data(),
                                                     std::int32_t(leaving.size()), ms);
        return dynamic_cast<GuiFieldPartyChange*>(manager->findProduct(id, true));
    }
    static GuiActionObject* child(GuiActionObject* parent, std::int32_t id) {
        for (GuiActionObject* c = parent ? parent->getFirstChild() : nullptr; c; c = c->getNextSibling())
            if (c->partsId == id) return c;
        return nullptr;
    }
    static GuiActionObject* entryOf(GuiActionObject* row) { return row ? row->getFirstChild() : nullptr; }
    static bool hidden(const GuiActionObject* o) { return o && (o->flags & kObjectHidden) != 0; }
    // The clock (ms) at which the notice first reached each phase, and when it began closing.
    struct Timeline {
        float at[7] = {-1, -1, -1, -1, -1, -1, -1};
        float closing = -1;
    };
    Timeline run(GuiFieldPartyChange* change, float stepMs, float untilMs) {
        Timeline t;
        for (float now = stepMs; now <= untilMs; now += stepMs) {
            frame(stepMs / 1000.0f);
            if (manager->findProductByName("#FldPChange", true) != change) break;
            const std::int32_t p = change->phase();
            if (p >= 0 && p < 7 && t.at[p] < 0) t.at[p] = now;
            if (t.closing < 0 && change->stateByte() == GuiProduct::kClosing) t.closing = now;
        }
        return t;
    }
    std::vector<std::uint8_t> texts_;
};

TEST_F(GuiFieldPartyChangeTest, RowsComeInAndGoOutOverTheDisplayTime) {
    struct Case {
        const char* label;
        std::vector<Member> joining, leaving;
        float leavingOut, joiningIn, closing;  // ms on the clock, -1 for never
    } const cases[] = {
        // In with the title at 100 ms, out at half the time, in again 500 ms on, closing after half again.
        {"both", {{3, 1}}, {{5, 0}}, 3100, 3700, 6700},
        // The joining rows come on the second frame; no wait, no gap.
        {"no leaving", {{3, 1}}, {}, -1, 200, 3200},
        // The frame after the (empty) joining phase starts, the notice closes.
        {"no joining", {}, {{5, 0}}, 3100, 3700, 3800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GuiFieldPartyChange* change = show(c.joining, c.leaving);
        ASSERT_NE(change, nullptr);
        EXPECT_TRUE(change->isActive());  // at once, no opening
        const Timeline t = run(change, 100.0f, 8000.0f);
        EXPECT_EQ(t.at[2], 100.0f);  // phases 0 and 1 on the first frame
        EXPECT_EQ(t.at[3], c.leavingOut);
        EXPECT_EQ(t.at[5], c.joiningIn);
        EXPECT_EQ(t.closing, c.closing);
        frame(1.0f);
        frame(1.0f);
        EXPECT_EQ(manager->findProductByName("#FldPChange", true), nullptr);  // closed and destroyed
    }
}

TEST_F(GuiFieldPartyChangeTest, EachRowStartsAThirdOfASecondAfterTheLast) {
    GuiFieldPartyChange* change = show({}, {{5, 0}, {6, 0}, {7, 0}});
    ASSERT_NE(change, nullptr);
    frame(0.0f);
    for (std::int32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        GuiActionObject* row = change->row(0, k);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->isActionPlaying(1));
        EXPECT_NEAR(row->getActionTime(1), -1000.0f / 3.0f * float(k), 0.01f);
    }
    EXPECT_TRUE(change->title()->isActionPlaying(1));
}

TEST_F(GuiFieldPartyChangeTest, SkippedMembersLeaveTheirPlaceAndSevenAreAllShown) {
    GuiFieldPartyChange* change = show({}, {{5, 0}, {0, 0}, {7, 0}});
    ASSERT_NE(change, nullptr);
    EXPECT_NE(change->row(0, 0), nullptr);
    EXPECT_EQ(change->row(0, 1), nullptr);
    GuiActionObject* third = change->row(0, 2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->position.y, 468.0f);
    EXPECT_EQ(entryOf(third)->position.x, 60.0f);
    EXPECT_EQ(change->joiningPanel()->getFirstChild(), nullptr);
    // The first entry hides its last mark, the others their second to last.
    GuiActionObject* first = entryOf(change->row(0, 0));
    EXPECT_TRUE(hidden(child(first, 11772)));
    EXPECT_FALSE(hidden(child(first, 11771)));
    EXPECT_TRUE(hidden(child(entryOf(third), 11771)));
    EXPECT_FALSE(hidden(child(entryOf(third), 11772)));

    // Id 17 is no member either; the joining rows sit 10 lower.
    change = show({{17, 0}, {4, 0}}, {});
    EXPECT_EQ(change->row(1, 0), nullptr);
    ASSERT_NE(change->row(1, 1), nullptr);
    EXPECT_EQ(change->row(1, 1)->position.y, 434.0f);

    std::vector<Member> seven;
    for (std::int32_t k = 0; k < 7; ++k) seven.push_back({k + 1, 0});
    change = show(seven, seven);
    ASSERT_NE(change, nullptr);
    for (std::int32_t k = 0; k < 7; ++k) {
        EXPECT_NE(change->row(0, k), nullptr) << k;
        EXPECT_NE(change->row(1, k), nullptr) << k;
    }
    EXPECT_EQ(change->row(0, 6)->position.y, 644.0f);
    // An eighth member is more than the notice has rows for: refused, none shown.
    seven.push_back({8, 0});
    const std::vector<std::uint8_t> eight = entries(seven);
    EXPECT_EQ(api::showPartyChange(eight.data(), 8, nullptr, 0, 6000), -1);
    EXPECT_EQ(manager->findProductByName("#FldPChange", true), nullptr);
}

TEST_F(GuiFieldPartyChangeTest, NamesRolesAndFaces) {
    db::setUnlockBitA(0, false);
    GuiFieldPartyChange* change = show({{19, 9}, {5, 0}}, {{5, 0}, {19, -1}});
    ASSERT_NE(change, nullptr);
    GuiActionObject* leaving = entryOf(change->row(0, 0));
    GuiActionObject* joining = entryOf(change->row(1, 1));
    ASSERT_NE(leaving, nullptr);
    ASSERT_NE(joining, nullptr);

    EXPECT_STREQ(change->name(0, 0).text(), "Ondine");  // id 5 is "$pc_004"
    GuiLabel* name = child(leaving, 1191)->asComponent()->asLabel();
    EXPECT_STREQ(name->textId, "Ondine");
    EXPECT_STREQ(child(leaving, 1190)->asComponent()->asFontLabel()->textId, "Leaves");

    // While menu 0 is locked only a leaving member's role is hidden.
    GuiFontLabel* leavingRole = child(leaving, 1181)->asComponent()->asFontLabel();
    GuiFontLabel* joiningRole = child(joining, 1201)->asComponent()->asFontLabel();
    EXPECT_TRUE(hidden(leavingRole));
    EXPECT_FALSE(hidden(joiningRole));
    EXPECT_STREQ(joiningRole->textId, "Guard");
    // Role 9 (and -1) is the empty text in grey.
    const GuiFieldPartyChange::Role& none = GuiFieldPartyChange::roleOf(9);
    EXPECT_STREQ(none.text, "");
    EXPECT_EQ(none.first, 0xff606060u);
    EXPECT_EQ(none.second, 0xff808080u);
    EXPECT_EQ(&GuiFieldPartyChange::roleOf(-1), &none);
    EXPECT_EQ(GuiFieldPartyChange::roleOf(3).first, 0xff402060u);

    // The faces replace the placeholders in their place (joining ones 100 to the right), take
    // their actions, and id 19 shows face 17 from image x 100.
    EXPECT_EQ(child(leaving, 1187), nullptr);
    GuiBattleFaceIcon* leavingFace = change->face(0, 0);
    GuiBattleFaceIcon* sharedFace = change->face(1, 0);
    ASSERT_NE(leavingFace, nullptr);
    ASSERT_NE(sharedFace, nullptr);
    EXPECT_EQ(leavingFace->getParent(), leaving);
    EXPECT_EQ(leaving->getFirstChild()->getNextSibling()->getNextSibling()->getNextSibling(), leavingFace);
    EXPECT_EQ(leavingFace->position.x, -250.0f);
    EXPECT_EQ(leavingFace->position.y, -10.0f);
    EXPECT_EQ(change->face(1, 1)->position.x, -150.0f);
    EXPECT_EQ(leavingFace->getFaceId(), 5);
    EXPECT_EQ(sharedFace->getFaceId(), 17);
    EXPECT_EQ(change->face(0, 1)->getFaceId(), 17);
    EXPECT_EQ(leavingFace->regionU(), 100);
    EXPECT_EQ(leavingFace->getWidth(), 90);
    EXPECT_EQ(leavingFace->getHeight(), 42);
    EXPECT_NE(leavingFace->actions.head, nullptr);

    db::setUnlockBitA(0, true);
    change = show({}, {{5, 0}});
    EXPECT_FALSE(hidden(child(entryOf(change->row(0, 0)), 1181)));
}

class GuiFieldPartyChangeOldTest : public GuiFieldPartyChangeTest {
protected:
    void SetUp() override { setUpWith(kOldStamp); }
};

TEST_F(GuiFieldPartyChangeOldTest, AnOldResourceClosesOnTheFirstActiveFrame) {
    GuiFieldPartyChange* change = show({{3, 1}}, {{5, 0}});
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->title(), nullptr);
    EXPECT_EQ(change->row(0, 0), nullptr);
    frame(0.1f);
    EXPECT_EQ(change->stateByte(), GuiProduct::kClosing);
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(manager->findProductByName("#FldPChange", true), nullptr);
}

}  // namespace partychange_test
}  // namespace vireo::gui::test
