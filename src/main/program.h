// The program entry: the modules' start in their order, then the main body.
#pragma once

void QvmodProgram();
