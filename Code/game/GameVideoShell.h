// The video player's view of the shell (engine/video/VideoPlayer.h VideoShell): the interface
// state `ui_state` and the front-end action dispatcher that runs inside the movie loop.
//
// Owned by the shell, which installs it as `video_shell` when the program starts.
#pragma once

// Installs the shell's steps as video_shell.
void register_video_shell();
