// "vireo-pack check" over a saved "scene" section: the game's own reader decides.
#include <app/common/scene/core/Scene.h>

#include "SceneSectionWriter.h"

namespace vireo::pack {

std::string checkSceneSection(const std::uint8_t* data, std::size_t size) {
    const char* why = scene::Scene::checkSaveSection(data, size);
    return why ? std::string("the section check refuses it: ") + why : std::string();
}

}  // namespace vireo::pack
