// The demo song's tune: the patterns and the order of the song positions.
#pragma once

#include "song.h"

namespace mkdemo {

// The song with its samples, its patterns and its order table.
Song ComposeDemo();

}  // namespace mkdemo
