// The status panel beside an item list: the frame of the item under the list's cursor, made
// on first use and kept, and the item turning in the main menu's model viewer. Weapons and
// shields have their frames; the garment, accessory and ability frames are not in the program
// yet (said once). GUI thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

class GuiComponent;
class WeaponStatusFrame;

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
    // Where the frames stand (their origin anchor's place); (425, 311) unless set.
    void setAnchor(float x, float y) {
        anchorX_ = x;
        anchorY_ = y;
    }

private:
    float anchorX_ = 425.0f, anchorY_ = 311.0f;
    bool detail_ = false;
    WeaponStatusFrame* weapon_ = nullptr;  // weapons (kind 1) and shields (kind 9)
};

}  // namespace vireo::gui
