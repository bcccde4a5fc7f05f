// Handlers of the built-in modules, shared between their sources and the module table.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ControlWorks.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Io {
// A forward declaration is enough because the handlers take the printer by pointer. A source that
// calls it has to include Printer.h itself, as LeafControls.cpp does.
class Printer;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls::Local {

using Printer = Common::Io::Printer;

// Value controls.
bool ConstructPosition(void* work);
// The table uses this for root, pure world and local scales and also for ColorRGBA.
bool ConstructScale(void* work);
// Shared by the world position and the world angle; world scale and world colour have their own
// constructs.
bool ConstructWorld(void* work);
bool ConstructScaleWorld(void* work);
bool ConstructColorWorld(void* work);
// One construct for generated positions, angles and scales, which all use GeneratedWork.
bool ConstructGenerated(void* work);
// Also the calc of the non-world scales, so it must not assume that the value is a position.
bool CalcPosition(void* work, std::int32_t step);
bool CalcAngle(void* work, std::int32_t step);
bool CalcColorRGBA(void* work, std::int32_t step);
bool CalcColorRGB(void* work, std::int32_t step);
bool CalcColorPureWorld(void* work, std::int32_t step);
bool CalcColorRoot(void* work, std::int32_t step);
void SecondPassColorRoot(void* work);
bool CalcPositionWorld(void* work, std::int32_t step);
bool CalcAngleWorld(void* work, std::int32_t step);
bool CalcScaleWorld(void* work, std::int32_t step);
bool CalcColorWorld(void* work, std::int32_t step);
// The table pairs the two world event handlers with bit 3 of the event mask.
void EventPositionWorld(void* work, const void* event);
void EventAngleWorld(void* work, const void* event);
std::intptr_t MessagePositionGenerated(void* work, std::uint32_t message, void* argument);
// Used by generated angles and scales; positions need the variant above.
std::intptr_t MessageGenerated(void* work, std::uint32_t message, void* argument);
bool CalcGenerated(void* work, std::int32_t step);
// For the components handlers, out is a Components record passed without its type.
void ComponentsPosition(void* work, void* out);
void ComponentsPositionWorld(void* work, void* out);
bool ConstructMergeSrt(void* work);
bool CalcMergeSrt(void* work, std::int32_t step);
void ComponentsMergeSrt(void* work, void* out);
bool ConstructTurbulence(void* work);
bool CalcTurbulence(void* work, std::int32_t step);
bool CalcCoord2d(void* work, std::int32_t step);
bool ConstructCurrentActor(void* work);
bool LeafConstructLeafActor(void* work, const void* parameter);
bool CalcNothing(void* work, std::int32_t step);
bool DrawConstructNothing(void* work);
void PrintPosition(void* work, Printer* printer);
void PrintPositionWorld(void* work, Printer* printer);
void PrintPositionGenerated(void* work, Printer* printer);
void PrintAngle(void* work, Printer* printer);
void PrintAngleWorld(void* work, Printer* printer);
void PrintAngleGenerated(void* work, Printer* printer);
void PrintScale(void* work, Printer* printer);
void PrintScaleWorld(void* work, Printer* printer);
void PrintScaleGenerated(void* work, Printer* printer);
void PrintColor(void* work, Printer* printer);
void PrintColorWorld(void* work, Printer* printer);
void PrintMergeSrt(void* work, Printer* printer);

// Leaf controls.
bool LeafConstructLife(void* work, const void* parameter);
bool CalcLife(void* work, std::int32_t step);
void CommandLife(void* work, ControlCommand* command);
// A null parameter gives a white leaf; otherwise four floats are copied from it.
bool LeafConstructColor(void* work, const void* parameter);
bool CalcColorLeaf(void* work, std::int32_t step);
// The words of a command carry arguments in and answers out, so a query overwrites what the caller
// put there.
void CommandColor(void* work, ControlCommand* command);
void PrintColorLeaf(void* work, Printer* printer);
bool LeafConstructMatrix(void* work, const void* parameter);
void CommandMatrix(void* work, ControlCommand* command);
void PrintMatrixLeaf(void* work, Printer* printer);
void DebugDrawMatrixLeaf(void* work);
// Serves MatrixLeaf and MatrixSolo2.
void ComponentsClear(void* work, void* out);
bool LeafConstructActorBind(void* work, const void* parameter);
bool CalcActorBind(void* work, std::int32_t step);
void CommandActorBind(void* work, ControlCommand* command);
void EventActorBind(void* work, const void* event);
void PrintActorBind(void* work, Printer* printer);

// Matrix controls.
bool ConstructMatrixRoot(void* work);
// Shared by MatrixLink and MatrixSolo, whose works differ after the sources.
bool ConstructMatrixCheck(void* work);
bool ConstructMatrixLinkEx(void* work);
bool CalcMatrixRoot(void* work, std::int32_t step);
void SecondPassMatrixRoot(void* work);
bool CalcMatrixLink(void* work, std::int32_t step);
void SecondPassMatrixLink(void* work);
bool CalcMatrixLinkEx(void* work, std::int32_t step);
void SecondPassMatrixLinkEx(void* work);
bool CalcMatrixSolo(void* work, std::int32_t step);
void SecondPassMatrixSolo(void* work);
// Called with several work types. What they have in common is a result matrix directly behind the
// header, so that field has to stay first in each of them.
void DebugDrawMatrix(void* work);
void ComponentsMatrixRoot(void* work, void* out);
void ComponentsMatrixLink(void* work, void* out);
void ComponentsMatrixLinkEx(void* work, void* out);
// Owner matrix query: the effect's result matrix for a link that wants a matrix, else null.
void* OwnerMatrixOfLink(void* work, std::uint32_t linkCode);
void PrintMatrixRoot(void* work, Printer* printer);
void PrintMatrixLink(void* work, Printer* printer);
void PrintMatrixSolo(void* work, Printer* printer);
// The indent goes before rows 1 to 3; row 0 is preceded by the address label, and the indent lines
// the others up beneath it.
void PrintMatrixRows(Printer* printer, const Math::Matrix44& m, const char* indent);

// Shared helpers.
const char* CoordinateName(std::uint32_t id);
// The coordinate id of the control owning a value slot (the module's, unless overridden);
// kNoKind when the slot belongs to no control.
std::uint32_t CoordinateOfSlot(const void* slot);
// Takes the start of the work, whereas CoordinateOfSlot takes the address of the value behind the
// header; passing one for the other would read the wrong bytes.
std::uint32_t CoordinateOfWork(const void* work);
// Byte 0 and byte 1 of the control's first data word: the placement type and rotation order.
std::uint8_t ControlDataByte(const void* work, std::uint32_t byte);

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls::Local
