// The GUI manager's HUD services: the navigation map, its show mask and its textures, the
// debug texts and the cross-zone jump listener.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/ports/GuiZoneInterfaces.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/sns/SnsPostPosition.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <util/lib_sys/DebugOptions.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/scene/datasheet/SceneNavimap.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kNoticeLevel = 3;
// The sense is inverted: showNaviMapIfAllowed refuses to open the map while this menu bit counts
// as unlocked.
constexpr std::int32_t kMenuBitNoMap = 26;

// Packs layer 0 into the lowest byte for the log lines. With only layer 2 hidden, the word prints
// as 0xff00ffff.
std::uint32_t maskWord(const std::uint8_t mask[4]) {
    return std::uint32_t(mask[0]) | std::uint32_t(mask[1]) << 8 | std::uint32_t(mask[2]) << 16 |
           std::uint32_t(mask[3]) << 24;
}

// The mask gates the map as a whole: a single layer below 0xFF is enough to keep it closed.
bool allLayersShow(const std::uint8_t mask[4]) {
    return mask[0] == 0xFF && mask[1] == 0xFF && mask[2] == 0xFF && mask[3] == 0xFF;
}

// False (one report) for a layer the mask has no byte for: callers pass script values through.
bool naviLayerValid(const char* what, std::int32_t layer) {
    // The bound matches the four mask bytes. Callers test this before they index the mask, so a
    // bad layer never reaches the array.
    if (layer >= 0 && layer < 4) return true;
    debugPrintf("[GUI] %s: layer %d is not 0-3, ignored\n", what, layer);
    return false;
}

constexpr std::int32_t kSystemFadeIndex = 3;  // "SystemFade"
constexpr float kJumpFadeMs = 1000.0f;
constexpr std::uint32_t kJumpPauseFlags = 3;

// Holds no state of its own, which lets getCrossZoneJumpListener hand one shared instance to every
// caller.
class AnnalisCrossZoneJumpListener final : public zone::IZoneJumpListener {
public:
    void onZoneJumpStarted() override {
        // Without a manager only the fade is skipped; the scene and pause steps below still run.
        if (GuiManager* manager = api::getGuiManager()) manager->startLayerFade(kSystemFadeIndex, true, 0, 0, 0, kJumpFadeMs, 0);
        if (scene::Scene::getInstance()) scene::api::EnableSceneApi();
        GuiManager::pauseApplication(false, kJumpPauseFlags);
        GuiManager::pauseApplication(true, kJumpPauseFlags);
        GuiManager::pauseApplication(false, kJumpPauseFlags);
    }
};

}  // namespace

// ---- debug texts ----

namespace {
constexpr std::uint32_t kShowDebugInfo = 0x200000;  // debug option word 0, bit 21
constexpr std::int32_t kDebugTextNode = 49;
constexpr float kDebugTextLineStep = 16.0f;
constexpr std::uint32_t kDebugTextColour = 0xFFFFFFFFu;
constexpr std::uint32_t kGuiTestSwitch = 0x1000;  // debug option word 0, bit 12
constexpr std::int32_t kOverlayColour = std::int32_t(0xFFFFFF00u);
constexpr std::uint32_t kGuiVertexLimit = 524288;
// Ids start at 0 and are not given out again after a removal, so an old id cannot hit a newer
// text.
std::atomic<std::int32_t> gDebugTextIds{0};
}  // namespace

// The object decides what the vector means: with -1 it is the fixed position, otherwise an offset
// from the object's node that updateDebugText turns into a position. The returned id is the handle
// for removeDebugText.
std::int32_t GuiManager::addDebugText(const char* text, const Varn::Kiva::Engine::Math::Vector& vector,
                                      std::int32_t object) {
    DebugText& record = debugTexts_.emplace_back();
    // Text longer than the record is cut and still terminated, and null becomes an empty text.
    // Passing it through "%s" keeps percent signs in the text from being read as formats.
    std::snprintf(record.text, sizeof record.text, "%s", text ? text : "");
    record.object = object;
    if (object == -1) {
        record.position = vector;
    } else {
        record.offset = vector;
    }
    record.id = gDebugTextIds++;
    return record.id;
}

void GuiManager::removeDebugText(std::int32_t id) {
    // An id that is not in the list removes nothing.
    debugTexts_.remove_if([id](const DebugText& record) { return record.id == id; });
}

// Has to run before drawDebugText for texts tied to an object, since their position and visibility
// are worked out here.
void GuiManager::updateDebugText() {
    for (DebugText& record : debugTexts_) {
        if (record.object == -1) {
            record.visible = 1;
            continue;
        }
        Varn::Kiva::Engine::Math::Vector screen{0.0f, 0.0f, 0.0f, 1.0f};
        // A failed lookup hides the text for this pass but keeps the record, so it comes back once
        // the node has a screen position again.
        record.visible = util::getObjectNodeScreenPos(&screen, record.object, kDebugTextNode) ? 1 : 0;
        if (!record.visible) continue;
        // A node at (300, 200) with offset (0, -20) puts the text at (300, 180). Only x and y of
        // the offset are used.
        record.position.x = screen.x + record.offset.x;
        record.position.y = screen.y + record.offset.y;
    }
}

// Splits each text at its newlines and draws one line per step of 16. "A\n\nB" at y 100 puts A at
// 100, an empty line at 116 and B at 132.
void GuiManager::drawDebugText() {
    for (const DebugText& record : debugTexts_) {
        if (!record.visible) continue;
        float y = record.position.y;
        for (const char* line = record.text; *line;) {
            const char* end = std::strchr(line, '\n');
            const std::size_t length = end ? std::size_t(end - line) : std::strlen(line);
            char buffer[256];
            // The line is not terminated at its newline, so the precision limits the copy. The
            // buffer cuts a line at 255 characters.
            std::snprintf(buffer, sizeof buffer, "%.*s", int(length), line);
            debug::DebugDraw::drawText(record.position.x, y, kDebugTextColour, buffer);
            y += kDebugTextLineStep;
            if (!end) break;
            // After a trailing newline this points at the terminator, so the loop ends without an
            // extra line.
            line = end + 1;
        }
    }
}

void GuiManager::drawDebugOverlay() {
    // This bit gates the whole overlay, texts included; the GUI test bit below adds only the two
    // statistics lines.
    if (!(debugOptionWord(0) & kShowDebugInfo)) return;
    if (debugOptionWord(0) & kGuiTestSwitch) {
        char line[64];
        debug::DebugDraw::printLine("GUI TEST", kOverlayColour);
        std::snprintf(line, sizeof line, "GUI VB=%d, MAX=%d/%d", int(statVertices_), int(statMaxVertices_),
                      int(kGuiVertexLimit));
        debug::DebugDraw::printLine(line, kOverlayColour);
    }
    // The model viewer camera's line, while its debug switch is on and a model was made.
    const std::string camera = guiCameraOverlayLine();
    // Prints the line without its last character. The empty check comes first because size() - 1
    // would wrap on an empty string.
    if (!camera.empty()) debug::DebugDraw::printLine(camera.substr(0, camera.size() - 1).c_str(), kOverlayColour);
    drawDebugText();
}

zone::IZoneJumpListener* GuiManager::getCrossZoneJumpListener() {
    // Built on the first call and kept by the function, so callers must not delete the pointer.
    static AnnalisCrossZoneJumpListener listener;
    return &listener;
}

// Looks the map up by id on each call, giving null when there is none. Methods here call it with a
// hold already taken, so holds must nest. Its own hold ends on return, so callers keep theirs
// while they use the pointer.
GuiNaviMap* GuiManager::getNaviMap() {
    GuiManagerHold hold(this);
    GuiProduct* product = naviMapId_ >= 0 ? findProduct(naviMapId_, false) : nullptr;
    return product ? static_cast<GuiNaviMap*>(product->getAccessor(kAccessNaviMap)) : nullptr;
}

void GuiManager::rentNaviMap(std::int32_t worldMapId, GuiActionObject* iconPanel, GuiActionObject* mapPanel) {
    GuiManagerHold hold(this);
    if (GuiNaviMap* map = getNaviMap()) {
        map->rentToWholeMap(worldMapId, iconPanel, mapPanel);
        return;
    }
    reportDebugError(nullptr, __FILE__, __LINE__, 10, "rentNaviMap ナビマップが見つかりませんでした。バグ報告ください");
}

// Ends what rentNaviMap began. Without a map it does nothing, while renting reports an error.
void GuiManager::releaseNaviMap() {
    GuiManagerHold hold(this);
    if (GuiNaviMap* map = getNaviMap()) map->returnFromWholeMap();
}

void GuiManager::createNaviMap() {
    GuiManagerHold hold(this);
    if (getNaviMap()) return;
    auto* map = new GuiNaviMap();
    // A negative id means the product cannot be registered, so it is deleted here, before the
    // manager knows of it.
    if (map->getId() < 0) {
        delete map;
        return;
    }
    map->build(getProvider(kNaviMapResource), getProvider(kNaviIconResource));
    addProduct(map);
    // From here getNaviMap can find the map, and a second createNaviMap returns early.
    naviMapId_ = map->getId();
    // The scene's pictures loaded before the map was made bring their tiles now, as their
    // arrival would have.
    const scene::SceneNavimap& pictures = scene::currentNavimap();
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    for (std::int32_t i = 0; textures && i < pictures.pictureCount(); ++i) {
        const scene::SceneNavimap::Picture& p = *pictures.picture(i);
        // The id holds two 16-bit halves: 0x00020013 splits into 2 and 0x13. The upper half is
        // also passed as the layer below.
        const FixedName name = FixedName::formatHexIdPair(p.id >> 16, p.id & 0xffff);
        // Pictures whose texture is not loaded yet get no tiles in this pass.
        if (textures->getTexture(name.c_str()))
            map->addMapPrims(name.c_str(), p.x, p.z, float(pictures.blockSize()), pictures.textureSize(),
                             std::int32_t(p.id >> 16));
    }
    // The mask can change while no map exists, so its current value decides whether the new map
    // starts open.
    if (!naviMapHidden_ && allLayersShow(naviMapShowMask_)) map->open(false, false);
}

bool GuiManager::isNaviMapShown() {
    GuiManagerHold hold(this);
    GuiNaviMap* map = getNaviMap();
    // A map that is still opening already counts as shown; any other state, or no map, does not.
    return map && (map->stateByte() == GuiProduct::kOpening || map->stateByte() == GuiProduct::kActive);
}

// True means that open was called, not that the map had been closed before.
bool GuiManager::showNaviMapIfAllowed() {
    GuiManagerHold hold(this);
    GuiNaviMap* map = getNaviMap();
    if (!map || naviMapHidden_ || !allLayersShow(naviMapShowMask_) || db::isMenuUnlocked(kMenuBitNoMap)) return false;
    map->open(false, false);
    return true;
}

bool GuiManager::hideNaviMap() {
    GuiManagerHold hold(this);
    // A photo taken from here on is posted from where the player stands now.
    sns::storePostPosition();
    GuiNaviMap* map = getNaviMap();
    if (!map) return false;
    map->close(false);
    return true;
}

void GuiManager::destroyNaviMap() {
    GuiManagerHold hold(this);
    if (naviMapId_ < 0) return;
    destroyProduct(naviMapId_, false);
    // Clearing the id lets createNaviMap build a new map later. The show mask is left as it was
    // and applies to that one too.
    naviMapId_ = -1;
}

void GuiManager::createGuiMapTextures(const char* name, float x, float y, std::int32_t a, std::int32_t b,
                                      std::int32_t c) {
    GuiManagerHold hold(this);
    GuiNaviMap* map = getNaviMap();
    if (!map) return;
    // A full slot table is only logged; the tiles below are added all the same.
    if (!map->addMapTexture(name, x, y, a, b, c))
        debugPrintf("[GUI] createGuiMapTextures: no free map texture slot for %s\n", name ? name : "");
    // A map picture: its tiles round (x, y) within the block size a, on layer c.
    map->addMapPrims(name, x, y, float(a), b, c);
}

// Undoes both halves of createGuiMapTextures, the texture slot and the tiles, under the same name.
void GuiManager::destroyGuiTextures(const char* name) {
    GuiManagerHold hold(this);
    if (GuiNaviMap* map = getNaviMap()) {
        map->removeMapTexture(name);
        map->removeMapPrims(name);
    }
}

void GuiManager::enableShowNaviMap(std::int32_t layer) {
    // A layer that is already enabled returns here, so repeated calls neither log nor reopen the
    // map.
    if (!naviLayerValid("enableShowNaviMap", layer) || naviMapShowMask_[layer] == 0xFF) return;
    naviMapShowMask_[layer] = 0xFF;
    Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
        kNoticeLevel, "enableShowNaviMap: layer:%d 0x%08x", layer, maskWord(naviMapShowMask_));
    // Opens the map only once the last hidden layer is back. With layers 2 and 3 hidden, enabling
    // 2 logs 0x00ffffff and the map stays closed; enabling 3 can then open it.
    showNaviMapIfAllowed();
}

void GuiManager::disableShowNaviMap(std::int32_t layer) {
    if (!naviLayerValid("disableShowNaviMap", layer) || naviMapShowMask_[layer] == 0) return;
    naviMapShowMask_[layer] = 0;
    Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
        kNoticeLevel, "disableShowNaviMap: layer:%d 0x%08x", layer, maskWord(naviMapShowMask_));
    // One disabled layer closes the whole map. As this also stores the post position, the early
    // return above keeps a repeated call from storing it again.
    hideNaviMap();
}

}  // namespace vireo::gui
