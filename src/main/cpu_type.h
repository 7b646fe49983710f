// The processor test: 0 = 8086, 1 = 8088, 2 = 80286, 3 = 80386, 4 = 80486 or later.
#pragma once

#include <cstdint>

uint16_t GetCPUType();
