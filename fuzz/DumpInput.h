#pragma once
// Flash dumps for the dump parser targets. The first input byte chooses the form: bit 0 clear,
// the rest is the dump as it stands; bit 0 set, the rest fills the fronts of 64 KiB sectors that
// are otherwise erased (0xFF) and end with the BB BB BB BB tail, so short inputs reach the record
// decoding. Bits 1.. pick the record fields of the CSV form.
#include "FuzzSupport.h"

#include <algorithm>
#include <vector>

namespace fuzz
{
constexpr size_t kSectorSize = 0x10000;

inline std::string writeDump(Input& in, const std::string& name)
{
    const uint8_t form = in.byte();
    if (!(form & 1))
        return writeInput(name, in.rest(), in.restSize());
    const size_t room = kSectorSize - 4;
    const size_t sectors = std::max<size_t>(1, (in.restSize() + room - 1) / room);
    std::vector<uint8_t> bytes(sectors * kSectorSize, 0xFF);
    for (size_t s = 0; s < sectors; ++s)
    {
        const size_t from = s * room;
        const size_t n = std::min(room, in.restSize() - std::min(in.restSize(), from));
        std::copy_n(in.rest() + from, n, bytes.begin() + static_cast<std::ptrdiff_t>(s * kSectorSize));
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>((s + 1) * kSectorSize - 4), 4, 0xBB);
    }
    return writeInput(name, bytes.data(), bytes.size());
}
}
