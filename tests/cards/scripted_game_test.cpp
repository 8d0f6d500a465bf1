// A whole game at the card table driven by a script (plat/script.h) through the program's own
// window procedure and the game's message pump: the party's side discards with right clicks while
// the computer plays, until the game ends by itself; the result and the loss counter; shots of the
// table (ORV_CARD_SHOTS); the same script twice gives the same frames.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "cards/screen_fixture.h"
#include "game/WindowProc.h"
#include "plat/script.h"

namespace {

using cards_test::CardScreenTest;

class ScriptedCardGameTest : public CardScreenTest {
 protected:
  // The game window with the program's window procedure.
  plat::HWND program_window() {
    plat::WNDCLASS wc{};
    wc.style = plat::CS_DBLCLKS;
    wc.lpfnWndProc = MainWindowProc;
    wc.lpszClassName = "CardGameScript";
    plat::RegisterClass(&wc);
    plat::HWND h = plat::CreateWindow("CardGameScript", "Cards", plat::WS_CAPTION, 0, 0, 640, 480, nullptr, nullptr,
                                      nullptr, nullptr);
    plat::ShowWindow(h, plat::SW_SHOW);
    return h;
  }

  struct Outcome {
    int winner = -99, reason = -99, turns = 0;
    std::vector<uint8_t> first_shot, last_shot;
  };

  Outcome play(const std::string& script) {
    Outcome out;
    // The script's input goes to the first shown window: the program's takes the fixture's place.
    screen.ReleaseDevices();
    if (window_) plat::DestroyWindow(window_);
    plat::MSG left{};
    while (plat::PeekMessage(&left, nullptr, 0, 0, plat::PM_REMOVE)) {
    }  // the closed window's quit message
    main_window = window_ = program_window();
    EXPECT_TRUE(screen.InitWindowed(main_window));
    const plat::ScriptParseResult parsed = plat::parse_script(script);
    EXPECT_TRUE(parsed.ok) << parsed.error;
    plat::start_scripted_run(std::make_unique<plat::ScriptRunner>(parsed.commands), false);
    plat::crt_srand(4);
    party = Party{};
    card_game_active = 1;
    const auto code = engine_test::exit_code_of([] {
      card_game_start(108);
      card_game_run();
    });
    EXPECT_FALSE(code.has_value()) << "the program ended with " << code.value_or(0)
                                   << (boxes.empty() ? std::string() : ": " + boxes.back().text);
    out.winner = card_turn.winner;
    out.reason = card_turn.reason;
    out.turns = card_turn.turns;
    EXPECT_EQ(card_game_active, 0);
    EXPECT_NE(plat::scripted_run(), nullptr);
    if (plat::scripted_run()) {
      EXPECT_FALSE(plat::scripted_run()->finished()) << "the game ended before the script";
    }
    plat::start_scripted_run(nullptr, false);
    out.first_shot = read("table-first.ppm");
    out.last_shot = read("table-last.ppm");
    return out;
  }

  static std::vector<uint8_t> read(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A PPM shot as a presented frame (5-6-5), to save as a PNG.
  static plat::Frame frame_of(const std::vector<uint8_t>& ppm) {
    plat::Frame f;
    f.pixels.assign(640 * 480, 0);
    const size_t header = ppm.size() - 640 * 480 * 3;
    for (size_t i = 0; i < f.pixels.size() && header < ppm.size(); ++i) {
      const uint8_t* p = ppm.data() + header + i * 3;
      f.pixels[i] = rgb_to_pixel16(p[0], p[1], p[2]);
    }
    return f;
  }
};

std::string discard_script() {
  std::ostringstream s;
  s << "wait 20\nshot table-first.ppm\n";
  // The party's first card is under x 60 and its second under x 170 whether five or six are held;
  // taking turns between them, a "Lodestone" (never discarded) cannot hold the game up.
  for (int turn = 0; turn < 150; ++turn) {
    const int x = turn % 2 ? 170 : 60;
    s << "move " << x << " 390\nwait 3\nclick " << x << " 390 right\nwait 60\nshot table-last.ppm\n";
  }
  return s.str();
}

TEST_F(ScriptedCardGameTest, DiscardingAllAlongLosesAndCountsTheLoss) {
  const Outcome a = play(discard_script());
  EXPECT_EQ(a.winner, CARD_WINNER_COMPUTER);
  EXPECT_TRUE(a.reason == CARD_REASON_TOWER_BUILT || a.reason == CARD_REASON_TOWER_DESTROYED ||
              a.reason == CARD_REASON_RESOURCES)
      << a.reason;
  EXPECT_GT(a.turns, 4);
  EXPECT_EQ(party.card_game_results[1], 1);
  EXPECT_EQ(party.card_game_results[0], 0);
  ASSERT_GT(a.first_shot.size(), 640u * 480u * 3u);
  ASSERT_GT(a.last_shot.size(), 640u * 480u * 3u);
  cards_test::save_shot(frame_of(a.first_shot), "scripted-first");
  cards_test::save_shot(frame_of(a.last_shot), "scripted-last");
  // The same script again: the same game and the same frames.
  const Outcome b = play(discard_script());
  EXPECT_EQ(b.turns, a.turns);
  EXPECT_EQ(b.winner, a.winner);
  EXPECT_TRUE(b.first_shot == a.first_shot);
  EXPECT_TRUE(b.last_shot == a.last_shot);
}

TEST_F(ScriptedCardGameTest, EscapeEndsTheGameAsLost) {
  const Outcome o = play("wait 10\nkey ESCAPE\nwait 100\n");
  EXPECT_EQ(o.winner, CARD_WINNER_COMPUTER);
  EXPECT_EQ(o.reason, CARD_REASON_ESCAPE);
  EXPECT_EQ(party.card_game_results[1], 1);
}

}  // namespace
