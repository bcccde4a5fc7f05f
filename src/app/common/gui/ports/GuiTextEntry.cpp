/*
 * Holds the single factory pointer for text entries; make() calls it anew each time and keeps no
 * entry.
 */
#include <app/common/gui/ports/GuiTextEntry.h>

namespace vireo::gui {
namespace {
GuiTextEntry::Factory gFactory = nullptr;
}

void GuiTextEntry::setFactory(Factory factory) { gFactory = factory; }
GuiTextEntry::Factory GuiTextEntry::getFactory() { return gFactory; }
GuiTextEntry* GuiTextEntry::make() { return gFactory ? gFactory() : nullptr; }

}  // namespace vireo::gui
