#pragma once
#include <app/common/loader/DatasheetLoader.h>
#include <app/common/zone/ZoneManager.h>

namespace vireo {

// The zone's script classes: the script machine loads each class file of the zone's group,
// and the live zone manager keeps the class until its teardown gives it back, marked as one
// the script save version digests.
class ZoneScriptClasses final : public loader::IScriptClassSink, public zone::IZoneResourceOwner {
public:
    void* prepareClassImage(const std::uint8_t* data, std::uint32_t size) override;
    // False while no zone manager lives.
    bool registerClassImage(std::int32_t number, void* image) override;
    void releaseClassImage(void* image) override;
    void releaseZoneResource(void* handle) override { releaseClassImage(handle); }

    // The one the data-sheet loader is given.
    static ZoneScriptClasses* instance();
};

}  // namespace vireo
