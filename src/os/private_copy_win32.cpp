// A list written in place on Windows is written directly, as ever: no
// private file is made for it (replacement_platform.h).
#include "base/error_numbers.h"
#include "os/replacement_platform.h"

namespace brax::os {

Handle createPrivateFile(const Place& /*place*/) { return kNoHandle; }

std::uint16_t copyIntoPlace(Handle /*copy*/, Handle /*list*/, bool* cut) {
  *cut = false;
  return kAccessDenied;  // never asked: there is no private file
}

}  // namespace brax::os
