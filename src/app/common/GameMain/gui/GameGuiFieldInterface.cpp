#include <app/common/GameMain/gui/GameGuiFieldInterface.h>

#include <app/common/GameMain/AbsentOnce.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldTypeBookshelf.h>

#include <cstring>

namespace vireo {
namespace {

AbsentOnce gAbsent("[GameMain]");

field::FieldTypeBookshelf* shelf() {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    return objects ? &objects->bookshelf() : nullptr;
}

FixedName nameOf(const char* name16) {
    FixedName name{};
    if (name16) std::memcpy(name.chars, name16, FixedName::kSize);
    return name;
}

}  // namespace

void GameGuiFieldInterface::notify(std::int32_t) { gAbsent.say("the field's notice from the GUI"); }
bool GameGuiFieldInterface::isRestartAllowed() {
    gAbsent.say("the field's restart answer");
    return false;
}
void GameGuiFieldInterface::beginMenuPause() { gAbsent.say("the field's menu pause"); }
void GameGuiFieldInterface::endMenuPause() { gAbsent.say("the field's menu pause"); }

bool GameGuiFieldInterface::hasBookshelf() { return shelf() != nullptr; }

void GameGuiFieldInterface::getShelfBook(std::int32_t place, char name16[16]) {
    std::memset(name16, 0, 16);
    if (field::FieldTypeBookshelf* s = shelf()) std::memcpy(name16, s->getBook(place).chars, 16);
}

std::int32_t GameGuiFieldInterface::countShelfBook(const char* name16) {
    field::FieldTypeBookshelf* s = shelf();
    return s ? s->countBook(nameOf(name16)) : 0;
}

std::int32_t GameGuiFieldInterface::shelfBookCount() {
    field::FieldTypeBookshelf* s = shelf();
    return s ? s->filledCount() : 0;
}

std::int32_t GameGuiFieldInterface::shelfCapacity() {
    field::FieldTypeBookshelf* s = shelf();
    return s ? s->capacity() : 0;
}

std::int32_t GameGuiFieldInterface::shelfThickness() {
    field::FieldTypeBookshelf* s = shelf();
    return s ? s->totalThickness() : 0;
}

bool GameGuiFieldInterface::canSwapShelfBook(const char* newName16, const char* oldName16) {
    field::FieldTypeBookshelf* s = shelf();
    return s && s->canSwap(nameOf(newName16), nameOf(oldName16));
}

bool GameGuiFieldInterface::setShelfBook(const char* name16, std::int32_t place) {
    field::FieldTypeBookshelf* s = shelf();
    return s && s->setBook(nameOf(name16), place);
}

bool GameGuiFieldInterface::clearShelfBook(std::int32_t place) {
    field::FieldTypeBookshelf* s = shelf();
    return s && s->clearBook(place);
}

void GameGuiFieldInterface::compactShelf() {
    if (field::FieldTypeBookshelf* s = shelf()) s->compact();
}

void GameGuiFieldInterface::setAutoShelving(bool on) {
    if (field::FieldTypeBookshelf* s = shelf()) s->setAddingEnabled(on);
}

GameGuiFieldInterface& gameGuiFieldInterface() {
    static GameGuiFieldInterface instance;
    return instance;
}

}  // namespace vireo
