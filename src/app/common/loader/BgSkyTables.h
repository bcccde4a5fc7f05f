// The sky block's colour tables: the background loader hands the renderer's draw context the
// chroma, polarisation and solar tables of block 460 when it is loaded and takes them back
// when it goes. Main thread only.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace vireo::loader {

// The block whose node holds the sky tables.
constexpr std::int32_t kBgSkyBlock = 460;

// The "txb" resources "cm_sky_color1", "polari_sam1" and "solar_sam1" under node into the
// draw context's sky chroma, polarisation and solar slots (null for a table the node lacks;
// nothing without a draw context). A table that is neither a 2-D nor a volume texture stops
// the program.
void applySkyTables(Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* node);
// Clears the three slots.
void clearSkyTables();

}  // namespace vireo::loader
