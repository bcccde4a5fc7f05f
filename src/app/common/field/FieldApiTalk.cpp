/*
 * TalkToObject is the main path: it finds the object, derives a listener kind, scenario and value
 * from the actor's numbers, settles on a talk id, tests availability, starts the talk and then
 * posts a follow-up for the new handle. The id comes from the request, or from lookUpByBaseName,
 * which asks the talk manager under progressively more general names. The talk manager is reached
 * through the field root, while the talk table, talk records and debug flag come from host hooks
 * that may be unset. GetTalkLine stands apart and only reads a record.
 */
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldApiTalk.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldTalkManager.h>
#include <app/common/field/FieldTalkRecord.h>
#include <app/common/field/TalkKindRow.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::field::api {
namespace {

constexpr const char* kDashes =
    "---------------------------------------------------------------------------\n";
// Bounds the candidate scan, so a list without its empty terminator is read no further than 64
// entries.
constexpr std::int32_t kCandidateLimit = 64;

FieldTalkManager* talkManager() {
    FieldInterface* root = FieldInterface::getInstance();
    return root ? &root->talkManager() : nullptr;
}

// The name of a talk-table record (a row of the sheet or of a sub-sheet), cut to three
// characters; empty for the shared empty record.
FixedName cutRowName(const ds::Datasheet& sheet, const std::uint8_t* record) {
    FixedName n{};
    // A non-zero result means that the record has no row name. It gives the empty name, which the
    // lookup skips.
    if (record == TalkKindRow::emptyRecord() || sheet.findRowNameByRecord(&n, record, true) != 0)
        return FixedName{};
    // Zeroing from index 3 to the end turns "abc012" into "abc".
    for (std::size_t i = 3; i < FixedName::kSize; ++i) n.chars[i] = 0;
    return n;
}

// Used for the debug print only. The first row whose first byte equals the low 8 bits of kind
// wins, and the empty name means no match.
FixedName kindRowName(const ds::Datasheet* sheet, std::int32_t kind) {
    if (!sheet) return FixedName{};
    const std::int32_t rows = sheet->body().getRowCount();
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::uint8_t* row = sheet->body().getRowData(i);
        if (row && row[0] == std::uint8_t(kind)) {
            FixedName n{};
            sheet->body().getRowName(&n, i);
            return n;
        }
    }
    return FixedName{};
}

// Step 5: the talk manager's choice by the base name, then by the table's sub-sheet names.
FixedName lookUpByBaseName(FieldTalkManager& talk, const FixedName& base, std::int32_t kind,
                           std::int32_t scenario, bool debug) {
    FixedName id{};
    // A true answer with an empty id still counts as a miss and goes on to the table.
    if (talk.chooseTalkId(base, kind, scenario, debug, &id) && !id.isEmpty()) return id;
    const FieldHostHooks hooks = fieldHostHooks();
    const ds::Datasheet* table = hooks.talkTable ? hooks.talkTable() : nullptr;
    if (!table) {
        sayAbsentOnce("the talk table");
        return FixedName{};
    }
    // The further names are reached from this row, so a base name without a row ends the search.
    const std::uint8_t* row = table->findRecord(base, false);
    if (!row) return FixedName{};
    // The id is captured by reference: after a success it already holds the result that the
    // callers return. Empty names are skipped without asking the manager.
    auto tryName = [&](const FixedName& n) {
        return !n.isEmpty() && talk.chooseTalkId(n, kind, scenario, debug, &id) && !id.isEmpty();
    };
    // Kind 11 tries row 1 alone, other kinds try row 2 and then row 3. Row 0 is the last resort
    // for both, so the order decides which talk wins.
    if (kind == 11) {
        if (tryName(cutRowName(*table, TalkKindRow::getRow1(*table, row)))) return id;
    } else {
        if (tryName(cutRowName(*table, TalkKindRow::getRow2(*table, row)))) return id;
        if (tryName(cutRowName(*table, TalkKindRow::getRow3(*table, row)))) return id;
    }
    if (tryName(cutRowName(*table, TalkKindRow::getRow0(*table, row)))) return id;
    return FixedName{};
}

}  // namespace

std::int32_t EndTalk(const FixedName& talkId) {
    FieldTalkManager* talk = talkManager();
    if (!talk) return 0;
    if (talkId.isEmpty()) {
        // This runs before the hook is looked up, so the display ends even when no window hook is
        // set.
        talk->endCurrentDisplay();
        const FieldHostHooks hooks = fieldHostHooks();
        if (hooks.closeTalkWindow) return hooks.closeTalkWindow();
        sayAbsentOnce("the GUI's talk window");
        return 0;
    }
    return talk->postEndTalk(talkId) ? 1 : 0;
}

std::int32_t RequestEndTalk(const FixedName& talkId) {
    FieldTalkManager* talk = talkManager();
    return talk && talk->postEndTalk(talkId) ? 1 : 0;
}

TalkHandle* StartTalk(const FixedName& object, const FixedName& listener, const FixedName& talkId) {
    FieldTalkManager* talk = talkManager();
    // The fifth argument is 1 here and 0 in StartTalkEx, so the two are not interchangeable even
    // with null extras.
    return talk ? talk->startTalk(object, listener, talkId, nullptr, 1, nullptr, 0, nullptr, 0) : nullptr;
}

TalkHandle* StartTalkEx(const FixedName& object, const FixedName& listener, const FixedName& talkId,
                        TalkHandle* handle, const void* data, const void* extra, std::int32_t value,
                        std::int32_t second) {
    FieldTalkManager* talk = talkManager();
    // The manager takes value before extra, the reverse of this function's own order.
    return talk ? talk->startTalk(object, listener, talkId, handle, 0, data, value, extra, second) : nullptr;
}

TalkHandle* TalkToObject(const TalkRequest& request) {
    FieldTalkManager* talk = talkManager();
    const std::int32_t id = FindObjectIdByName(request.objectName);
    if (!talk || id < 0) return nullptr;

    // direct means that the id comes from the request first. The value stays -1 unless an actor
    // number supplies one.
    bool direct = false;
    std::int32_t kind = 0, scenario = request.scenario, value = -1;
    if (IsObjectMarked(id)) {
        direct = true;
        scenario = 0;
    } else {
        // Examples: 1200 gives scenario 1200 and kind 99; 40 with a second number of 3 gives kind
        // 43 and keeps the request's scenario; 40 with -1 goes direct; 7 gives kind 7 and scenario
        // 0; 0 goes direct with the request's scenario.
        const std::int32_t n = GetObjectActorNumberA(id);
        if (n >= 1000) {
            scenario = n;
            value = GetObjectActorNumberC(id);
            kind = 99;
        } else if (n == 40) {
            const std::int32_t m = GetObjectActorNumberB(id);
            if (m == -1) {
                direct = true;
            } else {
                value = GetObjectActorNumberC(id);
                kind = m + 40;
            }
        } else if (n != 0) {
            value = GetObjectActorNumberC(id);
            scenario = 0;
            kind = n;
        } else {
            direct = true;
        }
    }

    const FieldHostHooks hooks = fieldHostHooks();
    // Both the request and the host's flag must ask for output.
    const bool debug = request.debugPrint && hooks.debugFlag && hooks.debugFlag();
    FixedName base{};
    GetObjectActorRecordName(&base, id);
    if (debug) {
        const FixedName kindRow = kindRowName(hooks.talkTable ? hooks.talkTable() : nullptr, kind);
        debugPrintf("%s", kDashes);
        debugPrintf("☆ AUTO-TALK name<%s>\n", request.objectName.c_str());
        debugPrintf("★ talker<%s>  listener<%s:%d>  scenario<%d>  direct<%s>\n", base.c_str(),
                    kindRow.c_str(), kind, scenario, direct ? request.directId.c_str() : "");
    }

    FixedName talkId{};
    if (direct) {
        talkId = request.directId;
        if (request.candidates) {
            std::int32_t count = 0;
            while (count < kCandidateLimit && !request.candidates[count].isEmpty()) ++count;
            // The chooser receives talkId already holding the direct id. With an empty list it is
            // not called and that id stands.
            if (count > 0) talk->chooseCandidate(&talkId, request.candidates, count);
        }
    }
    // A direct choice that came out empty lands here as well, with kind 0, so the base name still
    // gets its chance.
    if (talkId.isEmpty()) {
        talkId = lookUpByBaseName(*talk, base, kind, scenario, debug);
        if (talkId.isEmpty()) {
            if (debug) {
                debugPrintf("■ not found talkid\n");
                debugPrintf("%s", kDashes);
            }
            return nullptr;
        }
    }

    Varn::Kiva::Engine::Math::Vector position;
    GetObjectPosition(id, &position);
    // A marked request skips the manager's test, but a supplied availability object is asked last
    // and overrides either answer.
    bool available = request.marked ? true : talk->isTalkAvailable(talkId, position);
    if (request.availability) available = request.availability->isAvailable(talkId);
    if (debug)
        reportDebugError(nullptr, "FieldApiTalk.cpp", __LINE__, 18, "■ talkId<%s>  available<%s>",
                         talkId.c_str(), available ? "○" : "×");
    if (!available) return nullptr;

    TalkHandle* handle;
    if (request.marked) {
        // The extra pointer carries the number 1, not an address, so no object lies behind it.
        handle = StartTalkEx(request.objectName, request.listenerName, talkId, nullptr, nullptr,
                             reinterpret_cast<const void*>(std::uintptr_t(1)), 0, 0);
        // The follow-up needs the handle, so it comes after the start and is left out when the
        // start fails. The derived value is not posted on this branch.
        if (handle) talk->postMarkTalk(handle);
    } else {
        handle =
            StartTalkEx(request.objectName, request.listenerName, talkId, nullptr, nullptr, nullptr, 0, 0);
        if (handle) talk->postTalkValue(handle, value);
    }
    if (debug) debugPrintf("%s", kDashes);
    return handle;
}

bool GetTalkLine(const FixedName& talkId, FixedName* speaker, FixedName* text, FixedName* next) {
    *speaker = *text = *next = FixedName{};
    const FieldHostHooks hooks = fieldHostHooks();
    std::uint32_t size = 0;
    // An empty id never reaches the hook.
    const std::uint8_t* record =
        hooks.talkRecord != nullptr && !talkId.isEmpty() ? hooks.talkRecord(talkId, &size) : nullptr;
    if (record == nullptr) return false;
    const FieldTalkRecord line(record, size, &FieldTalkRecord::sheetNameAt);
    *speaker = line.getLinkedName();
    *text = line.textId();
    *next = line.nextName();
    return true;
}

}  // namespace vireo::field::api
