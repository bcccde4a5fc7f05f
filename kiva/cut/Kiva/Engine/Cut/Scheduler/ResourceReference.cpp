/*
 * Resolves a schedule's local resource ids and data pack ids to names, and those names to resource
 * nodes or pack requests. A resource id yields a name and a type code from the binary, with which
 * the listener is asked first and reference_ second. A data pack id leads to a record whose name
 * is handed to packs_ for loading, testing or release. Ids that cannot be resolved are logged and
 * answered with null, 0 or false.
 */
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>

#include <Kiva/Engine/Common/ISceneObject/IInquiryPackResource.h>
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Cut/Plugins/ICutResourceListener.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Scheduler {

namespace {

// The format must take exactly one int. A line longer than 159 characters is cut off by snprintf.
void LogId(const char* format, std::int32_t id) {
    char line[160];
    std::snprintf(line, sizeof line, format, id);
    EngineLog(line, 3);
}

}  // namespace

ResourceReference::ResourceNode* ResourceReference::FindResource(ICutResourceListener* listener,
                                                                 std::int32_t localId) {
    const std::uint8_t* name = GetResourceName(localId);
    // An unknown id was already logged by GetResourceName. The name's length is limited to
    // kMaxLength below, so a name without a terminator is not read beyond that.
    if (!name) return nullptr;
    ::FixedName fixed = ::FixedName::fromText(reinterpret_cast<const char*>(name),
                                              strnlen(reinterpret_cast<const char*>(name), ::FixedName::kMaxLength));
    return FindResourceByName(listener, fixed, GetResourceType(localId));
}

ResourceReference::ResourceNode* ResourceReference::FindResourceByName(ICutResourceListener* listener,
                                                                       const ::FixedName& name,
                                                                       std::uint32_t typeCode) {
    // A node from the listener wins over the one reference_ would find; a null answer falls
    // through to reference_.
    if (listener) {
        if (ResourceNode* node = listener->FindResource(nullptr, nullptr, this, name, typeCode)) return node;
    }
    return reference_ ? reference_->FindResource(typeCode, name) : nullptr;
}

const std::uint8_t* ResourceReference::GetResourceName(std::int32_t localId) {
    const std::uint8_t* name = binary_ ? binary_->ResourceIdName(localId) : nullptr;
    if (!name) LogId("[ERROR]読み込み失敗：不正なローカルResourceIDです。id=%d", localId);
    return name;
}

void ResourceReference::CopyResourceName(::FixedName& out, std::int32_t localId) {
    // Cleared before the lookup, so a bad id leaves an empty name and not the previous one.
    std::memset(out.chars, 0, sizeof out.chars);
    const std::uint8_t* name = GetResourceName(localId);
    if (!name) return;
    std::memcpy(out.chars, name, ::FixedName::kMaxLength);  // the last byte stays the terminator
}

std::uint32_t ResourceReference::GetResourceType(std::int32_t localId) {
    // The negative test comes before the unsigned comparison. With an idCount of 5, ids 0 to 4
    // pass.
    if (!binary_ || localId < 0 || static_cast<std::uint32_t>(localId) >= binary_->Layout().idCount) {
        LogId("[ERROR]読み込み失敗：不正なローカルResourceIDTypeです。id=%d", localId);
        return 0;
    }
    return binary_->ResourceIdType(localId);
}

const std::uint8_t* ResourceReference::FindDataPack(std::int32_t packId) const {
    if (!binary_ || !binary_->Layout().dataPacks.Present()) {
        EngineLog("[ERROR]データパックコンテナが設定されていません。", 2);
        return nullptr;
    }
    // A negative id skips the walk and ends in the same report as an id that is not found.
    if (packId >= 0) {
        // Offsets, steps and names were checked when the binary was opened.
        const std::uint8_t* payload = binary_->Data() + binary_->Layout().dataPacks.offset + kChunkHeaderSize;
        // The u16 at 6 is the first record's offset, counted from the payload and not from the
        // chunk header.
        const std::uint8_t* record = payload + ReadU16(payload + 6);
        for (std::uint32_t i = 0; i < binary_->Layout().packCount; ++i) {
            if (ReadU16(record + 10) == packId) return record;
            // The leading s32 is the distance to the next record, used only while one follows.
            // With three packs it is added after the first and the second.
            if (i + 1 < binary_->Layout().packCount) record += ReadS32(record);
        }
    }
    char line[128];
    std::snprintf(line, sizeof line, "[ERROR]データパックが存在しません。dataPackID=%d", packId);
    EngineLog(line, 2);
    return nullptr;
}

const char* ResourceReference::PackName(std::int32_t packId) const {
    const std::uint8_t* record = FindDataPack(packId);
    // The name's offset is relative to its own record.
    return record ? reinterpret_cast<const char*>(record + ReadU16(record + 4)) : nullptr;
}

bool ResourceReference::GetDataPackName(std::int32_t packId, char* out, std::size_t size) const {
    const char* name = PackName(packId);
    if (!name || !out || !size) return false;
    // A name longer than size - 1 is cut and terminated, and the answer is still true. On false,
    // out is left untouched.
    std::snprintf(out, size, "%s", name);
    return true;
}

bool ResourceReference::LoadDataPack(std::int32_t packId) {
    const char* name = PackName(packId);
    // False can mean an unknown pack, no packs_ or a refused request.
    return name && packs_ && packs_->RequestPack(name);
}

bool ResourceReference::IsDataPackLoaded(std::int32_t packId) {
    const char* name = PackName(packId);
    return name && packs_ && packs_->IsPackLoaded(name);
}

bool ResourceReference::UnloadDataPack(std::int32_t packId) {
    const char* name = PackName(packId);
    if (!name || !packs_) return false;
    packs_->ReleasePack(name);
    // True says that the release was passed on, not that the pack is gone.
    return true;
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
