// The game's answers of a shared folder from its folder info, and its set-up.
#include "app/common/scene/datasheet/SceneDataSheetActivation.h"

#include <app/common/scene/layout/TriggerBoxInstanceObject.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::scene::Layout {

namespace {

constexpr std::uint32_t kRoleFolder = 9;
constexpr std::int32_t kLinkCode = makeFolderKindCode(4, 11);

// The state is tested first: the kind code counts as a link only once the record has been
// converted.
bool isLink(const GameRecord& info) {
    return recordState(info.data) == RecordState::Converted && folderKindCode(info) == kLinkCode;
}

// Byte 23 of the record holds a level, and a name is given only when that level reaches the one
// asked for. With 2 there, the names at 80, 96 and 112 are read while the one at 128, which asks
// for 3, comes back empty. A record that is no link or is too short also gives an empty name.
FixedName linkName(const GameRecord& info, std::uint8_t level, std::size_t offset) {
    if (!isLink(info) || info.size < kLinkFolderInfoSize || info.data[23] < level) return FixedName{};
    return readRecordName(info, offset);
}

}  // namespace

FixedName VireoLayoutInstanceSharedFolder::getFolderName() const {
    return readRecordName(info, 0);
}

FixedName VireoLayoutInstanceSharedFolder::getRouteName() const {
    return isLink(info) ? readRecordName(info, 24) : FixedName{};
}

FixedName VireoLayoutInstanceSharedFolder::getLinkNameA() const { return linkName(info, 2, 80); }
FixedName VireoLayoutInstanceSharedFolder::getLinkNameB() const { return linkName(info, 2, 96); }
FixedName VireoLayoutInstanceSharedFolder::getLinkNameC() const { return linkName(info, 2, 112); }
FixedName VireoLayoutInstanceSharedFolder::getLinkNameD() const { return linkName(info, 3, 128); }

float VireoLayoutInstanceSharedFolder::getFolderScale() const {
    if (!isLink(info)) return 1.0f;
    // The word is copied bit for bit into the float, because reading it through a cast pointer
    // would break the aliasing rules.
    const std::uint32_t bits = readWord(info, 72);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Gives -1 for an unconverted record or another kind. Ids with the top bit set also turn negative
// in the cast, so compare with -1 rather than testing for below zero.
std::int32_t VireoLayoutInstanceSharedFolder::getFolderId() const {
    if (recordState(info.data) != RecordState::Converted) return -1;
    const std::int32_t code = folderKindCode(info);
    if (code == makeFolderKindCode(4, 1)) return static_cast<std::int32_t>(readWord(info, 24));
    if (code == kLinkCode) {
        // A link's own name takes precedence: its hash is the id, and the number at 40 counts only
        // when the name is empty.
        const FixedName n = readRecordName(info, 0);
        return n.chars[0] != '\0' ? static_cast<std::int32_t>(FixedName::hash(n))
                                  : static_cast<std::int32_t>(readWord(info, 40));
    }
    return -1;
}

std::int32_t VireoLayoutInstanceSharedFolder::getKindCode() const {
    return folderKindCode(info);
}

// A valid index may still give null, since setUp allows for empty entries in the list.
VireoLayoutInstanceObject* VireoLayoutInstanceSharedFolder::getInstance(std::int32_t index) const {
    if (index < 0 || index >= getInstanceCount()) {
        reportDebugError(nullptr, "src/app/common/scene/layout/VireoLayoutInstanceSharedFolder", __LINE__, kRoleFolder,
                         "指定されたSharedFolderのインデックスは無効な値です。%d", index);
        return nullptr;
    }
    return instances[static_cast<std::size_t>(index)];
}

std::int32_t VireoLayoutInstanceSharedFolder::getInstances(VireoLayoutInstanceObject** out,
                                                           std::int32_t capacity) const {
    std::int32_t n = 0;
    // Null entries are copied too, so out keeps the order and positions of the list. The result is
    // the number written, not the number held.
    for (VireoLayoutInstanceObject* instance : instances) {
        if (n >= capacity) break;
        out[n++] = instance;
    }
    return n;
}

bool VireoLayoutInstanceSharedFolder::setUp() {
    for (VireoLayoutInstanceObject* instance : instances)
        if (instance) instance->sharedFolder = this;
    const FixedName folder = name;
    // A length of 16 means no terminator was found; such a name, like an empty one, is not handed
    // to the boxes.
    const std::size_t length = strnlen(folder.chars, 16);
    if (length > 0 && length < 16) {
        for (VireoLayoutInstanceObject* instance : instances) {
            auto* box = dynamic_cast<TriggerBoxInstanceObjectBase*>(instance);
            // Kind 26 keeps a value where the others name their folder.
            if (!box || box->kind() == 26) continue;
            const GameRecord& r = box->instanceInfo();
            // Bytes 16 to 31 are tested and written below, so the record must reach that far.
            if (!r.present() || r.size < 32) continue;
            bool empty = true;
            for (std::size_t i = 16; i < 32; ++i) empty = empty && r.data[i] == 0;
            // Only a field that is all zero is filled. A box that already names a folder keeps it,
            // and running the set-up again changes nothing here.
            if (!empty) continue;
            std::memset(r.data + 16, 0, 16);
            // At most 15 bytes are copied, so byte 31 stays zero and ends the name. A name of 5
            // characters fills 16 to 20.
            std::memcpy(r.data + 16, folder.chars, length < 15 ? length : 15);
        }
    }
    // A folder without info counts as set up; otherwise the outcome of the conversion is the
    // result.
    if (!info.present()) return true;
    return convertFolderInfo(info);
}

}  // namespace vireo::scene::Layout
