#include <app/common/gui/GuiDestPointManager.h>
#include <util/lib_sys/DebugLog.h>

#include <new>

namespace vireo::gui {
namespace {
GuiDestPointManager* gDestPoints = nullptr;
}  // namespace

void GuiDestPointManager::createInstance() {
    if (gDestPoints != nullptr) return;
    gDestPoints = new (std::nothrow) GuiDestPointManager();
    db::DatabasePartyManager::setSectionTrailer(gDestPoints);
}

GuiDestPointManager* GuiDestPointManager::instance() {
    return gDestPoints;
}

void GuiDestPointManager::destroyInstance() {
    if (gDestPoints == nullptr) return;
    db::DatabasePartyManager::setSectionTrailer(nullptr);
    delete gDestPoints;
    gDestPoints = nullptr;
}

void GuiDestPointManager::writeTrailer(Gf::SaveDataSerializer*) {
    // No destination records exist in this build: nothing follows the marker.
}

void GuiDestPointManager::readTrailer(Gf::SaveDataSerializer*, bool present) {
    if (present) debugPrintf("[GuiDestPoint] no destination records in this build: none read\n");
}

}  // namespace vireo::gui
