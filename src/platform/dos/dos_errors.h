// DOS's error codes, as INT 21h gives them in AX with the carry flag set.
#pragma once

#include <cstdint>

namespace pc::dos {

enum ErrorCode : uint16_t {
  kNoError = 0,
  kInvalidFunction = 1,     // no such function, or no such sub-function
  kFileNotFound = 2,        // the last part of the path is not there
  kPathNotFound = 3,        // a folder on the way is not there, or is no folder
  kTooManyOpenFiles = 4,    // no handle is free
  kAccessDenied = 5,        // the file may not be read or written so, or is a folder
  kInvalidHandle = 6,       // the handle is not open
  kInvalidAccessCode = 12,  // an open mode other than read, write or both
  kInvalidDrive = 15,       // no such drive
  kNoMoreFiles = 18,        // a search has nothing (more) to give
  kReadFault = 30,          // the device could not deliver the data
};

}  // namespace pc::dos
