/*
 * Serves the outfit colours from the database table and puts the current garb's colours onto the
 * player's drawable. garbPartColour works out one part's colour, and applyPlayerGarbColours runs
 * it over the garb's parts and writes the results to the drawable's nodes. followPlayerGarbColours
 * does this when the drawable or the player changes, while reapplyPlayerGarbColours does it at
 * once. Both record the pair they last handled in the same two variables, which keeps the work
 * from being done again each frame.
 */
#include <app/common/GameMain/field/GameFieldOutfitColours.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabaseOutfitColour.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/field/FieldColorCorrectManager.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>

#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstring>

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
constexpr std::int32_t kColourSets = 3;

}  // namespace

field::FieldColorCorrectDatabase* gameFieldOutfitColours() { return &gOutfitColours; }

bool garbPartColour(const field::FieldColorCorrectManager& colours, const FixedName& garb, std::int32_t set,
                    std::int32_t part, float rgba[4]) {
    // White is written before the checks, so the caller has a usable colour even when the answer
    // is false.
    for (int i = 0; i < 4; ++i) rgba[i] = 1.0f;
    // For a garb with 4 colour nodes, parts 0 to 3 pass and part 4 fails. Set 3 is still in range
    // because the sets count from 1, with 0 kept for the defaults.
    if (part < 0 || part >= colours.countColorNodes(garb) || set < 0 || set > kColourSets) return false;
    const std::int32_t node = field::FieldColorCorrectManager::kFirstNode + part;
    if (set == 0) {
        // The defaults come as two colours for each node; the second is taken only because the
        // call gives it, and is dropped.
        float second[4];
        return colours.getNodeDefaults(garb, node, rgba, second);
    }
    const field::FieldColorValue v = colours.getNodeColor(garb, set, node);
    std::memcpy(rgba, v.rgba, sizeof v.rgba);
    return true;
}

void applyPlayerGarbColours(Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (!drawable || !objects) return;
    FixedName garb{};
    // Slot 0 of the current style is the one read for the garb; an empty name there means nothing
    // to colour.
    db::getStyleEquipmentName(db::getCurrentStyleIndex(), 0, &garb);
    if (garb.isEmpty()) return;
    const field::FieldColorCorrectManager& colours = objects->colorCorrect();
    const std::int32_t set = colours.getColorSetByte(garb);
    const std::int32_t parts = colours.countColorNodes(garb);
    for (std::int32_t part = 0; part < parts; ++part) {
        float rgba[4];
        // A part without a colour is passed over and the loop goes on, so one failure does not
        // stop the parts after it.
        if (!garbPartColour(colours, garb, set, part, rgba)) continue;
        const std::int32_t node = field::FieldColorCorrectManager::kFirstNode + part;
        Varn::Kiva::Engine::Math::Vector colour;
        // The colour printed below is the one handed back by this call, not the rgba that went in.
        if (!gui::api::setDrawableNodeColour(drawable, garb, node, rgba, &colour)) continue;
        Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
            3, "ColorCorrect field node: %d color(%0.2f, %0.2f, %0.2f)", node, double(colour.x), double(colour.y),
            double(colour.z));
    }
}

namespace {
// Follows the chain from player handle to scene actor, engine actor, model and drawable, and
// answers null as soon as one link is missing.
Varn::Kiva::Engine::Dw::Renderer::DrawableObject* playerDrawable() {
    scene::SceneActor* actor = scene::api::FindActor(field::PlayerController::currentPlayerHandle());
    Varn::Kiva::Engine::Fw::SceneObject::Actor* engine = actor ? actor->getPartEngineActor(0) : nullptr;
    Varn::Kiva::Engine::Fw::SceneObject::ModelObject* model = engine ? engine->GetModelObject() : nullptr;
    return model ? model->GetDrawable() : nullptr;
}
// Kept only to be compared with the present drawable; it is not read through, so it may outlive
// the model it pointed to.
const void* gColouredDrawable = nullptr;
std::int32_t gColouredPlayer = -1;
}  // namespace

bool reapplyPlayerGarbColours() {
    Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable = playerDrawable();
    if (!drawable) return false;
    applyPlayerGarbColours(drawable);
    // Recording the pair here keeps the next followPlayerGarbColours from putting the same colours
    // on again.
    gColouredDrawable = drawable;
    gColouredPlayer = field::PlayerController::currentPlayerHandle();
    return true;
}

void followPlayerGarbColours() {
    const std::int32_t player = field::PlayerController::currentPlayerHandle();
    Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable = player < 0 ? nullptr : playerDrawable();
    // Both values are compared: a rebuilt model changes the drawable under the same player, and a
    // new player could get a drawable at the old address. New colours on an unchanged drawable are
    // not noticed here; reapplyPlayerGarbColours is for that.
    if (drawable == gColouredDrawable && player == gColouredPlayer) return;
    // Stored even when the drawable is null, so a model that goes away and comes back at the same
    // address is coloured again.
    gColouredDrawable = drawable;
    gColouredPlayer = player;
    if (drawable) applyPlayerGarbColours(drawable);
}

}  // namespace vireo
