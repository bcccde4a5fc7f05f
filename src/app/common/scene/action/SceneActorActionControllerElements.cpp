// The action controller's elements: combined element ids, element and actor matrices, the
// model offset, attaching parts, the element-id overrides and the prop clips of a playing
// action.
#include <app/common/animation/MotionPlayParam.h>
#include <app/common/scene/action/SceneActorActionControllerLocal.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>

namespace vireo::scene {

using namespace action_controller;
using Varn::Kiva::Engine::Math::Matrix44;

namespace {

// Ids below kElements (207) mean an element of the main part; others hold the part in the
// thousands. 206 is part 0 element 206, and 3012 is part 3 element 12. 500 gives part 0 element
// 500 and fails, as do 3207 and -1. The outputs are written even on failure, so check the result
// first.
bool splitElementId(std::int32_t id, std::int32_t& part, std::int32_t& element) {
    part = id < SceneActorActionController::kElements ? 0 : id / 1000;
    element = id < SceneActorActionController::kElements ? id : id % 1000;
    return part >= 0 && part < SceneActorActionController::kParts && element >= 0 &&
           element < SceneActorActionController::kElements;
}

// The lower bound matters: a negative id has its high bits set and could otherwise pass the bit
// test.
bool isProxyPointId(std::int32_t id) {
    return id >= SceneActorActionController::kElements &&
           (id & SceneActorActionController::kProxyPointBit) != 0;
}

ElementReference attachPoint(std::int32_t element) {
    ElementReference r;
    r.kind = 0;
    r.value = element;
    return r;
}

// The main part's character-proxy point; no proxy is bound to a part yet, so never valid.
bool proxyPoint(const SceneActorActionPlayer*, Varn::Kiva::Engine::Math::Vector&) {
    return false;
}

}  // namespace

// The checked form of splitElementId for callers that use the result: a bad id is reported, and
// part and element keep their old values.
bool SceneActorActionController::decodeElementId(std::int32_t id, std::int32_t& part, std::int32_t& element) {
    std::int32_t p = 0, e = 0;
    if (!splitElementId(id, p, e)) {
        // Element ids come from clips and scripts: a bad one is a data error, not a stop.
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner,
                         "element id %d names part %d element %d: outside 30 parts or 207 elements", id, p,
                         e);
        return false;
    }
    part = p;
    element = e;
    return true;
}

// If the part does not exist, the main part's attach point 0 stands in and the requested element
// is ignored. A true result therefore does not prove that the part is there.
bool SceneActorActionController::getPartElementMatrix(Matrix44& out, std::int32_t index,
                                                      std::int32_t element) {
    SceneActorActionPlayer* part = getPart(index);
    if (!part) {
        if (!mainPart) return false;
        return mainPart->getElementMatrix(out, attachPoint(0), false);
    }
    return part->getElementMatrix(out, attachPoint(element), false);
}

bool SceneActorActionController::getPartElementMatrixLocal(Matrix44& out, std::int32_t index,
                                                           std::int32_t element) {
    SceneActorActionPlayer* part = getPart(index);
    if (!part) {
        part = mainPart;
        element = 0;
    }
    if (!part) return false;
    const bool ok = part->getElementMatrix(out, attachPoint(element), true);
    // The local matrix knows nothing of the model offset, so it is multiplied in here. The world
    // version needs no such step, because setMatrix has already put the offset into the main
    // part's world matrix.
    if (modelOffsetApplies()) modelOffset.multiply(out, out);
    return ok;
}

// The override is applied first and may move the id to another range: with 5 overridden by 3012, a
// request for 5 reads element 12 of part 3. After that an id goes to the main part, to the proxy
// point, or through decodeElementId to a numbered part.
bool SceneActorActionController::getElementMatrix(Matrix44& out, std::int32_t id) {
    if (overrideCount > 0) id = findElementOverride(id);
    if (id < kElements) return mainPart && mainPart->getElementMatrix(out, attachPoint(id), false);
    if (isProxyPointId(id)) {
        if (!mainPart) return false;
        // out is filled before the point is known, so it holds the main part's world matrix even
        // when false is returned.
        mainPart->getWorldMatrix(out);
        Varn::Kiva::Engine::Math::Vector point;
        const bool valid = proxyPoint(mainPart, point);
        if (valid) out[3] = Varn::Kiva::Engine::Math::Vector(point.x, point.y, point.z, 1.0f);
        return valid;
    }
    std::int32_t part = 0, element = 0;
    if (!decodeElementId(id, part, element)) return false;
    return getPartElementMatrix(out, part, element);
}

// Sorts ids like getElementMatrix but asks for matrices relative to the part, with the model
// offset multiplied in where it applies.
bool SceneActorActionController::getElementMatrixLocal(Matrix44& out, std::int32_t id) {
    if (overrideCount > 0) id = findElementOverride(id);
    if (id < kElements) {
        if (!mainPart || !mainPart->getElementMatrix(out, attachPoint(id), true)) return false;
        if (modelOffsetApplies()) modelOffset.multiply(out, out);
        return true;
    }
    if (isProxyPointId(id)) {
        // Set before the checks, so a failed proxy request leaves an identity matrix in out.
        out.setIdentity();
        Varn::Kiva::Engine::Math::Vector point;
        if (!mainPart || !proxyPoint(mainPart, point)) return false;
        // The height relative to the second component of the world matrix's third row, as
        // the callers have always placed it.
        Matrix44 world;
        mainPart->getWorldMatrix(world);
        out[3].y = point.y - world[2].y;
        return true;
    }
    std::int32_t part = 0, element = 0;
    if (!decodeElementId(id, part, element)) return false;
    return getPartElementMatrixLocal(out, part, element);
}

// The linked part gets the matrix as given; the main part gets it with the model offset multiplied
// in. The result is the main part's, or 0 without one.
std::int32_t SceneActorActionController::setMatrix(const Matrix44& matrix, std::int32_t arg) {
    if (linkedPart) linkedPart->setWorldMatrix(matrix, arg);
    if (!mainPart) return 0;
    if (!modelOffsetApplies()) return mainPart->setWorldMatrix(matrix, arg);
    Matrix44 placed;
    matrix.multiply(placed, modelOffset);
    return mainPart->setWorldMatrix(placed, arg);
}

// Gives back the matrix without the model offset. The linked part is asked first because setMatrix
// stored it there unchanged. With neither part, out is identity and the result 0.
std::int32_t SceneActorActionController::getMatrix(Matrix44& out) {
    if (linkedPart) return linkedPart->getWorldMatrix(out) ? 1 : 0;
    if (!mainPart) {
        out.setIdentity();
        return 0;
    }
    const std::int32_t result = mainPart->getWorldMatrix(out) ? 1 : 0;
    // setMatrix stored matrix times offset, so multiplying by the inverse on the same side leaves
    // the matrix that was set.
    if (modelOffsetApplies()) out.multiply(out, modelOffsetInverse);
    return result;
}

// The offset and its inverse must change together. If modelOffset were written alone, getMatrix
// would no longer undo what setMatrix applied.
void SceneActorActionController::setModelOffset(const Matrix44& matrix) {
    modelOffset = matrix;
    matrix.inverseRigid(modelOffsetInverse);
}

// Index 0 is refused, which keeps the main part from being constrained to itself. An elementId of
// 0 selects attach point 2, so attach point 0 cannot be chosen this way.
void SceneActorActionController::attachPartToMain(std::int32_t index, std::int32_t elementId) {
    SceneActorActionPlayer* part = index > 0 ? getPart(index) : nullptr;
    if (!mainPart || !part) return;
    part->constrainTo(mainPart, SceneActorActionPlayer::getAttachPointName(elementId == 0 ? 2 : elementId),
                      false);
}

void SceneActorActionController::attachPartByName(std::int32_t index, const char* elementName,
                                                  std::int32_t targetIndex) {
    SceneActorActionPlayer* part = index > 0 ? getPart(index) : nullptr;
    if (!mainPart || !part || !elementName) return;
    part->constrainTo(getPart(targetIndex), elementName, false);
}

// The combined id is read against the other controller: 3012 attaches this main part to attach
// point 12 of the other's part 3. A bad id or a missing target leaves the current constraint
// alone.
void SceneActorActionController::attachMainToPartOf(SceneActorActionController* other,
                                                    std::int32_t combinedId, std::int32_t) {
    if (!other || !mainPart) return;
    std::int32_t part = 0, element = 0;
    if (!decodeElementId(combinedId, part, element)) return;
    SceneActorActionPlayer* target = other->getPart(part);
    if (!target) return;
    mainPart->constrainTo(target, SceneActorActionPlayer::getAttachPointName(element), false);
}

// Adds, changes or removes a redirect from one element id to another. Passing the same id twice
// removes the entry, and a known from gets the new target. True means a new entry was added; a
// change or a removal also returns false, so false is not a sign of failure.
bool SceneActorActionController::addElementOverride(std::int32_t from, std::int32_t to, bool keep) {
    bool matched = false;
    for (std::int32_t i = 0; i < overrideCount; ++i) {
        if (elementOverrides[i].from != from) continue;
        matched = true;
        if (from == to) {
            // The keep bits stay where they are.
            for (std::int32_t j = i; j + 1 < overrideCount; ++j)
                elementOverrides[j] = elementOverrides[j + 1];
            elementOverrides[overrideCount - 1] = ElementOverride{};
            --overrideCount;
            // The next entry has just moved into slot i, so the index steps back for it to be
            // checked as well.
            --i;
        } else {
            elementOverrides[i].to = to;
            overrideKeep = keep ? overrideKeep | (1u << i) : overrideKeep & ~(1u << i);
        }
    }
    if (matched) return false;
    // Reached when no entry matched. Id 0 is not accepted on either side, and equal ids have
    // nothing to remove.
    if (from == to || from == 0 || to == 0) return false;
    if (overrideCount >= kOverrides) {
        reportDebugError(nullptr, kReportFile, 2860, kRolePlanner,
                         "上書きするエレメントＩＤが最大数を超えています");
        return false;
    }
    const std::int32_t i = overrideCount++;
    elementOverrides[i] = ElementOverride{from, to};
    // The bit is written both ways because the slot may still carry the keep bit of an entry
    // removed earlier.
    overrideKeep = keep ? overrideKeep | (1u << i) : overrideKeep & ~(1u << i);
    return true;
}

// One step, without chaining: with 5 to 7 and 7 to 9 in the table, 5 gives 7. An id without an
// entry comes back unchanged.
std::int32_t SceneActorActionController::findElementOverride(std::int32_t id) const {
    for (std::int32_t i = 0; i < overrideCount; ++i)
        if (elementOverrides[i].from == id) return elementOverrides[i].to;
    return id;
}

// Clears the whole table on reset or when nothing is marked to keep; otherwise the kept entries
// are packed to the front. playAction calls it with false after a successful cut-in play.
void SceneActorActionController::rebuildElementOverrides(bool reset) {
    if (reset || overrideKeep == 0) {
        overrideCount = 0;
        overrideKeep = 0;
        for (ElementOverride& e : elementOverrides) e = ElementOverride{};
        return;
    }
    std::int32_t kept = 0;
    // kept does not run ahead of i, so packing in place does not overwrite an entry still to be
    // read.
    for (std::int32_t i = 0; i < overrideCount; ++i)
        if (overrideKeep & (1u << i)) elementOverrides[kept++] = elementOverrides[i];
    for (std::int32_t i = kept; i < kOverrides; ++i) elementOverrides[i] = ElementOverride{};
    overrideCount = static_cast<std::int8_t>(kept);
    // The packed entries are all kept ones, so the mask is one run of low bits: three entries with
    // keep 0b101 become two entries with 0b11. The cast leaves eight bits, so a table of more than
    // eight entries would need a wider mask.
    overrideKeep = static_cast<std::uint8_t>((1u << kept) - 1);
}

void SceneActorActionController::setPartActivationAllowed(std::int32_t index, bool flag) {
    if (SceneActorActionPlayer* part = getPart(index)) part->setActivationAllowed(flag);
}

void SceneActorActionController::setPartsActive(bool flag) {
    if (linkedPart) linkedPart->setActive(flag);
    for (std::int32_t i = 0; i < activeCount_; ++i) activeParts_[i]->setActive(flag);
}

std::int32_t SceneActorActionController::handleActionProperty(std::int32_t partIndex, std::int32_t category,
                                                              const ActionPropOperands& clip, bool active) {
    // Part indexes come from the action's data: outside the range the clip does nothing.
    auto partInRange = [&](std::int32_t low) {
        // low is -1 where a clip may address the whole group, because playPartAction reads zero
        // and below as parts 1 to 29.
        if (clip.number >= low && clip.number < kParts) return true;
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner,
                         "prop clip category %d: part index %d outside %d to 29 <%s>", category, clip.number,
                         low, clip.name.c_str());
        return false;
    };
    const bool mainOnly = category == 12 || category == 13 || category == 14 || category == 15 ||
                          category == 33 || category == 54;
    // These clips act on the controller as a whole. The same action may run on several parts, and
    // without this test each would apply the clip again.
    if (mainOnly && partIndex != 0) return 0;
    switch (category) {
        case 12:
            if (partInRange(0)) attachPartByName(clip.number, clip.name.c_str(), 0);
            return 0;
        case 13:
            if (partInRange(-1)) {
                ActionRequest request;
                request.flags = clip.value;
                playPartAction(clip.number, clip.name, request);
            }
            return 0;
        case 14:
        case 15:
            if (partInRange(0)) setPartActivationAllowed(clip.number, category == 14);
            return 0;
        case 16: {
            ActionRequest request;
            request.flags = 1u << 14;
            // Part 0 goes through playAction, so the name is resolved and the linked part plays
            // along. Any other part gets the clip's name as written.
            if (partIndex == 0)
                playAction(clip.name, -1, request, nullptr);
            else if (SceneActorActionPlayer* part = getPart(partIndex))
                part->requestAction(clip.name, request, nullptr);
            return 0;
        }
        case 33: {
            const std::int32_t from = clip.number;
            const auto to = static_cast<std::int32_t>(clip.value);
            std::int32_t p = 0, e = 0;
            // Both ids are split before either is judged, so a clip with two bad ids gets two
            // reports. p and e are not used further.
            const bool fromValid = splitElementId(from, p, e);
            const bool toValid = splitElementId(to, p, e);
            if (!fromValid)
                reportDebugError(nullptr, kReportFile, 2665, kRolePlanner,
                                 "上書き元のエレメントＩＤインデックスが不正です(%d)", from);
            if (!toValid)
                reportDebugError(nullptr, kReportFile, 2670, kRolePlanner,
                                 "上書き先のエレメントＩＤインデックスが不正です(%d)", to);
            // Added without the keep mark, so the next successful cut-in play drops it. Equal ids
            // pass the check and remove an existing override.
            if (fromValid && toValid) addElementOverride(from, to, false);
            return 0;
        }
        case 54:
            if (partInRange(-1)) {
                // The deferred play: command 95 carries the clip's flags as the play parameter's.
                animation::MotionPlayParam param;
                param.flags = clip.value;
                // Without an owner object the stored ownerHandle addresses the command.
                api::PostCommand95(owner ? owner->handle() : ownerHandle, clip.number, clip.name, param);
            }
            return 0;
        case 59:
        case 60:
            // 60 sets the flag and 59 clears it, on the main part whichever part's action holds
            // the clip. setMainPartFlag reaches the same flag as number 42.
            if (mainPart) mainPart->setStateFlag(10, category == 60);
            return 0;
        default: {
            SceneActorActionPlayer* part = getPart(partIndex);
            return part ? part->onPropClip(category, clip, active) : 0;
        }
    }
}

}  // namespace vireo::scene
