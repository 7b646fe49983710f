// The utilities module's start routine: error state, saved vectors, cleared screen, banner.
#pragma once

void UtilStart();
