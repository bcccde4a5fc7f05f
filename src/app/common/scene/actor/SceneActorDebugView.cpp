// The scene actor's part of the debug overlay: the player's information lines, the main
// part's action history, the state history and the model scale. The battle, path and ground
// sections need their layers and draw nothing yet. Draws only; changes no game state.
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstdio>
#include <string>

namespace vireo::scene {

namespace {

constexpr std::uint32_t bit(int n) {
    return 1u << n;
}
constexpr std::int32_t kFactorLimit = 512;
constexpr std::int32_t kHistoryColumns = 5;
// The overlay's layout floats.
constexpr float kColumnWidth = 96.0f, kColumnGap = 24.0f, kHistoryRow = 120.0f, kStateRow = 150.0f;
constexpr float kBelowStep = 40.0f;

// Starts with null hooks, so printDebugInfo tests each hook before calling it and falls back to
// zeros.
SceneActorFieldHooks gFieldHooks;

// Returns either a static string or the caller's buffer, so the buffer must outlive the use of the
// result. States 0 to 15 have names and -1 gives "NA"; other values are printed as hex, so 16
// becomes "0x00000010", which with its terminator takes 11 of the 16 bytes.
const char* stateName(std::int32_t state, char (&buffer)[16]) {
    static const char* const kNames[] = {
        "IDLE",  "MOVE_START", "MOVE", "MOVE_END",  "JUMP_START", "JUMP", "JUMP_END", "JUMP2_START",
        "JUMP2", "FALL_START", "TURN", "MOVE_TURN", "0c",         "0d",   "0e",       "0f"};
    if (state == -1) return "NA";
    if (state >= 0 && state <= 15) return kNames[state];
    std::snprintf(buffer, sizeof buffer, "0x%08x", static_cast<unsigned>(state));
    return buffer;
}

// The lowest set bit among 0 to 3 decides, since the tests run in that order: code 6 has bits 1
// and 2 and takes the colour of bit 1. With none of the four set, the last colour applies.
std::uint32_t outcomeColour(std::uint32_t code) {
    if (code & bit(0)) return 0xFFBFBFBFu;
    if (code & bit(1)) return 0xFF40FF40u;
    if (code & bit(2)) return 0xFFFFFF00u;
    if (code & bit(3)) return 0xFFFFFFD9u;
    return 0xFFFFCCCCu;
}

}  // namespace

void setSceneActorFieldHooks(const SceneActorFieldHooks& hooks) {
    gFieldHooks = hooks;
}

const SceneActorFieldHooks& sceneActorFieldHooks() {
    return gFieldHooks;
}

// Letters come out in the fixed order of the tests, not in bit order: code 0x30 gives "name(RB)".
// Without a matching bit the name stands alone, with no empty brackets.
std::string SceneActor::formatActionHistoryEntry(const FixedName& id, std::uint32_t code) {
    std::string text = id.c_str();
    std::string letters;
    if (code & 0x20) letters += 'R';
    if (code & 0x10) letters += 'B';
    if (code & 0x40) letters += 'P';
    if (code & 0x200) letters += 'F';
    if (code & 0x800) letters += 'E';
    if (code & 0x400) letters += 'A';
    if (!letters.empty()) text += "(" + letters + ")";
    return text;
}

std::string SceneActor::formatStateHistory() const {
    if (!fsmContext) return std::string();
    // The history counts as unused only when entry 0 is -1 and the write index is still at the
    // last slot; a recorded state of -1 alone does not blank the line.
    const bool used =
        fsmContext->historyAt(0) != -1 || fsmContext->historyWriteIndex() != ActorFsmContext::kHistory - 1;
    if (!used) return std::string();
    std::string line;
    // Counts down so that history index 0 ends up rightmost. Entries of -1 print as NA, as in
    // "<NA>→<NA>→<NA>→<IDLE>→<MOVE>".
    for (std::int32_t i = kHistoryColumns - 1; i >= 0; --i) {
        char buffer[16];
        if (!line.empty()) line += "→";
        line += "<";
        line += stateName(fsmContext->historyAt(i), buffer);
        line += ">";
    }
    return line;
}

void SceneActor::printDebugInfo() {
    const Scene* scene = Scene::getInstance();
    const bool isPlayer = scene && scene->findObject(-2) == this;
    SceneActorActionController* c = actionController;
    if (isPlayer && (debugOptionWord(0) & bit(21)) != 0) {
        // Starts as identity so that an actor without a controller prints position 0, 0, 0; row 3
        // of the matrix holds the translation.
        Varn::Kiva::Engine::Math::Matrix44 m = SceneActorActionController::identity();
        if (c) c->getMatrix(m);
        std::int32_t areas[10] = {};
        if (gFieldHooks.playerAreas) gFieldHooks.playerAreas(areas);
        const SceneActorActionPlayer* main = c ? c->mainPart : nullptr;
        const char* motion = main && main->currentSlot() ? main->currentSlot()->actionId.c_str() : "";
        char line[512];
        std::snprintf(
            line, sizeof line,
            "Player : %6.2f,%6.2f,%6.2f <BattArea=%d MonPop=%d RareMon=%d MobNpc=%d BGM=%d mapBlo=%d "
            "mainArea=%d levelArea=%d death=%d effect=%d state=%08x mot=%s> ",
            static_cast<double>(m[3].x), static_cast<double>(m[3].y), static_cast<double>(m[3].z), areas[0],
            areas[1], areas[2], areas[3], areas[4], areas[5], areas[6], areas[7], areas[8], areas[9],
            static_cast<unsigned>(getRootState()), motion);
        debug::DebugDraw::printLine(line, -1);
        // The layout instance at the player's position and the population counters come with
        // the field; until then the line names none.
        std::snprintf(line, sizeof line, "MAPINFO <%s|%s|%d> NPC<%d|%d|%d|%3.1f> AI<%d|%d|%d(%d)>", "", "",
                      -1, 0, 0, 0, 0.0, 0, 0, 0, 0);
        debug::DebugDraw::printLine(line, static_cast<std::int32_t>(0xFF80CCFFu));
        const std::int32_t factors =
            gFieldHooks.populationFactorCount ? gFieldHooks.populationFactorCount() : 0;
        // Reports while fewer than 64 factors are left below the limit: 448 + 64 is exactly 512
        // and stays quiet, 449 is the first count reported.
        if (factors + 64 > kFactorLimit)
            reportDebugError(nullptr, "SceneActor", __LINE__, 19, "Factorもう少しで尽きます %d / %d", factors,
                             kFactorLimit);
    }
    if (objectFlagWord1 & bit(23)) {
        if (c && c->mainPart) {
            SceneActorActionPlayer::HistoryEntry entries[SceneActorActionPlayer::kHistoryEntries];
            const std::int32_t n = c->mainPart->readHistory(entries);
            // The start: the fifth column entry from the end (E and A entries take no column).
            std::int32_t start = n;
            // Walks back until five column entries are found or the history runs out. With five
            // found, start rests on a column entry; with fewer it is 0, and the first entry drawn
            // may then be an E or A one.
            for (std::int32_t columns = 0; start > 0 && columns < kHistoryColumns;) {
                --start;
                if (!(entries[start].code & 0xC00)) ++columns;
            }
            // Centres five columns of 96 + 24 on x = 640: 640 - 600 / 2 puts the first at 340 and
            // the next ones at 460, 580, 700 and 820.
            float x = 640.0f - (kColumnWidth + kColumnGap) * kHistoryColumns * 0.5f;
            float below = 0.0f;
            bool first = true;
            for (std::int32_t i = start; i < n; ++i) {
                const std::uint32_t code = entries[i].code;
                const std::string text = formatActionHistoryEntry(entries[i].actionId, code);
                if (code & 0xC00) {
                    below += kBelowStep;
                    // x has already moved on to the next column, so one step back places this
                    // entry under the column it follows. Several in a row stack downwards at 160,
                    // 200 and so on, until the next column entry resets below.
                    debug::DebugDraw::drawText(x - (kColumnWidth + kColumnGap), kHistoryRow + below,
                                               outcomeColour(code), text.c_str());
                    continue;
                }
                below = 0.0f;
                debug::DebugDraw::drawText(x, kHistoryRow, outcomeColour(code),
                                           (first ? text : "→" + text).c_str());
                first = false;
                x += kColumnWidth + kColumnGap;
            }
        }
        const std::string states = formatStateHistory();
        if (!states.empty())
            debug::DebugDraw::drawText(640.0f - kColumnWidth * 2.5f, kStateRow, 0xFFFFFFFFu, states.c_str());
    }
    // Needs only a controller, so the scale is drawn for actors whose history flag, bit 23, is off
    // as well.
    if (c) {
        char scale[32];
        formatString(scale, sizeof scale, "Scale = %3.2f", c->getModelScale());
        debug::DebugDraw::drawText(640.0f, 180.0f, 0xFFFFFFFFu, scale);
    }
}

}  // namespace vireo::scene
