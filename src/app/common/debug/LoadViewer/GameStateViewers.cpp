/*
 * Prints pages of live game state: books, terminal output, lights, field effects, item drops,
 * light probes, quests and monster kill counts. update() sizes the pane, and for the output, light
 * and monster pages it also gathers what draw() will print; the other pages read the game's
 * managers while drawing, and cope there with one that is absent. Rows stand 12 units apart under
 * a heading. The pages claim a file-level slot when built and release it when destroyed, except
 * the probe page, which publishes a typed pointer that other code can use.
 */
#include <app/common/debug/LoadViewer/GameStateViewers.h>

#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/debug/LoadViewer/DrawManager.h>
#include <app/common/debug_draw/LoadViewerItemDrop.h>
#include <app/common/debug/menu/DebugMenuPageLevel.h>
#include <app/common/debug_terminal/Terminal.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/effect/object/FieldEffect.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldQuestManager.h>
#include <app/common/field/FieldTypeBookshelf.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/Renderer/SHManager.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Renderer = ::Varn::Kiva::Engine::Dw::Renderer;

namespace vireo::debug::LoadViewer {
namespace {

void* gBookshelf = nullptr;
void* gCurrentIo = nullptr;
void* gLightList = nullptr;
void* gFieldEffectList = nullptr;
void* gItemDropView = nullptr;
LightProbeCost* gLightProbeCost = nullptr;
void* gMainQuest = nullptr;
void* gQuestList = nullptr;
void* gQuestControl = nullptr;
void* gMonsterExtinct = nullptr;

// Managers set by tests, not owned; null means the renderer's own is looked up at each use.
Renderer::LightManager* gLightOverride = nullptr;
Renderer::SHManager* gShOverride = nullptr;
// The first table shows the terminal's output by default; the second stays empty until a provider
// is set.
CurrentIo::Provider gProviders[2] = {&listShellOutput, nullptr};

// Row k of a list, below the page's header line.
std::int32_t rowY(std::int32_t y, std::int32_t k) { return y + 14 + 12 * k; }

// A 16-byte name as a terminated text of at most 15 characters.
struct Name {
    // Made as a temporary inside a print call: the text lives until that whole expression ends, so
    // its pointer must not be kept for a later statement.
    char text[FixedName::kSize + 1] = {};
    explicit Name(const FixedName& name) {
        std::memcpy(text, name.chars, FixedName::kMaxLength);
        text[FixedName::kMaxLength] = '\0';
    }
};

const char* mark(bool yes) { return yes ? kMarkYes : kMarkNo; }

field::FieldObjectManager* fieldObjects() {
    // Asked quietly: the owner logs its absence once.
    return field::FieldObjectManager::getInstance();
}

Renderer::LightManager* lightManager() {
    if (gLightOverride != nullptr) return gLightOverride;
    return Renderer::GetLightManager();
}

// The manager is a member of the renderer's draw manager, which is a different class from this
// namespace's DrawManager. Null when the renderer has none.
Renderer::SHManager* shManager() {
    if (gShOverride != nullptr) return gShOverride;
    Renderer::DrawManager* draw = Renderer::GetDrawManager();
    return draw != nullptr ? &draw->shManager : nullptr;
}

}  // namespace

// ---- Bookshelf ----

Bookshelf::Bookshelf() { claimInstance(gBookshelf, this, "Bookshelf"); }
Bookshelf::~Bookshelf() { releaseInstance(gBookshelf, this, "Bookshelf"); }

void Bookshelf::update() {
    Component::update();
    field::FieldObjectManager* objects = fieldObjects();
    const std::int32_t books = objects != nullptr ? objects->bookshelf().filledCount() : 0;
    // Four lines stand beside the books: heading, fixed values, rule and total. Three books give
    // 12 * 7 + 4 = 88; an empty shelf gives 52, the same as no manager at all.
    setSize(704, objects != nullptr ? std::uint32_t(12 * (books + 4) + 4) : 52);
}

void Bookshelf::draw() {
    field::FieldObjectManager* objects = fieldObjects();
    if (objects == nullptr) return;
    const field::FieldTypeBookshelf& shelf = objects->bookshelf();
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    printText("IdName            Param0    Param1    Thickness", x + 4, y + 2, colors::kGreenYellow);
    char row[128];
    // Counts printed rows, not places, so empty places leave no gaps and the closing lines follow
    // the last book directly.
    std::int32_t n = 0;
    // Added up in 64 bits so that large values cannot overflow; the sum is clamped to 32 bits only
    // for printing.
    std::int64_t thickness = 0;
    for (std::int32_t i = 0; i < field::FieldTypeBookshelf::kPlaces; ++i) {
        const field::FieldTypeBook& book = shelf.place(i);
        // An empty place has all sixteen name bytes zero.
        if (std::all_of(book.name.chars, book.name.chars + FixedName::kSize, [](char c) { return c == 0; }))
            continue;
        std::int32_t first = 0, second = 0, thick = 0;
        book.getParams(&first, &second, &thick);
        thickness += thick;
        std::snprintf(row, sizeof row, "%-16s  %-8d  %-8d  %-8d  ", Name(book.name).text, first, second, thick);
        printText(row, x + 4, rowY(y, n++), colors::kSkyBlue);
    }
    // The shelf's own base values, printed like a book with no thickness.
    std::snprintf(row, sizeof row, "%-16s  %-8d  %-8d  %-8d  ", "FixedParam", shelf.baseValue(0), shelf.baseValue(1),
                  0);
    printText(row, x + 4, y + 14 + 12 * n, colors::kSkyBlue);
    printText("-------------------------------------------------", x + 4, y + 26 + 12 * n, colors::kBright);
    std::int32_t first = 0, second = 0;
    shelf.sumValues(&first, &second);
    // Summed here rather than asked of the shelf, which reports an overfull shelf every time.
    const auto total = std::int32_t(std::clamp<std::int64_t>(thickness, INT32_MIN, INT32_MAX));
    std::snprintf(row, sizeof row, "Total             %-8d  %-8d  %d/%d", first, second, total, shelf.capacity());
    printText(row, x + 4, y + 38 + 12 * n, colors::kSkyBlue);
}

// ---- CurrentIo ----

std::int32_t listShellOutput(std::int32_t max, CurrentIo::Table& lines) {
    // No terminal or no shell counts as no output, so the page is merely empty.
    terminal::Terminal* term = terminal::getTerminal();
    terminal::IShell* shell = term != nullptr ? term->getShell() : nullptr;
    if (shell == nullptr) return 0;
    const terminal::LineBuffer& output = shell->getOutput();
    const auto count = std::int32_t(output.count());
    // Bounded by the table as well as by the caller's max, so a larger max cannot write past the
    // last line.
    const std::int32_t n = std::min(std::min(max, CurrentIo::kLines), count);
    for (std::int32_t i = 0; i < n; ++i)
        std::snprintf(lines[i], CurrentIo::kLineSize, "%s", output.line(std::uint32_t(count - 1 - i)).c_str());
    return n;
}

CurrentIo::CurrentIo() { claimInstance(gCurrentIo, this, "CurrentIo"); }
CurrentIo::~CurrentIo() { releaseInstance(gCurrentIo, this, "CurrentIo"); }

void CurrentIo::update() {
    Component::update();
    for (std::int32_t t = 0; t < 2; ++t) {
        const std::int32_t n = gProviders[t] != nullptr ? gProviders[t](kLines, tables_[t]) : 0;
        // draw() indexes the tables by these counts, so a provider's negative or too large result
        // is brought into range here.
        counts_[t] = std::clamp(n, 0, kLines);
    }
    setSize(704, 400);
}

void CurrentIo::draw() {
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    std::int32_t k = 0;
    // The tables hold the newest line first, so counting down prints the oldest at the top and the
    // newest at the bottom.
    for (std::int32_t i = counts_[0] - 1; i >= 0; --i, ++k) printText(tables_[0][i], x + 4, y + 2 + 12 * k, colors::kLightPink);
    // The second table starts right below the first, but never on the top line: with 3 lines above
    // it starts at row 3, with none at row 1.
    k = std::max(counts_[0], 1);
    for (std::int32_t i = counts_[1] - 1; i >= 0; --i, ++k) printText(tables_[1][i], x + 4, y + 2 + 12 * k, colors::kLightCyan);
}

// ---- LightList ----

LightList::LightList() { claimInstance(gLightList, this, "LightList"); }
LightList::~LightList() { releaseInstance(gLightList, this, "LightList"); }

// Formats the whole list here, so draw() prints stored text and never touches a light that may
// have gone since.
void LightList::update() {
    Component::update();
    Renderer::LightManager* manager = lightManager();
    const std::vector<Renderer::LightNode*>* lights = manager != nullptr ? &manager->GlobalLights() : nullptr;
    const auto count = lights != nullptr ? std::int32_t(lights->size()) : 0;
    setSize(688, std::uint32_t(12 * count + 16));
    std::snprintf(lines_[0], kLineSize, "%s",
                  "Kind   Type        Priority Target Position/Direction           Radius Decay Color               "
                  "Adaptive Enabled");
    std::int32_t n = 1;
    for (std::int32_t i = 0; i < count && n < kLines; ++i) {
        const Renderer::LightNode* light = (*lights)[std::size_t(i)];
        if (light == nullptr) continue;
        static constexpr const char* kTypes[] = {"DIRECTIONAL", "POINT", "SPOT", "AMBIENT"};
        // A kind outside the table prints as blank rather than indexing past it.
        const char* type = light->kind >= 0 && light->kind < 4 ? kTypes[light->kind] : "";
        // A directional light is described by its direction, the others by their position; both
        // share one column.
        const Renderer::LightNode::Vector at =
            light->kind == Renderer::LightNode::kDirectional ? light->GetDirection() : light->GetPosition();
        // The colour is shown as it is after intensity: a component of 0.5 at intensity 2 prints
        // as 1.00.
        std::snprintf(lines_[n++], kLineSize,
                      "%-6s %-11s %08x     %2d (%8.2f %8.2f %8.2f) %4.1f   %4.1f  (%5.2f %5.2f %5.2f)    %2s      %2s   ",
                      light->mode == 0 ? "VERTEX" : "PIXEL", type, light->tag, light->index, double(at.x),
                      double(at.y), double(at.z), double(light->range), double(light->drValue),
                      double(light->colour[0] * light->intensity), double(light->colour[1] * light->intensity),
                      double(light->colour[2] * light->intensity), mark(light->conditional != 0),
                      mark(light->enabled != 0));
    }
    lineCount_ = n;
}

void LightList::draw() {
    if (lineCount_ == 0) return;
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    for (std::int32_t i = 0; i < lineCount_; ++i) printText(lines_[i], x + 2, y + 2 + 12 * i, colors::kLightGrey);
}

// ---- FieldEffectList ----

FieldEffectList::FieldEffectList() { claimInstance(gFieldEffectList, this, "FieldEffectList"); }
FieldEffectList::~FieldEffectList() { releaseInstance(gFieldEffectList, this, "FieldEffectList"); }

// Brings the cursor back into range after it was moved or the list shrank. It wraps at both ends:
// with 25 effects, 25 becomes 0 and -1 becomes 24. The page follows from the cursor, so it must be
// worked out last.
void FieldEffectList::update() {
    Component::update();
    effect::EffectManager* effects = effect::EffectManager::getInstance();
    const std::int32_t n = effects != nullptr ? effects->countFieldEffects() : 0;
    if (cursor >= n) cursor = 0;
    if (cursor < 0) cursor = n - 1;
    // With no effects a negative cursor becomes -1, and the page is then held at 0.
    page = cursor >= 0 ? cursor / kRowsPerPage : 0;
    setSize(704, 268);
}

void FieldEffectList::draw() {
    effect::EffectManager* effects = effect::EffectManager::getInstance();
    // Counted again because the list can change after update(). Without a manager n is 0 and the
    // loop ends at its first test, before effects is used.
    const std::int32_t n = effects != nullptr ? effects->countFieldEffects() : 0;
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    char row[256];
    std::snprintf(row, sizeof row, "Page %d / %d", page, n / kRowsPerPage);
    printText(row, x + 4, y + 2, colors::kLightGrey);
    printText("InstanceID  Play  \x94\x7a\x92\x75  Resource     PosX     PosY     PosZ  baseName", x + 4, y + 14,
              colors::kLightGrey);
    for (std::int32_t k = 0; k < kRowsPerPage; ++k) {
        const std::int32_t index = page * kRowsPerPage + k;
        if (index >= n) break;
        effect::FieldEffect* e = effects->getFieldEffect(index);
        if (e == nullptr) continue;
        char id[16];
        std::snprintf(id, sizeof id, "%d", e->getInstanceId());
        const auto at = e->getPosition();
        effect::IFieldEffectInstance* layout = e->getLayoutObject();
        // An effect may have no layout object, or one without a name; both print as an empty name.
        // The format takes at most 63 characters of it, so a long one cannot crowd out the row.
        const char* base = layout != nullptr ? layout->getBaseName() : nullptr;
        std::snprintf(row, sizeof row, "%10s  %s    m%03d  m%03d      %7.2f  %7.2f  %7.2f  %.63s", id,
                      mark(e->isEffectPlaying()), e->getBlock(), e->getNameBlock(), double(at.x), double(at.y),
                      double(at.z), base != nullptr ? base : "");
        // index counts over the whole list, as the cursor does, so the two can be compared on any
        // page.
        printText(row, x + 4, y + 26 + 12 * k, index == cursor ? colors::kOrchid : colors::kLightGrey);
    }
}

// ---- ItemDropView ----

ItemDropView::ItemDropView() {
    claimInstance(gItemDropView, this, "ItemDrop");
    // The drop log is tied to this page: created with it and destroyed before the slot is
    // released.
    ItemDrop::create();
}

ItemDropView::~ItemDropView() {
    ItemDrop::destroy();
    releaseInstance(gItemDropView, this, "ItemDrop");
}

void ItemDropView::update() {
    Component::update();
    setSize(704, 148);
}

void ItemDropView::draw() {
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    printText("BgName           Num PosMarker        Range    PosX      PosY      PosZ      Rand", x + 4, y + 2,
              colors::kGreenYellow);
    // The heading is printed even when there is no log.
    const ItemDrop* log = ItemDrop::instance();
    if (log == nullptr) return;
    // The first kBrightLines entries are sky blue and the rest orange.
    for (std::int32_t k = 0; k < log->count(); ++k)
        printText(log->line(k), x + 4, rowY(y, k), k < kBrightLines ? colors::kSkyBlue : colors::kOrange);
}

// ---- LightProbeCost ----

LightProbeCost::LightProbeCost() { gLightProbeCost = this; }
LightProbeCost::~LightProbeCost() { gLightProbeCost = nullptr; }
// Null while no page exists, so callers must test it before adding objects or colours.
LightProbeCost* LightProbeCost::instance() { return gLightProbeCost; }

// Once the table is full, further objects are ignored. The pointer is not owned and draw() reads
// through it, so the object must stay alive while it is listed.
void LightProbeCost::addObject(const Renderer::DrawableNode* object) {
    if (count_ < kObjects) objects_[count_++] = object;
}

void LightProbeCost::setBlockColour(std::int32_t index, const float colour[4]) {
    // A bad index or null colour is ignored and the old entry stays.
    if (index < 0 || index >= kBlockColours || colour == nullptr) return;
    std::copy(colour, colour + 4, colours_[index]);
}

void LightProbeCost::update() {
    Component::update();
    setSize(400, 600);
}

// Draws a colour square for each probe block. The squares start at row count_, below the object
// rows, and draw() prints the block text on those same rows further right; the row formula must
// stay the same in both.
void LightProbeCost::drawOverlay() {
    Renderer::SHManager* sh = shManager();
    DrawManager* batch = DrawManager::get();
    if (sh == nullptr || batch == nullptr) return;
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    const auto blocks = std::int32_t(sh->GetBlockCount());
    for (std::int32_t i = 0; i < blocks; ++i) {
        // Blocks past the colour table are light grey.
        const std::uint32_t colour =
            i < kBlockColours ? colorBytes(colours_[i][0], colours_[i][1], colours_[i][2], colours_[i][3])
                              : colors::kLightGrey;
        batch->fillRect(x + 15, rowY(y, count_ + i), 12, 12, colour);
    }
}

void LightProbeCost::draw() {
    Renderer::SHManager* sh = shManager();
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    char row[128];
    for (std::int32_t k = 0; k < count_; ++k) {
        const Renderer::DrawableNode* object = objects_[k];
        // Skips objects that are not lit by probes or have no cell yet. Since k is also the row, a
        // skipped object leaves its row blank and the rows below do not move.
        if (object == nullptr || (object->flags & Renderer::SHManager::kShLitFlag) == 0 || object->sh.lastCell < 0)
            continue;
        const auto at = object->GetReferencePoint();
        // The cell id packs the block in its upper 16 bits and the cell within it in the lower 16:
        // 0x00020005 prints as 2/5.
        const auto id = std::uint32_t(object->sh.lastCell);
        // -1 shows that there was no manager to ask. The object rows can still be printed then;
        // the block rows below cannot.
        const std::int32_t priority = sh != nullptr ? sh->GetCellPriority(id) : -1;
        std::snprintf(row, sizeof row, "(%0.2f, %0.2f, %0.2f) -> %d/%d <P:%d>", double(at.x), double(at.y),
                      double(at.z), int(id >> 16), int(id & 0xFFFFu), priority);
        printText(row, x + 15, rowY(y, k), colors::kLightGrey);
    }
    if (sh == nullptr) return;
    const auto blocks = std::int32_t(sh->GetBlockCount());
    for (std::int32_t i = 0; i < blocks; ++i) {
        std::snprintf(row, sizeof row, "Block%03d (point:%d / node:%d)", sh->GetBlockId(std::size_t(i)),
                      int(sh->GetBlockProbeCount(std::size_t(i))), int(sh->GetBlockCellCount(std::size_t(i))));
        printText(row, x + 30, rowY(y, count_ + i), colors::kLightGrey);
    }
}

// ---- MainQuest and QuestList ----

MainQuest::MainQuest() { claimInstance(gMainQuest, this, "MainQuest"); }
MainQuest::~MainQuest() { releaseInstance(gMainQuest, this, "MainQuest"); }

void MainQuest::update() {
    Component::update();
    setSize(704, 112);
}

// The level page of the debug menu prints the status itself; this page gives it the client-area
// position and reserves the size in update().
void MainQuest::draw() {
    DebugMenu::DebugMenuPageLevel::getInstance()->drawMainQuestStatus(std::int32_t(getClientX()),
                                                                      std::int32_t(getClientY()));
}

QuestList::QuestList() { claimInstance(gQuestList, this, "QuestList"); }
QuestList::~QuestList() { releaseInstance(gQuestList, this, "QuestList"); }

void QuestList::update() {
    Component::update();
    setSize(704, 88);
}

void QuestList::draw() {
    DebugMenu::DebugMenuPageLevel::getInstance()->drawQuestControlStatus(std::int32_t(getClientX()),
                                                                         std::int32_t(getClientY()));
}

// ---- MonsterExtinct ----

MonsterExtinct::MonsterExtinct() { claimInstance(gMonsterExtinct, this, "MonsterExtinct"); }
MonsterExtinct::~MonsterExtinct() { releaseInstance(gMonsterExtinct, this, "MonsterExtinct"); }

// Picks the text of the Extinct column from kills d and threshold t, and d2 and t2 of the last-one
// monster if there is one. With a last one, 3 of 10 gives kMarkYes; at 10 of 10 the second pair
// decides: 0 of 1, or a zero threshold, gives "LA" and 1 of 1 gives kMarkNo. Without a last one a
// zero threshold gives kMarkEnabled, and it must be tested first, since no count is below zero.
const char* MonsterExtinct::extinctMark(std::int32_t d, std::int32_t t, bool lastOne, std::int32_t d2,
                                        std::int32_t t2) {
    if (lastOne) return d < t ? kMarkYes : (d2 < t2 || t2 == 0) ? "LA" : kMarkNo;
    if (t == 0) return kMarkEnabled;
    return d < t ? kMarkYes : kMarkNo;
}

// Loading battle scenes is the costly part, so it is done only when the encounter table's key
// changes. The key is stored before the loading, so a scene that fails to load is passed over
// until the key changes again.
void MonsterExtinct::rebuild(const FixedName& key, const std::int32_t (&ids)[kScenes]) {
    if (key == key_) return;
    key_ = key;
    count_ = 0;
    for (std::int32_t s = 0; s < kScenes && count_ < kSpecs; ++s) {
        // An id of zero is an unused entry.
        if (ids[s] == 0) continue;
        // A local record: it leaves the battle-scene registry when it goes out of scope.
        db::BattleSceneInfo info;
        if (info.load(ids[s], 0) < 0) continue;
        for (std::int32_t m = 0; m < info.getEnemyCount() && count_ < kSpecs; ++m) {
            const FixedName spec = info.getEnemySpec(m);
            // Each monster is listed once, in order of first appearance: scenes with A, B and B, C
            // give A, B, C. The search covers only the first count_ entries, because those after
            // them may be left from an earlier table.
            if (spec.isEmpty() || std::find(specs_, specs_ + count_, spec) != specs_ + count_) continue;
            specs_[count_++] = spec;
        }
    }
    // With no monsters there is no row to highlight, and the names of the earlier table are wiped.
    if (count_ == 0) {
        highlighted = 0;
        std::fill(std::begin(specs_), std::end(specs_), FixedName{});
        std::fill(std::begin(second_), std::end(second_), FixedName{});
    }
}

void MonsterExtinct::update() {
    Component::update();
    // The size follows the table as it stood before this update's rebuild.
    setSize(704, std::uint32_t(12 * count_ + 28));
    const scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    const FixedName key = sheet != nullptr ? sheet->findEncounterTable() : FixedName{};
    // Leaves the last list on the page while there is no encounter table. A missing sheet gives an
    // empty key too, so this return also keeps the null sheet from being used below.
    if (key.isEmpty()) return;
    std::int32_t ids[kScenes] = {};
    sheet->getBattleSceneIds(key, ids);
    rebuild(key, ids);
}

void MonsterExtinct::draw() {
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    printText("SpecId                Defeat       Extinct  Story    LastOneId             LastOneDefeat", x + 4, y + 2,
              colors::kGreenYellow);
    char row[160];
    for (std::int32_t k = 0; k < count_; ++k) {
        const FixedName& spec = specs_[k];
        // Only the names are kept from the rebuild; kills and thresholds are asked for at each
        // draw, so the figures stay current.
        const std::int32_t d = db::getKillCount(&spec);
        const std::int32_t t = db::getExtinctThreshold(&spec);
        const FixedName last = db::getLastOneSpec(&spec);
        const char* story = mark(db::isStoryMonster(&spec) == 1);
        // The two last columns are filled only for a monster that names a last one.
        if (!last.isEmpty()) {
            const std::int32_t d2 = db::getKillCount(&last), t2 = db::getExtinctThreshold(&last);
            std::snprintf(row, sizeof row, "%-16s %8d/%-8d %-8s %-8s %-16s %8d/%-8d", Name(spec).text, d, t,
                          extinctMark(d, t, true, d2, t2), story, Name(last).text, d2, t2);
        } else {
            std::snprintf(row, sizeof row, "%-16s %8d/%-8d %-8s %-8s", Name(spec).text, d, t,
                          extinctMark(d, t, false, 0, 0), story);
        }
        // highlighted counts rows from 1, and 0 means none.
        printText(row, x + 4, rowY(y, k), k + 1 == highlighted ? colors::kYellow : colors::kSkyBlue);
    }
}

// ---- QuestControl ----

QuestControl::QuestControl() { claimInstance(gQuestControl, this, "QuestControl"); }
QuestControl::~QuestControl() { releaseInstance(gQuestControl, this, "QuestControl"); }

void QuestControl::update() {
    Component::update();
    // Sized before the manager is looked up, so the pane keeps its place when there is none.
    setSize(704, 148);
    field::FieldObjectManager* objects = fieldObjects();
    if (objects == nullptr) return;
    const field::FieldQuestManager& quests = objects->quests();
    const std::int32_t total = quests.scripted().count + quests.unscripted().count;
    // Rounded up: if a page held 10 slots, 21 quests would give 3 pages and 20 would give 2.
    pageCount_ = total / kSlotsPerPage + (total % kSlotsPerPage != 0 ? 1 : 0);
}

void QuestControl::draw() {
    field::FieldObjectManager* objects = fieldObjects();
    if (objects == nullptr) return;
    field::FieldQuestManager& quests = objects->quests();
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    printText("Name             Index  Active  IsActiveScript   Period  StartScript      EndScript       ", x + 4, y + 2,
              colors::kGreenYellow);
    const field::FieldQuestManager::List* lists[2] = {&quests.scripted(), &quests.unscripted()};
    // The position in the two lists, moved on by next(). With 3 scripted and 4 unscripted quests,
    // calls 1 to 3 give the scripted ones, call 4 is the pass, and calls 5 to 8 give the others.
    std::int32_t list = 0, at = 0;
    // One slot: a quest, or (where the first list runs out) the pass to the second, which
    // prints nothing. Null once both lists are done.
    auto next = [&]() -> field::FieldQuest* {
        if (list == 0 && at >= lists[0]->count) {
            list = 1;
            at = 0;
            return nullptr;
        }
        if (at >= lists[list]->count) return nullptr;
        return &quests.slot(lists[list]->slots[at++]);
    };
    // Earlier pages are skipped by replaying their slots, so the pass between the lists takes up a
    // slot there just as it does on the page where it falls.
    for (std::int32_t s = 0; s < page * kSlotsPerPage; ++s) next();
    char row[160];
    std::int32_t printed = 0;
    for (std::int32_t s = 0; s < kSlotsPerPage; ++s) {
        field::FieldQuest* quest = next();
        // Goes on instead of stopping, because the pass can fall in the middle of a page with
        // quests of the second list after it.
        if (quest == nullptr) continue;
        std::snprintf(row, sizeof row, "%-16s %-6d %-7s %-16s %-6d  %-16s %-16s", Name(quest->name).text,
                      quest->number, mark(quests.activeIndices().contains(quest->slot)), Name(quest->script(2)).text,
                      quest->dayLimit(), Name(quest->script(4)).text, Name(quest->script(5)).text);
        // printed is raised before use: row 0 is the heading. Slots without a quest leave no gap,
        // and the status line comes right after the last quest.
        printText(row, x + 4, y + 2 + 12 * ++printed, colors::kSkyBlue);
    }
    // page counts from 0 and is shown from 1.
    std::snprintf(row, sizeof row, "UpdateStatus:%-16s    Page: %d/%d", quests.passPending() ? "PROCESSING" : "NONE",
                  page + 1, pageCount_);
    printText(row, x + 4, y + 2 + 12 * (printed + 1), colors::kGreenYellow);
}

namespace testing {
// The managers are borrowed and must outlive their use here; null goes back to the renderer's own.
void setLightManager(Renderer::LightManager* manager) { gLightOverride = manager; }
void setShManager(Renderer::SHManager* manager) { gShOverride = manager; }
// A null first provider brings back the terminal's output, while a null second one leaves its
// table empty.
void setIoProviders(CurrentIo::Provider first, CurrentIo::Provider second) {
    gProviders[0] = first != nullptr ? first : &listShellOutput;
    gProviders[1] = second;
}
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
