#include <Kiva/Engine/Sd/Layout/LayoutRecordDefaults.h>
#include <Kiva/Engine/Sd/Layout/SoundObject.h>

#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {

void PutFloat(std::uint8_t* p, float v) { std::memcpy(p, &v, 4); }

// The header every default record shares: 3DFlag alone and volume scales 1.0.
void PutHeader(std::uint8_t* p, std::uint16_t size, std::uint8_t type, std::uint8_t version) {
    std::memset(p, 0, size);
    std::memcpy(p, &size, 2);
    p[2] = type;
    p[3] = version;
    p[4] = k3DFlag;
    for (int i = 0; i < 4; ++i) PutFloat(p + 16 + 4 * i, 1.0f);
}

std::uint8_t* PutPositions(std::uint8_t* p, int count) {
    for (int i = 0; i < count; ++i, p += 16) {
        PutFloat(p, 0.0f), PutFloat(p + 4, 0.0f), PutFloat(p + 8, 0.0f), PutFloat(p + 12, 1.0f);
    }
    return p;
}

}  // namespace

std::uint8_t* InitPolyLineSoundRecord(void* record) {
    auto* p = static_cast<std::uint8_t*>(record);
    PutHeader(p, kPolyLineSoundRecordSize, 6, 0);
    std::uint8_t* end = PutPositions(p + 32, 16);
    PutFloat(p + 288, 10.0f);  // MaxRange
    PutFloat(p + 292, 20.0f);  // MinRange
    PutFloat(p + 296, 10.0f);  // Height[0]
    PutFloat(p + 300, 0.0f);   // Height[1]
    PutFloat(p + 304, 1.0f);   // RangeVolume
    PutFloat(p + 308, 1.0f);   // Volume
    PutFloat(p + 312, 1.0f);   // Pitch
    PutFloat(p + 316, 1.0f);   // ReverbFac
    PutFloat(p + 320, 0.0f);   // DopplerFac; VertexCount and reserved stay 0
    PutFloat(p + 328, 1.0f);   // InteriorFac
    PutFloat(p + 332, 0.0f);   // DirectionAngle
    return end;
}

void InitSurfaceSoundRecord(void* record) {
    auto* p = static_cast<std::uint8_t*>(record);
    PutHeader(p, kSurfaceSoundRecordSize, 7, 1);
    PutPositions(p + 32, 4);
    PutFloat(p + 96, 10.0f);   // MaxRange
    PutFloat(p + 100, 20.0f);  // MinRange
    PutFloat(p + 104, 10.0f);  // Height[0]
    PutFloat(p + 108, 0.0f);   // Height[1]
    PutFloat(p + 112, 1.0f);   // RangeVolume
    PutFloat(p + 116, 1.0f);   // Volume
    PutFloat(p + 120, 1.0f);   // Pitch
    PutFloat(p + 124, 1.0f);   // ReverbFac
    PutFloat(p + 128, 0.0f);   // DopplerFac
    PutFloat(p + 132, 1.0f);   // InteriorFac; the 24 bytes from 136 stay 0
}

void InitBoxExtControllerRecord(void* record) {
    auto* p = static_cast<std::uint8_t*>(record);
    PutHeader(p, kBoxExtControllerRecordSize, 12, 0);
    PutPositions(p + 32, 4);
    PutFloat(p + 96, 10.0f);  // Height[0]
    PutFloat(p + 100, 0.0f);  // Height[1]; Value[0..3] at 104 and the 24 bytes from 120 stay 0
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
