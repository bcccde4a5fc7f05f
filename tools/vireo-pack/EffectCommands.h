// vireo-pack vfxmodel TEXT OUT: an effect model file ("vfxm", version 4) from a record list,
// written through the effect resource writer of the writers library and read back through
// the effects engine's object reader and in-place view before the file is written. Text
// form, one item a line ('#' starts a comment, blank lines are skipped):
//   order little|big
//   name <type 0, 1 or 3-8> <text>
//   shader <word> <index> <byte> [<index>...]
//   material <word> <blend> <flag> <unused> <cull> <depth-off> <indexA> <indexB>
//     pair <index> <index>                     (of the material above)
//     float <name index> <value>...            (1-4 or 6+ values)
//     texture <name index> <type> <count> <third>
//   vertexbuffer <word> <stride> <indexA> <indexB>
//     element <type> <count> <semantic> <offset>
//     vertex <component>...                    (every element's components in order)
//   indexbuffer <word> <material> <primitive> <index>...
//   sprite <word> <index>...
//   modelbuffer <word> <f1> ... <f6> <index> [<index> <index>]...
//   nodevalue <b0> <b1> <b2> <word> <18 floats> <indexA> <indexB> <indexC>
//   node <word> <indexA> <indexB> <indexC> <byte> [<child>...]
//   declaration <index>
// Refused, with the file and line and no output file: an unknown item, a missing or extra
// column, a value that is no number or does not fit its field, a sub-item without its
// record, an element past its stride, a vertex with the wrong number of components, and a
// file the engine's reader refuses.
//
// checkVfxModel answers why the engine's readers refuse an effect model file ("" when
// both the object reader and the in-place view, or for versions 1 and 2 the conversion
// loader, read it). With build, the model is also built as the effect model resource builds
// it (on the render device, so the writers ask for it and the data-folder check does not): a
// model the builder refuses is drawn as the dummy cube.
#pragma once
#include <cstdint>
#include <string>

namespace vireo::pack {

int vfxModelCommand(const char* textPath, const char* outPath);
// The render device of the tools' builders and readers: the stand-in (no graphics driver is
// started at build time), created once for the process and finalised at its exit.
void startToolRenderDevice();
std::string checkVfxModel(const std::uint8_t* data, std::uint32_t size, bool build = false);
// "vireo-pack effectleaf": a leaf ("leaf") or leaf-instance ("vins") binary from its text (type,
// version, rid, control ID NAME, actor NAME, item ID REFERENCE LEAFITEM [MEMO], group ID MEMO
// MEMBER...); every item's leaf lists every control and actor. 0, or 1 with one line.
int effectLeafCommand(const char* textPath, const char* outPath);
// Why the engine refuses a "veff" resource binary or plays its stand-in effect, refuses a
// "vtex" or "vmdl" resource binary or draws the dummy texture or
// model for it ("" when it builds its own), or refuses a "leaf" or "vins" binary.
std::string checkEffectResourceBinary(std::uint32_t type, const std::uint8_t* data, std::uint32_t size);
// "vireo-pack veff": an effect resource binary from its text, one item a line ('#' comments):
//   rid NAME | version 28|29 | length FRAMES | flags FLAGS SCREEN CULLING | bounds MIN3 MAX3
//   model NAME | texture NAME                  (references the effect draws with)
//   module NAME [DEPENDENCY...]               (a control module by name; dependencies by index)
//   control MODULE ID [VALUE...]
//   unit FLAGS [CONTROL...]                    (then, of it: key TIME INSTANCE, repeat START LENGTH COUNT)
//   instance UNIT LAYER ORDERING LIFE FLAGS
//   name TEXT VALUE | leaf [ACTOR...]          (the effect's own leaf lists every control)
// Without unit or instance lines, one plain unit and one instance. Written through the
// writers' effect writer and refused unless the effects engine's block check reads it (a
// refused block would play as the stand-in effect). 0, or 1 with one line.
int veffCommand(const char* textPath, const char* outPath);
// "vireo-pack vtex": an effect texture resource ("id NAME", "size W H", "levels N"; A8R8G8B8),
// and "vireo-pack vmdl TEXT MODEL OUT": an effect model resource ("id NAME", "kind 0|1",
// "texture NAME"...) embedding the effect model file MODEL ("vfxm", checked first). Both are
// refused unless the engine would build them rather than its dummy. 0, or 1 with one line.
int vtexCommand(const char* textPath, const char* outPath);
int vmdlCommand(const char* textPath, const char* modelPath, const char* outPath);
// "vireo-pack pkl": an effect package list from its text, one "file ID TYPE PATH" line per
// resource file (ID at most 16 characters, TYPE "veff", "vmdl" or "vtex", PATH with ".*."
// where the platform name goes), the effect last; read back through the package player's
// parser before it is written. 0, or 1 with one line.
int pklCommand(const char* textPath, const char* outPath);
// Why the package player would drop an entry of a package list or play no effect from it
// ("" when every "#file," entry is read and the last one is an effect).
std::string checkPackageList(const std::uint8_t* data, std::size_t size);

}  // namespace vireo::pack
