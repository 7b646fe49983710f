// The oscilloscope view: traces of channels 1 to 4 straight into display memory.
#pragma once

void DrawScopes();
