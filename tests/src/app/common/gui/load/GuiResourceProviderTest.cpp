#include "../GuiFixture.h"

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <writers/GuiResourceWriter.h>

#include <cstring>
#include <memory>
#include <random>

extern "C" int GuiResourceFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::gui::test {
namespace {

namespace gr = guiresource;

gr::Action action(const std::string& name, std::vector<gr::Track> tracks = {}, std::uint32_t flags = 0) {
    gr::Action a;
    a.name = name;
    a.flags = flags;
    a.tracks = std::move(tracks);
    return a;
}
gr::Track track(std::uint32_t type, std::vector<gr::Key> keys) {
    gr::Track t;
    t.keyType = type;
    t.keys = std::move(keys);
    return t;
}
gr::Component component(std::uint32_t type, std::int32_t id, std::int32_t parent) {
    gr::Component c;
    c.type = type;
    c.id = id;
    c.parentId = parent;
    return c;
}
float readF(const std::vector<std::uint8_t>& b, std::size_t at) {
    float f;
    std::memcpy(&f, &b[at], 4);
    return f;
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// A frame root with a text label, a primitive showing image part 7 and a button, then a
// second root; parts: image 7 and text 8.
gr::Resource screen(std::uint32_t version = 1003) {
    gr::Resource r;
    r.version = version;
    gr::Component root = component(1, 10, -1);
    root.position[0] = 40.0f;
    root.actions = {action("nor_in", {track(0, {{0, 0}, {6, 10}})}), action("Loop", {track(0, {{0, 0}, {6, 1}})}),
                    action("sel_in", {track(8, {{0, 3.1415927f}, {6, 3.1415927f}})})};
    gr::Component label = component(5, 11, 10);
    gr::TextStyle style;
    style.boxWidth = 200;
    style.boxHeight = 30;
    style.fontSelector = 16;
    style.textColor = 0x80FF8000;
    style.flags = 1 | (3 << 2);
    label.tail = gr::textStyle(style);
    gr::Component primitive = component(0, 12, 10);
    primitive.tail = gr::primitiveTail(7);
    gr::Component button = component(2, 13, 10);
    button.position[0] = 99.0f;
    button.actions = {action("in", {track(0, {{0, 0}, {6, 1}})})};
    gr::Component other = component(1, 20, -1);
    r.components = {root, label, primitive, button, other};
    gr::Image image;
    image.texture = "tex_frame";
    image.width = 64;
    image.height = 32;
    image.corners[0] = 0x80FF8000;
    r.parts = {{0, 7, gr::imagePart(image)}, {2, 8, gr::textStyle(style)}};
    return r;
}

class GuiResourceProviderTest : public GuiHeapTest {};

TEST_F(GuiResourceProviderTest, BuildsTheTreeWithPartsIdsActionsAndParts) {
    for (std::uint32_t version : {1003u, 1005u}) {
        gr::Written w = gr::writeResource(screen(version));
        GuiResourceProvider provider(w.bytes.data(), w.bytes.size(), 0, "screen");
        ASSERT_TRUE(provider.isValid());
        EXPECT_EQ(provider.rootCount(), 2u);
        std::unique_ptr<GuiActionObject> root(provider.createParts(10));
        ASSERT_NE(root, nullptr);
        EXPECT_NE(root->asComponent(), nullptr);
        EXPECT_EQ(root->partsId, 10);
        EXPECT_FLOAT_EQ(root->position.x, 40.0f);
        // "nor_in" is 1, "Loop" is no name, and "sel_in" after it is still read: 60.
        ASSERT_EQ(root->actions.count, 2u);
        EXPECT_EQ(static_cast<GuiAction*>(root->actions.head)->id, 1u);
        EXPECT_EQ(static_cast<GuiAction*>(root->actions.tail)->id, 60u);
        GuiActionObject* label = root->getFirstChild();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->partsId, 11);
        auto* text = static_cast<GuiTextLabel*>(label);
        EXPECT_EQ(text->fontSlot, 1);
        EXPECT_EQ(text->boxWidth, 200);
        EXPECT_EQ(text->textOptions, 0x18u);
        EXPECT_EQ(text->alignmentCode, 3u);
        const std::uint8_t rgba[4] = {0xFF, 0x80, 0x00, 0x80};
        EXPECT_EQ(std::memcmp(text->colors[0], rgba, 4), 0);
        GuiActionObject* primitive = label->getNextSibling();
        ASSERT_NE(primitive, nullptr);
        ASSERT_NE(primitive->asPrimitive(), nullptr);
        EXPECT_EQ(primitive->partsId, 12);
        EXPECT_EQ(primitive->getWidth(), 64);
        EXPECT_EQ(primitive->asPrimitive()->data, provider.findImagePart(7));
        GuiActionObject* button = primitive->getNextSibling();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->partsId, 13);
        EXPECT_EQ(button->actions.count, 0u);  // a child button takes its parts id only
        EXPECT_FLOAT_EQ(button->position.x, 0.0f);
        EXPECT_EQ(button->getNextSibling(), nullptr);
        // By position, the second root.
        std::unique_ptr<GuiActionObject> other(provider.createPartsFrom(1, 0));
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->partsId, 20);
        EXPECT_EQ(other->getFirstChild(), nullptr);
        EXPECT_NE(provider.findPartData(8), nullptr);
        EXPECT_EQ(provider.findImagePart(8), nullptr);
        EXPECT_EQ(provider.getImagePartByIndex(0), provider.findImagePart(7));
        EXPECT_EQ(provider.getImagePartByIndex(2), nullptr);
        EXPECT_EQ(provider.createParts(99), nullptr);
    }
}

TEST_F(GuiResourceProviderTest, MapsOnceRotationKeysBecomeDegrees) {
    gr::Written w = gr::writeResource(screen());
    std::size_t rotationKey = w.keys[4];  // sel_in's first key
    {
        GuiResourceProvider provider(w.bytes.data(), w.bytes.size(), 0);
        std::unique_ptr<GuiActionObject> root(provider.createParts(10));
        root->playAction(60);
        root->update(1.0f);
        // 180 degrees evaluated, turned into radians for the rotation.
        EXPECT_NEAR(root->worldMatrix[0].x, -1.0f, 1e-5);
    }
    EXPECT_NEAR(readF(w.bytes, rotationKey + 4), 180.0f, 1e-3);
    std::vector<std::uint8_t> once = w.bytes;
    GuiResourceProvider again(w.bytes.data(), w.bytes.size(), 0);
    EXPECT_EQ(w.bytes, once);
    EXPECT_EQ(again.rootCount(), 2u);
}

TEST_F(GuiResourceProviderTest, ARootlessResourceIsScannedWhole) {
    gr::Resource r;
    r.components = {component(3, 5, 4)};  // a cursor under a parent the block lacks
    gr::Written w = gr::writeResource(r);
    GuiResourceProvider provider(w.bytes.data(), w.bytes.size(), 0);
    EXPECT_EQ(provider.rootCount(), 0u);
    std::unique_ptr<GuiActionObject> cursor(provider.createParts(5));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->partsId, 5);
}

TEST_F(GuiResourceProviderTest, ScrollingImagesAreRewrittenAtTheirOwnOffset) {
    gr::Resource r;
    std::vector<std::uint8_t> scroll(64, 0);
    for (int k = 0; k < 8; ++k) put32(scroll, 0x20 + 4 * k, 100 + k);
    // A part of a type without a size before it would shift a walk by type sizes.
    r.parts = {{9, 1, std::vector<std::uint8_t>(32, 0xEE)}, {3, 2, scroll}};
    gr::Written w = gr::writeResource(r);
    GuiResourceProvider provider(w.bytes.data(), w.bytes.size(), 0);
    ASSERT_TRUE(provider.isValid());
    const std::uint8_t* data = provider.findPartData(2);
    const std::uint32_t expected[8] = {100, 101, 100, 101, 102, 103, 104, 105};
    for (int k = 0; k < 8; ++k) {
        std::uint32_t v;
        std::memcpy(&v, data + 0x20 + 4 * k, 4);
        EXPECT_EQ(v, expected[k]) << k;
    }
    for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(w.bytes[w.parts[0] + 16 + i], 0xEE);
}

TEST_F(GuiResourceProviderTest, DamagedBlocksAreRefusedWhole) {
    struct Case {
        const char* field;
        void (*damage)(gr::Written& w);
    };
    const Case cases[] = {
        {"component offset", [](gr::Written& w) { put32(w.bytes, w.componentTable + 16, 0x7FFFFF00); }},
        {"key count", [](gr::Written& w) { put32(w.bytes, w.tracks[0] + 8, 0x7FFFFFFF); }},
        {"part count", [](gr::Written& w) { put32(w.bytes, w.partTable, 0x10000000); }},
        {"part offset", [](gr::Written& w) { put32(w.bytes, w.partTable + 16, std::uint32_t(w.bytes.size() - 8)); }},
        {"action count", [](gr::Written& w) { put32(w.bytes, w.components[0] + 0x60, 0x40000000); }},
        {"header", [](gr::Written& w) { w.bytes.resize(100); }},
    };
    for (const Case& c : cases) {
        gr::Written w = gr::writeResource(screen());
        c.damage(w);
        std::vector<std::uint8_t> before = w.bytes;
        reports();
        GuiResourceProvider provider(w.bytes.data(), w.bytes.size(), 0, "broken");
        std::string text = reports();
        EXPECT_EQ(count(text, "[GUI] resource <broken> refused"), 1) << c.field << text;
        EXPECT_NE(text.find(std::string("bad ") + c.field), std::string::npos) << c.field << text;
        EXPECT_FALSE(provider.isValid());
        EXPECT_EQ(provider.createParts(10), nullptr);
        EXPECT_EQ(provider.createPartsFrom(0, 0), nullptr);
        EXPECT_EQ(provider.findPartData(7), nullptr);
        EXPECT_EQ(w.bytes, before) << c.field;  // nothing written into a refused block
    }
    // A parts set whose entry count runs past the end of the block.
    gr::Resource r;
    gr::Component set = component(4, 1, -1);
    set.tail = gr::partsSetTail(0, {{7, 1, 2.0f, 3.0f}});
    r.components = {set};
    gr::Written w = gr::writeResource(r);
    put32(w.bytes, w.components[0] + 0x70, 0xFFFF);
    reports();
    GuiResourceProvider provider(w.bytes.data(), w.bytes.size(), 0, "set");
    EXPECT_NE(reports().find("bad parts-set entry count"), std::string::npos);
    EXPECT_EQ(provider.createParts(1), nullptr);
}

// A track laid over the header has its key count in the word that marks a mapped block:
// marking the block first gave the track a key at a wild offset and the walk read it.
TEST_F(GuiResourceProviderTest, ATrackOverTheHeaderIsRefusedNotFollowed) {
    gr::Resource r = screen();
    r.textMode = 8;  // read as the overlaid track's type: a rotation track
    gr::Written w = gr::writeResource(r);
    put32(w.bytes, w.actions[0] + 0x20, 4);        // the first action's first track sits at 4
    put32(w.bytes, 0x14, 0x7FFFFFF0);              // its first key, once it has one
    reports();
    GuiResourceProvider provider(w.bytes.data(), w.bytes.size(), 0, "overlaid");
    std::string text = reports();
    EXPECT_NE(text.find("bad key offset"), std::string::npos) << text;
    EXPECT_FALSE(provider.isValid());
    EXPECT_EQ(provider.createParts(10), nullptr);
}

TEST_F(GuiResourceProviderTest, NamesAreReadWithinTheirSixteenBytes) {
    gr::Resource r = screen();
    r.components[0].actions.insert(r.components[0].actions.begin(),
                                   action("loop_deep_blue_x", {track(0, {{0, 0}, {6, 1}})}));
    gr::Written w = gr::writeResource(r);
    GuiResourceProvider provider(w.bytes.data(), w.bytes.size(), 0);
    std::unique_ptr<GuiActionObject> root(provider.createParts(10));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->actions.count, 2u);  // the 16-byte name is no name; the rest still read
}

TEST_F(GuiResourceProviderTest, PartsSetsAndPrimitivesOfEveryType) {
    gr::Resource r;
    gr::Component set = component(4, 1, -1);
    set.tail = gr::partsSetTail(0x10005, {{7, 1, 2.0f, 3.0f}, {99, 2, 5.0f, 6.5f}});
    r.components = {set};
    gr::Image image;
    image.width = 16;
    image.height = 8;
    image.flags = 4 | 8;
    std::vector<std::uint8_t> arc = gr::imagePart(image);
    put32(arc, 0x28, 0xFF808080);
    float quarter = 0.25f;
    std::memcpy(&arc[0x30], &quarter, 4);
    r.parts = {{0, 7, gr::imagePart(image)}, {1, 2, std::vector<std::uint8_t>(16, 0)},
               {5, 3, std::vector<std::uint8_t>(80, 0)}, {7, 4, arc}, {4, 5, {}}};
    gr::Written w = gr::writeResource(r);
    GuiResourceProvider provider(w.bytes.data(), w.bytes.size(), 0);
    std::unique_ptr<GuiActionObject> root(provider.createParts(1));
    ASSERT_NE(root, nullptr);
    auto* parts = static_cast<GuiPartsSet*>(root.get());
    ASSERT_EQ(parts->pieceCount, 2);
    EXPECT_EQ(parts->blendMode, 5) << "the low 16 bits";
    EXPECT_EQ(parts->pieces[0].width, 16.0f);
    EXPECT_EQ(parts->pieces[0].height, 8.0f);
    EXPECT_EQ(parts->pieces[0].pieceFlags, 1u);
    EXPECT_EQ(parts->pieces[0].x, 2.0f);
    EXPECT_EQ(parts->setFlags, 3u) << "the image's bits 2 and 3";
    EXPECT_EQ(parts->pieces[1].image, nullptr) << "an image past the table";
    EXPECT_EQ(parts->pieces[1].width, 0.0f);
    EXPECT_EQ(parts->pieces[1].pieceFlags, 2u);
    EXPECT_EQ(parts->pieces[1].y, 6.5f);
    for (std::int32_t id : {7, 2, 3, 4}) {
        std::unique_ptr<GuiActionObject> made(provider.createComponent(id));
        EXPECT_NE(made, nullptr) << id;
    }
    std::unique_ptr<GuiActionObject> made(provider.createComponent(4));
    auto* a = static_cast<GuiPrimitiveArc*>(made.get());
    EXPECT_NEAR(a->angle, 6.2831855f / 4, 1e-6);
    EXPECT_NEAR(a->beginColor[0], 1.0f, 1e-6);
    EXPECT_NEAR(a->beginColor[3], 1.0f, 1e-6);
    EXPECT_EQ(provider.createComponent(5), nullptr);
    EXPECT_EQ(guiFontLabelFontIndex(5), 22);
    EXPECT_EQ(guiFontLabelFontIndex(7), 8);
}

TEST_F(GuiResourceProviderTest, FuzzEntryTakesEveryPrefixAndFlippedWordOfAScreen) {
    const gr::Written w = gr::writeResource(screen());
    for (std::size_t n = 0; n <= w.bytes.size(); n += 4) GuiResourceFuzzEntry(w.bytes.data(), n);
    for (std::size_t at = 0; at + 4 <= w.bytes.size(); at += 4) {
        std::vector<std::uint8_t> damaged = w.bytes;
        put32(damaged, at, 0xFFFFFFF0u);
        GuiResourceFuzzEntry(damaged.data(), damaged.size());
    }
    // Random bytes changed, from a fixed seed.
    std::mt19937 random(181);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> damaged = w.bytes;
        for (int k = 0; k < 1 + round % 4; ++k) damaged[random() % damaged.size()] = std::uint8_t(random());
        GuiResourceFuzzEntry(damaged.data(), damaged.size());
    }
}

}  // namespace
}  // namespace vireo::gui::test
