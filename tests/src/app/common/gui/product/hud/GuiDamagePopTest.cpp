// Damage numbers and battle words over writer-made "gr104" digits and "gr_btl_msg" words, on
// the manual clock: digit counts and the shown digits, the words and their layers, scale and
// colour by the flags, the phases to the close, the random spread, and the mends (a value past
// 10^9, a negative target, missing digits).
#include "../../GuiWindowResources.h"

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/hud/GuiDamagePop.h>
#include <util/lib_gf/ProgramRandom.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

constexpr std::int32_t kDigitWidth = 20;

// Ten digit rectangles 0-9 under a frame (digit 1 narrower than 0, as a real font draws).
std::vector<std::uint8_t> digitBytes() {
    // One frame 1040 holds the ten digits, numbered so that digit d is component 1041 + d drawing
    // part 9100 + d: digit 7 is component 1048 with part 9107. The parts are 30 high.
    grw::Resource r;
    r.components.push_back(guiNode(1, 1040, -1));
    for (std::int32_t d = 0; d < 10; ++d) {
        r.components.push_back(guiPrimitive(1041 + d, 1040, 9100 + d));
        r.parts.push_back(guiImagePart(9100 + d, d == 1 ? 12 : kDigitWidth, 30));
    }
    return grw::writeResource(r).bytes;
}

// The word parts 6 (miss), 36 (guard), 102 (break), 123 (keep) and 145 (dodge), each a frame
// with a label, and a stamp past the one from which 102 is the break word.
std::vector<std::uint8_t> wordBytes() {
    grw::Resource r;
    r.stamp = 20100101;
    for (std::int32_t id : {6, 36, 102, 123, 145}) {
        r.components.push_back(guiNode(1, id, -1));
        grw::Component label = guiNode(5, id * 10, id);
        grw::TextStyle style;
        style.text = "w";
        label.tail = grw::textStyle(style);
        r.components.push_back(label);
    }
    return grw::writeResource(r).bytes;
}

class GuiDamagePopTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        // The package is filled before the base SetUp runs, because resources are picked up there;
        // a package changed later has no effect until the base is torn down and set up again.
        packages()["system"] = package(
            {{"gr103", systemWindowBytes()}, {"gr104", digitBytes()}, {"gr_btl_msg", wordBytes()}});
        GuiSystemWindowTest::SetUp();
        // A fixed seed makes the random offsets the same on each run, so a failure of the spread
        // test can be repeated.
        Gf::randomSeedAll(7);
    }
    // Creates a pop through the api and fetches it back by id, giving null when no product is
    // found. The default of shown means "same as value"; an explicit shown goes into value2 alone,
    // as with pop(2, 500, 0, -500), where value is 500 and value2 is -500.
    GuiDamagePop* pop(std::int32_t kind, std::int32_t value, std::uint32_t flags = 0, std::int32_t shown = 0x7FFFFFFF) {
        DamagePopInfo info;
        info.value = value;
        info.value2 = shown == 0x7FFFFFFF ? value : shown;
        info.styleWord = std::uint32_t(kind);
        info.flagWord = flags;
        const std::int32_t id = api::createDamagePop({0.0f, 0.0f, 0.0f, 1.0f}, info);
        GuiProduct* p = manager->findProduct(id, true);
        return p ? static_cast<GuiDamagePop*>(p->getAccessor(kAccessDamagePop)) : nullptr;
    }
    // Sprite 0 holds the units, so the walk runs from the highest sprite down to read as a person
    // would. A negative shownDigit is an unused sprite and is skipped: for 42, sprite 1 gives '4'
    // and sprite 0 gives '2'.
    static std::string digits(const GuiDamagePop* p) {
        std::string out;
        for (std::int32_t i = GuiDamagePop::kSprites - 1; i >= 0; --i)
            if (p->shownDigit(i) >= 0) out += char('0' + p->shownDigit(i));
        return out;
    }
};

TEST_F(GuiDamagePopTest, NumbersCountUpToTheirLastSixDigits) {
    struct Case {
        std::int32_t value, count;
        const char* shown;
    };
    // The count covers the whole number while the sprites hold its last six digits: 1234567 counts
    // 7 and shows 234567. Zeros in those places are still drawn, so 2000000000 shows six of them.
    const Case cases[] = {{0, 1, "0"},           {7, 1, "7"},
                          {123456, 6, "123456"}, {1234567, 7, "234567"},
                          {2000000000, 10, "000000"}, {2147483647, 10, "483647"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        GuiDamagePop* p = pop(2, c.value);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getDigitCount(), c.count);
        EXPECT_EQ(p->getPhase(), 4);  // the creation's update left phase 0
        // The count-up lasts more than 150 ms and at most 300, so the first half step must still
        // be below the target and the second must finish it. A 0 has nothing to count and is
        // through after the first.
        p->update(150.0f);
        if (c.value == 0) {
            EXPECT_EQ(p->getPhase(), 5) << "a 0 ends the count-up at once";
        } else {
            EXPECT_EQ(p->getPhase(), 4);
            EXPECT_LT(p->getShownValue(), float(c.value));
        }
        p->update(150.0f);
        EXPECT_EQ(p->getPhase(), 5);
        EXPECT_EQ(digits(p), c.shown);
        // Units first, leftwards, w + 8 apart.
        EXPECT_FLOAT_EQ(p->getDigit(0)->position.x, -float(kDigitWidth + 4));
        // A one-digit number has no second sprite to place. For the others the units stand at -24
        // and the tens at -52, which is the step of 28.
        if (std::string(c.shown).size() > 1) {
            EXPECT_FLOAT_EQ(p->getDigit(1)->position.x, -float(2 * kDigitWidth + 12));
        }
    }
}

TEST_F(GuiDamagePopTest, ANumberRisesAndIsGoneAfterAboutASecond) {
    GuiDamagePop* p = pop(1, 300);
    ASSERT_NE(p, nullptr);
    // The id is copied now because p is no longer valid once the manager has destroyed the pop.
    const std::int32_t id = p->getId();
    float t = 0.0f;
    // The pop is stepped directly and no manager frame runs, so p stays alive through the loop.
    // The cap of 3000 ms ends the loop if phase 8 is not reached; in steps of 16 the bounds below
    // accept 1152 to 1296 ms.
    while (manager->findProduct(id, true) && p->getPhase() != 8 && t < 3000.0f) {
        p->update(16.0f);
        t += 16.0f;
    }
    EXPECT_EQ(p->getPhase(), 8);
    EXPECT_GT(t, 1150.0f);
    EXPECT_LT(t, 1300.0f);
    frame();
    frame();
    EXPECT_EQ(manager->findProduct(id, true), nullptr) << "closed, it destroys itself";
}

TEST_F(GuiDamagePopTest, WordsLayersScalesAndColours) {
    // Kind 3 picks its word by the value: -1 gives the break word on layer 10, 0 the miss word on
    // layer 12. Kind 5 has neither a word nor digits, even with a value of 50.
    GuiDamagePop* broken = pop(3, -1);
    GuiDamagePop* missed = pop(3, 0);
    GuiDamagePop* guarded = pop(4, 0);
    GuiDamagePop* kept = pop(1, 50, GuiDamagePop::kFlagKeep);
    GuiDamagePop* empty = pop(5, 50);
    ASSERT_TRUE(broken && missed && guarded && kept && empty);
    EXPECT_TRUE(broken->hasWord());
    EXPECT_EQ(broken->getDrawLayer(), 10u);
    // A word stays while its part animates; these parts have no actions: closed at once.
    EXPECT_EQ(broken->getPhase(), 8);
    EXPECT_EQ(broken->stateByte(), GuiProduct::kClosed);
    EXPECT_TRUE(missed->hasWord());
    EXPECT_EQ(missed->getDrawLayer(), 12u);
    EXPECT_TRUE(guarded->hasWord());
    EXPECT_TRUE(kept->hasWord());
    EXPECT_EQ(kept->getDigitPanel(), nullptr) << "the keep word has no digits";
    EXPECT_FALSE(empty->hasWord());
    EXPECT_EQ(empty->getDigitPanel(), nullptr);

    struct Case {
        std::int32_t kind;
        std::uint32_t flags;
        float scale;
        std::int32_t colour;
    };
    // For kind 1 the plain case is scale 1 with colour 1. Against it, 0x200 changes the scale
    // alone and 0x4 the colour alone, while 0x1000 with 0x800 changes both. Kind 2 with 0x800
    // keeps scale 1.
    const Case cases[] = {{1, 0x1000 | 0x800, 0.75f, 0}, {1, 0x200, 1.5f, 1}, {1, 0x4, 1.0f, 2}, {2, 0x800, 1.0f, 3},
                          {1, 0, 1.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        GuiDamagePop* p = pop(c.kind, 10, c.flags);
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->getBaseScale(), c.scale);
        EXPECT_EQ(p->colourKind(), c.colour);
    }
}

TEST_F(GuiDamagePopTest, OffsetsSpreadWithinTheirRanges) {
    for (int i = 0; i < 50; ++i) {
        GuiDamagePop* p = pop(2, 1000);
        ASSERT_NE(p, nullptr);
        // The x offset spreads around half the width of four digits, (4 * 20) >> 1 = 40, so it may
        // lie from -120 to 200. The y offset spreads around 0.
        const std::int32_t centre = (4 * kDigitWidth) >> 1;
        EXPECT_LE(std::abs(p->getOffsetX() - centre), 160);
        EXPECT_LE(std::abs(p->getOffsetY()), 40);
        manager->destroyProduct(p->getId(), false);
        frame();
    }
}

TEST_F(GuiDamagePopTest, ANegativeTargetStillEndsTheCountUp) {
    GuiDamagePop* p = pop(2, 500, 0, -500);
    ASSERT_NE(p, nullptr);
    p->update(400.0f);
    EXPECT_EQ(p->getPhase(), 5);
    EXPECT_EQ(digits(p), "500");
}

TEST_F(GuiDamagePopTest, WithoutDigitsANumberShowsNoneAndTheTableIsTriedAgain) {
    DamagePopInfo info;
    info.value = info.value2 = 42;
    info.styleWord = 2;
    // This pop stands outside the manager and gets null resources, so build, the first update and
    // the count-up are all driven by hand below.
    GuiDamagePop bare(info, {0.0f, 0.0f, 0.0f, 1.0f}, -1);
    bare.setResources(nullptr, nullptr, nullptr);
    // The result is dropped so that the count after build covers what build itself reports.
    reports();
    bare.build();
    EXPECT_EQ(bare.getDigitCount(), 0);
    EXPECT_EQ(count(reports(), "GuiDamagePop: no digit images in gr104"), 1);
    bare.update(16.0f);
    bare.update(400.0f);
    EXPECT_EQ(bare.getPhase(), 5) << "it runs its phases and closes as a number";
    // The next pop that finds the digits builds the table.
    GuiDamagePop* p = pop(2, 42);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getDigitCount(), 2);
    p->update(400.0f);
    EXPECT_EQ(digits(p), "42");
}

TEST_F(GuiDamagePopTest, TheNextPositionIsTakenOnce) {
    // The position set here overrides the one passed at creation for a single pop: the first lands
    // at x 5, the second at the 0 that pop() passes.
    GuiDamagePop::setNextPosition({5.0f, 6.0f, 7.0f, 1.0f});
    GuiDamagePop* first = pop(2, 1);
    GuiDamagePop* second = pop(2, 1);
    ASSERT_TRUE(first && second);
    EXPECT_FLOAT_EQ(first->position().x, 5.0f);
    EXPECT_FLOAT_EQ(second->position().x, 0.0f);
    // A zone reset forgets a position set for the next pop.
    GuiDamagePop::setNextPosition({5.0f, 6.0f, 7.0f, 1.0f});
    // Without the reset the third pop would take x 5 from the call just before; it must land at 0.
    api::resetGuiForZone();
    GuiDamagePop* third = pop(2, 1);
    ASSERT_NE(third, nullptr);
    EXPECT_FLOAT_EQ(third->position().x, 0.0f);
}

}  // namespace
}  // namespace vireo::gui::test
