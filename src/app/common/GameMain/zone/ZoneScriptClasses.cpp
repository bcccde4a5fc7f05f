#include <app/common/GameMain/zone/ZoneScriptClasses.h>

#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/ClassPack.h>

namespace vireo {

void* ZoneScriptClasses::prepareClassImage(const std::uint8_t* data, std::uint32_t size) {
    return lang::java::prepareClassImage(data, size);
}

bool ZoneScriptClasses::registerClassImage(std::int32_t number, void* image) {
    zone::ZoneManager* manager = zone::ZoneManager::instance();
    if (!manager) return false;
    manager->setResource(number, image, this);
    // The zone's classes are the ones the script save version digests, so a save made with
    // other script classes is told apart.
    lang::java::JavaVm::setClassDigestFlag(static_cast<const lang::java::LoadedClass*>(image), 1);
    return true;
}

void ZoneScriptClasses::releaseClassImage(void* image) {
    auto* handle = static_cast<lang::java::LoadedClass*>(image);
    lang::java::unloadClassPack(&handle, 1);
}

ZoneScriptClasses* ZoneScriptClasses::instance() {
    static ZoneScriptClasses classes;
    return &classes;
}

}  // namespace vireo
