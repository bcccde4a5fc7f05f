/*
 * Turns the controller's result codes into the plain answers the probe expects: a resolve code
 * becomes a bool, and a folder listing becomes an array of fixed names, with -1 for a bad argument
 * or a failed listing.
 */
#include <app/common/io/FileIdServices.h>

#include <vector>

#include <app/common/io/FileController.h>
#include <app/common/io/FileControllerMethod.h>
#include <app/common/io/FileObject.h>

namespace vireo::io {

bool FileControllerIdServices::fileControllerHasId(std::uint64_t id) {
    if (!controller_ || id == 0) return false;  // the controller stops the program on id 0
    char name[kFilePathSize];
    // The id goes in as its low and high halves: 0x0000000500000007 passes 7, then 5.
    const std::int32_t found = controller_->resolveId(std::uint32_t(id), std::uint32_t(id >> 32), name,
                                                      std::int32_t(sizeof name), nullptr);
    return found == kResolveFound;
}

std::int32_t FileControllerIdServices::listFolder(const char* path, FixedName* names, std::int32_t max) {
    if (!controller_ || !path || !names || max <= 0) return -1;
    std::vector<DirectoryEntry> entries(static_cast<std::size_t>(max));
    const std::int32_t count = FileController::listDirectory(path, entries.data(), max, kMethodFileSystem);
    if (count < 0) return -1;
    // Both the loop and the result are capped at max, so a larger reported count cannot run past
    // either array.
    for (std::int32_t i = 0; i < count && i < max; ++i) names[i] = FixedName::fromText(entries[std::size_t(i)].name);
    return count < max ? count : max;
}

void installFileIdProbe(FileController* controller) {
    if (controller) controller->setIdPathBuilder(&FileIdProbe::buildPathForController);
}

}  // namespace vireo::io
