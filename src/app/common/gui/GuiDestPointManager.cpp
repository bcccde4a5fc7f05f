#include <app/common/gui/GuiDestPointManager.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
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

std::int32_t GuiDestPointManager::find(std::int32_t pointId) const {
    for (std::int32_t i = 0; i < kPointCount; ++i)
        if (points_[i].used && points_[i].id == pointId) return i;
    return -1;
}

std::int32_t GuiDestPointManager::allocate() {
    for (std::int32_t i = 0; i < kPointCount; ++i)
        if (!points_[i].used) {
            points_[i] = Point{true, false, -1};
            return i;
        }
    return -1;
}

void GuiDestPointManager::setPoint(std::int32_t index, std::int32_t pointId) {
    if (index < 0 || index >= kPointCount || !points_[index].used) return;
    points_[index].id = pointId;
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[GUI] destination point rows are not read yet: points keep their id only\n");
}

void GuiDestPointManager::activate(std::int32_t index) {
    if (index >= 0 && index < kPointCount && points_[index].used) points_[index].active = true;
}

void GuiDestPointManager::release(std::int32_t index) {
    if (index >= 0 && index < kPointCount) points_[index] = Point{};
}

bool GuiDestPointManager::isActive(std::int32_t index) const {
    return index >= 0 && index < kPointCount && points_[index].active;
}

std::int32_t GuiDestPointManager::pointsInUse() const {
    std::int32_t n = 0;
    for (const Point& p : points_) n += p.used ? 1 : 0;
    return n;
}

}  // namespace vireo::gui
