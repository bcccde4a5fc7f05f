/*
 * Keeps battle events in two rings and turns them into lines of text for the debug view. An entry
 * is copied into the waiting queue by add, moved by advance to the few shown lines, and formatted
 * only when it is drawn. An argument is therefore resolved at drawing time, so a character that
 * has gone since the event shows as released. Nothing here takes a lock, so callers must keep add,
 * advance, clear and draw from overlapping.
 */
#include <app/common/battle/main/BattleEventLog.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/debug_draw/DebugDraw.h>

#include <cstdio>
#include <cstring>

namespace vireo::battle {

namespace {

// The format is read by BattleEventLog::format and not by printf: %s and %D both mean the next
// argument, whose own type decides how it is written.
struct KindFormat {
    std::uint32_t colour;  // 0xAABBGGRR
    const char* format;
    std::int32_t types[2];
};

// Indexed by the entry's kind, so the order of the rows matters. Row 0 is the empty kind and also
// lends its colour to kinds out of range.
const KindFormat kKinds[kBattleEventKinds] = {
    {0xffffffffu, "", {0, 0}},
    {0xffffffffu, "%sが現れた", {2, 0}},
    {0xffffffffu, "%sは %s のかまえ", {2, 3}},
    {0xffffffffu, "%sの %s がヒット", {2, 3}},
    {0xffffffffu, "%sに%Dダメージ", {2, 1}},
    {0xffffffffu, "%sの体力が%D回復した", {2, 1}},
    {0xffffffffu, "%sを倒した", {2, 0}},
    {0xff0000ffu, "%sは倒れた", {2, 0}},
    {0xffffffffu, "まものたちを倒した", {0, 0}},
    {0xff0000ffu, "あなたは死にました…", {0, 0}},
    {0xffffffffu, "%sはすばやく身をかわした", {2, 0}},
    {0xffffffffu, "%sは %s をかわした", {2, 3}},
    {0xffffffffu, "%sは %s をカウンター", {2, 3}},
    {0xffffffffu, "%sに %s の効果", {2, 4}},
    {0xffffffffu, "%sの %s の効果が切れた", {2, 4}},
    {0xffffffffu, "%sから %s を盗んだ", {2, 5}},
    {0xffffffffu, "%sは何ももっていないようだ", {2, 0}},
    {0xffffffffu, "%sから何も盗めなかった", {2, 0}},
};

// 36 named status effects; the rest have no display name.
const char* const kStatusNames[kBattleStatusNames] = {
    "毒", "猛毒", "麻痺", "睡眠", "混乱", "沈黙", "暗闇", "スロウ", "ヘイスト", "ストップ",
    "石化", "呪い", "恐怖", "魅了", "凍結", "炎上", "感電", "出血", "脱力", "弱体",
    "攻撃アップ", "防御アップ", "魔力アップ", "精神アップ", "攻撃ダウン", "防御ダウン", "魔力ダウン", "精神ダウン",
    "リジェネ", "プロテス", "シェル", "リフレク", "バリア", "無敵", "気絶", "転倒",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
};

// Rebuilds the characters from the four payload words in the order rawName stored them. The 17th
// byte stays zero, so a block with all 16 bytes in use still ends.
void blockText(const BattleCommandValue& value, char* out, std::size_t size) {
    char name[17] = {};
    for (int i = 0; i < 4; ++i) {
        const std::int32_t w = value.word(i);
        std::memcpy(name + 4 * i, &w, 4);
    }
    std::snprintf(out, size, "%s", name);
}

void argumentText(const BattleEventArgument& arg, char* out, std::size_t size) {
    out[0] = '\0';
    switch (arg.type) {
    case 1:
        std::snprintf(out, size, "%d", int(arg.value.asInt()));
        return;
    case 2: {
        const std::int32_t handle = arg.value.asInt();
        // A handle of -1 and a handle that no longer finds an object get different texts, so the
        // two cases can be told apart on screen. A live one shows its low 16 bits: 0x00030005
        // gives chara5.
        if (handle == -1) {
            std::snprintf(out, size, "<released1>");
            return;
        }
        const BattleObject* object = BattleMain::getBattleObject(handle);
        if (object == nullptr) std::snprintf(out, size, "<released0>");
        else std::snprintf(out, size, "chara%d", int(handle & 0xffff));
        return;
    }
    case 3:
    case 5:
        blockText(arg.value, out, size);
        return;
    case 4: {
        // Status arguments come in two forms. An owned text is tried first, and asText answers
        // null for the integer form, which then goes through the name table.
        if (const char* text = arg.value.asText()) {
            std::snprintf(out, size, "%s", text);
            return;
        }
        const std::int32_t index = arg.value.asInt();
        // Outside the table of 55 names the number itself is shown.
        if (const char* name = battleStatusName(index)) std::snprintf(out, size, "%s", name);
        else std::snprintf(out, size, "%d", int(index));
        return;
    }
    default:
        return;
    }
}

// Copies at most 15 characters, so the last byte stays zero, and a null text gives an empty name.
// The bytes keep their text order, unlike BattleCommandValue::name, so asName would return them
// reversed.
BattleCommandValue rawName(const char* text) {
    char chars[16] = {};
    if (text != nullptr) std::strncpy(chars, text, 15);
    std::int32_t w[4];
    std::memcpy(w, chars, sizeof w);
    return BattleCommandValue::words(w[0], w[1], w[2], w[3]);
}

}  // namespace

const char* battleStatusName(std::int32_t index) {
    return index >= 0 && index < kBattleStatusNames ? kStatusNames[index] : nullptr;
}

BattleEventArgument BattleEventArgument::number(std::int32_t n) { return {1, BattleCommandValue::integer(n)}; }
BattleEventArgument BattleEventArgument::chara(std::int32_t handle) { return {2, BattleCommandValue::integer(handle)}; }
BattleEventArgument BattleEventArgument::rowName(const char* name) { return {3, rawName(name)}; }
BattleEventArgument BattleEventArgument::status(std::int32_t index) { return {4, BattleCommandValue::integer(index)}; }
BattleEventArgument BattleEventArgument::statusText(const char* text) { return {4, BattleCommandValue::text(text)}; }
BattleEventArgument BattleEventArgument::name(const char* name) { return {5, rawName(name)}; }

// Entries are copied, so the caller keeps its own text. A full queue refuses the new entry and
// leaves the waiting ones alone.
bool BattleEventLog::add(const BattleEventEntry& entry) {
    if (queued_ >= kQueued) return false;
    queue_[writePos_] = entry;
    writePos_ = (writePos_ + 1) % kQueued;
    ++queued_;
    return true;
}

void BattleEventLog::advance() {
    if (queued_ == 0) return;
    BattleEventEntry& next = queue_[readPos_];
    if (shownCount_ < kShown) {
        // The ring only starts to turn once it is full, so oldest_ is still 0 here and lines fill
        // slots 0 to 5 in order.
        shown_[(oldest_ + shownCount_) % kShown] = next;
        ++shownCount_;
    } else {
        // The oldest line's text goes with it.
        shown_[oldest_] = next;
        oldest_ = (oldest_ + 1) % kShown;
    }
    // Emptying the queue slot frees its copy of a text now, not when the ring next comes round to
    // it.
    next = BattleEventEntry{};
    readPos_ = (readPos_ + 1) % kQueued;
    --queued_;
}

void BattleEventLog::clear() {
    // Assigning empty entries frees owned texts; resetting the counters alone would keep them
    // allocated.
    for (BattleEventEntry& e : shown_) e = BattleEventEntry{};
    for (BattleEventEntry& e : queue_) e = BattleEventEntry{};
    shownCount_ = oldest_ = readPos_ = writePos_ = queued_ = 0;
}

void BattleEventLog::format(const BattleEventEntry& entry, char* out, std::size_t size) {
    if (size == 0) return;
    out[0] = '\0';
    if (entry.kind <= 0 || entry.kind >= kBattleEventKinds) return;
    const char* f = kKinds[entry.kind].format;
    std::size_t used = 0;
    std::int32_t arg = 0;
    char piece[64];
    // Stopping one byte short of size leaves room for the terminator, so long lines are cut and
    // still end properly.
    while (*f != '\0' && used + 1 < size) {
        if (f[0] == '%' && (f[1] == 's' || f[1] == 'D')) {
            // A third placeholder would reuse the second argument and so stay inside args. Each
            // argument is limited to 63 bytes by piece.
            argumentText(entry.args[arg < 2 ? arg : 1], piece, sizeof piece);
            ++arg;
            f += 2;
            for (const char* p = piece; *p != '\0' && used + 1 < size; ++p) out[used++] = *p;
            continue;
        }
        out[used++] = *f++;
    }
    out[used] = '\0';
}

void BattleEventLog::draw() const {
    constexpr float kLineHeight = 16.0f;
    const float box[4] = {0.25f, 0.25f, 0.25f, 1.0f};  // 0xff404040
    debug::DebugDraw::drawRectangle(950.0f, 420.0f, 950.0f + 320.0f, 420.0f + kLineHeight * kShown, box, 1);
    char text[256];
    for (std::int32_t i = 0; i < shownCount_; ++i) {
        const BattleEventEntry& e = shown(i);
        format(e, text, sizeof text);
        // Table colours are 0xAABBGGRR; the debug text takes 0xAARRGGBB.
        const std::uint32_t c = kKinds[e.kind > 0 && e.kind < kBattleEventKinds ? e.kind : 0].colour;
        // Swaps red and blue and keeps alpha and green: 0xff0000ff becomes 0xffff0000.
        const std::uint32_t argb = (c & 0xff00ff00u) | (c & 0xffu) << 16 | (c >> 16 & 0xffu);
        debug::DebugDraw::drawText(960.0f, 430.0f + kLineHeight * float(i), argb, text);
    }
}

}  // namespace vireo::battle
