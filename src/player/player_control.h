// The front end's entry points into the player.
#pragma once

void StartPlaying();  // from position 0, row 0
void StopPlaying();   // needs the song still loaded
