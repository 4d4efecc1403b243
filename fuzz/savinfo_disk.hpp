// The FAT12 disk that the change report's fuzz target starts from (base 1
// of its input, savinfo_fuzz.cpp), and on which its seeds' sessions run
// (make_seeds.cpp).
#pragma once

#include "support/fat12_disk.hpp"

namespace savtools::fuzz {

// A 720 KB disk with no BPB holding A.TXT (1,500 bytes in clusters 2 and
// 3) and the folder D (cluster 4) with B.TXT in it (10 bytes in cluster
// 5).  Each sector of those clusters holds a letter of its own, but for
// D's entries.
const testing::Fat12Disk& savinfo_fuzz_disk();

}  // namespace savtools::fuzz
