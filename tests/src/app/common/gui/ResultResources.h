// Writer-made "gr_result" and "gr_gameover". The result parts are roots holding the labels the
// screen fills; every part has an "in" and an "out" action of inFrames frames and a looping
// "loop". The game-over tree is a frame whose first child holds three groups: the other
// languages' letters, the Spanish letters and a last one, each group nine cells of two labels.
#pragma once
#include "GuiWindowResources.h"

#include <cstdint>
#include <vector>

namespace vireo::gui::test {

inline void addSlideActions(grw::Component& c, std::uint32_t inFrames) {
    for (const char* name : {"in", "out"}) {
        grw::Action a;
        a.name = name;
        a.flags = 4;  // kept without tracks
        a.endFrame = inFrames;
        c.actions.push_back(a);
    }
    grw::Action loop;
    loop.name = "loop";
    loop.flags = 4 | 1;
    loop.endFrame = 60;
    c.actions.push_back(loop);
}

inline grw::Component resultLabel(std::int32_t id, std::int32_t parent) {
    grw::Component label = guiNode(5, id, parent);
    label.tail = grw::textStyle(grw::TextStyle{});
    return label;
}

// Part ids and the labels under each.
struct ResultPart {
    std::int32_t id;
    std::vector<std::int32_t> labels;
};
inline const std::vector<ResultPart>& resultParts() {
    static const std::vector<ResultPart> parts = {
        {153, {154}},      {8, {152, 150}},       {155, {}},          {0, {1}},        {428, {434}},
        {407, {415, 426}}, {370, {435, 425, 371}}, {157, {163}},       {203, {}},       {225, {}},
        {255, {}},         {270, {}},             {306, {}},          {382, {378}},    {164, {170}},
        {391, {399, 438}}, {319, {327, 328, 329}}, {181, {400, 437, 202}},
    };
    return parts;
}

inline std::vector<std::uint8_t> resultBytes(std::uint32_t inFrames = 6) {
    grw::Resource r;
    for (const ResultPart& p : resultParts()) {
        grw::Component root = guiNode(1, p.id, -1);
        addSlideActions(root, inFrames);
        r.components.push_back(root);
        for (std::int32_t label : p.labels) r.components.push_back(resultLabel(label, p.id));
    }
    return grw::writeResource(r).bytes;
}

inline constexpr std::int32_t kGameOverCells = 9;
inline constexpr std::int32_t kGameOverOtherGroup = 20, kGameOverSpanishGroup = 21, kGameOverLastGroup = 22;
// The label pair of cell k of a group: ids group * 100 + 2k (first) and + 2k + 1 (last).
inline std::int32_t gameOverLabel(std::int32_t group, std::int32_t cell, bool last) {
    return group * 100 + 2 * cell + (last ? 1 : 0);
}

inline std::vector<std::uint8_t> gameOverBytes(std::uint32_t inFrames = 30) {
    grw::Resource r;
    grw::Component top = guiNode(1, 1, -1);
    grw::Action in;
    in.name = "in";
    in.flags = 4;
    in.endFrame = inFrames;
    top.actions.push_back(in);
    r.components.push_back(top);
    r.components.push_back(guiNode(1, 2, 1));
    for (std::int32_t group : {kGameOverOtherGroup, kGameOverSpanishGroup, kGameOverLastGroup}) {
        r.components.push_back(guiNode(1, group, 2));
        for (std::int32_t k = 0; k < kGameOverCells; ++k) {
            const std::int32_t cell = group * 10 + k;
            r.components.push_back(guiNode(1, cell, group));
            r.components.push_back(resultLabel(gameOverLabel(group, k, false), cell));
            r.components.push_back(resultLabel(gameOverLabel(group, k, true), cell));
        }
    }
    return grw::writeResource(r).bytes;
}

}  // namespace vireo::gui::test
