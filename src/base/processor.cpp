#include "base/processor.h"

namespace brax {

#if defined(__SSE2__)
const bool processorHasSse2 = true;
#elif defined(__i386__)
const bool processorHasSse2 = (__builtin_cpu_init(), __builtin_cpu_supports("sse2"));
#else
const bool processorHasSse2 = false;
#endif

}  // namespace brax
