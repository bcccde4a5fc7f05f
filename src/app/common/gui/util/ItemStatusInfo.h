// The status panel beside an item list: the frame of the item under the list's cursor, made
// on first use and kept, and the item turning in the main menu's model viewer: weapons and
// shields their frame, accessories theirs, abilities theirs, garbs two (the garb's values and
// its button abilities). GUI thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

class GuiComponent;
class WeaponStatusFrame;
class WearStatusFrame;
class WearAbilityStatusFrame;
class AccessoryStatusFrame;
class AbilityStatusFrame;

class ItemStatusInfo {
public:
    ItemStatusInfo() = default;
    ItemStatusInfo(const ItemStatusInfo&) = delete;
    ItemStatusInfo& operator=(const ItemStatusInfo&) = delete;
    ~ItemStatusInfo();

    // The frame for an item of kind under parent (its design position); an empty name hides
    // the panel. With updateViewer the main menu's model viewer shows the item.
    void show(GuiComponent* parent, std::int32_t kind, const FixedName& name, bool updateViewer = true);
    // The bag entry of kind at index; kind -1 does nothing.
    void showBagEntry(GuiComponent* parent, std::int32_t kind, std::int32_t index);
    // Destroys every frame and empties the main menu's model viewer.
    void hide();
    // Once the story flag "flg_sys_fined" is set: the weapon frame's upgrade page on or off,
    // the bag entry shown again and sound 29. Nothing before.
    void toggleDetailForBagEntry(GuiComponent* parent, std::int32_t kind, std::int32_t index);
    void toggleDetail(GuiComponent* parent, std::int32_t kind, const FixedName& name);
    // The button guide's hint for the toggle: empty before that flag, then "$f_sty_but_14"
    // while the toggle is on, else "$f_sty_but_10".
    const char* getDetailButtonText() const;
    bool detailShown() const { return detail_; }
    void setDetailShown(bool on) { detail_ = on; }

    WeaponStatusFrame* weaponFrame() const { return weapon_; }
    WearStatusFrame* wearFrame() const { return wear_; }
    WearAbilityStatusFrame* wearAbilityFrame() const { return wearAbility_; }
    AccessoryStatusFrame* accessoryFrame() const { return accessory_; }
    AbilityStatusFrame* abilityFrame() const { return ability_; }
    // Where the frames stand (their origin anchor's place); (425, 311) unless set.
    void setAnchor(float x, float y) {
        anchorX_ = x;
        anchorY_ = y;
    }

private:
    float anchorX_ = 425.0f, anchorY_ = 311.0f;
    bool detail_ = false;
    WeaponStatusFrame* weapon_ = nullptr;  // weapons (kind 1) and shields (kind 9)
    WearStatusFrame* wear_ = nullptr;
    WearAbilityStatusFrame* wearAbility_ = nullptr;  // below the garb's frame
    AccessoryStatusFrame* accessory_ = nullptr;
    AbilityStatusFrame* ability_ = nullptr;

    void destroyFrames();
    // Makes the frame at (x, y) under parent when it is missing.
    template <typename T>
    T* ensure(T*& frame, GuiComponent* parent, float x, float y);
};

}  // namespace vireo::gui
