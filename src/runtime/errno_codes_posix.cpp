/*
 * Turns an errno value into a stored error number through one switch, where several errno values
 * share a code. Only ENOENT looks further: given a path, it checks the parent folder with stat.
 * The error comes in by value, so that stat may overwrite errno without changing the answer.
 */
#include "runtime/errno_codes_posix.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/error_numbers.h"
#include "runtime/descriptor_posix.h"
#include "runtime/path_resolution_posix.h"

namespace brax::os {
namespace {

bool parentDirectoryExists(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return true;  // the working directory
  char parent[kResolvedNameCapacity];
  // The root keeps its slash: "/a" gives length 1 and "/", while "/a/b" gives 2 and "/a".
  std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
  if (length >= sizeof parent) return false;
  std::memcpy(parent, path, length);
  parent[length] = '\0';
  struct stat status;
  return uninterrupted([&] { return ::stat(parent, &status); }) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::uint16_t codeFromErrno(int error, const char* path) {
  switch (error) {
    case ENOENT:
      return (path != nullptr && !parentDirectoryExists(path)) ? kPathNotFound : kFileNotFound;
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
      return kDiskFull;
    case EEXIST:
      return kFileExists;
    case ENAMETOOLONG:
      return kNameTooLong;
    // Every errno value not listed ends here, 0 included, so call this only after a failure.
    default:
      return kDeviceFailure;
  }
}

}  // namespace brax::os
