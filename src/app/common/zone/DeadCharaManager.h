// The one navigation-map icon that marks where a dead character lies. Zone actions place it;
// the zone machine updates its visibility and removes it. Holds no lock: used from the zone
// control only, and the navigation map locks its own calls.
#pragma once
#include <cstdint>

namespace vireo::zone {

// The navigation map and the field as the icon needs them. The defaults answer as absent
// services do: no icon is made and the field has no map number.
class DeadCharaServices {
public:
    virtual ~DeadCharaServices() = default;
    // transform: 16 floats, rows. The new icon's id, negative on failure.
    virtual std::int32_t createNaviIcon(std::int32_t /*type*/, const float* /*transform*/, std::int32_t /*kind*/) {
        return -1;
    }
    virtual void activateNaviIcon(std::int32_t /*id*/) {}
    virtual void destroyNaviIcon(std::int32_t /*id*/) {}
    virtual void setNaviIconHidden(std::int32_t /*id*/, bool /*hidden*/) {}
    virtual void setNaviIconOnOtherMap(std::int32_t /*id*/, bool /*other*/) {}
    virtual std::int32_t currentMapNumber() { return -1; }
    virtual void releaseFieldEffect(std::int32_t /*handle*/) {}
};

class DeadCharaManager {
public:
    static constexpr std::int32_t kIconType = 4;
    static constexpr std::int32_t kIconKind = 2;

    // services null: the absent navigation map and field.
    explicit DeadCharaManager(DeadCharaServices* services = nullptr);
    virtual ~DeadCharaManager() = default;
    DeadCharaManager(const DeadCharaManager&) = delete;
    DeadCharaManager& operator=(const DeadCharaManager&) = delete;

    void setServices(DeadCharaServices* services);

    // Replaces the icon with one at the position (x, y, z, w).
    void placeIcon(const float position[4]);
    // The icon id (negative when there is none, and then nothing is called).
    std::int32_t updateIcon();
    void releaseIcon();
    // Releases the owner's pending field effect (handle -1 for none, cleared), then the icon.
    void releaseAll(std::int32_t* fieldEffectHandle);

    std::int32_t iconId() const { return iconId_; }
    std::int32_t mapNumber() const { return mapNumber_; }
    std::int32_t hiddenFlag() const { return hidden_; }

private:
    void clearFields();

    DeadCharaServices defaultServices_;
    DeadCharaServices* services_;
    std::int32_t iconId_ = -1;
    std::int32_t mapNumber_ = -1;
    std::int32_t hidden_ = -1;
};

// The program's one manager.
DeadCharaManager& deadCharaManager();

}  // namespace vireo::zone
