// The pictures, palettes and sprites of the VGA views, loaded once at start-up.
#pragma once

#include "graphics/picture.h"
#include "resource/resource_library.h"

extern LibraryFile ResourceLibrary;
extern PictureRecord ScopesPicture;
extern PaletteBlock ScopesPalette;
extern PaletteBlock SpectrumPalette;
extern PictureRecord LogoPicture;
// By colour set 0..3 (blue, green, red, yellow) and size 1..7; size 0 is unused.
extern PictureRecord Sprites[4][8];

void ViewResourcesStart();  // program-start values; part of the main module's start
void LoadViewResources();
