/*
 * Shows the field music state on two pages, both fetching the field object manager anew in each
 * call and doing without it when it is null. BGM leaves the drawing to the schedule manager.
 * BGMLayer copies each layer's active request during update, but reads the states, the chosen
 * layers and the stop timer while drawing, so the requests shown are those of the last update and
 * the rest is current.
 */
#include <app/common/debug/LoadViewer/MusicViewers.h>

#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <app/common/field/FieldBGMPriorityManager.h>
#include <app/common/field/FieldBGMScheduleManager.h>
#include <app/common/field/FieldObjectManager.h>

#include <cstdio>
#include <cstring>

namespace vireo::debug::LoadViewer {
namespace {

void* gBgm = nullptr;
void* gBgmLayer = nullptr;

// A 16-byte name as text of at most 15 characters.
struct Text {
    char chars[FixedName::kSize] = {};
    // The array starts zeroed and is larger than the longest name, so even a full-length name ends
    // in a terminator.
    explicit Text(const FixedName& name) { std::memcpy(chars, name.chars, FixedName::kMaxLength); }
};

}  // namespace

BGM::BGM() { claimInstance(gBgm, this, "BGM"); }
BGM::~BGM() { releaseInstance(gBgm, this, "BGM"); }

void BGM::update() {
    Component::update();
    setSize(704, 88);
}

void BGM::draw() {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr) return;
    // Passes the client position, where BGMLayer starts from the pane's own corner.
    objects->bgmSchedule().drawDebugPage(0, float(getClientX()), float(getClientY()));
}

BGMLayer::BGMLayer() { claimInstance(gBgmLayer, this, "BGMLayer"); }
BGMLayer::~BGMLayer() { releaseInstance(gBgmLayer, this, "BGMLayer"); }

const char* BGMLayer::layerName(std::int32_t index) {
    static constexpr const char* kNames[] = {"durask", "cinema", "field", "NO LAYER"};
    // Negative indices and those above 3 give an empty text, so a layer number from the manager
    // can be passed in unchecked.
    return index >= 0 && index <= 3 ? kNames[index] : "";
}

void BGMLayer::update() {
    Component::update();
    setSize(304, 88);
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr) return;
    const field::FieldBGMPriorityManager& music = objects->bgmPriority();
    // Without the manager the copies keep their old values, but draw then stops before printing
    // them.
    for (std::int32_t i = 0; i < kLayers; ++i) cached_[i] = music.m_layers[i].getActiveRequest();
}

void BGMLayer::draw() {
    const auto x = std::int32_t(getX()) + 4, y = std::int32_t(getY());
    printText("BGM Layer Name  BGM ResourceID  BGM LayerState", x, y + 2, colors::kLightGrey);
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr) return;
    const field::FieldBGMPriorityManager& music = objects->bgmPriority();
    char line[128];
    for (std::int32_t i = 0; i < kLayers; ++i) {
        // The temporary Text lives until the end of the full expression, so its chars stay valid
        // for the whole snprintf call.
        std::snprintf(line, sizeof line, "%-16s%-16s%-16s", layerName(i), Text(cached_[i]).chars,
                      field::FieldBGMLayer::stateName(music.m_layers[i].getState()));
        // The three layers land at y + 14, 26 and 38, just above the fixed lines from y + 50 on.
        printText(line, x, y + 14 + 12 * i, colors::kLightGrey);
    }
    std::snprintf(line, sizeof line, "playLayer: %s  stopLayer: %s", layerName(music.m_playBgmLayer),
                  layerName(music.m_stopBgmLayer));
    printText(line, x, y + 50, colors::kLightGrey);
    std::snprintf(line, sizeof line, "now playBGM: %s", Text(music.m_playBgm).chars);
    printText(line, x, y + 62, colors::kLightGrey);
    // An empty stop name means no music is stopping, so the timer is printed only with a name.
    if (music.m_stopBgm.chars[0] == '\0')
        std::snprintf(line, sizeof line, "now stopBGM: %s", Text(music.m_stopBgm).chars);
    else
        std::snprintf(line, sizeof line, "now stopBGM: %s(%.3f)", Text(music.m_stopBgm).chars,
                      double(music.m_stopTimer));
    printText(line, x, y + 74, colors::kLightGrey);
}

}  // namespace vireo::debug::LoadViewer
