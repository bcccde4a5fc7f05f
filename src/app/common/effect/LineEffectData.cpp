/*
 * Keeps a list of line records in the effect manager, each pairing an effect's id with a buffer of
 * line segments that callers add, move, recolour and remove. Playing an effect creates the record
 * and queues a command to attach the lines; the other calls find the record again by id. The
 * public calls take the api lock before touching the list, and some call each other while holding
 * it, so the lock has to allow nesting. The two helpers that are given a list directly take no
 * lock. An id of -1 stands for the first record in the list.
 */
#include "LineEffectData.h"

#include "EffectApi.h"
#include "EffectApiLocal.h"
#include "KaxControl/Controls/Graphics.h"

#include <Kiva/Engine/Dw/RenderInterface/DebugDraw.h>
#include <Kiva/Engine/Memory/Space.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstring>
#include <new>

namespace vireo::effect {

namespace {

using KaxControl::Controls::Graphics;
using KaxControl::Controls::GraphicsConfig;
using KaxControl::Controls::GraphicsLine;
namespace Mem = Varn::Kiva::Engine::Memory;

constexpr const char* kBufferLabel = "Vireo.Effect.LineEffect";

// A line asked to move or drawn before it has both points is out of contract; it is said
// once per process, not every frame.
std::atomic<bool> gShortLineSaid{false};
void sayShortLine(const char* what, std::int32_t id, std::int32_t line) {
    // The exchange sets the flag and tests it in one step. Both callers share it, so a report from
    // one silences the other.
    if (!gShortLineSaid.exchange(true))
        debugPrintf("[VIREO EFFECT] %s: line %d of line effect %d has fewer than two points\n", what, line, id);
}

LineEffectData* findRecord(Gf::GfList& list, std::int32_t id) {
    // The head may be null, so an empty list gives null for -1 as for an unknown id.
    if (id == -1) return static_cast<LineEffectData*>(list.head);
    for (Gf::GfListNode* n = list.head; n; n = n->next)
        if (static_cast<LineEffectData*>(n)->id == id) return static_cast<LineEffectData*>(n);
    return nullptr;
}

// Null means either no such record or a record whose buffer could not be made; callers treat both
// alike.
Graphics* bufferOf(EffectManager& manager, std::int32_t id) {
    LineEffectData* record = findRecord(manager.lineEffectList(), id);
    return record ? record->lines : nullptr;
}

void copyPoint(float* to, const float* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    // The caller's w is ignored, so a moved point is stored with w = 1.
    to[3] = 1.0f;
}

}  // namespace

LineEffectData::~LineEffectData() {
    // The lines go first, while the block that their buffer was initialised on still exists.
    if (lines) lines->DeleteAllLines();
    Mem::GetGlobalSpace()->Free(memory);
}

std::int32_t playLineEffect(const FixedName& resource, ISimpleEffectListener* listener) {
    EffectCreateInfo info;
    info.resourceName = resource;
    info.reset();
    info.listener = listener;
    const std::int32_t handle = playEffect(info);

    api_detail::Locked l;
    if (!l.manager) return handle;
    // A failed play still gets an id from the manager, so the caller can add and draw lines
    // without an effect behind them.
    const std::int32_t id = handle != -1 ? handle : l.manager->takeNextLineId();
    auto* record = new (std::nothrow) LineEffectData;
    // Without a record the id is still returned, but later calls with it find nothing: addLine
    // gives -1 and destroyLineEffect false.
    if (!record) return id;
    record->id = id;
    const std::size_t size = Graphics::CalcBufferSize(GraphicsConfig::fromWord(kLineEffectBufferConfig).maxLines);
    // If this allocation fails the record is still listed with a null buffer, so it can be counted
    // and destroyed but accepts no lines.
    if (size) record->memory = Mem::GetGlobalSpace()->Allocate(size, Mem::MakeTag(kBufferLabel));
    if (record->memory) {
        record->lines = Graphics::Initialize(GraphicsConfig::fromWord(kLineEffectBufferConfig), record->memory);
        if (!record->lines) {
            Mem::GetGlobalSpace()->Free(record->memory);
            record->memory = nullptr;
        }
    }
    // Queued under the same id as the record, and before the lock is released, so the record is in
    // the list by the time another holder of the lock can look for it.
    if (EffectCommand* c = EffectManager::makeCommand(EffectManager::kCmdAttachLine, id)) l.manager->queue(c);
    l.manager->lineEffectList().pushBack(record);
    return id;
}

std::int32_t playDefaultLineEffect() { return playLineEffect(FixedName::fromText(kDefaultLineEffect), nullptr); }

bool destroyLineEffect(std::int32_t id) {
    api_detail::Locked l;
    if (!l.manager) return false;
    LineEffectData* record = findRecord(l.manager->lineEffectList(), id);
    if (!record) return false;
    // Placeholder ids never had an effect; -1 can only be a record made before its effect.
    if (record->id >= 0) destroyEffect(record->id);
    // Unlinked before the delete, because the list node is part of the record itself.
    l.manager->lineEffectList().remove(record);
    delete record;
    return true;
}

void destroyAllLineEffects() {
    // Each pass removes the current head; the loop ends when the list is empty or there is no
    // manager.
    while (destroyLineEffect(-1)) {
    }
}

void destroyLineAndFieldEffects() {
    // Held across both calls so that no line effect can be added between them; the inner calls
    // lock again.
    api_detail::Locked l;
    if (!l.manager) return;
    destroyAllLineEffects();
    l.manager->destroyAllFieldEffects();
}

std::int32_t addLine(std::int32_t id, const float point0[4], const float point1[4]) {
    api_detail::Locked l;
    if (!l.manager) return -1;
    Graphics* lines = bufferOf(*l.manager, id);
    if (!lines) return -1;
    std::int32_t line = -1;
    // The line number comes from the buffer and has meaning only together with this id. A full or
    // refused buffer gives -1.
    if (!lines->CreateLine(&line)) return -1;
    lines->AddLinePoint(line, point0);
    lines->AddLinePoint(line, point1);
    return line;
}

void removeLine(std::int32_t id, std::int32_t line) {
    api_detail::Locked l;
    if (!l.manager) return;
    if (Graphics* lines = bufferOf(*l.manager, id)) lines->DeleteLine(line);
}

void setLineColor(std::int32_t id, const float colour[4]) {
    api_detail::Locked l;
    if (!l.manager) return;
    Graphics* lines = bufferOf(*l.manager, id);
    if (!lines) return;
    // Only lines present now are recoloured; one added later does not inherit this colour.
    for (std::int32_t h = lines->FirstLine(); h >= 0; h = lines->NextLine(h))
        std::memcpy(lines->Line(h)->colour, colour, sizeof(float) * 4);
}

void setLinePoints(std::int32_t id, std::int32_t line, const float point0[4], const float point1[4]) {
    api_detail::Locked l;
    if (!l.manager) return;
    Graphics* lines = bufferOf(*l.manager, id);
    if (!lines) return;
    GraphicsLine* entry = lines->Line(line);
    if (!entry) return;
    // Moving overwrites the two stored points and does not raise the count, so a line that never
    // received both is refused rather than half filled.
    if (entry->pointCount < 2) {
        sayShortLine("setLinePoints", id, line);
        return;
    }
    copyPoint(entry->point0, point0);
    copyPoint(entry->point1, point1);
}

void drawLineEffects() {
    api_detail::Locked l;
    if (!l.manager || l.manager->nextLineId() == -2) return;
    for (Gf::GfListNode* n = l.manager->lineEffectList().head; n; n = n->next) {
        auto* record = static_cast<LineEffectData*>(n);
        Graphics* lines = record->lines;
        if (!lines) continue;
        for (std::int32_t h = lines->FirstLine(); h >= 0; h = lines->NextLine(h)) {
            const GraphicsLine& entry = *lines->Line(h);
            // Such a line has no second end to draw to; it is skipped and the rest of the buffer
            // is still drawn.
            if (entry.pointCount < 2) {
                sayShortLine("debug draw", record->id, h);
                continue;
            }
            Varn::Kiva::Engine::Dw::RenderInterface::DebugLine(entry.point0, entry.point1, entry.colour, 0);
        }
    }
}

std::int32_t countLineEffects() {
    api_detail::Locked l;
    // Counts records, including those without a buffer or without a playing effect.
    return l.manager ? static_cast<std::int32_t>(l.manager->lineEffectList().count) : 0;
}

const Graphics* findLineBuffer(Gf::GfList& list, std::int32_t id) {
    LineEffectData* record = findRecord(list, id);
    return record ? record->lines : nullptr;
}

// Frees the records only and does not stop their effects, unlike destroyLineEffect. Taking the
// head off before each delete is what moves the loop on.
void destroyLineEffectList(Gf::GfList& list) {
    while (list.head) delete static_cast<LineEffectData*>(list.remove(list.head));
}

}  // namespace vireo::effect
