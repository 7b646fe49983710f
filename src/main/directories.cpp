/*
 * Records the program's own directory, with its closing backslash or colon, and the current
 * directory when called.
 */
#include "main/directories.h"

#include <string>

#include "platform/dos/dos_services.h"

pc::PString<67> ProgramDir;
pc::PString<67> StartDir;

void SaveDirectories() {
  std::string Path = pc::ParamStr(0);
  size_t End = Path.find_last_of("\\:");
  ProgramDir = End == std::string::npos ? std::string() : Path.substr(0, End + 1);
  StartDir = pc::GetDir(0);
}
