// The error numbers of the run: the pending I/O code of the files, the
// number in a fatal report, and the exit status it leaves. The OS numbers
// among them are the Windows ones, which every platform maps onto.
#pragma once

#include <cstdint>

namespace brax {

enum ErrorNumber : std::uint16_t {
  kNoError = 0,

  // OS numbers, as the file operations store them.
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,  // also a file that another handle holds open
  // A file another program holds: the file seam waits a little for a brief
  // holder and then stores kAccessDenied; never stored itself.
  kSharingViolation = 32,
  kFileExists = 80,
  kHandleDiskFull = 39,  // Windows' other "disk full"
  kDiskFull = 112,       // also a quota met
  kFileTooLarge = 223,   // a file size limit met
  kQuotaExceeded = 1295,
  kNameTooLong = 206,  // the OS number; a fatal report never carries it alone

  // OS numbers 19 to 31 are stored as 150 to 162.
  kOsDeviceOffset = 131,
  kWriteProtected = 150,  // OS 19
  kDriveNotReady = 152,   // OS 21
  kDeviceFailure = 162,   // OS 31, and every POSIX error without a closer match

  // Set by the text files themselves.
  kRecordSizeZero = 2,  // openRecords with record size 0: the text files' own 2, not the OS's
  kDiskReadError = 100,
  kShortWrite = 101,  // fewer bytes written than were buffered
  kFileNotBound = 102,
  kFileNotOpen = 103,
  kNotOpenForInput = 104,
  kNotOpenForOutput = 105,
  kInvalidNumber = 106,

  // Raised by checks and faults.
  kDivisionByZero = 200,
  kRangeCheck = 201,
  kStackOverflow = 202,
  kNoMemory = 203,
  kFloatOverflow = 205,
  kFloatUnderflow = 206,  // a fault's 206; the OS's kNameTooLong is stored only as a pending code
  kInvalidFloatOperation = 207,
  kIntegerOverflow = 215,
  kAccessViolation = 216,
  kProcessorFault = 217,
};

// A write that found no room: a full disk, a quota, a file size limit, or
// fewer bytes taken than were given (how a disk that fills up mid-write
// first shows).
constexpr bool isNoRoom(std::uint16_t code) {
  return code == kShortWrite || code == kDiskFull || code == kHandleDiskFull || code == kFileTooLarge ||
         code == kQuotaExceeded;
}

// The exit status of a run that found no console; no report is written.
constexpr std::uint8_t kNoConsoleStatus = 1;

}  // namespace brax
