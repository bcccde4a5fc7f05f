// The main menu's destination points as far as the saved game and the scripts need them: the
// manager rides after the party manager's saved section and keeps only whether that section
// carried its data; the 32 points in use (by point id, active on the navigation map or not)
// are kept in memory, and so are the user points of the world map (32 layers x 10 slots). The
// destination records' data rows and their saving come with the quest screens. A new game
// empties the user points. One instance; main thread.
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
    void resetForNewGame() override;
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

    // The user destination points: 32 layers x 10 slots, the global index layer x 10 + slot,
    // held in memory only (their save rows come with the destination records). A point is used
    // while its type is set or its used bit is; showing it puts its icon (its type) on the
    // navigation map at its world position, hiding takes the icon away.
    static constexpr std::int32_t kUserLayers = 32, kUserSlots = 10;
    struct UserPoint {
        std::int32_t type = -1;
        bool usedBit = false;
        float x = 0.0f, y = 0.0f, z = 0.0f;  // world position
        char name[64] = {};
        std::int32_t icon = -1;     // navigation-map icon, -1 while not shown
        std::int32_t iconMap = -1;  // the screen id of the navigation map that icon is on
        bool isUsed() const { return type != -1 || usedBit; }
    };
    // Null outside 0..31 x 0..9.
    UserPoint* userPoint(std::int32_t layer, std::int32_t slot);
    void showUserPoint(std::int32_t layer, std::int32_t slot);
    void hideUserPoint(std::int32_t layer, std::int32_t slot);
    // Hidden and emptied.
    void resetUserPoint(std::int32_t layer, std::int32_t slot);
    void hideAllUserPoints();
    // The used points of a layer shown.
    void showUserPointsOfLayer(std::int32_t layer);
    std::int32_t userPointsUsed(std::int32_t layer) const;
    // Set after every edit, so that the points are saved and drawn again.
    void markChanged() { changed_ = true; }
    bool isChanged() const { return changed_; }
    void clearChanged() { changed_ = false; }

private:
    struct Point {
        bool used = false;
        bool active = false;
        std::int32_t id = -1;
    };

    GuiDestPointManager() = default;
    bool missingData_ = false;
    Point points_[kPointCount];
    UserPoint user_[kUserLayers * kUserSlots];
    bool changed_ = false;
};

}  // namespace vireo::gui
