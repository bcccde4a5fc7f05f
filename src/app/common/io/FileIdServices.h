// The file controller's side of the file-id probe: whether a list holds an id, and folder
// listings under the data folder. installFileIdProbe also lets the controller ask the probe
// for the loose-file path of ids that no list holds. The game's other answers (settings,
// zones, sheets) come from a class the application derives from this one.
#pragma once
#include <util/lib_gf/FileIdProbe.h>

namespace vireo::io {

class FileController;

class FileControllerIdServices : public IFileIdServices {
public:
    // controller must outlive this object's use by the probe.
    explicit FileControllerIdServices(FileController* controller) : controller_(controller) {}

    // True when a registered list holds id (a loose file does not count).
    bool fileControllerHasId(std::uint64_t id) override;
    // Lists through the file-system method; names longer than 15 characters are cut.
    std::int32_t listFolder(const char* path, FixedName* names, std::int32_t max) override;

private:
    FileController* controller_;
};

// Sets the probe as controller's path builder for ids that no list holds.
void installFileIdProbe(FileController* controller);

}  // namespace vireo::io
