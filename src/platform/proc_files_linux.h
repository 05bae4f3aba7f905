// Linux's process file system (/proc), whose links only the kernel can
// follow (proc_files_linux.cpp). Another Unix answers for its own.
#pragma once

namespace brax::os {

// Whether the held folder `folder` lies in /proc (or another mount of that
// file system).
bool inProcFiles(int folder);

}  // namespace brax::os
