// Linux's process file system (/proc), whose links only the kernel can
// follow (proc_files_linux.cpp). Another Unix answers for its own.
#pragma once

namespace brax::os {

// Whether `folder` lies in /proc (or another mount of that file system).
bool inProcFiles(const char* folder);

}  // namespace brax::os
