/*
 * Maps errno values to stored error numbers through one switch, with several causes sharing a
 * number where the stored set is coarser.
 */
#include "platform/errno_codes_posix.h"

#include <cerrno>

#include "base/error_numbers.h"

namespace brax::os {
std::uint16_t codeFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EWOULDBLOCK:  // a lock held by another open: a sharing violation
      return kAccessDenied;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EROFS:
      return kWriteProtected;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case EFBIG:
      return kFileTooLarge;
    case EEXIST:
      return kFileExists;
    case ENAMETOOLONG:
      return kNameTooLong;
    // Whatever has no case of its own lands here, such as EIO, or the ELOOP that followLinks
    // passes for too many links.
    default:
      return kDeviceFailure;
  }
}

}  // namespace brax::os
