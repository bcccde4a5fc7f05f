// The title resources as the GUI resource writer makes them: "gr_title_parts" with the logos
// (parts 5, 65, 95, 96), the description panel 18 (four descriptions), the main and
// difficulty pages of languages 0, 1 and 4 (four and two items) and the notices asked for;
// "gr102" a bare frame; both in a "title0" package. Every part has the screen actions ("in",
// "out", "select_in" and "select_out" of 100 ms, and "loop" of 2 s, whose time can be watched).
#pragma once
#include <writers/GuiResourceWriter.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "GuiPackageFixture.h"

namespace vireo::gui::test {

namespace gr = guiresource;

constexpr std::int32_t kMainPages[] = {283, 284, 327};
constexpr std::int32_t kDifficultyPages[] = {585, 628, 643};
constexpr float kPanelResourceX = 10.0f, kPanelResourceY = 20.0f;

inline std::int32_t itemPart(std::int32_t page, std::int32_t item) { return page * 10 + item; }

inline gr::Component titleFrame(std::int32_t id, std::int32_t parent, float x = 0.0f, float y = 0.0f) {
    gr::Component c;
    c.type = 1;
    c.id = id;
    c.parentId = parent;
    c.position[0] = x;
    c.position[1] = y;
    for (const auto& [name, frames] : std::vector<std::pair<std::string, std::uint32_t>>{
             {"in", 6}, {"out", 6}, {"select_in", 6}, {"select_out", 6}, {"loop", 120}}) {
        gr::Action a;
        a.name = name;
        a.flags = 4;  // kept without tracks
        a.endFrame = frames;
        c.actions.push_back(a);
    }
    return c;
}

inline std::vector<std::uint8_t> titleParts(const std::vector<std::int32_t>& notices = {733, 735, 739, 799},
                                            const std::vector<std::int32_t>& logos = {5, 65, 95, 96}) {
    gr::Resource r;
    for (std::int32_t logo : logos) {
        r.components.push_back(titleFrame(logo, -1, 7.0f, 9.0f));
        r.components.push_back(titleFrame(logo * 10, logo));
    }
    r.components.push_back(titleFrame(18, -1, kPanelResourceX, kPanelResourceY));
    for (std::int32_t k = 0; k < 4; ++k) r.components.push_back(titleFrame(itemPart(18, k), 18));
    for (std::int32_t page : kMainPages) {
        r.components.push_back(titleFrame(page, -1, 1.0f, 2.0f));
        for (std::int32_t k = 0; k < 4; ++k) r.components.push_back(titleFrame(itemPart(page, k), page, 5.0f, 99.0f));
    }
    for (std::int32_t page : kDifficultyPages) {
        r.components.push_back(titleFrame(page, -1, 1.0f, 2.0f));
        for (std::int32_t k = 0; k < 2; ++k) r.components.push_back(titleFrame(itemPart(page, k), page, 5.0f, 99.0f));
    }
    for (std::int32_t notice : notices) r.components.push_back(titleFrame(notice, -1));
    return gr::writeResource(r).bytes;
}

inline std::vector<std::uint8_t> bareTitleResource() {
    gr::Resource r;
    r.components.push_back(titleFrame(1, -1));
    return gr::writeResource(r).bytes;
}

inline std::vector<std::uint8_t> titlePackage(const std::vector<std::uint8_t>& parts) {
    return package({{"gr102", bareTitleResource()}, {"gr_title_parts", parts}});
}

}  // namespace vireo::gui::test
