/*
 * Writes one record into its fixed-size slot: the encoded sector number fills the header, and the
 * sector's data follows right after it.
 */
#include "savtools/sav_format.hpp"

#include <algorithm>

namespace savtools {

void encode_record(const SectorRecord& record,
                   std::span<std::byte, RECORD_SIZE> out) noexcept {
  encode_sector_number(record.sector, out.first<HEADER_SIZE>());
  std::ranges::copy(record.data, out.subspan<HEADER_SIZE, SECTOR_SIZE>().begin());
}

}  // namespace savtools
