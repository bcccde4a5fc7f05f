#pragma once
// Rows of "r_map_layer" for the world map's tests: a layer of scene 100 under its parent.

#include <map>
#include <string>

#include "../../../db/DbSheetFixture.h"

namespace vireo::gui::test {

inline db::test::Row layerRow(const char* key, const char* parent, int layer,
                              std::map<std::string, std::string> more = {}) {
    more["sNameId"] = std::string("$") + key;
    more["sParentLayerId"] = parent;
    more["u16Scene"] = "100";
    more["u8Layer"] = std::to_string(layer);
    return {key, more};
}

}  // namespace vireo::gui::test
