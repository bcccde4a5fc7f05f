// Writer-made resources of the system windows: "gr103" with the message window's body 65 (at
// an inset, holding what a test gives it) and border 63 (a nine-grid of the design size), and
// the choice menu's panels.
#pragma once
#include "GuiPackageFixture.h"
#include "GuiScreenFixture.h"

#include <writers/GuiResourceWriter.h>

#include <cstdint>
#include <vector>

namespace vireo::gui::test {

namespace grw = guiresource;

inline grw::Component guiNode(std::uint32_t type, std::int32_t id, std::int32_t parent, float x = 0.0f,
                              float y = 0.0f) {
    grw::Component c;
    c.type = type;
    c.id = id;
    c.parentId = parent;
    c.position[0] = x;
    c.position[1] = y;
    return c;
}

// A primitive component showing part partId.
inline grw::Component guiPrimitive(std::int32_t id, std::int32_t parent, std::int32_t partId, float x = 0.0f,
                                   float y = 0.0f, std::uint32_t drawMode = 0) {
    grw::Component c = guiNode(0, id, parent, x, y);
    c.tail = grw::primitiveTail(partId);
    c.tail[4] = std::uint8_t(drawMode);
    return c;
}

inline grw::Part guiImagePart(std::int32_t id, std::int32_t width, std::int32_t height,
                              std::uint32_t colour = 0xC0102040u) {
    grw::Image image;
    image.texture = "none";
    image.width = width;
    image.height = height;
    for (std::uint32_t& c : image.corners) c = colour;
    return {0, id, grw::imagePart(image)};
}

inline grw::Part guiNineGridPart(std::int32_t id, std::int32_t width, std::int32_t height) {
    grw::Image image;
    image.texture = "none";
    image.width = width;
    image.height = height;
    const std::int32_t borders[4] = {8, 8, 8, 8};
    return {5, id, grw::nineGridPart(image, borders)};
}

inline grw::Part guiScrollPart(std::int32_t id, std::int32_t width, std::int32_t height) {
    const std::uint32_t corners[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    return {3, id, grw::scrollPart("none", width, height, corners)};
}

// "gr103": body 65 at (inset, inset) with the given children (their parent id 65), border 63
// with one nine-grid (id 64) of the design size unless designWidth is 0.
inline grw::Resource systemWindowResource(float inset = 0.0f, const std::vector<grw::Component>& bodyChildren = {},
                                          const std::vector<grw::Part>& parts = {}, std::int32_t designWidth = 480,
                                          std::int32_t designHeight = 120) {
    grw::Resource r;
    r.components.push_back(guiNode(1, 65, -1, inset, inset));
    for (const grw::Component& c : bodyChildren) r.components.push_back(c);
    r.components.push_back(guiNode(1, 63, -1));
    if (designWidth > 0) {
        r.components.push_back(guiPrimitive(64, 63, 9064));
        r.parts.push_back(guiNineGridPart(9064, designWidth, designHeight));
    }
    for (const grw::Part& p : parts) r.parts.push_back(p);
    return r;
}

// "gr_panel" of the old format: a frame root, and a row button holding a text label.
inline std::vector<std::uint8_t> panelBytes() {
    grw::Resource r;
    r.components.push_back(guiNode(1, 1, -1));
    r.components.push_back(guiNode(2, 2, -1));
    grw::Component label = guiNode(5, 3, 2);
    label.tail = grw::textStyle(grw::TextStyle{});
    r.components.push_back(label);
    return grw::writeResource(r).bytes;
}

inline std::vector<std::uint8_t> systemWindowBytes() { return grw::writeResource(systemWindowResource()).bytes; }

// A started GUI whose "system" package holds "gr103" (and what a test adds before SetUp).
class GuiSystemWindowTest : public GuiScreenTest {
protected:
    void SetUp() override {
        if (packages().find("system") == packages().end())
            packages()["system"] = package({{"gr103", systemWindowBytes()}});
        GuiPackageSource source;
        source.find = &findPackage;
        setGuiPackageSource(source);
        GuiScreenTest::SetUp();
    }
    void TearDown() override {
        GuiScreenTest::TearDown();
        setGuiPackageSource(GuiPackageSource{});
        packages().clear();
    }
};

}  // namespace vireo::gui::test
