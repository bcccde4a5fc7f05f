#include <app/common/gui/util/GuiBuiltinActions.h>

#include <app/common/gui/GuiActionObject.h>
#include <app/common/gui/component/GuiAction.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace vireo::gui {

namespace {

constexpr std::uint32_t kMoveX = 0;
constexpr std::uint32_t kScaleX = 3;
constexpr std::uint32_t kAlpha = 12;

struct KeySpec {
    std::int32_t frame;
    float value;
    std::uint32_t kind = 0;
    float coefficients[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
struct TrackSpec {
    std::uint32_t type;
    std::vector<KeySpec> keys;
};

// Tracks in the resource's track format (GuiResourceFormat.txt), little-endian.
class BuiltinTable {
public:
    BuiltinTable(std::initializer_list<TrackSpec> tracks) {
        std::vector<std::uint32_t> offsets;
        for (const TrackSpec& t : tracks) {
            offsets.push_back(std::uint32_t(bytes_.size()));
            const std::size_t head = bytes_.size();
            const std::size_t table = (t.keys.size() * 4 + 15) & ~std::size_t(15);
            bytes_.resize(head + 16 + table + 32 * t.keys.size());
            put(head, t.type);
            put(head + 8, std::uint32_t(t.keys.size()));
            for (std::size_t k = 0; k < t.keys.size(); ++k) {
                const std::size_t at = head + 16 + table + 32 * k;
                put(head + 16 + 4 * k, std::uint32_t(at));
                const KeySpec& key = t.keys[k];
                put(at, std::uint32_t(key.frame));
                putF(at + 4, key.value);
                put(at + 8, key.kind);
                for (int c = 0; c < 4; ++c) putF(at + 16 + 4 * c, key.coefficients[c]);
            }
        }
        for (std::uint32_t offset : offsets) views_.emplace_back(bytes_.data(), offset);
    }
    GuiAction* make(std::uint32_t id) const {
        return GuiAction::create(id, views_.data(), std::uint32_t(views_.size()), 0);
    }

private:
    void put(std::size_t at, std::uint32_t v) {
        const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
        std::memcpy(bytes_.data() + at, b, 4);
    }
    void putF(std::size_t at, float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        put(at, bits);
    }
    std::vector<std::uint8_t> bytes_;
    std::vector<GuiKeyTrack> views_;
};

KeySpec hermite(std::int32_t frame, float value) { return {frame, value, 2, {0.0f, 0.0f, 1.0f, 1.0f}}; }
KeySpec accelerated(std::int32_t frame, float value, float velocity, float acceleration) {
    return {frame, value, 3, {velocity, acceleration, 0.0f, 0.0f}};
}

// Made on first use and kept for the run: actions read their tracks in place.
const BuiltinTable& table(int which) {
    static const BuiltinTable tables[] = {
        {{kAlpha, {{0, 0.0f}, {10, 1.0f}}}},  // default in
        {{kAlpha, {{0, 1.0f}, {10, 0.0f}}}},  // default out
        {{kAlpha, {{0, 0.0f}, {30, 1.0f}}}},  // slow fade in
        {{kAlpha, {{0, 1.0f}, {30, 0.0f}}}},  // slow fade out
        {{kMoveX, {accelerated(0, -256.0f, 17.066668f, -0.5688889f), {30, 0.0f}}},
         {kAlpha, {hermite(0, 0.0f), hermite(30, 1.0f)}}},  // slide in
        {{kMoveX, {accelerated(0, 0.0f, -17.066668f, 0.5688889f), {30, -256.0f}}},
         {kAlpha, {hermite(0, 1.0f), hermite(30, 0.0f)}}},  // slide out
        {{kScaleX, {accelerated(0, 0.0f, 0.06666667f, -0.0022222223f), {30, 1.0f}}}},  // list open
        {{kAlpha, {{0, 1.0f}, {30, 0.0f}}}},  // list close
        {{kMoveX, {{0, -512.0f}, {10, 0.0f}}}, {kAlpha, {{0, 0.0f}, {10, 1.0f}}}},  // slide action 1
        {{kMoveX, {{0, 0.0f}, {10, -512.0f}}}, {kAlpha, {{0, 1.0f}, {10, 0.0f}}}},  // slide action 3
        {{kAlpha, {{0, 0.0f}, {6, 1.0f}}}},  // quick fade in
        {{kAlpha, {{0, 1.0f}, {6, 0.0f}}}},  // quick fade out
        {{kAlpha, {{0, 0.0f}, {12, 1.0f}}}},  // fade action 1
        {{kAlpha, {{0, 1.0f}, {12, 0.0f}}}},  // fade action 3
        {{kMoveX, {{0, 896.0f}, {10, 0.0f}}}},  // panel action 1
        {{kMoveX, {{0, 0.0f}, {10, 896.0f}}}},  // panel action 3
    };
    return tables[which];
}

}  // namespace

GuiAction* GuiAction::createDefaultIn(std::uint32_t id) { return table(0).make(id); }
GuiAction* GuiAction::createDefaultOut(std::uint32_t id) { return table(1).make(id); }
GuiAction* GuiAction::createSlowFadeIn(std::uint32_t id) { return table(2).make(id); }
GuiAction* GuiAction::createSlowFadeOut(std::uint32_t id) { return table(3).make(id); }
GuiAction* GuiAction::createSlideIn(std::uint32_t id) { return table(4).make(id); }
GuiAction* GuiAction::createSlideOut(std::uint32_t id) { return table(5).make(id); }
GuiAction* GuiAction::createListOpen(std::uint32_t id) { return table(6).make(id); }
GuiAction* GuiAction::createListClose(std::uint32_t id) { return table(7).make(id); }
GuiAction* GuiAction::createQuickFadeIn(std::uint32_t id) { return table(10).make(id); }
GuiAction* GuiAction::createQuickFadeOut(std::uint32_t id) { return table(11).make(id); }

bool util::addSlideAction(GuiActionObject* object) {
    if (object == nullptr) return true;
    object->addAction(table(8).make(1));
    object->addAction(table(9).make(3));
    return true;
}

bool util::addFadeActions(GuiActionObject* object) {
    if (object == nullptr) return true;
    object->addAction(table(12).make(1));
    object->addAction(table(13).make(3));
    return true;
}

bool util::addPanelSlideActions(GuiActionObject* object) {
    if (object == nullptr) return true;
    object->addAction(table(14).make(1));
    object->addAction(table(15).make(3));
    return true;
}

}  // namespace vireo::gui
