// The navigation map of the field HUD: 160 icon slots (type, hide mask, option byte, alpha,
// state, position in map coordinates, name), the player and destination icons, and the map's
// lock, mode, refresh, centre-hold, size, rotation and zoom words; placement from world
// positions and matrices, the centre and the destination, and the map textures it was handed.
// Built on its two GUI resources it draws, in the top right corner, the map disc, the compass
// ring with its "N" turning with the camera heading, the fixed view needle and every icon with
// parts, the icon layer turned so the camera looks up the screen; under the icons the player's
// footprints, at the rim the markers of targets beyond the map's reach, across it the layer
// banner while a new layer comes in. The layer's places come from "r_place_name". Map
// coordinates are the world's x and z less the map's origin; the map area is the square of its
// size from there. Under the icons lie the map tiles (map prims): the scene's map pictures, each
// shown by the tiles of its layout group once their map-info box is explored, fading in; they
// and the icons draw in two passes (GuiNaviMapPanels.h), and the world map borrows them.
#pragma once
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/map/GuiNaviMapPanels.h>
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <atomic>

namespace vireo::gui {

class GuiPlaceLabel;
class GuiShutterLabel;

class GuiNaviMap : public GuiProduct, public effect::ISimpleEffectListener {
public:
    static constexpr std::int32_t kIconCount = 160;
    // Hide-mask bits: the icon is drawn only while the mask is 0.
    static constexpr std::uint16_t kHideByCaller = 1;
    static constexpr std::uint16_t kHideFlag4 = 4;
    static constexpr std::uint16_t kHideDestination = 8;
    static constexpr std::uint16_t kHideFlag16 = 16;
    static constexpr std::uint16_t kHideUnplaced = 0x20;
    // A background icon (types 32-41) in an unexplored area; type 24 is never masked.
    static constexpr std::uint16_t kHideMasked = 0x100;
    static constexpr std::int32_t kFirstBackgroundType = 32, kUnmaskedType = 24;
    static constexpr std::uint8_t kOptionBit = 0x04;

    struct Icon {
        bool used = false;
        std::int32_t type = 0;
        std::uint16_t hideMask = 0;
        std::uint8_t option = 0;
        float alpha = 1.0f;
        std::int32_t state = 0;
        Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        float rotation = 0.0f;  // radians about the vertical, 0 facing world +z
        std::int32_t placeMode = 0;
        bool dirty = false;
        FixedName name = FixedName::fromText("");
        // The value its creator gave (the world map reads it) and the entity number of a
        // background object the name carries in its last four characters (-1 without one).
        std::uint8_t value = 0;
        std::int16_t entityNumber = -1;
        // Bit 1: on the layer shown; bit 6: a sub-destination of a mission point.
        std::uint8_t displayFlags = 0;
        // Picks the second form of types 3 and 16 below 0 (the sign bit set); part + 1 of
        // type 31.
        std::int8_t style = -1;
    };
    static constexpr std::uint8_t kDisplayOnLayer = 0x02;
    static constexpr std::uint8_t kDisplaySubDestination = 0x40;
    // The icons the map points the player to, each with its marker at the rim: a system target
    // (type 3, parts 267) or a user target, a pin the player placed (type 30, parts 270). One
    // entry an icon; a destroyed icon leaves the list and takes its marker along.
    class TargetPosInfo {
    public:
        static constexpr std::int32_t kCapacity = 16;
        static constexpr std::int32_t kSystemTargetType = 3;
        static constexpr std::int32_t kUserTargetType = 30;
        // Where the markers are built from and hung; without them entries carry no marker.
        void attach(GuiResourceProvider* provider, GuiActionObject* parent) {
            provider_ = provider;
            parent_ = parent;
        }
        // False when the icon is already a target or the list is full.
        bool addTarget(std::int32_t icon, std::int32_t type);
        bool addUserTarget(std::int32_t icon) { return addTarget(icon, kUserTargetType); }
        void removeTarget(std::int32_t icon);
        bool isTarget(std::int32_t icon) const;
        // The type of the icon's entry, -1 for none.
        std::int32_t targetType(std::int32_t icon) const;
        std::int32_t count() const { return count_; }
        std::int32_t iconAt(std::int32_t entry) const { return entry >= 0 && entry < count_ ? entries_[entry].icon : -1; }
        GuiActionObject* markerOf(std::int32_t icon) const;

    private:
        struct Entry {
            GuiActionObject* marker;
            std::int32_t icon, type;
        };
        Entry entries_[kCapacity] = {};
        std::int32_t count_ = 0;
        GuiResourceProvider* provider_ = nullptr;
        GuiActionObject* parent_ = nullptr;
    };
    TargetPosInfo& targets() { return targets_; }
    // A map texture set handed in by name, with its values.
    struct MapTexture {
        FixedName name = FixedName::fromText("");
        float x = 0.0f, y = 0.0f;
        std::int32_t a = 0, b = 0, c = 0;
        bool used = false;
    };
    static constexpr std::int32_t kMapTextureCount = 8;

    // The map's screen centre and the zoom it starts with.
    static constexpr float kCentreX = 1058.0f, kCentreY = 184.0f;
    static constexpr float kStartZoom = 3.0f;
    static constexpr float kRimPixels = 116.0f;

    GuiNaviMap();
    ~GuiNaviMap() override;
    // Builds the tree from the main parts (disc, compass, needle) and the icon parts; a null
    // provider leaves its parts out. Icons made before keep drawing nothing.
    void build(GuiResourceProvider* main, GuiResourceProvider* icons);
    // The parts an icon type builds from the icon resource (-1 none) and whether they start
    // hidden; style below 0 picks the second form of types 3 and 16.
    static std::int32_t iconParts(std::int32_t type, std::int32_t style, bool* hidden);
    // Reads the scene camera and places the tree; the base update follows.
    void update(float ms) override;
    // The map's own projection: centred on the map, the eye in front of it, so that the map
    // tilted about the screen's x axis (tilt, degrees) leans back about its own middle; the
    // compass needle is drawn last, over everything.
    void draw(std::int32_t pass) override { drawTilted(pass); }
    void drawTilted(std::int32_t pass);
    // The view-projection drawTilted draws with. Untilted it places every point of the screen
    // plane where the GUI's own projection does.
    static void tiltedViewProjection(float tiltDegrees, Varn::Kiva::Engine::Math::Matrix44* out);
    float tilt = 0.0f;
    // The camera heading the map turns by (radians; 0 looking along world +z) and whether it
    // came from the camera: it is taken only on the second frame with the same camera.
    // Map units around the view centre that are shown: 29 at the start zoom.
    float visibleRadius() const { return zoom > 0.0f ? 29.0f / (zoom / 3.0f) : 29.0f; }
    float cameraHeading() const { return heading_; }
    void setCameraHeading(float radians) { heading_ = radians; }
    // Configuration switches 13 and 14 keep the navigation map and the area map north up;
    // the executable's "gui_navi_n_up" and "gui_areamap_n_up" ("yes" or not) set them when
    // the map is made.
    static constexpr std::int32_t kNorthUpFlag = 13, kAreaMapNorthUpFlag = 14;
    // The heading of the map's north (radians, same sense as the camera heading): the field
    // names the direction, world +z until it does.
    float northHeading() const;
    // What the map turns by: north's heading while the map is kept north up, else the
    // camera heading.
    float mapRotation() const;
    // Where the player's transform comes from each frame while a player icon exists; the
    // game hands it in, since the GUI sits below the field. Null: the icon stays put.
    using PlayerMatrixSource = bool (*)(Varn::Kiva::Engine::Math::Matrix44* out);
    static void setPlayerMatrixSource(PlayerMatrixSource source);
    GuiActionObject* iconComponent(std::int32_t id) const {
        return id >= 0 && id < kIconCount ? iconParts_[id] : nullptr;
    }
    GuiActionObject* compass() const { return compass_; }
    GuiActionObject* iconLayer() const { return iconLayer_; }
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessNaviMap ? this : nullptr; }
    // Lent to the world map of that screen id: the icon layer moves into the world map's icon
    // panel and is laid out in the world map's local map space (north up, kRentedScale pixels a
    // map unit, the player at the origin); the disc and compass hide. The give-back puts the
    // layer back into the map's own tree. Renting again while rented only changes the id.
    static constexpr float kRentedScale = 4.0f;
    // A map panel given also takes the tiles, laid out in the same local space.
    void rentToWholeMap(std::int32_t worldMapId, GuiActionObject* iconPanel, GuiActionObject* mapPanel = nullptr);
    // The main menu hides the map while it is open: the tree hides and its actions pause;
    // shown again, both come back.
    void setVisible(bool on);
    // The photo camera mode hides the map and pauses it (its actions and its camera reading)
    // while it is open; the main menu's hide and this one are kept apart.
    void setCameraModeHidden(bool hidden);
    bool isCameraModeHidden() const { return cameraModeHidden_; }
    void returnFromWholeMap();
    bool isRented() const { return rentedTo_ >= 0; }
    std::int32_t rentedTo() const { return rentedTo_; }
    // A map position in the world map's local space, and the player's (0 without a player).
    Vector mapToLocal(const Vector& mapPosition) const;
    Vector getPlayerLocalPosition() const;
    // The map pictures' corners in local space (the map area's square while its size is set):
    // false when none is shown.
    bool mapPictureCorners(Vector out[4]) const;
    // The icon parts' scale while rented (keeps their screen size under the world map's zoom).
    void setRentedIconAnchors(float scale);

    // The entity number in the last four characters of a name of at most 16 bytes: false for
    // a name of four characters or fewer, or with other than digits there (then *number is
    // left as it is).
    static bool parseEntityNumber(const char* name, std::int16_t* number);
    // The numbered icons (type 31) show part style - 1; a style below 1 names none.
    static constexpr std::int32_t kNumberedType = 31;
    // The first free slot's id; -1 with a report when all 160 are in use. Type 0 is the
    // player icon, which the map remembers.
    std::int32_t createIcon(std::int32_t type, std::int32_t a, std::int32_t b, const char* name);
    void destroyIcon(std::int32_t id);
    // The icon keeps its slot and draws nothing until its parts are made again; it leaves the
    // overlay's underside.
    void dropIconParts(std::int32_t id);
    // Builds the parts of its type and style again when it has none.
    void buildIconParts(std::int32_t id);
    bool hasIconParts(std::int32_t id) const { return iconComponent(id) != nullptr; }
    // A background icon's unmask test: masked (hide bit 0x100, its parts at half light) until
    // the whole map is revealed or its map-info box is explored on a layer of the zone; with a
    // box index, only that box counts. False for other icons.
    bool unmaskBackgroundIcon(std::int32_t id, std::int32_t boxIndex = -1);
    // The icon of the id; null outside 0-159 or for an empty slot.
    Icon* icon(std::int32_t id);
    std::int32_t iconCount() const { return count_; }
    std::int32_t playerIcon() const { return playerIcon_; }
    std::int32_t destinationIcon() const { return destinationIcon_; }
    void setDestinationIcon(std::int32_t id) { destinationIcon_ = id; }

    // World position to map coordinates (w 1) and whether a map position lies on the map.
    Vector toMapPosition(const Vector& world) const;
    bool isOnMap(const Vector& mapPosition) const;
    // Moves the icon to a map position and marks it dirty; nothing for a missing icon.
    void placeIcon(std::int32_t id, const Vector& mapPosition);
    // The matrix's translation gives the position, its z row the rotation.
    void placeIconByMatrix(std::int32_t id, const Varn::Kiva::Engine::Math::Matrix44& world, std::int32_t mode);
    // The centre from a world position: state 1 on the map, 3 off it; only while the player
    // icon exists.
    void setCentre(const Vector& world);
    // The destination icon moves there, shown by the map (bit 0x20 cleared) and dirty.
    void setDestination(const Vector& world);
    // The mission target's marker is the destination icon: moved there and shown.
    void setMissionTargetPosition(const Vector& world) { setDestination(world); }
    // Mission icons changed: the place icons are made again on the next update.
    void refreshIcons() {
        ++refreshes_;
        placeIconsStale_ = true;
    }
    // ---- the places of "r_place_name" ----
    static constexpr std::int32_t kPlaceCount = 32;
    // The icon type of a place kind 1..12, -1 for any other kind.
    static std::int32_t placeKindType(std::int32_t kind);
    // The icon type of a timetable place at time of day t (world-clock ticks from midnight):
    // the entry before the first whose time exceeds t is in force (before the first, the last);
    // a non-zero entry shows type 6, zero type 28, no entries the kind's own type 7.
    static std::int32_t timetablePlaceType(const std::int64_t* times, const std::int32_t* values, std::int32_t n,
                                           std::int64_t t);
    // One row of "r_place_name": its name, map position, text id, reveal condition and
    // schedule names, and its key (map number, layer, category) and flags (anchor, unlock).
    struct PlaceRecord {
        FixedName name;
        float x = 0.0f, y = 0.0f;
        const char* textId = "";
        const char* condition = "";
        const char* schedule = "";
        std::int32_t mapNumber = 0, layer = 0, category = 0, anchor = 0, unlockFlag = 0;
    };
    // The rows of the sheet (0 when it is not loaded) and row r; false outside.
    static std::int32_t placeRecordCount();
    static bool readPlaceRecord(std::int32_t r, PlaceRecord* out);
    // A place's unlock flag: 0 and values past 64 always pass, 1..64 are the game's unlock
    // bits; every flag passes with the "menu_full_open" switch.
    static bool isUnlockFlagSet(std::int32_t flag);
    // A place's reveal condition: a map-block group of "r_mpinf_grp" (its blocks along the
    // group chain) or a block name, revealed once one of its blocks is explored on (map
    // number, layer); the "menu_full_open" switch reveals every name.
    static bool isPlaceNameRevealed(const char* name, std::int32_t mapNumber, std::int32_t layer);
    // Makes the place icons of the layer again: the rows of the current zone on the layer whose
    // unlock flag is set and whose reveal condition holds, at most 32, each at its (x, 0, z).
    void refreshPlaceNameIcons(std::int32_t layer);
    // The GUI manager's mission icons on the layer build their parts and stand on it; those of
    // other layers drop them.
    void refreshMissionIconLayers(std::int32_t layer);
    // The place icon made for a row name, -1 for none.
    std::int32_t findPlaceIconByName(const char* name) const;
    std::int32_t placeIconId(std::int32_t index) const {
        return index >= 0 && index < kPlaceCount ? placeIcons_[index] : -1;
    }
    bool placeIconsStale() const { return placeIconsStale_; }
    // ---- the place labels: 32 names on the icon layer, written while the world map holds it ----
    static constexpr std::int32_t kPlaceLabelCount = 32;
    GuiPlaceLabel* placeLabel(std::int32_t i) const {
        return i >= 0 && i < kPlaceLabelCount ? placeLabels_[i] : nullptr;
    }
    GuiShutterLabel* shutterLabel() const { return shutterLabel_; }
    // Every label emptied and hidden.
    void clearPlaceLabels();
    // Label i shows the text ("$" id or literal) at a map position with the place's anchor
    // bits; nothing for another index or before the map is built.
    void setPlaceLabel(std::int32_t i, const char* text, std::int32_t anchor, const Vector& mapPosition);
    // The labels' scale while rented: the reciprocal of the world map's zoom keeps their
    // screen size.
    void setRentedLabelScale(float scale) { rentedLabelScale_ = scale; }
    // ---- the trail: a footprint every 3 map units the player walks, the last 16 kept ----
    static constexpr std::int32_t kTrailCount = 16;
    static constexpr float kTrailStep = 3.0f;
    GuiActionObject* trailMark(std::int32_t i) const { return i >= 0 && i < kTrailCount ? trail_[i] : nullptr; }
    // The age value of a mark: 1 the newest, 0 the next to be overwritten.
    bool isTrailMarkPlaced(std::int32_t i) const { return i >= 0 && i < kTrailCount && trailPlaced_[i]; }
    float trailAge(std::int32_t i) const { return i >= 0 && i < kTrailCount ? trailAge_[i] : 0.0f; }
    std::int32_t nextTrailMark() const { return nextTrail_; }
    void enableTrail();
    void disableTrail() { trailEnabled_ = false; }
    void enableTargetArrows(bool on) { targetArrows_ = on; }
    // The rim marker of a target icon, null for none.
    GuiActionObject* targetMarker(std::int32_t id) const { return targets_.markerOf(id); }
    // ---- the layer banner: shown for 1000 ms when the layer changes ----
    static constexpr float kBannerMs = 1000.0f;
    GuiActionObject* layerBanner() const { return banner_; }
    std::int32_t bannerStep() const { return bannerStep_; }
    // The layer shown (-1 before the first); a change shows the layer banner, requests menu
    // sound 58, takes the layer's zoom and makes the layer's place icons. False, and nothing changes, for the current
    // layer.
    // The zone's navigation-map zoom of a layer ("r_map_layer"), the start zoom where that is 0.
    static float getLayerZoom(std::int32_t layer);
    bool changeLayer(std::int32_t layer);
    std::int32_t getLayer() const { return layer_; }
    std::int32_t refreshCount() const { return refreshes_; }
    // A second set of the same name replaces the first; false when all slots are in use.
    bool addMapTexture(const char* name, float x, float y, std::int32_t a, std::int32_t b, std::int32_t c);
    void removeMapTexture(const char* name);
    const MapTexture* findMapTexture(const char* name) const;

    // ---- map prims: the tiles of the map pictures ----
    static constexpr std::int32_t kMaxMapPrims = GuiNaviMapRootPanel::kMaxTiles;
    static constexpr std::int32_t kFadeStep = 16;
    // Adds the tiles of the picture "%07x_%07x" (group, layer) whose footprint meets the square
    // of side 2 x radius around world (x, z): the loaded scene's tiles of that group and layer,
    // each once. A name of another form is reported and adds nothing; a layer in the name other
    // than layer stops the program; past 1024 tiles "over MAX_MAP_PRIMS " is reported and the
    // rest is skipped. The number added.
    std::int32_t addMapPrims(const char* name, float x, float z, float radius, std::int32_t ignored, std::int32_t layer);
    // Frees every tile of the picture.
    void removeMapPrims(const char* name);
    std::int32_t mapPrimCount() const;
    GuiNaviMapTile* mapPrim(std::int32_t slot) const {
        return slot >= 0 && slot < kMaxMapPrims ? mapPrims_[slot] : nullptr;
    }
    // Culls the tiles beyond the visible radius, hides those of other layers and fades in the
    // revealed ones by 16 a frame (at once while rented); a tile reaching 255 moves last under
    // its panel and records the explored share in the map completion table.
    void updateMapPrims();
    // The share of the zone's map-info boxes explored, 0..100 (0 without boxes): each layer's
    // leading run of explored boxes, counted at most to the box count and 1024.
    std::int32_t getUnmaskedPercent() const;
    // The layer the world map shows while it holds the tiles: they show on their own layer
    // only (-1: the map's layer, as on the field).
    void setRentedLayer(std::int32_t layer) { rentedLayer_ = layer; }
    // An icon under an overlay tile draws in the first pass, covered by the overlay.
    void setIconUnderOverlay(std::int32_t id, bool on);
    GuiRenderProxyPanel<GuiNaviMapRootPanel>* tilePanel() const { return tilePanel_; }
    GuiRenderProxyPanel<GuiIconLayerFrame>* iconLayerPanel() const { return iconLayerPanel_; }

    // ---- the territory warning: the map tinted red while the field asks for it ----
    // 0 off, 1 on; the tint follows over the steps of updateTerritoryWarning.
    void setTerritoryRequest(std::int32_t request) { territoryRequest_ = request; }
    std::int32_t territoryRequest() const { return territoryRequest_; }
    std::int32_t territoryShown() const { return territoryShown_; }
    std::int32_t territoryStep() const { return territoryStep_; }
    std::int32_t territoryEffect() const { return territoryEffect_.load(); }
    static constexpr std::uint32_t kActionDim = 2, kActionTerritory = 41;
    static constexpr std::int32_t kTerritorySound = 59;
    // Off (0) to red: the tint, the warning effect and its sound while the map is open; shown
    // once the tint has played; back to the dim tint when the request goes, the ring hidden.
    void updateTerritoryWarning();
    GuiActionObject* iconRing() const { return iconRing_; }
    void onEffectStarted(IEffect*, std::int32_t) override {}
    void onEffectEnded(IEffect*, std::int32_t) override;
    void onEffectFinished(IEffect*, std::int32_t) override;

    std::int32_t lockWord = 0;
    std::int32_t modeWord = 0;
    std::int32_t refreshRequest = 0;
    std::int32_t centreHold = 0;
    Vector heldCentre{0.0f, 0.0f, 0.0f, 1.0f};
    float size = 0.0f;  // the map's size value
    float rotation = 0.0f;
    float zoom = kStartZoom;
    float originX = 0.0f, originZ = 0.0f;
    Vector centre{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t centreState = 0;

private:
    void placeTree();
    void placeTiles(float turn, float pixels, bool rented);
    bool isTileRevealed(const GuiNaviMapTile& tile) const;
    void updateTrail();
    void updateTargetArrows(const Vector& from, float turn);
    void updateBanner(float ms);
    GuiActionObject* banner_ = nullptr;
    GuiActionObject* iconRing_ = nullptr;
    std::int32_t territoryRequest_ = 0, territoryShown_ = 0, territoryStep_ = 0;
    std::atomic<std::int32_t> territoryEffect_{-1};
    // Whatever tint plays on the map plate (the dim or the red one).
    bool isTintPlaying() const;
    // The plate's tint action from one to the other.
    void switchTint(std::int32_t from, std::int32_t to);
    GuiPlaceLabel* placeLabels_[kPlaceLabelCount] = {};
    Vector placeLabelPosition_[kPlaceLabelCount] = {};
    GuiShutterLabel* shutterLabel_ = nullptr;
    float rentedLabelScale_ = 1.0f;
    GuiActionObject* bannerOverlay_ = nullptr;
    GuiActionObject* trail_[kTrailCount] = {};
    float trailAge_[kTrailCount] = {};
    Vector trailPosition_[kTrailCount] = {};
    bool trailPlaced_[kTrailCount] = {};
    Vector trailOrigin_{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t nextTrail_ = 0;
    bool trailEnabled_ = true;
    bool trailStarted_ = false;
    bool targetArrows_ = true;
    std::int32_t bannerStep_ = 0;
    float bannerMs_ = 0.0f;
    std::int32_t placeIcons_[kPlaceCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    FixedName placeNames_[kPlaceCount];
    bool placeIconsStale_ = false;
    std::int32_t seenMapRefreshes_ = 0;
    GuiResourceProvider* iconProvider_ = nullptr;
    GuiActionObject* iconLayer_ = nullptr;
    GuiRenderProxyPanel<GuiIconLayerFrame>* iconLayerPanel_ = nullptr;
    GuiRenderProxyPanel<GuiNaviMapRootPanel>* tilePanel_ = nullptr;
    // The disc-shaped alpha mask the tiles are drawn through on the field's map.
    GuiPrimitiveRectangle* tileMask_ = nullptr;
    std::uint8_t tileMaskImage_[64] = {};
    std::uint8_t tileMaskSource_[16] = {};
    GuiNaviMapTile* mapPrims_[kMaxMapPrims] = {};
    std::int32_t mapPrimLayer_[kMaxMapPrims] = {};
    std::uint8_t iconUnder_[kIconCount] = {};
    std::int32_t rentedLayer_ = -1;
    GuiActionObject* compass_ = nullptr;
    GuiActionObject* disc_ = nullptr;
    GuiActionObject* needle_ = nullptr;
    GuiActionObject* iconParts_[kIconCount] = {};
    float heading_ = 0.0f;
    std::int32_t trackedCamera_ = -1;
    // What the view centres on: the player's icon, else where the camera stands, else the
    // centre the caller set (which the view never overwrites).
    Vector viewCentre_{0.0f, 0.0f, 0.0f, 1.0f};
    Vector cameraPosition_{0.0f, 0.0f, 0.0f, 1.0f};
    bool cameraSeen_ = false;
    void placeRented();
    void placeRentedLabels();
    std::int32_t rentedTo_ = -1;
    bool menuShown_ = true;
    bool cameraModeHidden_ = false;
    float rentedAnchor_ = 1.0f;
    Icon icons_[kIconCount];
    std::int32_t count_ = 0;
    std::int32_t playerIcon_ = -1;
    std::int32_t destinationIcon_ = -1;
    std::int32_t refreshes_ = 0;
    std::int32_t layer_ = -1;
    MapTexture textures_[kMapTextureCount];
    TargetPosInfo targets_;
};

}  // namespace vireo::gui
