/*
 * Gives a sound with no place in space its volume, its text form and its tool message. Volume is
 * the record's own value times whatever the inside factors leave, and the pan result is always
 * zero. Text reading and writing share one field table, and the common keys are left to
 * SoundObject.
 */
#include <Kiva/Engine/Sd/Layout/AmbientSound.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>

#include <cstring>
#include <iterator>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {

// Used for both writing and reading, so a field added here appears in both directions.
constexpr FloatField kFloats[] = {
    {"Volume", offsetof(AmbientSoundRecord, volume)},
    {"Pitch", offsetof(AmbientSoundRecord, pitch)},
    {"ReverbFac", offsetof(AmbientSoundRecord, reverbFac)},
};

}  // namespace

// Clears the record first, then sets what must not be zero: the scales and factors multiply, so a
// zero would silence the sound.
void AmbientSound::FillDefaults(AmbientSoundRecord& out) {
    out = AmbientSoundRecord{};
    out.header.size = kRecordSize;
    out.header.type = kType;
    out.header.version = 0;
    out.header.flags = k3DFlag;
    for (float& s : out.header.volumeScales) s = 1.0f;
    out.volume = 1.0f;
    out.pitch = 1.0f;
    out.reverbFac = 1.0f;
    for (float& f : out.carried) f = 1.0f;
}

AmbientSound::AmbientSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId,
                           std::int32_t objectId)
    : PlacedSoundOf(record, copy, tuning, pageId, objectId) {
    ResolveSoundInfo();
    SetEnable(!(Record().header.flags & kStartDisabled));
    SendToTool();
}

AmbientSound::AmbientSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : PlacedSoundOf(tuning, pageId, objectId) {
    FillDefaults(own_);
    SendToTool();
}

std::uint8_t* AmbientSound::SerializeForTool(std::uint8_t* buffer) {
    return SerializeWords(buffer, kRecordSize, offsetof(AmbientSoundRecord, reserved));
}

// The factors start from 1 and may lower v before the record's volume is applied. The result is
// stored even when it is 0; the false return then reports silence.
bool AmbientSound::CalcVolume(float& out) {
    float v = 1.0f;
    CalcInsideFactors(v, filterFactor_);
    v *= Record().volume;
    layoutVolume_ = v;
    out = v;
    return v != 0.0f;
}

void AmbientSound::CalcPanAngles(float& azimuth, float& elevation, std::uint32_t record[4]) {
    azimuth = elevation = 0.0f;
    record[0] = record[1] = record[2] = record[3] = 0;
}

bool AmbientSound::WriteText(std::FILE* file) {
    if (!SoundObject::WriteText(file)) return false;
    // The base part goes first and the end marker last, so fields of a derived kind must be
    // written between them.
    KindText::WriteFloats(file, record_, kFloats, std::size(kFloats));
    std::fprintf(file, "[EndOfSoundObject]\n\n");
    return true;
}

bool AmbientSound::ReadTextKey(const char* key) {
    const int got = KindText::ReadFloats(key, record(), kFloats, std::size(kFloats));
    // A negative result means the key is not in the table and goes on to the base; 0 means it
    // matched but its value could not be read.
    if (got >= 0) return got == 1;
    return SoundObject::ReadTextKey(key);
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
