// The video player `video_player` (CVideoPlayer): the game's movies from the two movie archives
// "anims\velcor7.vid" and "anims\tarnis7.vid", played through the platform's movie service
// (plat/movie.h). Two uses: full-screen movies (the logos, the intro, the defeat and ending
// movies), played to their end in a message loop of their own (play_fullscreen), and house
// movies, small looping movies inside the building screens whose frames the game loop decodes
// into the 2D drawing buffer at (8, 8) one at a time (show_house_frame). A movie "%s.bik" is
// played on the Bink path (a system-memory surface in the display's format, blitted to the front
// buffer), a movie "%s.smk" on the Smacker path (changed rectangles converted straight into the
// locked front buffer, or into the drawing buffer for house movies). Only one movie is open at a
// time.
//
// Owned by the engine: built by static construction; the sound system's start-up opens the
// archives (start-up opens them itself when sound is off) and its shutdown closes them. Callers:
// the logo and end-screen sequences (game/Show.h), the game loop (house frames, the defeat), the
// window procedure (abort, reopen after the window toggle, restart after activation), the
// front-end dispatcher (Escape), the frame composition (whether a movie is open) and the
// interface (the map-exit dialog's house movie).
//
// What the player needs of the layers above it (the interface state, the front-end dispatcher
// that runs inside the movie loop) it asks of `video_shell`, which the shell installs. Without
// one those steps are skipped.
//
// Movie archive file (little-endian): u32 count; count entries of 44 bytes {char name[40]
// (zero-terminated within the field, with the extension), u32 offset}; then the movies. A
// movie's bytes run from its offset to the next larger offset of the directory, or to the end of
// the file. A directory whose count does not fit the file, or with a name not ended within its
// 40 bytes or an offset outside the file, is refused as if the file could not be opened.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <cstdio>

#include "engine/data/PCXImage.h"
#include "plat/movie.h"
#include "plat/surface.h"
#include "plat/types.h"

// The steps of the movie loop that belong to the layers above the engine.
class VideoShell {
 public:
  virtual ~VideoShell() = default;
  // The interface's current screen (`ui_state`).
  virtual int32_t ui_state() const = 0;
  virtual void set_ui_state(int32_t state) = 0;
  // The front-end action dispatcher, once per turn of the movie loop.
  virtual void front_end_actions() = 0;
};
extern VideoShell* video_shell;

// The interface state of a full-screen movie.
constexpr int32_t kMovieUiState = 16;

// The record the Bink path keeps of its buffer surface.
struct BinkSurfaceBuffer {
  int32_t width = 0, height = 0;                // the movie's size
  int32_t window_width = 0, window_height = 0;  // the movie plus the window's frame
  int32_t surface_type = 0;
  void* lock_pointer = nullptr;
  int32_t pitch = 0;
  int32_t client_offset_x = 0, client_offset_y = 0;
  int32_t frame_width = 0, frame_height = 0;
  int32_t screen_width = 0, screen_height = 0;
  int32_t bits = 16;
  plat::DirectDrawSurface* surface = nullptr;
  plat::HWND window = nullptr;
  uint32_t flags = 0;
  int32_t last = 1;
  int32_t offset_x = 0, offset_y = 0;           // BinkBufferSetOffset
  int32_t scale_width = 0, scale_height = 0;    // BinkBufferSetScale
};

class CVideoPlayer {
 public:
  static constexpr int kEntrySize = 44;
  static constexpr int kNameSize = 40;
  static constexpr int kMovieNameSize = 64;
  static constexpr const char* kFirstArchive = "anims\\velcor7.vid";
  static constexpr const char* kSecondArchive = "anims\\tarnis7.vid";
  static constexpr uint32_t kBlit565 = 0xC0000000u;
  static constexpr uint32_t kBlit555 = 0x80000000u;
  static constexpr uint32_t kBlitDouble = 2;
  static constexpr uint32_t kBlitSmooth = 4;
  static constexpr uint32_t kSmoothingMhz = 165;

  CVideoPlayer();
  ~CVideoPlayer();
  CVideoPlayer(const CVideoPlayer&) = delete;
  CVideoPlayer& operator=(const CVideoPlayer&) = delete;

  // The two archives and their directories. A failure shows "Can't open file - %s" under
  // "Video File Error" and leaves both empty.
  void open_archives();
  void close_archives();
  // Before every open: pause the game timer and the CD music, mark a movie open, clear the
  // handles and flags (the abort flag too).
  void prepare();
  // A full-screen movie: "%s.bik", else "%s.smk". Nonzero on success; refused while a movie is open.
  int open_movie(const char* name, int loop, int double_size);
  // A house movie "%s.smk", its first frame decoded into the drawing buffer at (8, 8).
  int open_house_movie(const char* name, int loop);
  // The entry of that file name (with its extension) in the first archive, else the second;
  // null when absent or when its bytes are no movie.
  plat::HMOVIE open_bink(const char* file_name);
  plat::HMOVIE open_smacker(const char* file_name);
  void play_fullscreen(const char* name, int32_t y_offset, int double_size, int reset_state);
  void show_bink_frame(plat::HWND window, int32_t y_offset, int double_size);
  void show_smacker_frame(plat::HWND window, int32_t y_offset, int double_size);
  void show_house_frame();
  // Runs the open movie silently up to frame n (its last at most), then closes it. The frame it
  // stopped at (0 when none was open).
  uint32_t finish_at_frame(uint32_t n);
  // Back to frame 1 (decoded; a house movie's into the drawing buffer at (8, 8)), and the held
  // item's kept background forgotten.
  void rewind_house_movie();
  // After a display change: the open movie again from its start.
  void reopen();
  bool is_open() const { return smacker != nullptr || bink != nullptr; }
  bool smacker_open() const { return smacker != nullptr; }
  void close();
  // The front end's Escape on the movie screen: abort flag clear, picture released.
  void reset();

  // The open movie's next frame is due.
  bool frame_due();
  // A house movie's pacing on the game clock: the game loop passes the ticks (1/128 s) of each of
  // its frames, and the movie's next frame is due once they add up to one frame's time at the
  // movie's rate. Tied to the loop's own clock rather than to the time the platform reads, the
  // movie shows the same frame at the same point of a scripted run however long the machine took.
  bool house_frame_due(int32_t ticks);
  // The number of frames of the open movie (0 when none is open).
  uint32_t frame_count() const;
  // The frame the open movie shows next (0 when none is open).
  uint32_t current_frame() const;
  // A key or a click may cut the movie short: a full-screen movie plays, or the picture holds
  // pixels.
  bool may_be_cut_short() const { return playing_fullscreen != 0 || picture.pixels != nullptr; }
  void request_abort() { abort = 1; }
  // The window moved: the Bink buffer's offset back to (0, 0).
  void reset_buffer_offset();
  // After a pixel-format change: the picture again from the icons archive, when it holds pixels.
  void reload_picture();

  // The conversion flags of a pixel format: 0 for 8 bits, kBlit565 or kBlit555 for the two 16-bit
  // layouts; any other shows "Unsupported pixel format." under "Smacker Error" and gives 0.
  static uint32_t blit_flags_of(const plat::DDPIXELFORMAT& format);

  PCXImage picture;
  plat::HMOVIE smacker = nullptr;
  bool house_buffer_open = false;  // the house movie's buffer on the drawing buffer
  uint32_t blitter_flags = 0;      // the blitter, 0 when none is open
  bool blitter_open = false;
  uint8_t* directory[2] = {};      // count x 44 + 2 bytes each, from the memory manager
  int32_t entry_count[2] = {};
  FILE* archive_file[2] = {};
  uint64_t archive_size[2] = {};
  int32_t y_offset = 0;
  int32_t surface_type = 0;
  int32_t open = 0;
  int32_t playing_fullscreen = 0;
  int32_t mmx = 0;
  int32_t loop = 0;
  int32_t abort = 0;
  plat::HWND window = nullptr;
  plat::HMOVIE bink = nullptr;
  BinkSurfaceBuffer* bink_buffer = nullptr;
  int32_t kind = 0;  // 1 Smacker, 2 Bink
  int32_t mode = 0;  // 1 house movie, 2 full-screen movie
  char name[kMovieNameSize] = {};
  bool keep_cd_paused = false;
  // The house movie's ticks since its last frame, times its frame rate's numerator.
  int64_t house_tick_count = 0;

 private:
  plat::HMOVIE open_entry(const char* file_name);
  bool read_directory(int archive);
  bool create_bink_buffer(int32_t width, int32_t height);
  void release_bink_buffer();
  void pump_messages();
  bool next_or_close(plat::HMOVIE movie);
  // Decodes the house movie's current frame into the drawing buffer at (8, 8); false on an error.
  bool draw_house_picture();
  bool repaint_ = false;  // the window was exposed: the next Smacker frame is copied whole
};

extern CVideoPlayer video_player;
