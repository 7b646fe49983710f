// The oscilloscope view: traces of channels 1 to 4 straight into display memory.
#pragma once

// Enter's set-up of the view: banner off, 16 frames a second, background and palette shown.
void SetUpScopeView();
void DrawScopes();
