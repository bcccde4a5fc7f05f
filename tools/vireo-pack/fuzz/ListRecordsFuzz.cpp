// Arbitrary bytes as a file list: the records the file-list reader takes, written again by
// the list writer, read back the same.
#include <cstdlib>
#include <vector>

#include "PackWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<vireo::pack::ListRecord> records;
    if (!vireo::pack::readFileListRecords(std::vector<std::uint8_t>(data, data + size), &records)) return 0;
    std::vector<std::uint8_t> list;
    std::string error;
    if (!vireo::pack::buildFileList(records, &list, &error)) return 0;
    std::vector<vireo::pack::ListRecord> again;
    if (!vireo::pack::readFileListRecords(list, &again) || again.size() != records.size()) std::abort();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (again[i].id != records[i].id || again[i].text != records[i].text) std::abort();
    return 0;
}
