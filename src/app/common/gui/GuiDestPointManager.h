// The main menu's destination points as far as the saved game and the scripts need them: the
// manager rides after the party manager's saved section and keeps only whether that section
// carried its data; the 32 points in use (by point id, active on the navigation map or not)
// are kept in memory. The 32 x 10 destination records, their data rows and their saving come
// with the quest screens; until then its new-game reset does nothing. One instance; main
// thread.
#pragma once
#include <app/common/db/party/DatabasePartyManager.h>

namespace vireo::gui {

class GuiDestPointManager : public db::IPartySectionTrailer {
public:
    // Creates the instance once and installs it after the party manager's section; destroy
    // takes it out again.
    static void createInstance();
    static GuiDestPointManager* instance();  // null before createInstance
    static void destroyInstance();

    void writeTrailer(Gf::SaveDataSerializer* section) override;
    void readTrailer(Gf::SaveDataSerializer* section, bool present) override;
    void setMissingData(bool missing) override { missingData_ = missing; }
    void resetForNewGame() override {}
    // Set when the last section read had no destination data (its presence marker was 0).
    bool isDataMissing() const { return missingData_; }

    static constexpr std::int32_t kPointCount = 32;
    // The index of the point with that id; -1 when none holds it.
    std::int32_t find(std::int32_t pointId) const;
    // A free point's index, -1 when all 32 are in use.
    std::int32_t allocate();
    // Fills the point from its data row; the rows are not read yet (said once), so the point
    // keeps its id only.
    void setPoint(std::int32_t index, std::int32_t pointId);
    // Puts the point on the navigation map.
    void activate(std::int32_t index);
    void release(std::int32_t index);
    bool isActive(std::int32_t index) const;
    std::int32_t pointsInUse() const;

private:
    struct Point {
        bool used = false;
        bool active = false;
        std::int32_t id = -1;
    };

    GuiDestPointManager() = default;
    bool missingData_ = false;
    Point points_[kPointCount];
};

}  // namespace vireo::gui
