#include "runtime/replacement_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/error_numbers.h"
#include "runtime/descriptor_posix.h"
#include "runtime/errno_codes_posix.h"
#include "runtime/file_hold_posix.h"
#include "runtime/path_resolution_posix.h"

namespace brax::os {
namespace {

constexpr char kSuffix[] = ".brax-new";
constexpr int kMostReplacements = 4;  // the driver writes one list at a time

struct Replacement {
  int descriptor = -1;  // the new file; -1: the slot is free
  int oldFile = -1;     // the old file, held while we replace it; -1: none
  char path[kResolvedNameCapacity];
  char newPath[kResolvedNameCapacity + sizeof kSuffix];
};

struct ReplacementTable {
  Replacement slots[kMostReplacements];
} replacements;

Replacement* slotOf(int descriptor) {
  for (Replacement& slot : replacements.slots) {
    if (slot.descriptor == descriptor && descriptor >= 0) return &slot;
  }
  return nullptr;
}

void release(Replacement& slot) {
  ::close(slot.descriptor);
  if (slot.oldFile >= 0) ::close(slot.oldFile);
  slot.descriptor = -1;
  slot.oldFile = -1;
}

// A folder that takes no new file; anything else is an error of its own.
bool folderRefusesNewFile(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG || error == ELOOP ||
         error == EEXIST;
}

}  // namespace

std::uint16_t openReplacement(const char* path, int* descriptor, bool* inPlace) {
  *descriptor = -1;
  *inPlace = false;
  Replacement* slot = nullptr;
  for (Replacement& candidate : replacements.slots) {
    if (candidate.descriptor < 0) {
      slot = &candidate;
      break;
    }
  }
  std::size_t length = std::strlen(path);
  struct stat old {};
  bool oldExists = uninterrupted([&] { return ::lstat(path, &old); }) == 0;
  if (slot == nullptr || length >= sizeof slot->path ||
      (oldExists && (!S_ISREG(old.st_mode) || old.st_nlink != 1)) || (!oldExists && errno != ENOENT)) {
    *inPlace = true;
    return 0;
  }
  std::memcpy(slot->path, path, length + 1);
  std::memcpy(slot->newPath, path, length);
  std::memcpy(slot->newPath + length, kSuffix, sizeof kSuffix);

  // The old list is held like any file we write: a program that holds it
  // keeps us out, and another brax sees it held while we replace it.
  int oldFile = -1;
  if (oldExists) {
    oldFile = openDescriptor(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0);
    if (oldFile < 0) return codeFromErrno(errno, path);
    std::uint16_t code = holdExclusively(oldFile, true);
    if (code != 0) {
      ::close(oldFile);
      return code;
    }
  }

  // Left behind by a run that was killed, the new file is taken over (and
  // emptied) once we hold it; while another run holds it, we wait our turn
  // as for a held list.
  int created = openDescriptor(slot->newPath, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW,
                               oldExists ? (old.st_mode & 07777) : 0666);
  if (created < 0) {
    int error = errno;
    if (oldFile >= 0) ::close(oldFile);
    if (folderRefusesNewFile(error)) {
      *inPlace = true;
      return 0;
    }
    return codeFromErrno(error, slot->newPath);
  }
  std::uint16_t code = holdExclusively(created, true);
  if (code == 0 && uninterrupted([&] { return ::ftruncate(created, 0); }) != 0) code = codeFromErrno(errno);
  if (code != 0) {
    ::close(created);
    if (oldFile >= 0) ::close(oldFile);
    return code;
  }
  if (oldExists) {
    // Owner and group only where we may set them (otherwise the new list
    // is ours); the bits after them, as a change of owner clears set-id bits.
    uninterrupted([&] { return ::fchown(created, old.st_uid, old.st_gid); });
    uninterrupted([&] { return ::fchmod(created, old.st_mode & 07777); });
  }
  slot->descriptor = created;
  slot->oldFile = oldFile;
  *descriptor = created;
  return 0;
}

bool isReplacement(int descriptor) { return slotOf(descriptor) != nullptr; }

std::uint16_t finishReplacement(int descriptor) {
  Replacement* slot = slotOf(descriptor);
  if (slot == nullptr) return 0;
  // On disk before it is named: after a crash the name holds the old list
  // or the new one, whole.
  std::uint16_t code = 0;
  if (uninterrupted([&] { return ::fsync(slot->descriptor); }) != 0 && errno != EINVAL)
    code = codeFromErrno(errno);
  if (code == 0 && uninterrupted([&] { return ::rename(slot->newPath, slot->path); }) != 0) {
    code = codeFromErrno(errno, slot->path);
  }
  if (code != 0) uninterrupted([&] { return ::unlink(slot->newPath); });
  release(*slot);
  return code;
}

void dropReplacement(int descriptor) {
  Replacement* slot = slotOf(descriptor);
  if (slot == nullptr) return;
  uninterrupted([&] { return ::unlink(slot->newPath); });
  release(*slot);
}

void dropAllReplacements() {
  for (Replacement& slot : replacements.slots) {
    if (slot.descriptor >= 0) dropReplacement(slot.descriptor);
  }
}

}  // namespace brax::os
