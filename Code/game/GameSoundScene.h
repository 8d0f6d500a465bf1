// The sound system's view of the running game (engine/sound/Sound.h SoundScene): the party as the
// listener, the positions of doors and decorations of the indoor level, the listener frame, the
// decorations' dawn and dusk countdowns, the open screen and the party clock's hour.
//
// Owned by the shell, which installs it as `sound_scene` when the program starts. Sources whose
// components are not built yet have no position (actors, world objects); decorations have no
// ambient sound and maps no music row until their tables exist.
#pragma once

// Installs the scene as sound_scene.
void register_sound_scene();
