/*
 * Serves the menus with database lookups, reward payouts, composed text and small helper objects.
 * Text is built in the caller's buffer within the given size, so a full buffer ends it early.
 * Quest rewards take two paths from the same record: one grants them, the other describes them
 * through the treasure chain. Collected names live in a heap buffer held by their owner object,
 * and collecting again releases the earlier buffer first.
 */
#include <app/common/gui/util/GuiMenuUtil.h>

#include <app/common/db/battle/AugurInfo.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/resident/DatabaseResident.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vireo::gui::util {

// A main menu of another type fails the dynamic_cast and gives null, the same as no manager or no
// menu.
GuiModelViewer* getMainMenuModelViewer() {
    GuiManager* manager = getGuiManager();
    auto* menu = manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
    return menu ? menu->getModelViewer() : nullptr;
}

// The mask is set even when the load fails; the return value reports the load alone.
bool fillAugurInfo(db::AugurInfo* info, const FixedName& key) {
    if (!info) return false;
    const std::uint64_t counter = db::getMonsterMask(&key);
    const bool loaded = info->load(key);
    // Rotating by 32 swaps the halves: 0x0000000100000002 becomes 0x0000000200000001.
    info->setMask((counter >> 32) | (counter << 32));
    return loaded;
}

std::int32_t findNonEmptyCategory(std::int32_t kind) {
    static constexpr std::int32_t kBags[] = {1, 9, 5};
    // An unknown kind leaves first at 3, so the search below is skipped and -1 comes back.
    std::int32_t first = 0;
    if (kind != -1) {
        while (first < 3 && kBags[first] != kind) ++first;
    }
    // There is no wrap-around: starting from 9, the search looks at 9 and 5 but not at 1.
    for (std::int32_t i = first; i < 3; ++i)
        if (db::hasOverflowItems(kBags[i])) return kBags[i];
    return -1;
}

const char* resolveLockedMapText(const char* textId) {
    // The null test has to come before strcmp. The result is the caller's own pointer or a
    // literal, so there is nothing to free.
    if (!textId || std::strcmp(textId, "$fl_map_cs_mn") != 0) return textId;
    static const FixedName kStory = FixedName::fromText("h_ac_AD0400_a");
    return api::testResidentRecordFlag(kStory, 0) ? textId : "$amhc_lock_c";
}

namespace {

// Size of the link arrays on the stack and also the limit given to readTreasureChain; a limit
// above the array size would let the read run past its end.
constexpr std::int32_t kMostLinks = 64;
constexpr std::int32_t kLeaderMaxHp = 1, kLeaderGaugeMax = 3, kLeaderPhysical = 5, kLeaderMagic = 6;

// The result may point into s, so s has to stay alive and unchanged while the text is in use. A
// missing text becomes the empty text rather than null.
const char* resolved(GuiString& s, const char* id) {
    s.set(id);
    return s.text() ? s.text() : GuiString::emptyText();
}

// Appends text behind out's current end within size; false when it did not fit whole.
bool append(char* out, std::size_t size, const char* text) {
    const std::size_t used = std::strlen(out), length = std::strlen(text);
    // The extra 1 is the terminator: 5 bytes used and 3 more need a size of 9. A refusal leaves
    // out unchanged, so a code such as "@r" is not cut in half.
    if (used + length + 1 > size) return false;
    std::memcpy(out + used, text, length + 1);
    return true;
}

constexpr std::int32_t kHangingLimit = 896;
// The largest step makes a parameter byte of 64 + 62 = 126, which stays in the 7-bit range.
constexpr std::int32_t kMostPenStep = 62;

// Appends the bytes [from, to) behind out's end, as many whole characters as fit with the
// terminator; false when some were left out.
bool appendBytes(char* out, std::size_t size, const char* from, const char* to) {
    std::size_t used = std::strlen(out);
    for (const char* p = from; p < to;) {
        // A byte from 0x80 up is taken together with the one after it. This also keeps a pen code,
        // 0xFF and its parameter, in one piece. A lone high byte at the very end counts as one.
        const std::size_t length = (static_cast<std::uint8_t>(*p) >= 0x80 && p + 1 < to) ? 2 : 1;
        if (used + length + 1 > size) {
            // Earlier copies have overwritten the old terminator, so it has to be put back on this
            // way out too.
            out[used] = '\0';
            return false;
        }
        std::memcpy(out + used, p, length);
        used += length;
        p += length;
    }
    out[used] = '\0';
    return true;
}

bool appendText(char* out, std::size_t size, const char* text) {
    return appendBytes(out, size, text, text + std::strlen(text));
}

}  // namespace

// Builds the head apart from out first, because its measured width sets both the indent and the
// room left for the description. The description is then laid out a line at a time, each line
// starting where the last one stopped and with the run state it left. A piece that does not fit
// ends the text there.
char* formatHangingLine(const GuiFont& font, char* out, std::size_t size, const char* name, const char* description,
                        const char* separator) {
    if (!out || size == 0) return out;
    out[0] = '\0';
    const std::int32_t language = currentTextLanguage();
    char colour2[4] = {}, colour0[4] = {};
    makeColourCode(colour2, 2, language);
    makeColourCode(colour0, 0, language);
    // The head whole, or cut at a character like the rest.
    char head[256] = {};
    for (const char* part : {static_cast<const char*>(colour2), name ? name : "", static_cast<const char*>(colour0),
                             separator ? separator : ""})
        appendText(head, sizeof head, part);
    // When the head does not fit whole there is no room for a description, so nothing is measured.
    if (!appendText(out, size, head)) return out;
    const std::int32_t w = GuiFont::measureText(font, false, head, kHangingLimit, 0, language).width;

    // Pen codes move the pen by their parameter less 64, at most 62 each.
    char indent[64] = {};
    std::size_t indentLength = 0;
    // A width of 150 becomes steps of 62, 62 and 26, with parameters 126, 126 and 90. The bound
    // stops at 62 bytes, that is 31 codes or 1922 pixels, which leaves a zero byte as terminator.
    for (std::int32_t left = std::max(w, 0); left > 0 && indentLength + 2 < sizeof indent;) {
        const std::int32_t step = std::min(left, kMostPenStep);
        indent[indentLength++] = char(0xFF);
        indent[indentLength++] = char(64 + step);
        left -= step;
    }
    // A head wider than the limit leaves no room: the layout still keeps one character a line.
    const std::int32_t lineWidth = kHangingLimit - w;
    TextRunState state;
    const char* at = description ? description : "";
    while (*at) {
        const LineLayout line = GuiFont::layoutText(font, false, at, lineWidth, 0, state, language);
        // Copies just the laid-out span; whatever lies between line.end and line.next is dropped
        // at the break.
        if (!appendBytes(out, size, line.start, line.end)) return out;
        state = line.state;
        // Stops on a layout that does not advance, which would otherwise repeat the same line
        // until out was full.
        if (line.next <= at) break;
        at = line.next;
        // Checked before the newline is added, so that the text does not end in an empty indented
        // line.
        if (*at == '\0') break;
        if (!appendText(out, size, "\n") || !appendText(out, size, indent)) return out;
        if (state.italic && !appendText(out, size, "\x02")) return out;
    }
    return out;
}

char* formatHangingLine(char* out, std::size_t size, const char* name, const char* description,
                        const char* separator) {
    return formatHangingLine(getGuiManager()->getFont(0), out, size, name, description, separator);
}

// Pays in two stages. Items and the leader's growths are given on first and repeat clears alike;
// GP and the raises of the limits are withheld from a repeat once the quest is on the marked list.
void grantQuestReward(const FixedName& quest, bool firstClear) {
    db::QuestRewards rewards;
    if (!db::readQuestRewards(quest, &rewards)) return;
    // Index into the chain and growth pairs: 0 holds the first clear's values, 1 the repeat's. The
    // GP amount has no such pair and is the same for both.
    const std::int32_t c = firstClear ? 0 : 1;
    db::TreasureLink links[kMostLinks];
    const std::int32_t count = db::readTreasureChain(&rewards.chain[c], links, kMostLinks);
    for (std::int32_t i = 0; i < count; ++i) db::addItem(&links[i].item, links[i].count, 0);
    const std::int32_t* growth = rewards.growth[c];
    const std::int32_t leader = db::getPartyLeader();
    const std::pair<std::int32_t, std::int32_t> raises[] = {
        {kLeaderMaxHp, growth[db::QuestRewards::kMaxHp]},
        {kLeaderGaugeMax, growth[db::QuestRewards::kGaugeMax]},
        {kLeaderPhysical, growth[db::QuestRewards::kPhysicalAttack]},
        {kLeaderMagic, growth[db::QuestRewards::kMagicAttack]},
    };
    for (const auto& [parameter, amount] : raises)
        if (amount != 0) db::addMemberParam(leader, parameter, amount);
    if (!firstClear && db::findMarkedName(&quest) >= 0) return;
    if (rewards.gp != 0) db::addGp(rewards.gp, -1);
    // Set by a raise of the GP maximum or the bag, not by the GP itself: a quest that gives plain
    // GP is not marked here and pays it again on later repeats.
    bool listed = false;
    if (const std::int32_t raise = growth[db::QuestRewards::kGpMax]; raise != 0) {
        db::addMaxGp(raise);
        listed = true;
    }
    if (const std::int32_t slots = growth[db::QuestRewards::kBagSlots]; slots > 0) {
        db::growItemBag(0, slots);
        listed = true;
    }
    // A first clear is left unmarked so that the first repeat can still give its own raises.
    if (!firstClear && listed) db::addMarkedName(&quest);
}

// Each line is built in a local buffer and then appended whole; the first that does not fit ends
// the list.
char* formatRewardText(char* out, std::size_t size, const FixedName& reward, bool coloured, bool full, bool counts) {
    if (size == 0) return out;
    db::TreasureLink links[kMostLinks];
    const std::int32_t count = db::readTreasureChain(&reward, links, kMostLinks);
    // Here out is not even cleared, so a caller that needs the empty text must clear it
    // beforehand, as formatQuestRewardText does.
    if (count == 0) return out;
    out[0] = '\0';
    for (std::int32_t i = 0; i < count; ++i) {
        if (i > 0 && !append(out, size, "@r")) break;
        const db::TreasureLink& link = links[i];
        char line[512] = {};
        GuiString pattern;
        if (link.item.isEmpty()) {
            const GuiTextArgument amount{GuiString::emptyText(), link.count};
            localizeTextCodes(line, sizeof line, resolved(pattern, "$f_bltn_rwd06"), &amount, 1);
        } else {
            const db::ItemRef item(link.item);
            if (item.itemRecord() == nullptr) continue;
            // The item's text as the GUI keeps it (all its parts), or its main string alone.
            FixedName textId;
            db::getStyleItemName(&textId, &link.item);
            // The name may take up all kSize characters with no terminator; the extra zeroed byte
            // supplies it.
            char id[FixedName::kSize + 1] = {};
            std::memcpy(id, textId.chars, FixedName::kSize);
            GuiString whole, main;
            whole.set(id);
            main.copyFrom(whole.text() ? whole.text() : "");
            const GuiString& text = full ? whole : main;
            const char* shown = text.text() ? text.text() : GuiString::emptyText();
            char decorated[384] = {};
            if (coloured) {
                formatItemName(decorated, sizeof decorated, shown, item.getIconKind());
            } else {
                char glyph[16] = {};
                makeIconGlyph(glyph, item.getIconKind());
                std::snprintf(decorated, sizeof decorated, "%s%s", glyph, shown);
            }
            if (counts) {
                // In this branch the pattern formats the count alone and the result goes behind
                // the name; in the other, name and count are both handed to one pattern.
                char countText[16] = {};
                const GuiTextArgument n{GuiString::emptyText(), link.count};
                localizeTextCodes(countText, sizeof countText, resolved(pattern, "$f_bltn_info13"), &n, 1);
                std::snprintf(line, sizeof line, "%s%s", decorated, countText);
            } else {
                // The argument structure points into this string, which therefore has to outlive
                // the localizeTextCodes call.
                GuiString argument;
                argument.copyFrom(decorated);
                const GuiTextArgument a{argument.text() ? argument.text() : GuiString::emptyText(), link.count};
                localizeTextCodes(line, sizeof line, resolved(pattern, "$f_bltn_info03"), &a, 1);
            }
        }
        if (!append(out, size, line)) break;
    }
    return out;
}

char* formatQuestRewardText(char* out, std::size_t size, const FixedName& quest, bool coloured, bool full,
                            bool counts) {
    if (size == 0) return out;
    // Cleared first because a missing record and an empty chain both return without writing to
    // out.
    out[0] = '\0';
    db::QuestRewards rewards;
    if (!db::readQuestRewards(quest, &rewards)) return out;
    return formatRewardText(out, size, rewards.chain[0], coloured, full, counts);
}

char* formatTextWithArg(char* out, std::size_t size, const char* textId, const char* argument) {
    if (!out || size == 0) return out;
    out[0] = '\0';
    // Two strings are needed: the argument's text is still pointed to while the pattern is
    // resolved, and sharing one would replace it.
    GuiString pattern, shown;
    if (argument && argument[0] == '$')
        shown.set(argument);
    else
        shown.copyFrom(argument ? argument : "");
    const GuiTextArgument a{shown.text() ? shown.text() : GuiString::emptyText(), 1};
    localizeTextCodes(out, size, resolved(pattern, textId), &a, 1);
    return out;
}

GuiActionObject* createChangeArrow(std::int32_t delta, float x, float y, float phase) {
    constexpr std::int32_t kArrowResourceSlot = 19, kUpPart = 1394, kDownPart = 1399;
    if (delta == 0) return nullptr;
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(kArrowResourceSlot) : nullptr;
    // A missing manager or provider passes on as null, so the one test below covers these and a
    // missing part.
    GuiActionObject* arrow = provider ? provider->createParts(delta > 0 ? kUpPart : kDownPart) : nullptr;
    if (arrow == nullptr) return nullptr;
    arrow->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    arrow->flags |= kObjectDirty;
    arrow->playAction(2);
    // The action is started first and then moved to phase; arrows given phases from one common
    // clock stay in step.
    arrow->setActionTime(2, phase);
    return arrow;
}

// Breaks the build if the entry size or the count changes, so that the documented 3,072 bytes stay
// true.
static_assert(sizeof(FixedName) * kCollectedNames == 3072, "the names buffer is 192 names of 16 bytes");

bool collectNames(NameListOwner& owner) {
    // Frees an earlier buffer and leaves names null and count 0, which is also the state a failed
    // allocation returns with.
    releaseNames(owner);
    void* block = GuiMemoryAllocator::allocate(sizeof(FixedName) * kCollectedNames);
    if (block == nullptr) return false;
    // Entries past count stay zero, so the unused tail holds no stale heap bytes.
    std::memset(block, 0, sizeof(FixedName) * kCollectedNames);
    owner.names = static_cast<FixedName*>(block);
    const std::int32_t total = owner.nameCount();
    // The list may hold more names than the buffer: those are left out, never written past it.
    const std::int32_t kept = std::clamp(total, 0, kCollectedNames);
    for (std::int32_t i = 0; i < kept; ++i) owner.names[i] = owner.nameAt(i);
    owner.count = kept;
    if (total > kCollectedNames)
        debugPrintf("[GUI] name list of %d names: %d left out\n", int(total), int(total - kCollectedNames));
    // An empty list also succeeds, with a zeroed buffer and count 0.
    return true;
}

// Can be called repeatedly, as the pointer is cleared after the free. NameListOwner's own
// destructor does not free the buffer, so a menu has to call this before it goes.
void releaseNames(NameListOwner& owner) {
    if (owner.names != nullptr) GuiMemoryAllocator::free(owner.names);
    owner.names = nullptr;
    owner.count = 0;
}

}  // namespace vireo::gui::util
