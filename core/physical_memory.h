// The machine's memory, by which the editor bounds what it holds in flight or ahead.
#pragma once

#include <cstdint>

// The physical memory of the machine in bytes, or 0 when it cannot be told.
uint64_t PhysicalMemory();
