/*
 * Builds GUI actions from key tracks written as constants, or passed in by code, instead of loaded
 * from a resource. A BuiltinTable serialises its track specs into one byte block, makes a view of
 * each track, and hands the views to GuiAction::create whenever an action is wanted. The fixed
 * tables sit in one array that table() indexes by position, while makeKeyAction grows a second
 * list at run time and reuses an entry whose keys are equal. Actions point into these blocks, so a
 * table has to outlive every action made from it.
 */
#include <app/common/gui/util/GuiBuiltinActions.h>

#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/core/GuiActionObject.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace vireo::gui {

namespace {

// Track types, written to the first word of a track. makeAlphaStep passes the alpha type as the
// literal 12, so the two have to stay equal.
constexpr std::uint32_t kMoveX = 0;
constexpr std::uint32_t kScaleX = 3;
constexpr std::uint32_t kRed = 9, kGreen = 10, kBlue = 11;
constexpr std::uint32_t kAlpha = 12;

// The members fill 28 bytes with no gaps, which lets same() compare keys with memcmp. A member
// that brought padding with it would make equal keys look different.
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
    // Lays the tracks one after another: a 16-byte head, the key offsets padded to 16 bytes, then
    // 32 bytes for each key. A track of two keys takes 16 + 16 + 64 = 96 bytes, so a second track
    // starts at 96 and its keys at 128 and 160.
    BuiltinTable(std::initializer_list<TrackSpec> tracks) : tracks_(tracks) {
        std::vector<std::uint32_t> offsets;
        for (const TrackSpec& t : tracks) {
            offsets.push_back(std::uint32_t(bytes_.size()));
            const std::size_t head = bytes_.size();
            // Rounds the offset table up to a multiple of 16 so that the keys stay aligned within
            // the block: 2 keys need 8 bytes and get 16, 5 keys need 20 and get 32.
            const std::size_t table = (t.keys.size() * 4 + 15) & ~std::size_t(15);
            // resize fills the new bytes with zero, so the words that no put() below reaches read
            // as 0.
            bytes_.resize(head + 16 + table + 32 * t.keys.size());
            put(head, t.type);
            put(head + 8, std::uint32_t(t.keys.size()));
            for (std::size_t k = 0; k < t.keys.size(); ++k) {
                const std::size_t at = head + 16 + table + 32 * k;
                // Key offsets count from the start of the whole block, not from the head of their
                // track.
                put(head + 16 + 4 * k, std::uint32_t(at));
                const KeySpec& key = t.keys[k];
                put(at, std::uint32_t(key.frame));
                putF(at + 4, key.value);
                put(at + 8, key.kind);
                for (int c = 0; c < 4; ++c) putF(at + 16 + 4 * c, key.coefficients[c]);
            }
        }
        // Views are made after the last resize, because growing bytes_ can move its storage and
        // would leave earlier views pointing at freed memory. For the same reason bytes_ must not
        // grow later.
        for (std::uint32_t offset : offsets) views_.emplace_back(bytes_.data(), offset);
    }
    // Can be called any number of times; the actions made share this table's tracks and differ in
    // id and play flags.
    GuiAction* make(std::uint32_t id, std::uint32_t playFlags = 0) const {
        return GuiAction::create(id, views_.data(), std::uint32_t(views_.size()), playFlags);
    }
    // One track of the same type and keys.
    bool matches(const TrackSpec& t) const { return tracks_.size() == 1 && same(tracks_[0], t); }

private:
    // Writes the low byte first whatever the host's byte order. The four bytes must already lie
    // inside bytes_, since put() does not grow it.
    void put(std::size_t at, std::uint32_t v) {
        const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
        std::memcpy(bytes_.data() + at, b, 4);
    }
    void putF(std::size_t at, float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        put(at, bits);
    }
    // Compares bit patterns, not numbers: 0.0 and -0.0 count as different, which costs at most an
    // extra table.
    static bool same(const TrackSpec& a, const TrackSpec& b) {
        if (a.type != b.type || a.keys.size() != b.keys.size()) return false;
        for (std::size_t k = 0; k < a.keys.size(); ++k)
            if (std::memcmp(&a.keys[k], &b.keys[k], sizeof(KeySpec)) != 0) return false;
        return true;
    }
    // Kept beside the serialised bytes so that matches() can compare a request without decoding
    // the block.
    std::vector<TrackSpec> tracks_;
    std::vector<std::uint8_t> bytes_;
    std::vector<GuiKeyTrack> views_;
};

// Kind 2 with both slopes 0 and both scales 1, in the coefficient order that makeKeyAction uses:
// in slope, out slope, in scale, out scale.
KeySpec hermite(std::int32_t frame, float value) { return {frame, value, 2, {0.0f, 0.0f, 1.0f, 1.0f}}; }
// Kind 3 uses the first two coefficients as velocity and acceleration per frame. They have to be
// chosen to land on the next key: for the slide in, -256 + 17.066668 * 30 - 0.5688889 * 30 * 30 /
// 2 comes to 0, and the velocity also falls to 0 at frame 30.
KeySpec accelerated(std::int32_t frame, float value, float velocity, float acceleration) {
    return {frame, value, 3, {velocity, acceleration, 0.0f, 0.0f}};
}

// Made on first use and kept for the run: actions read their tracks in place.
const BuiltinTable& table(int which) {
    // The callers name entries by position, 0 to 25, with no range check. Inserting or removing an
    // entry in the middle shifts all those after it, so a new one belongs at the end.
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
        {{kMoveX, {{0, -625.0f}, {10, 0.0f}}}},                  // quest list in
        {{kMoveX, {{0, 0.0f}, {10, -625.0f}}}},                  // quest list out
        {{kAlpha, {hermite(0, 1.0f), hermite(10, 0.5f)}}},       // quest list dim
        {{kAlpha, {hermite(0, 0.5f), hermite(10, 1.0f)}}},       // quest list undim
        {{kAlpha, {{0, 0.0f}, {30, 0.0f}, {60, 1.0f}}}},         // delayed fade in
        {{kAlpha, {{0, 0.0f}, {15, 1.0f}}}},                      // subtitle in
        {{kAlpha, {{0, 1.0f}, {15, 0.0f}}}},                      // subtitle out
        {{kRed, {{0, 0.6f}, {60, 0.6f}}}, {kGreen, {{0, 0.6f}, {60, 0.6f}}}, {kBlue, {{0, 0.6f}, {60, 0.6f}}}},  // plate tint
        {{kRed, {{0, 0.5619608f}, {1, 0.5619608f}}},
         {kGreen, {{0, 0.5619608f}, {1, 0.5619608f}}},
         {kBlue, {{0, 0.5619608f}, {1, 0.5619608f}}}},  // map dim
        {{kRed, {{0, 0.7058824f}, {1, 0.7058824f}}},
         {kGreen, {{0, 0.2509804f}, {1, 0.2509804f}}},
         {kBlue, {{0, 0.2509804f}, {1, 0.2509804f}}}},  // map warning red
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
GuiAction* GuiAction::createDelayedFadeIn(std::uint32_t id) { return table(20).make(id); }

// A null object counts as nothing to do and still answers true, as in the other add functions
// here.
bool util::addSlideAction(GuiActionObject* object) {
    if (object == nullptr) return true;
    object->addAction(table(8).make(1));
    object->addAction(table(9).make(3));
    return true;
}

GuiAction* util::makeKeyAction(std::uint32_t id, std::uint32_t keyType, const GuiKey* keys, std::uint32_t count,
                               std::uint32_t playFlags) {
    // Tables made by code live for the run, as the built-in ones do: the list is never
    // destroyed, so that actions still held at exit read their tracks and the tables stay
    // reachable from it.
    static std::vector<BuiltinTable*>& kept = *new std::vector<BuiltinTable*>();
    // The id and the play flags stay out of the spec, so requests that differ in nothing else
    // share one table.
    TrackSpec track{keyType, {}};
    for (std::uint32_t i = 0; i < count; ++i)
        track.keys.push_back(KeySpec{keys[i].frame, keys[i].value, keys[i].interpolation,
                                     {keys[i].inSlope, keys[i].outSlope, keys[i].inScale, keys[i].outScale}});
    // Without this search each call would add a table that is never freed. Repeated makeShowAction
    // calls, for example, all use the one table made by the first.
    for (BuiltinTable* t : kept)
        if (t->matches(track)) return t->make(id, playFlags);
    // The list holds pointers, so its growth does not move the tables that existing actions read.
    kept.push_back(new BuiltinTable({track}));
    return kept.back()->make(id, playFlags);
}

namespace {
// Two keys at frame 0: the value holds from the first frame on, and the action ends there.
GuiAction* makeAlphaStep(std::uint32_t id, float alpha) {
    GuiKey keys[2];
    keys[0].value = keys[1].value = alpha;
    return util::makeKeyAction(id, 12, keys, 2, 0);
}
}  // namespace

GuiAction* util::makeShowAction(std::uint32_t id) { return makeAlphaStep(id, 1.0f); }

GuiAction* util::makeHideAction(std::uint32_t id) { return makeAlphaStep(id, 0.0f); }

bool util::addQuestListActions(GuiActionObject* object) {
    if (object == nullptr) return true;
    object->addAction(table(16).make(1));
    object->addAction(table(17).make(3));
    // The ids wrap to 0xFFFFFFFF and 0xFFFFFFFE; whoever plays them has to pass the same unsigned
    // values.
    object->addAction(table(18).make(std::uint32_t(-1)));
    object->addAction(table(19).make(std::uint32_t(-2)));
    return true;
}

bool util::addQuestSortMenuActions(GuiActionObject* object) {
    if (object == nullptr) return true;
    object->addAction(table(16).make(1));
    object->addAction(table(17).make(3));
    return true;
}

bool util::addSubtitleActions(GuiActionObject* root, GuiActionObject* plate) {
    if (root != nullptr) {
        root->addAction(table(21).make(1));
        root->addAction(table(22).make(3));
    }
    if (plate != nullptr) {
        // The action has to be on the plate's list before playAction looks for id 2. Both keys of
        // each colour track are 0.6, so looping shows no jump.
        plate->addAction(table(23).make(2, kPlayLoop));
        plate->playAction(2);
    }
    return true;
}

GuiAction* util::makeMapDimAction(std::uint32_t id) { return table(24).make(id); }

GuiAction* util::makeMapWarningAction(std::uint32_t id) { return table(25).make(id); }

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
