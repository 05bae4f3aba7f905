/*
 * Sets the x87 unit by inline assembly; on other processors it does nothing.
 */
#include "process/float_setting.h"

#include <cstdint>

namespace brax {

void loadFloatSetting() {
#if defined(__x86_64__) || defined(__i386__)
  const std::uint16_t controlWord = 0x1332;
  asm volatile("fninit\n\tfldcw %0" : : "m"(controlWord));
#endif
}

}  // namespace brax
