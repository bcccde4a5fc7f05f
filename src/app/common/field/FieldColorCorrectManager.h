// Outfit colour correction: the accessors over the heroine's outfit colours, which the database
// keeps per colour set (0-127), style slot (1-3) and colour node (6-10), the palette of twelve
// preset colours (the scene data sheet's palette rows "color00".."color11") and twelve custom
// ones. An outfit's colour set and its nodes' names, factors and default colours are its row of
// the colour-correction table. A new game resets every colour; the field's set-up checks the
// table. The manager keeps no state and saves nothing. Main thread.
#pragma once
#include "FieldSuspendSave.h"

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::ds {
class Datasheet;
}

namespace vireo::field {

// A colour: red, green, blue and a fourth component of 1; enabled (0 or 1); the second value.
struct FieldColorValue {
    float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float enabled = 0.0f;
    float second = 1.0f;
};

// The database's outfit colours, as the application installs them. Indexes are checked by the
// manager before they get here: set 0-127, slot 0-2, node 0-4, custom colour 0-11. A colour is
// red, green, blue and the second value.
class FieldColorCorrectDatabase {
public:
    virtual ~FieldColorCorrectDatabase() = default;
    virtual void nodeColor(std::int32_t set, std::int32_t slot, std::int32_t node, float out[4], bool* enabled) = 0;
    virtual void setNodeColor(std::int32_t set, std::int32_t slot, std::int32_t node, const float value[4],
                              bool enabled) = 0;
    virtual std::uint8_t setByte(std::int32_t set) = 0;
    virtual void setSetByte(std::int32_t set, std::uint8_t value) = 0;
    virtual void customColor(std::int32_t index, float out[4]) = 0;
    virtual void setCustomColor(std::int32_t index, const float value[4]) = 0;
};

// The database in use (null: none; the accessors answer the neutral colour, said once).
void setFieldColorCorrectDatabase(FieldColorCorrectDatabase* database);

class FieldColorCorrectManager : public ISuspendSaveListener {
public:
    static constexpr std::uint32_t kGuard = 0x54494D45;
    static constexpr std::int32_t kColorSets = 128, kStyleSlots = 3, kNodes = 5, kFirstNode = 6;
    static constexpr std::int32_t kPresets = 12, kCustomColors = 12;
    // Among the scene data sheet's tables: the outfits' colour-correction rows ("r_colorcustom")
    // and the palette rows ("r_colorcorrect").
    static constexpr std::int32_t kColorTableIndex = 52, kPaletteTableIndex = 53;

    FieldColorCorrectManager();
    ~FieldColorCorrectManager() override;
    FieldColorCorrectManager(const FieldColorCorrectManager&) = delete;
    FieldColorCorrectManager& operator=(const FieldColorCorrectManager&) = delete;

    // Ids 0-11 the palette row (a missing row leaves the neutral colour), 12-23 custom colour
    // id - 12 enabled; other ids the neutral colour.
    FieldColorValue getPaletteColor(std::int32_t id) const;
    // Ids 12-23 write custom colour id - 12; others change nothing.
    void setPaletteColor(std::int32_t id, const FieldColorValue& value);
    // Slot 1-3, node 6-10 of the outfit's colour set; the neutral colour, or no change, for any
    // slot, node or set outside those or an outfit without a row.
    FieldColorValue getNodeColor(const FixedName& outfit, std::int32_t slot, std::int32_t node) const;
    void setNodeColor(const FixedName& outfit, std::int32_t slot, std::int32_t node, const FieldColorValue& value);
    void setColorSetByte(const FixedName& outfit, std::uint8_t value);
    std::uint8_t getColorSetByte(const FixedName& outfit) const;
    // The low 8 bits of the row's word 40; -1 without a row.
    std::int32_t findColorSetIndex(const FixedName& outfit) const;
    // Node index 0-4: its name (empty above 4 or without a row), its factor (1 without a row).
    FixedName getColorSetName(const FixedName& outfit, std::int32_t nodeIndex) const;
    float getNodeFactor(const FixedName& outfit, std::int32_t nodeIndex) const;
    // Node 6-10: the two default colours (fourth component 1); false without a row.
    bool getNodeDefaults(const FixedName& outfit, std::int32_t node, float first[4], float second[4]) const;
    // Node 6-10: the camera that shows the part, the row of the camera sheet "r_decocamera"
    // named as the node (its first three values the eye, the next three the point looked at,
    // each with w 1); false without the outfit's row, the node's name or that camera row.
    bool getNodeCamera(const FixedName& outfit, std::int32_t node, float eye[4], float at[4]) const;
    // Leading nodes (at most five) whose first default colour has a component above 0.001.
    std::int32_t countColorNodes(const FixedName& outfit) const;
    static float toneCurve(float x);
    // Reports rows whose set index has bit 7 set and sets claimed by two rows; logs the others.
    void validateTable() const;

    std::int32_t getSuspendDataSize() override { return 0; }
    void readSuspendData(Gf::SaveDataSerializer&) override {}
    void writeSuspendData(Gf::SaveDataSerializer&) override {}
    // Every node colour white with second value 1; custom colours take the presets.
    void onNewGame() override;
    void onNewCycle() override {}

    // Tables used instead of the current scene data sheet's (tests); null: the sheet's.
    void setTables(const ds::Datasheet* colors, const ds::Datasheet* palette, const ds::Datasheet* cameras = nullptr) {
        colors_ = colors;
        palette_ = palette;
        cameras_ = cameras;
    }

private:
    const ds::Datasheet* colorTable() const;
    const ds::Datasheet* paletteTable() const;
    const std::uint8_t* outfitRow(const FixedName& outfit) const;
    // The set index of the outfit when it is 0-127, else -1.
    std::int32_t checkedSet(const FixedName& outfit) const;

    [[maybe_unused]] std::uint32_t guardHead_ = kGuard;
    const ds::Datasheet* colors_ = nullptr;
    const ds::Datasheet* palette_ = nullptr;
    const ds::Datasheet* cameras_ = nullptr;
    [[maybe_unused]] std::uint32_t guardTail_ = kGuard;
};

}  // namespace vireo::field
