/*
 * Plays the numbered movies and builds the start-up and end-of-game sequences around them. The
 * movie sequences go through Run, which keeps the asynchronous mouse suspended during playback.
 * They share two fields of the video player: abort, cleared before a sequence and tested between
 * the start-up movies, and keep_cd_paused, held while the start-up or the end screen lasts. The
 * end screen gets its figures from summarise_game, which is plain arithmetic on its arguments,
 * then waits for a typed character and queues an action for the interface.
 */
#include "game/Show.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "engine/data/Font.h"
#include "engine/data/LODFile.h"
#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyBindings.h"
#include "engine/sound/Sound.h"
#include "engine/system/Errors.h"
#include "engine/system/GameText.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/video/VideoPlayer.h"
#include "game/CreditsScreen.h"
#include "game/MouseAsyncShell.h"
#include "game/WinMain.h"
#include "interface/UiActionQueue.h"
#include "interface/UiDraw.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "plat/clock.h"
#include "plat/messages.h"

namespace {

struct MovieRow {
  const char* name;
  int32_t y_offset;
  int double_size;
};
// Indexed directly by movie number; row 0 is a filler that Run does not play.
constexpr MovieRow kMovies[8] = {
    {nullptr, 0, 0},        {"pexwoodlogo", 0, 0}, {"quillmark logo", 0, 1}, {"ferrow", 0, 1},
    {"Intro Post", 0, 1}, {"Intro", 0, 1},       {"losegame", 2, 1},       {"end_seq1", 20, 1},
};

// 9:00 of the first day, when a new game starts.
constexpr int64_t kNewGameTime = 138240;


// Bits are numbered from 1, the highest bit of a byte first. Bit 99 is in byte 98 / 8 = 12 with
// mask 0x80 >> 2 = 0x20; bit 100 is its neighbour, 0x10.
bool quest_bit(int n) { return (party.quest_bits[(n - 1) / 8] & (0x80 >> ((n - 1) % 8))) != 0; }

// A full-screen picture of the icons archive drawn at (0, 0) inside the open 2D phase. A missing
// picture draws nothing and is noted in the error log.
void draw_picture(const char* picture_name) {
  if (!icons_archive.file().find(picture_name, false)) {
    const std::string line = std::string("Picture ") + picture_name + " is missing; nothing was drawn";
    write_error_log(line.c_str());
    return;
  }
  PCXImage picture;
  if (picture.load_from_lod(icons_archive.file(), picture_name, PCXImage::kModeManager) == PCXImage::kDone)
    screen.DrawImage(0, 0, &picture);
  // Runs whether or not the load succeeded.
  picture.release();
}

// Drains the window messages; a quit message leaves the program.
void pump_messages() {
  plat::MSG message{};
  while (plat::PeekMessage(&message, nullptr, 0, 0, plat::PM_REMOVE)) {
    if (message.message == plat::WM_QUIT) shutdown_and_exit(0);
    plat::TranslateMessage(&message);
    plat::DispatchMessage(&message);
  }
}

}  // namespace

WinScreenSummary summarise_game(int64_t game_time, const int64_t experience[4]) {
  WinScreenSummary s;
  // A time before the start counts as no play time; cast to unsigned, a negative difference would
  // become enormous. The start value itself is 138240 * 15 / 64 = 32400 seconds, or nine hours.
  const int64_t ticks = game_time > kNewGameTime ? game_time - kNewGameTime : 0;
  // 256 ticks make a game minute: a tick is 0.234375 game seconds (exactly 15 / 64).
  s.seconds = static_cast<uint64_t>(ticks) * 15 / 64;
  s.minutes = s.seconds / 60;
  s.hours = s.minutes / 60;
  s.days = s.hours / 24;
  // The calendar has 28-day months (672 hours) and 12-month years (8064 hours). 10000 hours are
  // 416 days: 1 year, 14 % 12 = 2 months and 416 % 28 = 24 days.
  s.years = s.hours / 8064;
  s.months = s.hours / 672 % 12;
  s.days_of_month = s.days % 28;
  int64_t total = 0;
  for (int i = 0; i < 4; ++i) total += experience[i];
  // A game shorter than a day counts as one day, which also prevents a division by zero.
  const uint64_t play_days = s.days > 0 ? s.days : 1;
  s.score = total > 0 ? static_cast<uint64_t>(total) / play_days : 0;
  return s;
}

void CShow::Run(int number, bool resume_mouse) {
  suspend_mouse_async();
  if (number == 0) {
    CDebugWarning::report("No movie", __FILE__, __LINE__);
  } else if (number >= 1 && number <= 7) {
    const MovieRow& row = kMovies[number];
    video_player.play_fullscreen(row.name, row.y_offset, row.double_size, 1);
  } else {
    CFatalException::report("Invalid movie requested in CShow::Run()", __FILE__, __LINE__);
  }
  // With resume_mouse false the mouse is still suspended on return, and resuming it is left to the
  // caller.
  if (resume_mouse) resume_mouse_async();
}

void CShow::show_intro_and_title() {
  // 1.
  video_player.abort = 0;
  video_player.keep_cd_paused = true;
  // 2.
  if (!skip_logo_movies) {
    screen.ClearAndPresent();
    Run(1, true);
    // Once abort is set the remaining movies are passed over, but the title picture and music
    // below still follow.
    if (!video_player.abort) Run(2, true);
    if (!video_player.abort) Run(3, true);
    if (!video_player.abort) Run(5, true);
  }
  // The switch is used up here, so a further call would play the movies.
  skip_logo_movies = false;
  // 3.
  screen.Begin2D();
  draw_picture("teqtitle.pcx");
  load_ui_fonts();
  draw_caption_box();
  screen.End2D();
  screen.Present();
  // 4.
  restart_title_music();
  // 5.
  video_player.keep_cd_paused = false;
}

void CShow::play_lose_movie() {
  // Clears an abort left over from an earlier sequence.
  video_player.abort = 0;
  Run(6, true);
}

void CShow::show_credits_screen() { run_credits(); }

void CShow::show_win_screen() {
  // 1.
  app_flags &= ~APP_STARTED;
  // Must be cleared again on both ways out: the early return without an ending and the normal end.
  video_player.keep_cd_paused = true;
  video_player.abort = 0;
  sound_system.stop_all();
  screen.ClearAndPresent();
  // 2.
  screen.Begin2D();
  draw_picture("winbg.pcx");
  UiWindow* window = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  // The font belongs to this function, which deletes it after the drawing is done.
  Font* font = Font::load("endgame.fnt", {"FONTPAL"});
  // 3.
  const FontWindow area = FontWindow::of(75, 60, 469, 338);
  // 4.
  const char* ending = quest_bit(99) ? game_text(kWinTextEndingGood) : quest_bit(100) ? game_text(kWinTextEndingEvil) : nullptr;
  // Bit 99 wins if both quest bits are set. With neither, no text is drawn, and the function
  // cleans up and returns without waiting or posting the action.
  if (ending) {
    // 5.
    int64_t experience[4];
    for (int i = 0; i < 4; ++i) experience[i] = party.players[i].experience;
    const WinScreenSummary s = summarise_game(party.game_time, experience);
    // 6.
    const uint16_t colour = rgb_to_pixel16(255, 255, 255);
    const int lh = font->line_height();
    font->draw_centered(area, 0, 35, colour, shell_game_text(kWinTextHeading), 3);
    char line[512];
    for (int i = 0; i < 4; ++i) {
      const Player& p = party.players[i];
      // One byte longer than the stored name and zeroed, so a name that fills its whole field
      // still ends in a null.
      char player_name[sizeof p.name + 1] = {};
      std::memcpy(player_name, p.name, sizeof p.name);
      const int player_class = p.player_class;
      // A class number out of range or without a name prints as an empty string.
      const char* class_name = player_class >= 0 && player_class < 36 && class_names[player_class] ? class_names[player_class] : "";
      _snprintfex(line, sizeof line, game_text(kWinTextCharacter), player_name, static_cast<int>(p.level), class_name);
      // The rows stand two pixels closer than the line height: with a height of 20 they fall at
      // 66, 84, 102 and 120.
      font->draw_centered(area, 0, 46 + lh + (lh - 2) * i, colour, line, 3);
    }
    font->draw_centered(area, 0, 5 * lh + 55, colour, ending, 3);
    char period[256];
    _snprintfex(period, sizeof period, " %lu %s, %lu %s, %lu %s ", static_cast<unsigned long>(s.years),
                game_text(s.years == 1 ? kWinTextYear : kWinTextYears), static_cast<unsigned long>(s.months),
                game_text(s.months == 1 ? kWinTextMonth : kWinTextMonths), static_cast<unsigned long>(s.days_of_month),
                game_text(s.days_of_month == 1 ? kWinTextDay : kWinTextDays));
    const std::string time_line = std::string(game_text(kWinTextPlayTime)) + period;
    font->draw_centered(area, 0, 338 - 2 * lh - 5, colour, time_line.c_str(), 3);
    // The 64-bit score is capped before the cast, since a larger value could turn negative as an
    // int.
    _snprintfex(line, sizeof line, game_text(kWinTextScore), static_cast<int>(std::min<uint64_t>(s.score, INT32_MAX)));
    font->draw_centered(area, 0, 338, colour, line, 3);
  }
  // 7. (Without an ending text the screen ends here, cleaned up the same way.)
  app_flags |= APP_STARTED;
  screen.End2D();
  if (ending) {
    screen.Present();
    if (screen.D3Drend) (screen.*screen.present_callback)();
    screen.SaveScreenAsPcx("ORV_Win.Pcx");
  }
  delete font;
  close_window(window);
  if (!ending) {
    video_player.keep_cd_paused = false;
    return;
  }
  // 8.
  plat::Sleep(5000);
  // The order matters. Messages piled up during the five seconds are dispatched first, then the
  // actions and keys they produced are discarded, so a key pressed too early does not close the
  // screen.
  pump_messages();
  ui_action_queue.cut();
  key_bindings.flush();
  key_bindings.last_char = 0;
  while (key_bindings.last_char == 0) {
    // Sleeps until a message arrives, so the wait does not keep the processor busy.
    plat::WaitMessage();
    pump_messages();
  }
  // 9.
  if (!ui_action_queue.full()) ui_action_queue.push(kActionAfterWinScreen, 0, 0);
  video_player.keep_cd_paused = false;
}
