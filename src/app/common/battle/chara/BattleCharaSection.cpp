// Large enemies: the part kind, the section registry of a main body and its parts, the
// additional parts (skins and breakable parts) of one character, the action-property span
// categories and the debug table of additional parts.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <plat/os/Process.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleProgrammer = 14;
constexpr std::uint32_t kRolePlanner = 19;

// Null when there is no battle main object, when the handle is -1 or finds nothing, and when the
// object is not a battle character, so callers check the result.
BattleChara* charaOf(std::int32_t handle) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr || handle == -1) return nullptr;
    BattleObject* object = battle->objectOf(handle);
    return object != nullptr ? object->asBattleChara() : nullptr;
}

// A name may fill all 16 bytes without a terminator; the 17th byte makes it printable.
void text16(const FixedName& name, char (&out)[17]) {
    std::memcpy(out, name.chars, 16);
    out[16] = '\0';
}

// Appends to a 256-byte line, cutting rather than overflowing.
__attribute__((format(printf, 2, 3))) void append(char (&line)[256], const char* format, ...) {
    // The line must already be terminated, since its length is measured here. With 250 characters
    // used, 6 bytes are left: 5 more characters and the terminator.
    const std::size_t used = std::strlen(line);
    if (used + 1 >= sizeof line) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(line + used, sizeof line - used, format, args);
    va_end(args);
}

// The elemental and status resistances the table shows.
constexpr std::int32_t kShownParams[] = {16, 17, 18, 19, 20, 22, 24, 25, 26, 27, 28, 29, 30,
                                         31, 32, 33, 36, 37, 38, 56};

}  // namespace

// Empties the additional-part counts, then either reads the parts (kind 4) or stores the kind.
// Kinds 4 and 5 return early, so for them the stored kind, the link slots and flag 37 stay as they
// were.
void BattleChara::setPartKind(std::int32_t kind) {
    skinCount = 0;
    breakableCount = 0;
    partBrokenThisHit = 0;
    if (kind == 4) {
        readAdditionalParts();
        return;
    }
    if (kind == 5) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "本体スペックの部位設定にスキンが設定されています");
        return;
    }
    setPartKindField(kind & 0xf);
    // A body of kind 1 takes link slot 0 for itself, which leaves slots 1 to 7 to its children.
    if ((kind & 0xf) == 1) {
        linkHandles[0] = getHandle();
        setPartNumber(0);
    }
    const std::int32_t stored = getPartKind();
    // Flag 37 follows the stored kind: set for 2 and 3, cleared for 0 and 1, untouched for other
    // values.
    if (stored == 2 || stored == 3) setFlag(37);
    else if (stored == 0 || stored == 1) clearFlag(37);
}

// Builds the section table from up to seven part specs. Entry n - 1 belongs to part n and holds a
// type (1 skin, 2 breakable, 0 none) and an index into the list of that type. Specs in the order
// skin, breakable, skin give {1,0}, {2,0}, {1,1}.
void BattleChara::readAdditionalParts() {
    for (AdditionalPart& entry : additionalParts) entry = AdditionalPart{};
    // setPartKind empties the lists before each reading; the HP kept in the records stays.
    skinCount = 0;
    breakableCount = 0;
    for (std::int32_t n = 1; n <= 7; ++n) {
        const FixedName name = specHandle.isBound() ? specHandle.getPartCharSpecName(n) : FixedName{};
        // The first empty name ends the list, so names after a gap are not read.
        if (name.isEmpty()) break;
        db::BattleCharaSpecInfo spec;
        spec.assign(name);
        // A spec without a row counts as kind 0 and ends in the error branch, with its entry left
        // empty.
        const std::uint32_t kind = spec.isBound() ? spec.getPartCharKind() : 0;
        if (kind == 5) {
            if (skinCount < 8) {
                additionalParts[n - 1] = {1, skinCount};
                skins[skinCount++] = name;
            } else {
                reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "スキンの設定数が上限を超えています");
            }
        } else if (kind == 6) {
            additionalParts[n - 1] = {2, breakableCount};
            BreakablePart& part = breakableParts[breakableCount++];
            part.spec = name;
            // A repeated set-up keeps the damage the part has taken.
            if (additionalPartsRead == 0) part.hp = std::int32_t(spec.getMaxHp());
        } else {
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "無効な部位キャラ設定です");
        }
    }
    // From now on a new reading refreshes names and indices but no longer fills in the maximum HP.
    additionalPartsRead = 1;
}

// Run on the main body to enter a child under its part number. A number outside 1 to 7 is fatal,
// because it indexes linkHandles and slot 0 is the body's own.
void BattleChara::registerChildSection(std::int32_t partNumber, std::int32_t child) {
    if (partNumber < 1 || partNumber > 7)
        plat::os::fatal("registerChildSection: part number %d outside 1..7 (a broken spec set-up?)", int(partNumber));
    if (linkHandles[partNumber] != -1)
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "部位キャラ番号が重複しています");
    linkHandles[partNumber] = child;
    // Count 0 is for registered children, 1 for parts of kind 2, 2 for parts of kind 3, and 3 for
    // parts not dead.
    addSectionCount(0, 1);
    BattleChara* part = charaOf(child);
    if (part == nullptr) return;
    if (!part->isDead()) addSectionCount(3, 1);
    if (part->getPartKind() == 2) addSectionCount(1, 1);
    else if (part->getPartKind() == 3) addSectionCount(2, 1);
    part->setPartNumber(partNumber);
    // A part that joins while the body has flag 123 takes the flag over; a clear flag on the body
    // changes nothing on the part.
    if (testFlag(123) != 0) part->setFlag(123);
}

// Run on the main body. The part's own number picks the link slot, and the slot must hold this
// very child; otherwise the counts and links stay unchanged.
void BattleChara::_procOnReleaseChildSection(std::int32_t child) {
    const BattleChara* part = charaOf(child);
    const std::int32_t number = part != nullptr ? part->getPartNumber() : -1;
    if (number == -1) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "BattleChara::_procOnReleaseChildSection(子セクションでない)");
        return;
    }
    if (number < 0 || number > 7 || linkHandles[number] != child) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "BattleChara::_procOnReleaseChildSection(子セクション登録なし)");
        return;
    }
    // Takes back what registerChildSection added, going by the part's life and kind at this
    // moment, not by those at registration.
    if (!part->isDead()) addSectionCount(3, -1);
    if (part->getPartKind() == 2) addSectionCount(1, -1);
    else if (part->getPartKind() == 3) addSectionCount(2, -1);
    addSectionCount(0, -1);
    linkHandles[number] = -1;
}

// Run on the part. The body's link slot must still hold this part's handle when this is called, or
// the part keeps its number and parent.
void BattleChara::_procOnReleaseParentSection(std::int32_t parent) {
    const BattleChara* body = charaOf(parent);
    const std::int32_t number = getPartNumber();
    if (body != nullptr && number >= 0 && number <= 7 && body->linkHandles[number] == getHandle()) {
        setPartNumber(0);
        parentHandle = -1;
        return;
    }
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "BattleChara::_procOnReleaseParentSection（親セクションでない))");
}

// On a body of kind 1 the linked parts are tried first, in slot order, and the first id other than
// -1 is returned. The character's own action is made only when no part gave one, or for other
// kinds.
std::int32_t BattleChara::createSectionAggressiveAction(std::int32_t action) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return -1;
    if (getPartKind() == 1) {
        for (std::int32_t i = 1; i < 8; ++i) {
            if (linkHandles[i] == -1) continue;
            const std::int32_t made = battle->createAggressiveAction(linkHandles[i], action);
            if (made != -1) return made;
        }
    }
    return createAggressiveAction(action);
}

// Called for both ends of a span: entering applies its effect and leaving applies the counterpart.
// A nonzero skip suppresses either end. The result is 0 in every case.
std::int32_t BattleChara::onActionPropSpan(std::int32_t skip, std::int32_t category, const ActionPropSpanData& data,
                                           bool entering) {
    if (skip != 0) return 0;
    const std::int32_t value = entering ? data.enterValue : data.leaveValue;
    switch (category) {
    case 0: entering ? setFlag(159) : clearFlag(159); break;
    case 2: {
        const std::int32_t slot = data.index;
        // The slot comes from clip data: one outside the eight state slots is refused.
        if (slot < 0 || slot > 7) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "action prop span: break state slot %d outside 0..7",
                             int(slot));
            return 0;
        }
        if (entering) {
            breakRecord.sectionStates[slot].assign(data.stateName);
            break;
        }
        FixedName name{};
        // Leaving a state span puts back the name that fits the current break stage: stages 0 to 4
        // have their own state, anything else takes the default. Slot 0 is the main body.
        if (slot == 0) {
            if (specHandle.isBound()) {
                const char* text = breakRecord.current >= 0 && breakRecord.current <= 4 ? specHandle.getBrkState(breakRecord.current)
                                                                                     : specHandle.getBrkDefState();
                if (text != nullptr) name.assign(text);
            }
        } else {
            // Slots 1 to 7 map to entries 0 to 6. If the entry is empty or its spec has no row,
            // the slot keeps the name it has.
            const AdditionalPart& entry = additionalParts[slot - 1];
            if (entry.type == 0 || entry.index >= 8) break;
            db::BattleCharaSpecInfo part;
            part.assign(entry.type == 1 ? skins[entry.index] : breakableParts[entry.index].spec);
            const db::BattleCharaSpecInfo* spec = &part;
            if (!spec->isBound()) break;
            const char* text = nullptr;
            if (breakRecord.current >= 0 && breakRecord.current <= 4) text = spec->getBrkState(breakRecord.current);
            // A part without a state for this stage falls back to its default state.
            if (text == nullptr || text[0] == '\0') text = spec->getBrkDefState();
            if (text != nullptr) name.assign(text);
        }
        breakRecord.sectionStates[slot].assign(name);
        break;
    }
    case 4:
        // Category 4 overwrites the value and category 5 below adds to it. Since -1 means no
        // value, an added amount of exactly -1 is ignored; entering with 10 and leaving with -10
        // restores the old sum.
        if (data.index >= 0 && data.index < 8 && value != -1) ai.values[data.index] = value;
        break;
    case 5:
        if (data.index >= 0 && data.index < 8 && value != -1) ai.values[data.index] += value;
        break;
    default: break;
    }
    return 0;
}

// Fills at most capacity lines and returns how many were written. The full table has 23: spec,
// type, HP and the 20 shown parameters. Each line has eight columns, one per additional-part
// entry.
std::int32_t BattleChara::buildAdditionalPartsLines(char (*lines)[256], std::int32_t capacity) const {
    std::int32_t count = 0;
    // The spec name of entry j when it is a skin or breakable part whose row exists.
    auto spec = [&](std::int32_t j) -> const FixedName* {
        // The index is checked before the lists are read. The returned pointer refers to a name
        // inside this character, not to a copy.
        const AdditionalPart& e = additionalParts[j];
        if (e.index >= 8 || (e.type != 1 && e.type != 2)) return nullptr;
        const FixedName* n = e.type == 1 ? &skins[e.index] : &breakableParts[e.index].spec;
        db::BattleCharaSpecInfo row;
        return row.assign(*n) ? n : nullptr;
    };
    using Line = char(*)[256];
    auto line = [&]() -> Line {
        // Lines past the capacity are dropped, and each new line starts as an empty string because
        // append measures it.
        if (count >= capacity) return nullptr;
        lines[count][0] = '\0';
        return &lines[count++];
    };
    if (Line l = line()) {
        append(*l, "spec ");
        for (std::int32_t j = 0; j < 8; ++j) {
            char name[17] = "--";
            if (const FixedName* s = spec(j)) text16(*s, name);
            append(*l, "[%s]", name);
        }
    }
    if (Line l = line()) {
        append(*l, "TYPE ");
        for (std::int32_t j = 0; j < 8; ++j)
            append(*l, "[%s]", spec(j) == nullptr ? "--" : additionalParts[j].type == 2 ? "BR" : "SK");
    }
    if (Line l = line()) {
        append(*l, "HP ");
        for (std::int32_t j = 0; j < 8; ++j) {
            if (spec(j) != nullptr && additionalParts[j].type == 2)
                append(*l, "[%d]", int(breakableParts[additionalParts[j].index].hp));
            else
                append(*l, "[--]");
        }
    }
    for (std::int32_t p : kShownParams) {
        Line l = line();
        if (l == nullptr) break;
        append(*l, "param%02d ", int(p));
        for (std::int32_t j = 0; j < 8; ++j) {
            // Column j asks for section j + 1, as section 0 is the main body.
            if (spec(j) != nullptr) append(*l, "[%d]", int(getParamUnits(p, j + 1)));
            else append(*l, "[--]");
        }
    }
    return count;
}

// Writes default break states back into the section slots. Without reset, the call does nothing
// once motionsChanged is set; keep leaves out the end() on the break record.
void BattleChara::refreshBreakSectionStates(bool reset, bool keep) {
    if (!reset && breakRecord.motionsChanged != 0) return;
    if (!keep) breakRecord.end();
    const std::uint32_t sections = breakableCount + skinCount;
    // Taken once, after end() and before the loop writes any slot, so one decision holds for all
    // sections.
    const bool used = breakRecord.countUsedSlots() > 0;
    // The bound is inclusive because section 0 is the main body: two skins and one breakable part
    // give sections 0 to 3, read from entries 0 to 2.
    for (std::uint32_t i = 0; i <= sections; ++i) {
        // Both counts come from the spec: sections past the state slots are a data fault.
        if (i >= std::uint32_t(kBreakSectionCount)) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "部位の数が多すぎます(%u)", unsigned(sections));
            break;
        }
        FixedName name{};
        if (i == 0) {
            if (!specHandle.isBound()) continue;
            name.assign(specHandle.getBrkDefState());
        } else {
            const AdditionalPart& entry = additionalParts[i - 1];
            if (entry.type != 1 && entry.type != 2) continue;
            // A typed entry must lead to a spec row, so a bad index or an unbound spec stops the
            // program; an untyped entry is merely skipped.
            if (entry.index >= 8) plat::os::fatal("refreshBreakSectionStates: part record %u without a spec", unsigned(i));
            db::BattleCharaSpecInfo part;
            part.assign(entry.type == 1 ? skins[entry.index] : breakableParts[entry.index].spec);
            if (!part.isBound()) plat::os::fatal("refreshBreakSectionStates: part record %u without a spec", unsigned(i));
            name.assign(part.getBrkDefState());
        }
        // An empty default name leaves the slot's present state in place.
        if (used && !name.isEmpty()) breakRecord.sectionStates[i].assign(name);
    }
    if (reset) {
        breakRecord.resetLoop();
        // Clearing this lets later calls without reset get past the check at the top.
        breakRecord.motionsChanged = 0;
    }
}

// Draws only with the debug switch on, a scene object present, and a position that can be read and
// projected to the screen.
void BattleChara::drawAdditionalPartsDebug() const {
    if ((debugOptionWord(kDebugBattleQvtWord) & kDebugBreakableInfoSwitch) == 0 || sceneObjectHandle == -1) return;
    BattleServices& s = battleServices();
    Varn::Kiva::Engine::Math::Matrix44 m;
    if (!s.sceneMatrix(sceneObjectHandle, -1, &m)) return;
    float x = 0.0f, y = 0.0f;
    // Row 3 of the matrix holds the translation, here the object's position.
    if (!s.projectToScreen(m.row[3], &x, &y)) return;
    debug::DebugDraw::drawText(x, y, 0xfff0f0f0u, "AdditionalParts ");
    char lines[24][256];
    const std::int32_t n = buildAdditionalPartsLines(lines, 24);
    for (std::int32_t i = 0; i < n; ++i) debug::DebugDraw::drawText(x, y + 12.0f * float(i + 1), 0xfff0f0f0u, lines[i]);
}

}  // namespace vireo::battle
