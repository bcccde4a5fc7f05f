#include <app/common/GameMain/field/GameFieldOutfitColours.h>

#include <app/common/db/party/DatabaseOutfitColour.h>
#include <app/common/field/FieldColorCorrectManager.h>

namespace vireo {
namespace {

// The outfit colours the field's colour correction reads and writes: the database's table.
class GameFieldOutfitColours : public field::FieldColorCorrectDatabase {
public:
    void nodeColor(std::int32_t set, std::int32_t slot, std::int32_t node, float out[4], bool* enabled) override {
        db::outfitColourTable().nodeColour(set, slot, node, out, enabled);
    }
    void setNodeColor(std::int32_t set, std::int32_t slot, std::int32_t node, const float value[4],
                      bool enabled) override {
        db::outfitColourTable().setNodeColour(set, slot, node, value, enabled);
    }
    std::uint8_t setByte(std::int32_t set) override { return db::outfitColourTable().setByte(set); }
    void setSetByte(std::int32_t set, std::uint8_t value) override { db::outfitColourTable().setSetByte(set, value); }
    void customColor(std::int32_t index, float out[4]) override { db::outfitColourTable().customColour(index, out); }
    void setCustomColor(std::int32_t index, const float value[4]) override {
        db::outfitColourTable().setCustomColour(index, value);
    }
};

GameFieldOutfitColours gOutfitColours;

}  // namespace

field::FieldColorCorrectDatabase* gameFieldOutfitColours() { return &gOutfitColours; }

}  // namespace vireo
