// CShow: the game's full-screen movie sequences by number (the three logos, the intro, the new
// game's and the defeat's movies, the ending), the start-up sequence with the title picture and
// its music, the hand-over to the credits screen, and the end-of-game screen that sums up the
// party's game.
//
// Owned by the game object (CGame::show), which makes it between the portal frustum builder and
// the keyboard facade. Callers: the entry (the start-up sequence once, movie 4 after party
// creation, the credits), the game loop (the defeat movie), the house entry (the end screen for
// the houses 600 and 601). The movies play through the video player (engine/video); the end
// screen draws with the interface's windows and the font "endgame.fnt". Main thread only.
//
// Movies by number: name, y offset, double size.
//   1 "pexwoodlogo" 0 no; 2 "quillmark logo" 0 yes; 3 "ferrow" 0 yes; 4 "Intro Post" 0 yes;
//   5 "Intro" 0 yes; 6 "losegame" 2 (counts as 0) yes; 7 "end_seq1" 20 yes.
// The end screen's texts are game texts (kWinText...).
#pragma once
#include <cstdint>

// The end screen's game texts.
constexpr int kWinTextHeading = 539;
constexpr int kWinTextCharacter = 540;   // format: name, base level, class name
constexpr int kWinTextEndingGood = 541;  // quest bit 99
constexpr int kWinTextEndingEvil = 542;  // quest bit 100
constexpr int kWinTextPlayTime = 543;
constexpr int kWinTextYear = 544, kWinTextYears = 545;
constexpr int kWinTextMonth = 546, kWinTextMonths = 547;
constexpr int kWinTextDay = 548, kWinTextDays = 549;
constexpr int kWinTextScore = 550;       // format: score
// The interface action the end screen posts once a character is typed.
constexpr int32_t kActionAfterWinScreen = 197;

// The play time and score of a finished game.
struct WinScreenSummary {
  uint64_t seconds = 0, minutes = 0, hours = 0, days = 0;
  uint64_t years = 0, months = 0, days_of_month = 0;
  uint64_t score = 0;
};
// From the game time in ticks and the four characters' experience: the time since 9:00 of the
// first day; the score is the experience summed in 64 bits over the play days (at least one).
WinScreenSummary summarise_game(int64_t game_time, const int64_t experience[4]);

class CShow {
 public:
  CShow() = default;
  virtual ~CShow() = default;
  CShow(const CShow&) = delete;
  CShow& operator=(const CShow&) = delete;

  // Plays movie `number` (1-7); 0 warns "No movie", any other is reported and skipped. The
  // asynchronous mouse is suspended around it and, with resume_mouse, resumed afterwards.
  void Run(int number, bool resume_mouse);
  // The logos and the intro (unless "-noanim"; a key or click skips the rest), then the title
  // picture with its caption and the title music.
  void show_intro_and_title();
  // The defeat movie.
  void play_lose_movie();
  // The credits screen.
  void show_credits_screen();
  // The end-of-game screen; returns once a character was typed, after posting action 197.
  void show_win_screen();
};
