// The sound system's view of the running game (engine/sound/Sound.h SoundScene): the party as the
// listener; where doors (indoors), world objects, actors and decorations (indoors and outdoors)
// are; the listener frame; the decorations' ambient sounds from their kinds' descriptions and
// their dawn and dusk countdowns; the open screen; the party clock's hour; and the current map's
// music track and room from its row of the map statistics.
//
// Owned by the shell, which installs it as `sound_scene` when the program starts.
#pragma once

// Installs the scene as sound_scene.
void register_sound_scene();
