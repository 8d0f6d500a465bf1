// The two views of the level seen from above, drawn into the display's 2D buffer: the minimap in
// the game screen's corner (every frame) and the map book's automap. Indoors both draw the outline
// lines the party has seen (the minimap shaded by height, the automap in black) and mark lines as
// seen while they draw; outdoors both show the map's overview picture (`map_picture`), the
// automap darkened where the party has not been. Both draw the party's arrow and the decorations
// whose event has run. Their zooms and centres are `automap_view`'s (world/Automap.h).
//
// Owned by the interface. The frame composition calls draw_minimap, the map book's page calls
// draw_automap, the dispatcher's actions 367 and 368 call zoom_minimap. Main thread only, inside
// the 2D phase.
#pragma once
#include <cstdint>

// The minimap into the rectangle from (x1, y1) to (x2, y2): x2 - x1 must be 137 and y2 - y1 117
// (the size of its outdoor cache); any other size draws nothing and writes a line to the error
// log. `zoom` is the 16.16 scale (automap_view.minimap_zoom); with `view_changed` the outdoor
// picture is resampled, otherwise the cache is copied. The frame calls it with (488, 16, 625, 133).
void draw_minimap(int x1, int y1, int x2, int y2, int32_t zoom, bool view_changed);

// The automap with automap_view's zoom and centre into the rectangle from (x1, y1) to (x2, y2),
// both corners inclusive: at most 384 x 384 pixels (x2 - x1 + 1 and y2 - y1 + 1 from 1 to 384);
// any other size draws nothing and writes a line to the error log. The map book calls it with
// (97, 49, 361, 313).
void draw_automap(int x1, int y1, int x2, int y2);

// Actions 367 (in) and 368 (out), in the game view only: the party's rebuild flag, the button's
// press feedback, and the minimap zoom doubled or halved within its bounds.
void zoom_minimap(bool in);
