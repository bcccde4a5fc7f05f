// Sound-effect placements (type 6): the base object names one sound resource ("hxqf") and
// the sound-layout record its instances create through the layout sound manager.
#pragma once
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

inline constexpr const char* kClassSoundEffect = "BaseObjects/SE/SEBaseObject";

class ISEBaseObject : public ILayoutBaseObject {
public:
    virtual std::uint8_t GetPlayMode() = 0;  // the sound kind, record byte 40
    virtual const ::FixedName* GetSoundResourceName() = 0;
    // The bound sound's resource id; 0 without one.
    virtual std::uint32_t GetSoundResourceId() = 0;
    // The sound object of the record at the request's page and matrix; false when refused.
    virtual bool CreateSoundObject(const External::SoundObjectRequest* request, std::int32_t* id) = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
