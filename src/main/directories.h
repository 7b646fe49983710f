// The program's own directory and the current directory at start-up.
#pragma once

#include "platform/rtl/pstring.h"

extern pc::PString<67> ProgramDir;
extern pc::PString<67> StartDir;

void SaveDirectories();
