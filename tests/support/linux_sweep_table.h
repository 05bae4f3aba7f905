// The Linux fault sweep's rows (tests/e2e/fault_sweep_test.cpp): for each
// kind of call the preloaded injector counts (tests/inject/
// fault_inject_posix.cpp) and each error, how the run ends whose k-th call
// of that kind fails. The outcomes (sweep_table.h): "whole", both lists
// converted as in the clean run; "event N", slot N kept its old list and
// showed its event; "older day", the newest day file counted as absent and
// the older one converted; "BRAX.CFG's event", the run found no
// settings; "made as out2.lst", slot 2's list written under the
// spelling BRAX.CFG gives beside the old OUT2.LST (the look-up of the
// existing name failed); "no log", the run ended without the log's End
// entry; "report N", the report with error N. A new call kind in the seam
// gets its rows here (the sweep fails until it has them and prints the rows
// its runs gave), and docs/DEVELOPING.md shows this table.
#pragma once

#include "sweep_table.h"

namespace testsupport {

inline const sweeptable::Row kLinuxSweep[] = {
    {"open", "EIO ENOSPC EACCES EAGAIN EINTR", "1-3 whole"},
    {"read", "EIO", "1-2 whole, 3-7 report 162"},
    {"read", "ENOSPC", "1-2 whole, 3-7 report 112"},
    {"read", "EACCES EAGAIN", "1-2 whole, 3-7 report 5"},
    {"read", "EINTR", "1-7 whole"},
    {"write", "EIO ENOSPC EACCES EAGAIN short", "1 report 101, 2 event 1, 3 report 101, 4 event 2, 5-6 report 101"},
    {"write", "EINTR", "1-6 whole"},
    {"lseek", "EIO", "1-6 report 162, 7 no log, 8 report 162"},
    {"lseek", "ENOSPC", "1-6 report 112, 7 no log, 8 report 112"},
    {"lseek", "EACCES EAGAIN", "1-6 report 5, 7 no log, 8 report 5"},
    {"lseek", "EINTR", "1-8 whole"},
    {"fstat", "EIO", "1-3 whole, 4-7 BRAX.CFG's event, 8 whole, 9-12 report 162, 13-14 whole, 15-16 older day, 17-23 whole, 24-25 no log, 26 whole, 27-28 event 1, 29-30 whole, 31 event 1, 32 whole, 33 event 1, 34 whole, 35-36 event 2, 37-38 whole, 39 event 2, 40-42 whole, 43-44 event 2, 45-46 whole, 47-48 event 2, 49 whole, 50 event 2, 51-53 whole, 54 event 2, 55 whole, 56-57 event 2"},
    {"fstat", "ENOSPC", "1-3 whole, 4-7 BRAX.CFG's event, 8 whole, 9-12 report 112, 13-14 whole, 15-16 older day, 17-23 whole, 24-25 no log, 26 whole, 27-28 event 1, 29-30 whole, 31 event 1, 32 whole, 33 event 1, 34 whole, 35-36 event 2, 37-38 whole, 39 event 2, 40-42 whole, 43-44 event 2, 45-46 whole, 47-48 event 2, 49 whole, 50 event 2, 51-53 whole, 54 event 2, 55 whole, 56-57 event 2"},
    {"fstat", "EACCES EAGAIN", "1-3 whole, 4-7 BRAX.CFG's event, 8 whole, 9-12 report 5, 13-23 whole, 24-25 no log, 26 whole, 27-28 event 1, 29-30 whole, 31 event 1, 32 whole, 33 event 1, 34 whole, 35-36 event 2, 37-38 whole, 39 event 2, 40-42 whole, 43-44 event 2, 45-46 whole, 47-48 event 2, 49 whole, 50 event 2, 51-53 whole, 54 event 2, 55 whole, 56-57 event 2"},
    {"fstat", "EINTR", "1-57 whole"},
    {"flock", "EIO", "1 BRAX.CFG's event, 2 report 162, 3 older day, 4-5 whole, 6 no log, 7 event 1, 8 whole, 9 event 1, 10 event 2, 11 whole, 12-13 event 2, 14 whole, 15 event 2"},
    {"flock", "ENOSPC", "1 BRAX.CFG's event, 2 report 112, 3 older day, 4-5 whole, 6 no log, 7 event 1, 8 whole, 9 event 1, 10 event 2, 11 whole, 12-13 event 2, 14 whole, 15 event 2"},
    {"flock", "EACCES", "1 BRAX.CFG's event, 2 report 5, 3-5 whole, 6 no log, 7 event 1, 8 whole, 9 event 1, 10 event 2, 11 whole, 12-13 event 2, 14 whole, 15 event 2"},
    {"flock", "EAGAIN", "1-8 whole, 9 event 1, 10-14 whole, 15 event 2"},
    {"flock", "EINTR", "1-15 whole"},
    {"fcntl-lock", "EIO", "1 whole, 2 BRAX.CFG's event, 3 whole, 4 report 162, 5 whole, 6 older day, 7-10 whole, 11 no log, 12 whole, 13-14 event 1, 15 whole, 16 event 2, 17-19 whole, 20-22 event 2"},
    {"fcntl-lock", "ENOSPC", "1 whole, 2 BRAX.CFG's event, 3 whole, 4 report 112, 5 whole, 6 older day, 7-10 whole, 11 no log, 12 whole, 13-14 event 1, 15 whole, 16 event 2, 17-19 whole, 20-22 event 2"},
    {"fcntl-lock", "EACCES EAGAIN", "1-13 whole, 14 event 1, 15-21 whole, 22 event 2"},
    {"fcntl-lock", "EINTR", "1-22 whole"},
    {"ftruncate", "EIO ENOSPC EACCES EAGAIN EINTR", "no call"},
    {"futimens", "EIO ENOSPC EACCES EAGAIN EINTR", "1-2 whole"},
    {"rename", "EIO ENOSPC EACCES EAGAIN", "1 event 1, 2 event 2"},
    {"rename", "EINTR", "1-2 whole"},
    {"close", "EIO ENOSPC EACCES EAGAIN EINTR", "1-50 whole"},
    {"fsync", "EIO ENOSPC EACCES EAGAIN", "1 event 1, 2 whole, 3 event 2, 4 whole"},
    {"fsync", "EINTR", "1-4 whole"},
    {"readdir", "EIO ENOSPC EACCES EAGAIN", "1-5 event 1, 6-20 whole, 21-30 no log, 31-40 whole, 41-50 event 1, 51-60 whole, 61-71 event 2, 72-82 whole, 83-104 event 2, 105-115 whole"},
    {"readdir", "EINTR", "1-115 whole"},
    {"unlink", "EIO ENOSPC EACCES EAGAIN EINTR", "no call"},
    {"openat", "EIO", "1-5 BRAX.CFG's event, 6-10 report 162, 11-13 whole, 14-16 older day, 17-24 whole, 25-29 no log, 30-32 event 1, 33-36 whole, 37-39 event 1, 40 whole, 41 event 1, 42 whole, 43-47 event 2, 48-52 whole, 53-61 event 2, 62 whole, 63 event 2, 64 whole, 65 event 2, 66 whole"},
    {"openat", "ENOSPC", "1-5 BRAX.CFG's event, 6-10 report 112, 11-13 whole, 14-16 older day, 17-24 whole, 25-29 no log, 30-32 event 1, 33-36 whole, 37-39 event 1, 40 whole, 41 event 1, 42 whole, 43-47 event 2, 48-52 whole, 53-61 event 2, 62 whole, 63 event 2, 64 whole, 65 event 2, 66 whole"},
    {"openat", "EACCES", "1-5 BRAX.CFG's event, 6-10 report 5, 11-24 whole, 25-29 no log, 30-32 event 1, 33-36 whole, 37-38 event 1, 39-42 whole, 43-47 event 2, 48-52 whole, 53-59 event 2, 60 made as out2.lst, 61 event 2, 62 whole, 63 event 2, 64-66 whole"},
    {"openat", "EAGAIN", "1-5 BRAX.CFG's event, 6-10 report 5, 11-24 whole, 25-29 no log, 30-32 event 1, 33-36 whole, 37-39 event 1, 40 whole, 41 event 1, 42 whole, 43-47 event 2, 48-52 whole, 53-61 event 2, 62 whole, 63 event 2, 64 whole, 65 event 2, 66 whole"},
    {"openat", "EINTR", "1-66 whole"},
    {"unlinkat", "EIO ENOSPC EACCES EAGAIN EINTR", "no call"},
    {"stat", "EIO ENOSPC EACCES EAGAIN", "1-4 whole, 5 older day, 6-7 whole, 8-9 event 1, 10-11 event 2"},
    {"stat", "EINTR", "1-11 whole"},
    {"fchown", "EIO ENOSPC EACCES EAGAIN", "1 whole, 2 event 2"},
    {"fchown", "EINTR", "1-2 whole"},
    {"fchmod", "EIO ENOSPC EACCES EAGAIN", "1 whole, 2 event 2"},
    {"fchmod", "EINTR", "1-2 whole"},
    {"xattr", "EIO ENOSPC EACCES EAGAIN EINTR", "1 whole"},
    {"dup", "EIO ENOSPC EACCES EAGAIN EINTR", "1-2 whole"},
    {"lease", "EIO ENOSPC EACCES EAGAIN EINTR", "1-20 whole"},
    {"readlink", "EIO ENOSPC EACCES EAGAIN EINTR", "no call"},
    {"nanosleep", "EINTR", "no call"},
    {"fallocate", "EIO ENOSPC EACCES EAGAIN EINTR", "no call"},
};

}  // namespace testsupport
