// The main exit procedure with the fatal-error report, and the guard that gives the report
// to an end during module start-up, before the main body installs MainExitProc.
#pragma once

void InstallStartupGuard();  // before the first module starts
void InstallMainExitProc();  // the main body's first step
void MainExitProc();
