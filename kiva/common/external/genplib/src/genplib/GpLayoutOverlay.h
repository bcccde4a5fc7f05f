// The optional GENP description of the per-map scene data sheet's layer tables. When one is
// loaded the sheet reads its layer values from it instead of from its own binary table. The
// tree lives in a private linear heap; load and release run on the sheet's loading thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include <genplib/GpObj.h>
#include <genplib/GpUtil.h>

namespace GpLayoutKey {
constexpr std::uint32_t kAccuracy = GpUtil::hashNameConst("accuracy");
constexpr std::uint32_t kLayers = GpUtil::hashNameConst("layers");
constexpr std::uint32_t kId = GpUtil::hashNameConst("id");
constexpr std::uint32_t kOffset = GpUtil::hashNameConst("offset");
constexpr std::uint32_t kSize = GpUtil::hashNameConst("size");
constexpr std::uint32_t kScale = GpUtil::hashNameConst("scale");
constexpr std::uint32_t kFormat = GpUtil::hashNameConst("format");
constexpr std::uint32_t kInherited = GpUtil::hashNameConst("inherited");
constexpr std::uint32_t kRows = GpUtil::hashNameConst("rows");
constexpr std::uint32_t kColumns = GpUtil::hashNameConst("columns");
constexpr std::uint32_t kStartId = GpUtil::hashNameConst("startId");
}  // namespace GpLayoutKey

class GpLayoutOverlay {
public:
    // 0x6000 bytes in the 32-bit build; objects hold twice as many pointer bytes here.
    static constexpr std::size_t kHeapSize = 0x6000 * (sizeof(void*) / 4);

    // Parses a document. True when it holds a dictionary root whose known keys all have usable
    // types ("layers" a list of dictionaries, numbers where numbers belong); otherwise reports,
    // keeps no overlay and returns false, and the sheet reads its own table. Loading while an
    // overlay is loaded is a caller's error and stops the program.
    static bool load(const void* data, std::size_t length);
    // Frees the tree. Every handle taken from it must be gone by then, else the program stops.
    static void release();
    static bool loaded();
    static const GpVar& root();  // empty when none is loaded

    // Typed reads of a dictionary entry that accept the type families the loader checked:
    // integers from GP_INT or GP_UINT, numbers also from GP_FLOAT, flags from GP_BOOL or an
    // integer. False (out untouched) when dict is not a dictionary or the key is absent.
    static bool readInt(const GpVar& dict, std::uint32_t key, std::int32_t* out);
    static bool readFloat(const GpVar& dict, std::uint32_t key, float* out);
    static bool readBool(const GpVar& dict, std::uint32_t key, bool* out);
};
