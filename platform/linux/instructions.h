// Which instructions the scans of the database's bytes use: SSE2, 16 or 64
// bytes at a time, where the target has it, or portable code, as on any
// target. The tests and the bench run both where both are built.
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>
#endif

enum class Instructions { vector, portable };

#ifdef __SSE2__
constexpr Instructions target_instructions = Instructions::vector;
#else
constexpr Instructions target_instructions = Instructions::portable;
#endif
