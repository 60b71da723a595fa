// How much memory a computation may still take before the system would swap or end the process.
#pragma once

#include <cstdint>

namespace bigarith {

// Bytes this process can still obtain without swapping: the least of the system's available
// memory, the limit of the process's control group and its address-space limit.
uint64_t AvailableMemoryBytes();

// Throws std::bad_alloc when `bytes` more cannot be had without swapping. Cheap for small
// requests, which are not checked.
void EnsureMemoryFor(uint64_t bytes);

}  // namespace bigarith
