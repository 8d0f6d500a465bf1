/*
 * Plays movies stored in two archive files, either over the full screen or as a picture inside the
 * game's own drawing buffer. open_archives loads each archive's directory, and the open methods
 * look a name up there and open the movie as a byte range of the archive file. One movie is open
 * at a time: prepare pauses the game timer and the CD, and close ends that pause. play_fullscreen
 * runs its own message loop until the movie ends or is aborted, while a house movie leaves its
 * pacing to the caller through house_frame_due and show_house_frame. Showing a frame can close the
 * movie, so its handle must be tested again afterwards.
 */
#include "engine/video/VideoPlayer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/data/ByteReader.h"
#include "engine/data/LODFile.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/input/Mouse.h"
#include "engine/sound/Sound.h"
#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "plat/clock.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "plat/msgbox.h"
#include "plat/window.h"

CVideoPlayer video_player;
VideoShell* video_shell = nullptr;

namespace {

constexpr const char* kVideoFileError = "Video File Error";
constexpr const char* kSmackerError = "Smacker Error";

void box(const char* text, const char* caption) { plat::MessageBox(main_window, text, caption, plat::MB_OK); }

void set_ui_state(int32_t state) {
  if (video_shell) video_shell->set_ui_state(state);
}

int32_t current_ui_state() { return video_shell ? video_shell->ui_state() : 0; }

// The name with an extension, cut to the directory's name field.
std::string with_extension(const char* name, const char* extension) {
  std::string file = std::string(name ? name : "") + extension;
  return file;
}

}  // namespace

CVideoPlayer::CVideoPlayer() { picture.release(); }

CVideoPlayer::~CVideoPlayer() {
  // Static destruction: the platform's surfaces may be gone (the buffer record's surface is not
  // released); the memory manager outlives every static object.
  if (smacker) plat::movie_close(smacker);
  if (bink) plat::movie_close(bink);
  smacker = bink = nullptr;
  delete bink_buffer;
  bink_buffer = nullptr;
  // The archive files go last, after the movies that were opened on them.
  close_archives();
}

// ---- archives ----

bool CVideoPlayer::read_directory(int archive) {
  FILE* file = archive_file[archive];
  const uint64_t size = archive_size[archive];
  uint8_t count_bytes[4];
  // The directory starts with a four-byte entry count, so a shorter file is refused before
  // anything is read.
  if (size < 4 || std::fseek(file, 0, SEEK_SET) != 0 || std::fread(count_bytes, 1, 4, file) != 4) return false;
  const uint32_t count = ByteReader(count_bytes, 4).u32();
  // The count is compared by division before it is multiplied, so a huge value cannot overflow the
  // product. The second limit bounds the block size, which is cast to int for the allocation.
  if (count > (size - 4) / kEntrySize || count > 0x7FFFFF) return false;
  const size_t bytes = static_cast<size_t>(count) * kEntrySize;
  uint8_t* block = nullptr;
  // An archive with no entries is accepted: its directory stays null, and the loops over
  // entry_count do nothing.
  if (count > 0) {
    block = static_cast<uint8_t*>(memory_manager.alloc(nullptr, static_cast<int>(bytes + 2), "Video dir"));
    if (std::fread(block, 1, bytes, file) != bytes) {
      memory_manager.free(block);
      return false;
    }
    block[bytes] = block[bytes + 1] = 0;
  }
  const uint64_t directory_end = 4 + bytes;
  // Each name must end inside its field, so that comparing it cannot run into the offset. Each
  // offset must lie past the directory and inside the file, so that the length computed in
  // open_entry is above zero.
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = block + static_cast<size_t>(i) * kEntrySize;
    const uint32_t offset = ByteReader(entry + kNameSize, 4).u32();
    if (!std::memchr(entry, 0, kNameSize) || offset < directory_end || offset >= size) {
      memory_manager.free(block);
      return false;
    }
  }
  // The members are set only after every entry has passed. A refused directory has freed its block
  // already, and close_archives must not find it here.
  directory[archive] = block;
  entry_count[archive] = static_cast<int32_t>(count);
  return true;
}

void CVideoPlayer::open_archives() {
  // Starting from the closed state avoids leaking the files on a second call and leaves null
  // handles for the failure path below.
  close_archives();
  // Names the file that could not be used; while it is empty, the next step may run.
  std::string failed;
  archive_file[0] = plat::fopen(kFirstArchive, "rb");
  if (!archive_file[0]) failed = kFirstArchive;
  if (failed.empty()) {
    archive_file[1] = plat::fopen(kSecondArchive, "rb");
    if (!archive_file[1]) {
      failed = kSecondArchive;
      // The other place: the same path inside the CD folder.
      if (sound_system.cd_folder[0]) {
        if (auto path = plat::resolve_path_in(sound_system.cd_folder, kSecondArchive)) {
          archive_file[1] = plat::open_host_file(*path, "rb");
          // Success in the CD folder clears the earlier failure; otherwise the message names the
          // path tried last.
          failed = archive_file[1] ? "" : *path;
        } else {
          failed = std::string(sound_system.cd_folder) + "/anims/tarnis7.vid";
        }
      }
    }
  }
  // The size must be known before read_directory, which checks the offsets against it. A failed
  // ftell gives size 0, which read_directory refuses.
  for (int a = 0; a < 2 && failed.empty(); ++a) {
    std::fseek(archive_file[a], 0, SEEK_END);
    const long end = std::ftell(archive_file[a]);
    archive_size[a] = end > 0 ? static_cast<uint64_t>(end) : 0;
    if (!read_directory(a)) failed = a == 0 ? kFirstArchive : kSecondArchive;
  }
  // Both archives are needed: one failure closes the pair, and with both entry counts at 0 every
  // later lookup finds nothing.
  if (!failed.empty()) {
    close_archives();
    const std::string text = "Can't open file - " + failed;
    box(text.c_str(), kVideoFileError);
  }
}

void CVideoPlayer::close_archives() {
  for (int a = 0; a < 2; ++a) {
    if (archive_file[a]) std::fclose(archive_file[a]);
    archive_file[a] = nullptr;
    archive_size[a] = 0;
    if (directory[a]) memory_manager.free(directory[a]);
    directory[a] = nullptr;
    entry_count[a] = 0;
  }
}

// Searches the archives in order, so a name present in both comes from the first. The first match
// decides: if the platform cannot open that movie, the result is null and the search does not go
// on.
plat::HMOVIE CVideoPlayer::open_entry(const char* file_name) {
  for (int a = 0; a < 2; ++a) {
    for (int32_t i = 0; i < entry_count[a]; ++i) {
      const uint8_t* entry = directory[a] + static_cast<size_t>(i) * kEntrySize;
      if (lod_name_compare(reinterpret_cast<const char*>(entry), file_name) != 0) continue;
      const uint32_t offset = ByteReader(entry + kNameSize, 4).u32();
      // The movie runs to the next entry's offset, or to the end of the file.
      uint64_t end = archive_size[a];
      // The entries need not be sorted by offset, so all of them are scanned for the nearest
      // larger one. With offsets 500, 2000 and 900 in a file of 3000 bytes, the movie at 500 ends
      // at 900 and the one at 2000 ends at 3000.
      for (int32_t j = 0; j < entry_count[a]; ++j) {
        const uint32_t other = ByteReader(directory[a] + static_cast<size_t>(j) * kEntrySize + kNameSize, 4).u32();
        if (other > offset && other < end) end = other;
      }
      return plat::movie_open(archive_file[a], offset, end - offset, file_name);
    }
  }
  return nullptr;
}

// Both kinds share one lookup; the extension that the caller appended decides which movie is
// found.
plat::HMOVIE CVideoPlayer::open_bink(const char* file_name) { return open_entry(file_name); }
plat::HMOVIE CVideoPlayer::open_smacker(const char* file_name) { return open_entry(file_name); }

// ---- opening and closing ----

void CVideoPlayer::prepare() {
  // From here on every failure has to leave through close, or the game timer and the CD stay
  // paused.
  game_timer.pause();
  sound_system.pause_cd();
  // Set before a movie handle exists, because close does nothing while this is 0 and the failure
  // paths rely on it.
  open = 1;
  window = main_window;
  smacker = bink = nullptr;
  house_buffer_open = false;
  blitter_open = false;
  blitter_flags = 0;
  loop = 0;
  abort = 0;
  kind = mode = 0;
  mmx = 1;
  surface_type = 0;
  std::fflush(nullptr);
}

// Recognises the two 16-bit layouts by their exact channel masks. An 8-bit format gives 0
// silently; an unsupported one also gives 0, after a message, and the caller carries on with it.
uint32_t CVideoPlayer::blit_flags_of(const plat::DDPIXELFORMAT& format) {
  if (format.dwRGBBitCount == 8) return 0;
  if (format.dwRGBBitCount == 16 && format.dwRBitMask == 0xF800 && format.dwGBitMask == 0x07E0 &&
      format.dwBBitMask == 0x001F)
    return kBlit565;
  if (format.dwRGBBitCount == 16 && format.dwRBitMask == 0x7C00 && format.dwGBitMask == 0x03E0 &&
      format.dwBBitMask == 0x001F)
    return kBlit555;
  box("Unsupported pixel format.", kSmackerError);
  return 0;
}

// Tries the Bink file first and falls back to the Smacker file of the same name. Returns 0 without
// disturbing the current movie when one is already open.
int CVideoPlayer::open_movie(const char* movie_name, int loop_movie, int double_size) {
  if (open) return 0;
  prepare();
  loop = loop_movie;
  if ((bink = open_bink(with_extension(movie_name, ".bik").c_str()))) {
    kind = 2;
    mode = 2;
    std::snprintf(name, sizeof name, "%s", movie_name);
    plat::movie_set_sound_output(bink, sound_system.driver);
    const plat::MovieInfo& info = plat::movie_info(bink);
    if (!create_bink_buffer(info.width, info.height)) {
      // A movie without a surface cannot be shown; close drops it and also undoes prepare.
      close();
      return 0;
    }
    return 1;
  }
  smacker = open_smacker(with_extension(movie_name, ".smk").c_str());
  if (!smacker) {
    // Closed before the message, so the player is idle again while the modal box waits.
    close();
    const std::string text = "Can't load file - anims\\" + std::string(movie_name ? movie_name : "") + ".smk";
    box(text.c_str(), kSmackerError);
    return 0;
  }
  kind = 1;
  mode = 2;
  std::snprintf(name, sizeof name, "%s", movie_name);
  plat::movie_set_sound_output(smacker, sound_system.driver);
  // The first frame is decoded by the first show.
  uint32_t flags = blit_flags_of(screen.pixel_format);
  // Doubling is fixed here for the whole Smacker movie. Smoothing is added only to a doubled
  // picture, and only when the measured clock reaches the limit.
  if (double_size) {
    flags |= kBlitDouble;
    if (cpu_mhz >= kSmoothingMhz) flags |= kBlitSmooth;
  }
  blitter_flags = flags;
  blitter_open = true;
  return 1;
}

int CVideoPlayer::open_house_movie(const char* movie_name, int loop_movie) {
  if (open) return 0;
  prepare();
  loop = loop_movie;
  const std::string file = with_extension(movie_name, ".smk");
  smacker = open_smacker(file.c_str());
  if (!smacker) {
    close();
    const std::string text = "Can't load " + file;
    CFatalException::report(text.c_str(), __FILE__, __LINE__);
    return 0;
  }
  kind = 1;
  // Mode 1 marks a house movie and 2 one from open_movie; reopen and rewind_house_movie choose
  // their path by it.
  mode = 1;
  std::snprintf(name, sizeof name, "%s", movie_name);
  house_buffer_open = true;
  blitter_flags = blit_flags_of(screen.pixel_format);
  plat::movie_set_sound_output(smacker, sound_system.driver);
  // The volume is derived from the user's sound level; open_movie sets none.
  plat::movie_set_volume(smacker, volume_for_step(user_options.sound_level, 32767));
  // The first frame into the drawing buffer.
  draw_house_picture();
  // The first picture is already drawn, so the next show falls due a full frame period from now.
  house_tick_count = 0;
  return 1;
}

bool CVideoPlayer::create_bink_buffer(int32_t width, int32_t height) {
  release_bink_buffer();
  // Without a DirectDraw object there is no surface to create, and open_movie then closes the
  // movie.
  if (!screen.ddraw) return false;
  // No YUY2 surfaces here: the plain system-memory surface in the display's format.
  plat::DDSURFACEDESC2 description{};
  description.dwSize = sizeof description;
  description.dwFlags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT | plat::DDSD_PIXELFORMAT;
  description.dwWidth = static_cast<plat::DWORD>(width);
  description.dwHeight = static_cast<plat::DWORD>(height);
  // The surface shares the display's format, so the flags that show_bink_frame takes from that
  // format also suit the copy into this surface.
  description.ddpfPixelFormat = screen.pixel_format;
  description.ddsCaps.dwCaps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_SYSTEMMEMORY;
  plat::DirectDrawSurface* surface = nullptr;
  const plat::HRESULT result = screen.ddraw->CreateSurface(&description, &surface, nullptr);
  if (plat::DD_FAILED(result) || !surface) {
    CFatalException::check(result, __FILE__, __LINE__, 0);
    return false;
  }
  auto* b = new BinkSurfaceBuffer();
  b->width = width;
  b->height = height;
  plat::RECT outer{}, client{};
  plat::GetWindowRect(window, &outer);
  plat::GetClientRect(window, &client);
  // Outer size less client size is what the borders and caption take. An outer 646 x 505 around a
  // client 640 x 480 gives 6 x 25, so a 320 x 240 movie needs a window of 326 x 265.
  const int32_t frame_w = (outer.right - outer.left) - (client.right - client.left);
  const int32_t frame_h = (outer.bottom - outer.top) - (client.bottom - client.top);
  b->window_width = width + frame_w;
  b->window_height = height + frame_h;
  b->surface_type = surface_type;
  b->frame_width = frame_w;
  b->frame_height = frame_h;
  plat::POINT origin{0, 0};
  plat::ClientToScreen(window, &origin);
  // Distance from the window's outer corner to its client area, both measured in screen
  // coordinates.
  b->client_offset_x = origin.x - outer.left;
  b->client_offset_y = origin.y - outer.top;
  b->screen_width = plat::GetSystemMetrics(plat::SM_CXSCREEN);
  b->screen_height = plat::GetSystemMetrics(plat::SM_CYSCREEN);
  b->bits = 16;
  b->surface = surface;
  b->window = window;
  b->flags = 0;
  b->last = 1;
  b->offset_x = b->offset_y = 0;
  b->scale_width = width;
  b->scale_height = height;
  bink_buffer = b;
  return true;
}

void CVideoPlayer::release_bink_buffer() {
  if (!bink_buffer) return;
  if (bink_buffer->surface) bink_buffer->surface->Release();
  delete bink_buffer;
  bink_buffer = nullptr;
}

void CVideoPlayer::close() {
  // A repeated call does nothing. Without this test it would resume a timer and a CD that no movie
  // had paused.
  if (!open) return;
  if (bink) {
    // Closing a Bink movie holds the calling thread for 300 milliseconds.
    plat::movie_pause(bink, true);
    plat::Sleep(300);
    plat::movie_close(bink);
    bink = nullptr;
  }
  release_bink_buffer();
  if (smacker) {
    plat::movie_sound_on(smacker, false);
    plat::movie_close(smacker);
    smacker = nullptr;
  }
  house_buffer_open = false;
  blitter_open = false;
  blitter_flags = 0;
  open = 0;
  kind = 0;
  mode = 0;
  name[0] = '\0';
  // With keep_cd_paused set, the CD stays paused after the movie.
  if (!keep_cd_paused) sound_system.resume_cd();
  // Resuming also flushes the key bindings, so keys pressed during the movie do not reach the
  // game, and restarts last_tick, so the movie's length is not counted as game time.
  game_timer.resume();
}

void CVideoPlayer::reset() {
  abort = 0;
  picture.release();
}

void CVideoPlayer::reopen() {
  if (!open) return;
  char remembered[kMovieNameSize];
  // close clears the name and mode and the next prepare clears loop, so all three are saved first.
  // The movie then starts from its beginning, and a mode 2 movie comes back with doubling on.
  std::memcpy(remembered, name, sizeof remembered);
  const int32_t remembered_loop = loop;
  const int32_t remembered_mode = mode;
  close();
  if (remembered_mode == 1)
    open_house_movie(remembered, remembered_loop);
  else if (remembered_mode == 2)
    open_movie(remembered, remembered_loop, 1);
}

// ---- frames ----

bool CVideoPlayer::house_frame_due(int32_t ticks) {
  if (!smacker) return false;
  const plat::MovieInfo& info = plat::movie_info(smacker);
  // A movie without a usable rate is never due and keeps its current picture.
  if (info.rate_num == 0 || info.rate_den == 0) return false;
  const int64_t period = int64_t(kTimerTicksPerSecond) * info.rate_den;
  // Counting ticks times rate against 128 times the rate's denominator avoids fractions. At 15
  // frames a second the period is 128 and each tick adds 15: after 9 ticks the count is 135, a
  // frame is due, and 7 carries over to the next. Negative ticks add nothing.
  house_tick_count += int64_t(std::max(ticks, 0)) * info.rate_num;
  if (house_tick_count < period) return false;
  // One frame a call; a long stall (more than a second behind) starts the count afresh rather
  // than racing to catch up.
  house_tick_count -= period;
  // For that movie one second is 1920 units: a stall of 200 ticks adds 3000, leaves at least 2872
  // after one frame, and is dropped.
  if (house_tick_count > int64_t(kTimerTicksPerSecond) * info.rate_num) house_tick_count = 0;
  return true;
}

bool CVideoPlayer::frame_due() {
  plat::HMOVIE movie = smacker ? smacker : bink;
  // Also false when no movie is open.
  return movie && !plat::movie_wait(movie);
}

uint32_t CVideoPlayer::frame_count() const {
  plat::HMOVIE movie = smacker ? smacker : bink;
  return movie ? plat::movie_info(movie).frames : 0;
}

uint32_t CVideoPlayer::current_frame() const {
  plat::HMOVIE movie = smacker ? smacker : bink;
  return movie ? plat::movie_frame(movie) : 0;
}

bool CVideoPlayer::next_or_close(plat::HMOVIE movie) {
  // Called as the last step of a show, because it may close the movie and so end the handle passed
  // in. A looping movie skips the close and lets movie_next_frame go past the last frame.
  if (plat::movie_frame(movie) >= plat::movie_info(movie).frames && !loop) {
    close();
    return false;
  }
  plat::movie_next_frame(movie);
  return true;
}

// Decodes into the movie's own surface, then blits that to the front. The vertical offset is not
// used on this path.
void CVideoPlayer::show_bink_frame(plat::HWND target, int32_t, int double_size) {
  if (!bink || !bink_buffer) return;
  if (!plat::movie_do_frame(bink)) {
    close();
    return;
  }
  plat::DirectDrawSurface* surface = bink_buffer->surface;
  plat::DDSURFACEDESC2 description{};
  description.dwSize = sizeof description;
  plat::HRESULT locked = surface->Lock(nullptr, &description, plat::DDLOCK_WAIT, nullptr);
  // A lost surface is restored and locked once more; if that fails as well, the frame is given up.
  if (locked == plat::DDERR_SURFACELOST) {
    if (plat::DD_FAILED(surface->Restore())) return;
    locked = surface->Lock(nullptr, &description, plat::DDLOCK_WAIT, nullptr);
  }
  // Returning before next_or_close leaves the movie on this frame, so the next call tries it
  // again.
  if (plat::DD_FAILED(locked)) return;
  bink_buffer->lock_pointer = description.lpSurface;
  bink_buffer->pitch = description.lPitch;
  const uint32_t flags = blit_flags_of(screen.pixel_format);
  // Only the changed rectangles are copied; the surface keeps the rest from earlier frames.
  for (const plat::MovieRect& r : plat::movie_dirty_rects(bink))
    plat::movie_copy_rect(bink, r, description.lpSurface, description.lPitch, bink_buffer->width, bink_buffer->height,
                          bink_buffer->offset_x, bink_buffer->offset_y, flags);
  surface->Unlock(nullptr);
  bink_buffer->lock_pointer = nullptr;
  const int32_t scale = double_size ? 2 : 1;
  plat::RECT destination{0, 0, bink_buffer->width * scale, bink_buffer->height * scale};
  // The front surface uses screen coordinates, so in a window the rectangle moves to the client
  // area. A 320 x 240 movie, doubled, with its client origin at (103, 122) fills 103, 122 to 743,
  // 602.
  if (screen.windowed) {
    plat::POINT origin{0, 0};
    plat::ClientToScreen(target, &origin);
    destination = {origin.x, origin.y, origin.x + destination.right, origin.y + destination.bottom};
  }
  const plat::RECT source{0, 0, bink_buffer->width, bink_buffer->height};
  screen.BlitToFront(&destination, surface, &source, plat::DDBLT_WAIT);
  next_or_close(bink);
}

void CVideoPlayer::show_smacker_frame(plat::HWND target, int32_t offset_y, int double_size) {
  if (!smacker) return;
  // A window without the focus neither decodes nor advances, so the movie waits on its frame.
  if (screen.windowed && plat::GetFocus() != target) return;
  if (!plat::movie_do_frame(smacker)) {
    close();
    return;
  }
  uint16_t* pixels = nullptr;
  int pitch = 0;
  // When the front buffer cannot be locked, the picture is skipped but the movie still advances
  // below, unlike the Bink path.
  if (screen.LockFrontBuffer(&pixels, &pitch) && pixels) {
    const int32_t y = screen.windowed ? 0 : offset_y;
    (void)double_size;  // the blitter's flags carry the doubling
    const plat::MovieInfo& info = plat::movie_info(smacker);
    // Changed rectangles alone would leave holes where the window was uncovered, so a paint
    // request copies the whole frame once.
    if (repaint_) {
      // The pitch counts 16-bit pixels, while the copy takes bytes, hence the doubling.
      plat::movie_copy_rect(smacker, {0, 0, info.width, info.height}, pixels, pitch * 2, HiScreen16::kWidth,
                            HiScreen16::kHeight, 0, y, blitter_flags);
      // Cleared only after a full copy, so a failed lock keeps the request for the next frame.
      repaint_ = false;
    } else {
      for (const plat::MovieRect& r : plat::movie_dirty_rects(smacker))
        plat::movie_copy_rect(smacker, r, pixels, pitch * 2, HiScreen16::kWidth, HiScreen16::kHeight, 0, y,
                              blitter_flags);
    }
    screen.UnlockFrontBuffer();
  }
  next_or_close(smacker);
}

bool CVideoPlayer::draw_house_picture() {
  // Needs an open Smacker movie, which the callers ensure. The result reports decoding only:
  // without a pixel buffer the copy is skipped, yet a decoded frame still returns true.
  screen.Begin2D();
  // The palette a frame brings is applied by the conversion of that frame.
  const bool decoded = plat::movie_do_frame(smacker);
  if (decoded && screen.pixels)
    for (const plat::MovieRect& r : plat::movie_dirty_rects(smacker))
      plat::movie_copy_rect(smacker, r, screen.pixels, screen.pixels_pitch * 2, HiScreen16::kWidth, HiScreen16::kHeight,
                            8, 8, blitter_flags);
  screen.End2D();
  return decoded;
}

void CVideoPlayer::show_house_frame() {
  if (!smacker) return;
  if (!draw_house_picture()) {
    close();
    return;
  }
  next_or_close(smacker);
}

// Runs the movie on to frame n without drawing, closes it in every case and returns the frame
// reached, or 0 when there was no movie.
uint32_t CVideoPlayer::finish_at_frame(uint32_t n) {
  plat::HMOVIE movie = smacker ? smacker : bink;
  if (!movie) {
    close();
    return 0;
  }
  // Keeps the skipped frames from being heard.
  if (smacker) plat::movie_sound_on(smacker, false);
  // Stops at n, at the last frame or at a decoding failure: in a movie of 100 frames, n = 250 ends
  // at 100.
  while (plat::movie_frame(movie) < n && plat::movie_frame(movie) < plat::movie_info(movie).frames) {
    if (!plat::movie_do_frame(movie)) break;
    plat::movie_next_frame(movie);
  }
  // Read before close, which ends the handle.
  const uint32_t reached = plat::movie_frame(movie);
  close();
  return reached;
}

void CVideoPlayer::rewind_house_movie() {
  house_tick_count = 0;
  if (plat::HMOVIE movie = smacker ? smacker : bink) {
    plat::movie_goto_first(movie);
    // A house movie gets its first picture back in the drawing buffer at once; any other is only
    // decoded here and appears with its next show.
    if (smacker && mode == 1)
      draw_house_picture();
    else
      plat::movie_do_frame(movie);
  }
  if (mouse) mouse->held_background = {};
}

void CVideoPlayer::reset_buffer_offset() {
  if (is_open() && bink_buffer) bink_buffer->offset_x = bink_buffer->offset_y = 0;
}

void CVideoPlayer::reload_picture() {
  if (!picture.pixels) return;
  // The extra byte terminates a name that fills its whole field, and the copy outlives the release
  // below.
  char picture_name[sizeof picture.name + 1] = {};
  std::memcpy(picture_name, picture.name, sizeof picture.name);
  // Tries to refill the existing picture first; if that does not finish, the picture is released
  // and loaded anew.
  if (picture.reload_from_lod(icons_archive.file(), picture_name) != PCXImage::kDone) {
    picture.release();
    picture.load_from_lod(icons_archive.file(), picture_name, PCXImage::kModeManager);
  }
}

// ---- the full-screen loop ----

void CVideoPlayer::pump_messages() {
  plat::MSG message{};
  while (plat::PeekMessage(&message, nullptr, 0, 0, plat::PM_REMOVE)) {
    // PeekMessage has already removed the quit message, so no outer loop would see it; the process
    // ends from here.
    if (message.message == plat::WM_QUIT) shutdown_and_exit(0);
    if (message.message == plat::WM_PAINT) {
      // The window shows the movie again whole at its next frame.
      plat::ValidateRect(message.hwnd, nullptr);
      // Only show_smacker_frame uses this; the Bink path blits its whole surface every time.
      repaint_ = true;
      // Messages behind the paint stay queued until the next turn of the loop.
      return;
    }
    plat::TranslateMessage(&message);
    plat::DispatchMessage(&message);
  }
}

// Blocks until the movie is over, and returns at once when the intro or animations are switched
// off.
void CVideoPlayer::play_fullscreen(const char* movie_name, int32_t offset_y, int double_size, int reset_state) {
  // 1.
  if (app_flags & (APP_NO_INTRO | APP_NO_ANIM)) return;
  // 2.
  if (offset_y == 2) offset_y = 0;
  // 3.
  plat::ShowCursor(0);
  // The result is not tested: after a failed open no frame is shown and the loop does not start,
  // but the cursor and interface mode are still restored below.
  open_movie(movie_name, 0, double_size);
  playing_fullscreen = 1;
  y_offset = offset_y;
  if (screen.IsSoftwareRequested()) {
    screen.Begin2D();
    screen.ClearScreen();
    screen.End2D();
  } else {
    screen.ClearScreen();
  }
  set_ui_state(kMovieUiState);
  // The first frame before the loop: a one-frame movie closes at once.
  repaint_ = false;
  if (bink)
    show_bink_frame(window, y_offset, double_size);
  else if (smacker)
    show_smacker_frame(window, y_offset, double_size);
  // 4.
  while (is_open() && !abort) {
    pump_messages();
    if (video_shell) video_shell->front_end_actions();
    // Message handling or the front end's actions may have closed or aborted the movie, so this is
    // checked before its handle is used.
    if (!is_open() || abort) break;
    plat::HMOVIE movie = bink ? bink : smacker;
    if (!plat::movie_wait(movie)) {
      if (bink)
        show_bink_frame(window, y_offset, double_size);
      else
        show_smacker_frame(window, y_offset, double_size);
    } else {
      // The next frame is not due yet; the short sleep keeps the loop from taking the whole
      // processor.
      plat::Sleep(1);
    }
  }
  // 5. An aborted movie is closed here, so that nothing stays open behind the next screen.
  if (abort && bink) plat::Sleep(1000);
  if (is_open()) close();
  // 6.
  if (reset_state == 1) set_ui_state(0);
  playing_fullscreen = 0;
  // Win32 keeps a display count for the cursor, so the hide above needs exactly one matching show.
  plat::ShowCursor(1);
  // Without reset_state, a mode chosen by the front end during the movie is kept; only a leftover
  // movie mode goes back to 0.
  if (current_ui_state() == kMovieUiState) set_ui_state(0);
}
