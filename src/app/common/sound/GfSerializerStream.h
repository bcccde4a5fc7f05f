// The sound layer's save stream: its writers (the placed sounds' state) put names and numbers
// through IDataStream, and GfSerializerStream lays them on a save section: names in the
// 14-byte save form of FixedName, integers as big-endian 32-bit words.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace Gf {
class SaveDataSerializer;
}

namespace vireo::sound {

class IDataStream {
public:
    virtual ~IDataStream() = default;
    virtual FixedName readName() = 0;
    virtual std::int32_t readInt32() = 0;
    virtual void writeName(const FixedName& name) = 0;
    virtual void writeInt32(std::int32_t value) = 0;
};

class GfSerializerStream final : public IDataStream {
public:
    // The section is not owned.
    explicit GfSerializerStream(Gf::SaveDataSerializer* section) : section_(section) {}

    FixedName readName() override;
    std::int32_t readInt32() override;
    void writeName(const FixedName& name) override;
    void writeInt32(std::int32_t value) override;

private:
    Gf::SaveDataSerializer* section_;
};

}  // namespace vireo::sound
