// The game's side of a layout instance read from the layout data: the game data with its
// group list, the visibility requests and the folder mates.
#include "app/common/scene/layout/VireoLayoutInstanceObject.h"

#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <app/common/scene/datasheet/SceneDataSheetActivation.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::scene::Layout {

namespace {
constexpr const char* kReportFile = "src/app/common/scene/layout/VireoLayoutInstanceGame";
constexpr std::uint32_t kRoleLayout = 9;
constexpr std::uint8_t kFlagByteList = 1u << 5;
// A count byte of 255 has no ids behind it, so an explicit list holds at most 254.
constexpr std::uint8_t kEveryGroup = 255;
}  // namespace

// Requests are bits 1 to 3 of one byte that starts at 0xF. Turning request 2 off clears bit value
// 4 and leaves 0xB, which hides the instance; turning it on again restores 0xF and shows it.
void VireoLayoutInstanceObject::setVisibleRequest(std::int32_t request, bool on) {
    if (request <= 0 || request > 3)
        plat::os::fatal("[Layout] visibility request %d of \"%s\": only 1 to 3 may be asked", request, name_.c_str());
    const auto bit = static_cast<std::uint8_t>(1u << request);
    visibleRequests_ = on ? visibleRequests_ | bit : visibleRequests_ & ~bit;
    const bool shown = visibleRequests_ == 0xF;
    // Called only on a real change, because setVisible counts each call in visibilityChanges.
    if (shown != visible_) setVisible(shown);
    // The engine's flag is compared separately: setVisible alone does not reach the engine, so the
    // two can differ.
    if (engine_ && engine_->IsVisible() != shown) engine_->SetVisible(shown);
}

void VireoLayoutInstanceObject::getHalfSize(float out[4]) const {
    ::Varn::Kiva::Engine::Math::Vector scale(1, 1, 1, 0);
    if (engine_) engine_->GetLocalScale(&scale);
    out[0] = scale.x * 0.5f, out[1] = scale.y * 0.5f, out[2] = scale.z * 0.5f, out[3] = 1.0f;
}

// The index is not range-checked; callers must pass 0 to 3. Without an engine instance w gives 0,
// the other three 0.5.
float VireoLayoutInstanceObject::halfScale(std::int32_t component) const {
    ::Varn::Kiva::Engine::Math::Vector scale(1, 1, 1, 0);
    if (engine_) engine_->GetLocalScale(&scale);
    const float values[4] = {scale.x, scale.y, scale.z, scale.w};
    return values[component] * 0.5f;
}

void VireoLayoutInstanceObject::getBoxCenter(float out[4]) const {
    ::Varn::Kiva::Engine::Math::Vector t(0, 0, 0, 1), r(0, 0, 0, 0), scale(1, 1, 1, 0);
    if (engine_) {
        engine_->GetLocalTranslation(&t);
        engine_->GetLocalRotation(&r);
        engine_->GetLocalScale(&scale);
    }
    // The origin is the middle of the bottom face: the centre lies half the height up the
    // box's own y axis.
    Matrix44 rotation;
    rotation.makeRotationEuler(r.x, r.y, r.z);
    ::Varn::Kiva::Engine::Math::Vector up;
    // A box 4 high at (10, 0, 5) without rotation has its centre at (10, 2, 5). Without an engine
    // instance the result is (0, 0.5, 0).
    rotation.transformDirection(up, ::Varn::Kiva::Engine::Math::Vector(0, scale.y * 0.5f, 0, 0));
    out[0] = t.x + up.x, out[1] = t.y + up.y, out[2] = t.z + up.z, out[3] = 1.0f;
}

bool VireoLayoutInstanceObject::setUpGameData() {
    // Cleared first, so a failed or repeated set-up leaves no values of an earlier one.
    gameData = GameData{};
    if (!engine_) return false;
    const std::uint32_t record = engine_->GetUserDataBinary();
    const ::Varn::Kiva::Engine::Lay::Calyra::Layout::ChunkView& chunk = engine_->GetChunk();
    // The 12 bytes cover every field read below: the byte at 4, the 16-bit value at 6 and the word
    // at 8.
    if (!record || !chunk.At(record, 12)) return false;
    gameData.present = true;
    chunk.U8(record + 4, &gameData.flags);
    chunk.U16(record + 6, &gameData.value);
    // Flag bit 5 decides how the word at 8 is read: as the mask itself or as a pointer to the byte
    // list.
    if (!(gameData.flags & kFlagByteList)) {
        chunk.U32(record + 8, &gameData.groupMask);
        return true;
    }
    // The byte list is found once here; the record's own word is never rewritten.
    const std::uint32_t list = chunk.Pointer(record + 8);
    const std::uint8_t* count = list ? chunk.At(list, 1) : nullptr;
    // The count byte must be in range before it can size the second check. A count of 3 needs 4
    // bytes in the chunk, a count of 255 only its own.
    const std::uint32_t entries = count && *count != kEveryGroup ? *count : 0;
    if (!count || !chunk.At(list, 1 + entries)) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleLayout,
                         "[Layout] the group list of %s lies outside the layout data; no groups", name_.c_str());
        // Still true, since flags and value are usable. Bit 5 stays set with a null list, which
        // getGroupIds answers with length 0.
        return true;
    }
    // Points at the count byte, with the ids one byte on; it must not be used after the layout
    // data is gone.
    gameData.groupList = count;
    return true;
}

void VireoLayoutInstanceObject::getGroupIds(std::int32_t* length, std::uint8_t* buffer, std::int32_t size) const {
    if (!buffer) plat::os::fatal("[Layout] group ids of \"%s\" asked into no buffer", name_.c_str());
    *length = 0;
    if (gameData.flags & kFlagByteList) {
        if (!gameData.groupList) return;
        const std::uint8_t count = gameData.groupList[0];
        // Callers must test for 255 before looping over the buffer, as nothing was written to it.
        if (count == kEveryGroup) {
            *length = kEveryGroup;
            return;
        }
        std::int32_t n = count;
        if (n > size) {
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleLayout,
                             "[Layout] %s lists %d groups, more than the %d asked for; the first %d are given",
                             name_.c_str(), n, size, size);
            // A negative size would turn into a huge memcpy length, so it becomes 0.
            n = size < 0 ? 0 : size;
        }
        std::memcpy(buffer, gameData.groupList + 1, static_cast<std::size_t>(n));
        *length = n;
        return;
    }
    // All 32 mask bits may be set, so the full room is required however few are. Mask 0x5 writes
    // ids 0 and 2 and gives length 2.
    if (size < 32) plat::os::fatal("[Layout] group ids of \"%s\" need 32 bytes, %d given", name_.c_str(), size);
    std::int32_t n = 0;
    for (std::uint32_t bit = 0; bit < 32; ++bit)
        if (gameData.groupMask & (1u << bit)) buffer[n++] = static_cast<std::uint8_t>(bit);
    *length = n;
}

std::int32_t VireoLayoutInstanceObject::getFolderMates(VireoLayoutInstanceObject** out, std::int32_t capacity) const {
    if (!sharedFolder) return 0;
    std::int32_t n = 0;
    for (VireoLayoutInstanceObject* other : sharedFolder->instances) {
        // Tested before writing, so a capacity of 0 or less writes nothing. A result equal to
        // capacity may mean that more mates exist.
        if (n >= capacity) break;
        if (other != this) out[n++] = other;
    }
    return n;
}

}  // namespace vireo::scene::Layout
