// The file seam's calls that Linux alone offers; os_file_posix.cpp has the
// rest. Another Unix supplies its own startWriteback (os_file_platform.h).
#include <fcntl.h>

#include "os/os_file_platform.h"

namespace brax::os {
namespace {

int descriptorOf(Handle handle) { return static_cast<int>(handle); }

}  // namespace

void startWriteback(Handle handle, std::int64_t offset, std::int64_t length) {
  // Errors are left to the fsync that puts the list in place.
  ::sync_file_range(descriptorOf(handle), static_cast<off_t>(offset), static_cast<off_t>(length),
                    SYNC_FILE_RANGE_WRITE);
}

}  // namespace brax::os
