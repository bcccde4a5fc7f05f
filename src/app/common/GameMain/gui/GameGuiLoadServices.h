// The GUI load manager's loaders as the running game answers them: the shops' background
// picture sets, the picture packs of automatic clips and tutorials and the credit roll's pack
// (groups 1, 2, 3 and 6 of the GUI group command) and the face pictures "face%03d" (group 5) go to
// the first asynchronous loader, whose GUI resource loader hands their textures to the GUI as they
// arrive; a task is running while its id is still given out. The load manager's other
// commands keep the base's absent answer (done at once, nothing loaded) until their loaders
// are wired.
#pragma once
#include <app/common/gui/load/GuiLoadManager.h>

namespace vireo {
namespace loader {
class AsyncLoaderManager;
}

class GameGuiLoadServices final : public gui::GuiLoadServices {
public:
    explicit GameGuiLoadServices(loader::AsyncLoaderManager* loaders) : loaders_(loaders) {}
    std::uint32_t menuCommand(const gui::GuiLoadCommand& command) override;
    std::uint32_t faceCommand(std::int32_t faceId, bool load) override;
    bool isTaskKnown(std::uint32_t task) override;

private:
    loader::AsyncLoaderManager* loaders_;
};

// Makes the GUI's load manager over these services (before the GUI's own services, whose
// create then keeps it). Once, at start-up; the services live for the run.
void installGameGuiLoadServices(loader::AsyncLoaderManager* loaders);

}  // namespace vireo
