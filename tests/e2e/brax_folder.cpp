/*
 * Sets up a scratch folder with its own copy of the executable, runs it there, and reads or sets
 * file modification times.
 */
#include "brax_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "e2e_support.h"

BraxFolder::BraxFolder() : testsupport::ScratchFolder("run") {
  std::filesystem::copy_file(e2e::braxPath(), file("brax"));
}

testsupport::ProcessResult BraxFolder::run() const { return testsupport::runProcess("./brax", {}, path()); }

FileTime modificationTime(const std::string& path) {
  struct stat info {};
  // A failed `stat` yields -1 in both fields instead of an error.
  if (stat(path.c_str(), &info) != 0) return {-1, -1};
  return {static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec};
}

void setModificationTime(const std::string& path, long long seconds, long nanos) {
  // `UTIME_OMIT` leaves the access time as it was.
  struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanos}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}
