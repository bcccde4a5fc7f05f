// libFuzzer entry over the package and sheet reader. Input: one kvq sheet package. It must
// map or be refused without touching memory it does not own, and every lookup on a mapped
// sheet must stay inside it. Byte 0 selects the schema: the data's own (mapped in place) or
// a different version (the conversion path).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <app/common/ds/Datasheet.h>

namespace {
const char* const kFields[] = {"iA", "u4B", "f12C", "sD", "s3E", "fF", "u8G"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::ds;
    if (size < 1 || size > (1u << 20)) return 0;
    const bool convert = data[0] & 1;
    std::uint8_t* package = new std::uint8_t[size - 1 + 1];
    std::memcpy(package, data + 1, size - 1);
    DatasheetSchema schema{convert ? 0x12345678u : 0u, 28, kFields, nullptr, 7};
    DatasheetBody body;
    if (body.map("fuzz", package, std::uint32_t(size - 1), false, schema) == 0) {
        std::uint32_t sum = 0;
        for (std::int32_t r = 0, n = body.getRowCount(); r < n; ++r) {
            std::uint32_t length = 0;
            const std::uint8_t* record = body.getRowData(r, &length);
            if (!record) continue;
            FixedName name;
            body.getRowName(&name, r);
            sum += body.findRowIndex(name) == r;
            for (std::uint32_t w = 0; w < body.recordSize() / 4 && 4 * w + 4 <= length; ++w)
                sum += std::uint32_t(std::strlen(body.text(readRecordWord(record, w))));
            for (std::int32_t c = 0; c < 4; ++c) sum += std::uint32_t(std::strlen(body.getArrayString(c, r)));
        }
        const char* title = body.sheetName();
        if (title) sum += std::uint32_t(std::strlen(title));
        (void)sum;
    } else {
        delete[] package;
    }
    return 0;
}
