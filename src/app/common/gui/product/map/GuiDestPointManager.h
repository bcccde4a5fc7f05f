// The destination points of the navigation map: 32 mission points, each tied to a row of
// "r_destpoint" and shown as a mission icon (with up to five sub-destination icons) and a
// marker effect in the world, and the player's 320 pins (32 maps x 10 slots) of the world
// map. The icons are rebuilt in priority order after changes, once the zone runs its field
// in zone 100; they follow the field's marker-display switch. Every point is saved in the
// suspend save and the pins once more after the party manager's section, in the 101-byte
// form of DestPointSaveFormat.txt. One instance; main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/db/party/DatabasePartyManager.h>

#include <cstdint>

namespace Gf {
class SaveDataSerializer;
}

namespace vireo::gui {

class GuiDestPoint {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    static constexpr std::uint32_t kFlagUsed = 0x1, kFlagShown = 0x2, kFlagVisible = 0x4;
    static constexpr std::int32_t kSubIcons = 5;
    static constexpr std::int32_t kPinKind = 30;
    static constexpr std::int32_t kSaveSize = 101;

    GuiDestPoint() { init(); }
    virtual ~GuiDestPoint() = default;

    // Back to a free point; releases nothing (its icons and marker are left to the caller).
    void init();
    // The id's row gives the position (its position marker on the current map, else its
    // debug position), the layer byte and the order; a missing row is reported. A position
    // marker the map does not hold yet (the field's start runs before its map's instances are
    // sorted) is looked up again by the manager's update until found.
    void setId(const FixedName& id);
    // The pending marker's position taken once the map holds it; true when it moved the point.
    bool resolvePendingPosition();
    // A shown point after its position changed: the marker is moved, the icons made again.
    void placeAgain();
    void setKind(std::int32_t kind) { this->kind = kind; }
    // At most 63 characters, then a NUL.
    void setName(const char* text);
    bool isUsed() const { return kind != -1 || (flags & kFlagUsed) != 0; }
    bool isShown() const { return (flags & kFlagShown) != 0; }
    bool isVisible() const { return (flags & kFlagVisible) != 0; }
    // The "r_destpoint" row of id; null without one.
    const std::uint8_t* getRecord() const;

    // icon >= 0 afterwards.
    bool createIcons();
    void _removeGuiIcon();
    // False only when the effect could not be played.
    bool createMarker();
    void releaseMarker();
    void show();
    void hide();
    void hideIfShown();
    // False when an icon that should be there could not be made.
    bool refresh();
    void clear();
    // The 101 bytes of the save form (big-endian); apply takes the stored point in.
    void read(Gf::SaveDataSerializer& in, bool apply);
    void write(Gf::SaveDataSerializer& out) const;

    Vector position{0.0f, 0.0f, 0.0f, 0.0f};
    FixedName id{};
    std::int32_t layerParam = 0;
    std::uint32_t flags = 0;
    std::int32_t markerEffect = -1;
    std::int32_t icon = -1;
    std::int32_t subIcons[kSubIcons] = {-1, -1, -1, -1, -1};
    FixedName subNames[kSubIcons] = {};
    std::int32_t kind = -1;
    std::int16_t order = -1;
    std::int32_t isTarget = 0;
    char name[64] = {};
    // The navigation map the icons were made on (its screen id): icons of an earlier map are
    // forgotten, never destroyed, since their slots may hold another's icon by now. Memory only.
    std::int32_t iconMap = -1;
    // The position marker not found yet (empty: none pending). Memory only.
    FixedName pendingMarker{};

private:
    bool iconsOnCurrentMap() const;
};

class GuiDestPointManager : public db::IPartySectionTrailer {
public:
    static constexpr std::int32_t kPointCount = 32;
    static constexpr std::int32_t kUserLayers = 32, kUserSlots = 10;
    static constexpr std::int32_t kUserCount = kUserLayers * kUserSlots;
    static constexpr std::int32_t kDataSize = 38720;     // a bound: 352 points x 110
    static constexpr std::int32_t kWrittenSize = 35552;  // 352 points x 101
    static constexpr std::int32_t kRecordMissingLine = 68;

    // The GUI manager's start-up and shutdown: a second creation, or destroying none, stops
    // the program. The instance rides after the party manager's section while it lives.
    static void createInstance();
    static GuiDestPointManager* instance();  // null before createInstance
    static void destroyInstance();

    // Whether the field shows its markers (the field's marker-display counter above 0); the
    // game installs it, since the GUI sits below the field. Null: off.
    using MarkerDisplaySource = bool (*)();
    static void setMarkerDisplaySource(MarkerDisplaySource source);

    // The suspend save's section, through the listener the game registers when the field
    // starts.
    std::int32_t getDataSize() const { return kDataSize; }
    void readData(Gf::SaveDataSerializer& in);
    void writeData(Gf::SaveDataSerializer& out) const;
    // Both reset hooks of the suspend save (a new game, a new cycle): the 32 points are
    // initialised without being hidden.
    void resetPoints();

    // The party section's trailer: the pins after its presence marker.
    void writeTrailer(Gf::SaveDataSerializer* section) override;
    void readTrailer(Gf::SaveDataSerializer* section, bool present) override;
    void setMissingData(bool missing) override { missingData_ = missing; }
    void resetForNewGame() override { resetUserPoints(); }
    // Set when the last section read had no pins (its presence marker was 0).
    bool isDataMissing() const { return missingData_; }
    void writeUserPoints(Gf::SaveDataSerializer& out) const;
    void readUserPoints(Gf::SaveDataSerializer& in, bool apply);
    void resetUserPoints();

    // Points are numbered 1..32 from outside.
    std::int32_t allocate();
    std::int32_t findById(const FixedName& id) const;
    GuiDestPoint* getPoint(std::int32_t number);  // null for 0 or less
    GuiDestPoint* findByIcon(std::int32_t icon);
    GuiDestPoint* getUserPoint(std::int32_t group, std::int8_t slot) {
        return &userPoints_[group * kUserSlots + slot];
    }
    GuiDestPoint* getUserPointAt(std::int32_t index) { return &userPoints_[index]; }
    // Hides the point and frees it (its other fields stay); 0 or less does nothing, above 32
    // stops the program.
    void remove(std::int32_t number);
    void clearAll();
    void hideAll();
    void setVisibleAll(bool visible);
    // Once a frame: follows the marker display, and rebuilds the icons in order once the
    // zone runs its field (state 3) in zone 100.
    void update();
    std::int32_t pointsInUse() const;
    bool needsRebuild() const { return needsRebuild_ != 0; }
    bool appliesUserOnLoad() const { return applyUserOnLoad_ != 0; }

    // A place the navigation map names is an attached destination while a used mission point
    // has it among its sub-destinations: true then, with that sub-destination's icon on the
    // navigation map of screen id mapId in *icon (-1 when it has none there).
    bool isAttachedDestination(const FixedName& place, std::int32_t mapId, std::int32_t* icon) const;
    // The used mission point whose icon or sub-destination icon on the navigation map of
    // screen id mapId is icon; null for none. holdsSubIcon: a sub-destination icon.
    const GuiDestPoint* findPointOfIcon(std::int32_t icon, std::int32_t mapId) const;
    bool holdsSubIcon(std::int32_t icon, std::int32_t mapId) const;
    // The world map's pins by map and slot; null outside 0..31 x 0..9.
    GuiDestPoint* userPoint(std::int32_t layer, std::int32_t slot);
    // Shows the pin on the current navigation map at its position (an icon of another kind
    // or of an earlier map is made anew).
    void showUserPoint(std::int32_t layer, std::int32_t slot);
    void hideUserPoint(std::int32_t layer, std::int32_t slot);
    // Hidden and emptied.
    void resetUserPoint(std::int32_t layer, std::int32_t slot);
    void hideAllUserPoints();
    void showUserPointsOfLayer(std::int32_t layer);
    std::int32_t userPointsUsed(std::int32_t layer) const;
    // Set after every edit of a pin, so that the points are saved and drawn again.
    void markChanged() {
        changed_ = true;
        needsRebuild_ = 1;
    }
    bool isChanged() const { return changed_; }
    void clearChanged() { changed_ = false; }
    // While held (the field is still loading) the points' beacons are not drawn; a beacon made
    // meanwhile starts hidden.
    void holdMarkers(bool held);
    bool markersHeld() const { return markersHeld_; }

private:
    GuiDestPointManager();
    ~GuiDestPointManager() override;
    bool missingData_ = false;
    GuiDestPoint points_[kPointCount];
    GuiDestPoint userPoints_[kUserCount];
    std::int32_t lastVisible_ = 1;
    std::int32_t needsRebuild_ = 1;
    std::int32_t applyUserOnLoad_ = 1;
    bool changed_ = false;
    bool markersHeld_ = false;
};

}  // namespace vireo::gui
