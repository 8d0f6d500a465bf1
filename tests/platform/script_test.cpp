/*
 * Tests of the scripts that feed input to a program: parse_script turns text into a flat list of
 * commands, and ScriptRunner plays that list as frames are presented. A small drawing program
 * records the input it gets and the picture of each frame, so the tests can compare keys, clicks
 * and shot files by frame number. The run is started before the program's loop; when the script
 * ends, the window is closed, and its WM_DESTROY posts the quit that ends the loop. The last tests
 * start the test program again with a script named in the environment and judge its exit code.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "plat/cp1251.h"
#include "window_test_util.h"

using namespace plat;
using K = ScriptCommand::Kind;

namespace {

class Script : public wtest::WindowFixture {};

}  // namespace

TEST(ScriptParser, ReadsEveryCommand) {
  const char* text =
      "# a demo\n"
      "wait 3\n"
      "  key RETURN   # comments after commands\n"
      "keydown f12\n"
      "keyup A\n"
      "text Привет, #1 мир\n"
      "move 0 479\r\n"
      "click 639 0\n"
      "click 5 6 right\n"
      "dblclick 7 8\n"
      "dblclick 7 8 RIGHT\n"
      "\n"
      "shot out/frame.ppm\n"
      "quit";
  ScriptParseResult r = parse_script(text);
  ASSERT_TRUE(r.ok) << r.error_line << ": " << r.error;
  ASSERT_EQ(r.commands.size(), 12u);
  const auto& c = r.commands;
  EXPECT_EQ(c[0].kind, K::wait);
  EXPECT_EQ(c[0].count, 3);
  EXPECT_EQ(c[0].line, 2);
  EXPECT_EQ(c[1].kind, K::key);
  EXPECT_EQ(c[1].vk, VK_RETURN);
  EXPECT_EQ(c[2].kind, K::keydown);
  EXPECT_EQ(c[2].vk, VK_F12);
  EXPECT_EQ(c[3].kind, K::keyup);
  EXPECT_EQ(c[3].vk, static_cast<uint32_t>('A'));
  EXPECT_EQ(c[4].kind, K::text);
  // In a text command the # belongs to the text, while after a key it starts a comment. The UTF-8
  // of the script is stored as cp1251 bytes.
  EXPECT_EQ(c[4].text, std::string(plat::cp1251<"Привет, #1 мир">()));
  EXPECT_EQ(c[5].kind, K::move);
  EXPECT_EQ(c[5].y, 479);
  EXPECT_EQ(c[6].kind, K::click);
  EXPECT_FALSE(c[6].right);
  EXPECT_TRUE(c[7].right);
  EXPECT_EQ(c[8].kind, K::dblclick);
  EXPECT_TRUE(c[9].right);
  EXPECT_EQ(c[10].kind, K::shot);
  EXPECT_EQ(c[10].text, "out/frame.ppm");
  EXPECT_EQ(c[11].kind, K::quit);
  ASSERT_TRUE(parse_script("quit\n").ok);
  EXPECT_EQ(parse_script("quit\n").commands[0].kind, K::quit);
  // A button held over frames: pressed and released apart.
  const ScriptParseResult held = parse_script("mousedown 50 420 right\nwait 2\nmouseup 50 420 right\nmousedown 1 2\n");
  ASSERT_TRUE(held.ok) << held.error;
  ASSERT_EQ(held.commands.size(), 4u);
  EXPECT_EQ(held.commands[0].kind, K::mousedown);
  EXPECT_TRUE(held.commands[0].right);
  EXPECT_EQ(held.commands[0].x, 50);
  EXPECT_EQ(held.commands[2].kind, K::mouseup);
  EXPECT_FALSE(held.commands[3].right);
  EXPECT_FALSE(parse_script("mousedown 50\n").ok);
  // The x range ends at 639.
  EXPECT_FALSE(parse_script("mouseup 700 10\n").ok);
}

TEST(ScriptParser, KeyNames) {
  struct {
    const char* name;
    uint32_t vk;
  } table[] = {{"RETURN", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"SPACE", VK_SPACE}, {"TAB", VK_TAB},
               {"F1", VK_F1},         {"F12", VK_F12},       {"LEFT", VK_LEFT},   {"UP", VK_UP},
               {"RIGHT", VK_RIGHT},   {"DOWN", VK_DOWN},     {"A", 'A'},          {"z", 'Z'},
               {"0", '0'},            {"9", '9'},            {"F13", 0},          {"F0", 0},
               {"ENTER", 0},          {"AB", 0},             {"", 0}};
  // Zero means that the name is no key. Letters match in either case, so z gives the code of Z,
  // and function keys go from F1 to F12.
  for (const auto& row : table) EXPECT_EQ(script_key_code(row.name), row.vk) << row.name;
}

TEST(ScriptParser, RefusesBadLinesNamingTheLine) {
  struct {
    const char* text;
    int line;
  } table[] = {
      {"wait\n", 1},           {"wait x\n", 1},         {"wait -1\n", 1},
      {"key\n", 1},            {"key NOPE\n", 1},       {"key A B\n", 1},
      {"move 1\n", 1},         {"move 640 0\n", 1},     {"move 0 480\n", 1},
      {"move 1 2 right\n", 1}, {"click 1 2 left\n", 1}, {"shot\n", 1},
      {"quit now\n", 1},       {"# ok\njump 1\n", 2},   {"text \xFF\n", 1},
      {"text \xE2\x82\xBF\n", 1},  // a character cp1251 does not have
      {"wait 99999999999\n", 1},
      {"until 5\n", 1},           {"until x ready\n", 1},  {"until 0 ready\n", 1},
      {"repeat\n", 1},            {"repeat 0\nend\n", 1},  {"repeat 3 while x\nend\n", 1},
      {"repeat 3 until\nend\n", 1}, {"wait 1\nend\n", 2}, {"repeat 2\nrepeat 2\nend\n", 1},
      {"repeat 2\nend now\n", 2},
  };
  for (const auto& row : table) {
    ScriptParseResult r = parse_script(row.text);
    EXPECT_FALSE(r.ok) << row.text;
    EXPECT_EQ(r.error_line, row.line) << row.text;
    EXPECT_FALSE(r.error.empty());
    // One bad line discards the good ones before it, such as the wait ahead of the stray end, so a
    // broken script is never half run.
    EXPECT_TRUE(r.commands.empty());
  }
}

TEST(ScriptParser, ConditionsAndRepeatsPairTheirEnds) {
  ScriptParseResult r = parse_script(
      "until 300 turn-based 3 member\nrepeat 20 until actor-dead 0\nkey A\nrepeat 2\nwait 1\nend\nend\nrepeat 4\nend\n");
  ASSERT_TRUE(r.ok) << r.error_line << ": " << r.error;
  ASSERT_EQ(r.commands.size(), 9u);
  const auto& c = r.commands;
  EXPECT_EQ(c[0].kind, K::until);
  EXPECT_EQ(c[0].count, 300);
  EXPECT_EQ(c[0].words, (std::vector<std::string>{"turn-based", "3", "member"}));
  // The condition is kept twice, split into words and as one text.
  EXPECT_EQ(c[0].text, "turn-based 3 member");
  EXPECT_EQ(c[1].kind, K::repeat);
  EXPECT_EQ(c[1].count, 20);
  EXPECT_EQ(c[1].words, (std::vector<std::string>{"actor-dead", "0"}));
  // Each repeat jumps past its own end, each end back to its own repeat.
  EXPECT_EQ(c[1].jump, 7u);
  EXPECT_EQ(c[6].kind, K::end);
  EXPECT_EQ(c[6].jump, 1u);
  EXPECT_EQ(c[3].jump, 6u);
  EXPECT_EQ(c[5].jump, 3u);
  EXPECT_TRUE(c[7].words.empty());
  // Here 9 is the size of the list: a repeat that ends the script jumps one past the last command,
  // so a jump must be checked against the size before use.
  EXPECT_EQ(c[7].jump, 9u);
  EXPECT_EQ(c[8].jump, 7u);
}

namespace {

// A tiny program on the platform: one window, full screen, a frame per loop whose colour
// counts the keys and characters it received and which marks the last click.
struct Program {
  int keys = 0;
  int chars = 0;
  int clicks = 0;
  int right_clicks = 0;
  int right_ups = 0;
  // The presented-frame counts at the press and the release; their difference is how long the
  // button was held.
  uint64_t right_down_frame = 0, right_up_frame = 0;
  int double_clicks = 0;
  int closes = 0;
  std::string typed;
  // The start lies outside the picture, so no mark is drawn before the first click.
  int mx = -10, my = -10;
  std::map<uint64_t, std::vector<uint16_t>> frames;  // by presented-frame number
  std::map<uint64_t, int> keys_by_frame;              // the keys received before each frame
};

// The way from the window procedure to the counters of the running test. It must be set before
// input or WM_CLOSE is delivered; creation messages touch no counter, so the window can be made
// earlier.
Program* program = nullptr;

// Counts what arrives and then passes it on to the default procedure. WM_CLOSE depends on that,
// since it is the default procedure that destroys the window; WM_DESTROY then posts the quit.
LRESULT program_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_KEYDOWN:
      ++program->keys;
      break;
    case WM_CHAR:
      ++program->chars;
      program->typed.push_back(static_cast<char>(w));
      break;
    case WM_LBUTTONDOWN:
      ++program->clicks;
      program->mx = GET_X_LPARAM(l);
      program->my = GET_Y_LPARAM(l);
      break;
    case WM_RBUTTONDOWN:
      ++program->right_clicks;
      program->right_down_frame = presented_frame_count();
      break;
    case WM_RBUTTONUP:
      ++program->right_ups;
      program->right_up_frame = presented_frame_count();
      break;
    case WM_LBUTTONDBLCLK:
      ++program->double_clicks;
      break;
    case WM_CLOSE:
      ++program->closes;
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(h, m, w, l);
}

// Sets up a 640 by 480 full-screen surface with one back buffer and loops: empty the queue, draw,
// flip, record. The limit of 500 frames keeps a script that never closes the window from hanging
// the test.
void run_program(Program& p, HWND hwnd) {
  program = &p;
  DirectDraw* dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  d.dwBackBufferCount = 1;
  DirectDrawSurface* front = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &front, nullptr), DD_OK);
  DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
  DirectDrawSurface* back = nullptr;
  ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
  for (int n = 0; n < 500; ++n) {
    MSG m;
    bool quit = false;
    // The whole queue is emptied before drawing, so input that came after one frame shows in the
    // very next one.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        quit = true;
        // This leaves only the inner loop; the flag ends the outer one before another frame is
        // drawn.
        break;
      }
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    if (quit) break;
    DDSURFACEDESC2 l{};
    l.dwSize = sizeof l;
    ASSERT_EQ(back->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
    std::vector<uint16_t> pic(640 * 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        // Each key adds 0x0841 and each character 0x2000 to the whole gradient, so input changes
        // every unmarked pixel. With one key and one character the top left pixel is 0x2841.
        uint16_t v = static_cast<uint16_t>((x * 7 + y * 3 + p.keys * 0x0841 + p.chars * 0x2000) & 0xFFFF);
        // A white square of 5 by 5 pixels around the last left click.
        if (std::abs(x - p.mx) < 3 && std::abs(y - p.my) < 3) v = 0xFFFF;
        pic[static_cast<size_t>(y) * 640 + x] = v;
      }
    // Copied row by row, because the surface's pitch may be larger than the 1280 bytes of a
    // picture row.
    for (int y = 0; y < 480; ++y)
      std::memcpy(static_cast<uint8_t*>(l.lpSurface) + y * l.lPitch, &pic[static_cast<size_t>(y) * 640], 1280);
    back->Unlock(nullptr);
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // Recorded after the flip, when the count already includes this frame.
    p.frames[presented_frame_count()] = pic;
    p.keys_by_frame[presented_frame_count()] = p.keys;
  }
  back->Release();
  front->Release();
  dd->Release();
  program = nullptr;
}

// A file that cannot be opened gives an empty vector, which the size checks of the callers then
// catch.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(Script, HeadlessRunWritesTheShotOfWhatWasDrawn) {
  std::string shot1 = runtime_dir_ + "/one.ppm", shot2 = runtime_dir_ + "/two.ppm";
  std::string text = "wait 2\nkey A\nclick 10 20\nwait 1\nshot " + shot1 +
                     "\ntext Да\nclick 10 20\nclick 30 40 right\ndblclick 100 100\nwait 3\nshot " + shot2 + "\n";
  ScriptParseResult parsed = parse_script(text);
  ASSERT_TRUE(parsed.ok) << parsed.error;
  WNDCLASS wc{};
  // Without this style the second press of the double click would arrive as one more plain button
  // press.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = program_proc;
  wc.lpszClassName = "ScriptProgram";
  RegisterClass(&wc);
  HWND h = CreateWindow("ScriptProgram", "P", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  // Frame numbers below are relative to this count, so earlier frames do not matter.
  uint64_t first = presented_frame_count();
  start_scripted_run(std::make_unique<ScriptRunner>(parsed.commands), true);
  Program p;
  run_program(p, h);
  ScriptRunner* run = scripted_run();
  ASSERT_NE(run, nullptr);
  EXPECT_TRUE(run->finished());
  EXPECT_TRUE(run->failed_shots().empty());
  EXPECT_FALSE(IsWindow(h));  // closed at the end of the script
  EXPECT_EQ(p.closes, 1);
  EXPECT_EQ(p.keys, 1);
  // The key command gives a key press and the character a, while the text command gives characters
  // only: one key, three characters.
  EXPECT_EQ(p.typed, std::string("a") + plat::cp1251<"Да">());
  EXPECT_EQ(p.clicks, 3);  // two clicks and the first press of the double click
  EXPECT_EQ(p.right_clicks, 1);
  EXPECT_EQ(p.double_clicks, 1);

  // The first shot: after two frames, the input, and one more frame.
  std::vector<uint8_t> ppm = read_file(shot1);
  std::string header = "P6\n640 480\n255\n";
  ASSERT_EQ(ppm.size(), header.size() + 640 * 480 * 3);
  EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<long>(header.size())), header);
  Frame f;
  f.width = 640;
  f.height = 480;
  // An even gamma ramp: 255 * 257 is 65535, so 0 to 255 spreads over the full 16 bits and leaves
  // the colours unchanged.
  for (int i = 0; i < 256; ++i) f.gamma[0][i] = f.gamma[1][i] = f.gamma[2][i] = static_cast<uint16_t>(i * 257);
  ASSERT_TRUE(p.frames.count(first + 3));
  f.pixels = p.frames[first + 3];
  EXPECT_EQ(f.pixels[20 * 640 + 10], 0xFFFF);  // the click is in it
  std::vector<uint8_t> rgb = frame_to_rgb(f);
  EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), ppm.begin() + static_cast<long>(header.size())));
  // The frame before must differ from the shot; otherwise the match above would not show which
  // frame was taken.
  f.pixels = p.frames[first + 2];
  rgb = frame_to_rgb(f);
  EXPECT_FALSE(std::equal(rgb.begin(), rgb.end(), ppm.begin() + static_cast<long>(header.size())));

  // The second, three frames later.
  ppm = read_file(shot2);
  ASSERT_EQ(ppm.size(), header.size() + 640 * 480 * 3);
  f.pixels = p.frames[first + 6];
  rgb = frame_to_rgb(f);
  EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), ppm.begin() + static_cast<long>(header.size())));
}

TEST_F(Script, MouseDownAndUpHoldAButtonOverFrames) {
  ScriptParseResult parsed = parse_script("wait 1\nmousedown 30 40 right\nwait 3\nmouseup 30 40 right\nwait 1\n");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  ASSERT_EQ(parsed.commands[1].kind, ScriptCommand::Kind::mousedown);
  EXPECT_TRUE(parsed.commands[1].right);
  EXPECT_EQ(parsed.commands[3].kind, ScriptCommand::Kind::mouseup);
  EXPECT_FALSE(parse_script("mousedown 30 40 middle\n").ok);
  WNDCLASS wc{};
  wc.lpfnWndProc = program_proc;
  wc.lpszClassName = "ScriptHoldProgram";
  RegisterClass(&wc);
  HWND h = CreateWindow("ScriptHoldProgram", "P", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  start_scripted_run(std::make_unique<ScriptRunner>(parsed.commands), true);
  Program p;
  run_program(p, h);
  EXPECT_EQ(p.right_clicks, 1);
  EXPECT_EQ(p.right_ups, 1);
  // The press comes after the first frame and the release after the fourth, which gives 3.
  EXPECT_EQ(p.right_up_frame - p.right_down_frame, 3u);  // held over the three frames between
}

TEST_F(Script, TheSameScriptGivesTheSameFramesAndTime) {
  std::string text = "wait 1\nkey SPACE\nwait 2\nmove 5 5\nwait 1\nquit\n";
  std::vector<std::vector<uint16_t>> last;
  std::vector<DWORD> ticks;
  for (int run = 0; run < 2; ++run) {
    // Both passes must start from the same state, the clock included, or the tick counts at the
    // end could not be equal.
    reset_window_system();
    WNDCLASS wc{};
    wc.lpfnWndProc = program_proc;
    wc.lpszClassName = "ScriptProgram";
    RegisterClass(&wc);
    HWND h = CreateWindow("ScriptProgram", "P", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    start_scripted_run(std::make_unique<ScriptRunner>(parse_script(text).commands), true);
    Program p;
    run_program(p, h);
    ASSERT_FALSE(p.frames.empty());
    last.push_back(p.frames.rbegin()->second);
    ticks.push_back(GetTickCount());
    EXPECT_FALSE(IsWindow(h));
  }
  EXPECT_EQ(last[0], last[1]);
  EXPECT_EQ(ticks[0], ticks[1]);
}

TEST_F(Script, UntilWaitsOnTheProgramsConditionAndRepeatEndsWhenItHolds) {
  // The program's conditions: "frame N" (N frames presented since the start), "keys N" (N keys
  // received).
  uint64_t first = 0;
  Program p;
  // Answers 1 when the condition holds, 0 when it does not yet, and -1 for words it does not know.
  // It refers to first and p directly, so it sees the start frame that is set further down.
  set_script_condition([&](const std::vector<std::string>& w) {
    if (w.size() == 2 && w[0] == "frame") return presented_frame_count() - first >= std::stoull(w[1]) ? 1 : 0;
    if (w.size() == 2 && w[0] == "keys") return p.keys >= std::stoi(w[1]) ? 1 : 0;
    return -1;
  });
  ScriptParseResult parsed = parse_script(
      "until 100 frame 5\nkey A\nuntil 3 frame 1000\nkey A\n"
      "repeat 10 until keys 4\nkey A\nwait 1\nend\nrepeat 2\nrepeat 3 until keys 1\nkey A\nend\nend\nwait 2\n");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  WNDCLASS wc{};
  wc.lpfnWndProc = program_proc;
  wc.lpszClassName = "ScriptProgram";
  RegisterClass(&wc);
  HWND h = CreateWindow("ScriptProgram", "P", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  first = presented_frame_count();
  start_scripted_run(std::make_unique<ScriptRunner>(parsed.commands), true);
  run_program(p, h);
  // Removed before p and first go out of scope, since the function still refers to them.
  set_script_condition(nullptr);
  ASSERT_TRUE(scripted_run()->finished());
  // The first key comes once five frames were presented, not before.
  EXPECT_EQ(p.keys_by_frame[first + 5], 0);
  EXPECT_EQ(p.keys_by_frame[first + 6], 1);
  // A condition that never holds lets the script go on after its limit of three frames.
  EXPECT_EQ(p.keys_by_frame[first + 8], 1);
  // The limit runs out after frame 8, so the second key and the repeat's first key both show in
  // frame 9. The repeat's wait then puts its second key, the fourth in all, into the next frame.
  EXPECT_EQ(p.keys_by_frame[first + 9], 3);  // the next key and the repeat's first pass
  // The repeat stops at four keys (two passes of ten); the nested one, whose condition already
  // holds, presses nothing.
  EXPECT_EQ(p.keys, 4);
  EXPECT_EQ(p.keys_by_frame.rbegin()->second, 4);
}

TEST_F(Script, WaitingForMessagesCountsAsAFrameAndAShotWithoutAFrameFails) {
  WNDCLASS wc{};
  wc.lpfnWndProc = program_proc;
  wc.lpszClassName = "Idle";
  RegisterClass(&wc);
  HWND h = CreateWindow("Idle", "", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  std::string bad = runtime_dir_ + "/no/such/folder/x.ppm";
  start_scripted_run(std::make_unique<ScriptRunner>(parse_script("wait 3\nshot " + bad + "\n").commands), true);
  Program p;
  // Set by hand, as run_program is not used here and the WM_CLOSE at the script's end counts into
  // it.
  program = &p;
  MSG m;
  int loops = 0;
  // Nothing is drawn, so only the waiting inside GetMessage moves the script on. The quit ends the
  // loop with 0, and the limit of 100 stops it if the script does not advance.
  while (GetMessage(&m, nullptr, 0, 0) && loops < 100) {
    DispatchMessage(&m);
    ++loops;
  }
  program = nullptr;
  EXPECT_LT(loops, 100);
  EXPECT_FALSE(IsWindow(h));
  ASSERT_NE(scripted_run(), nullptr);
  // A shot that fails is noted and the script goes on: the window was still closed.
  ASSERT_EQ(scripted_run()->failed_shots().size(), 1u);
}

// ORV_SCRIPT from the environment: the test program starts itself again with a script.
namespace {

// Starts this same program through the /proc entry of the test's own process, because self would
// mean the shell. The folder is entered first, so a relative shot path ends up there. Both paths
// stand in single quotes and must not contain any. Gives the exit code, or -1 if the child did not
// exit normally.
int run_with_script(const std::string& script_path, const std::string& dir) {
  std::string cmd = "cd '" + dir + "' && ORV_SCRIPT='" + script_path +
                    "' ORV_BACKEND=headless ORV_SCRIPT_CHILD=1 /proc/" + std::to_string(getpid()) +
                    "/exe --gtest_filter=ScriptChild.Helper >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// The child's side of the test below. In a normal run it is skipped; as a child, its checks decide
// the exit code that the parent sees.
TEST(ScriptChild, Helper) {
  if (!std::getenv("ORV_SCRIPT_CHILD")) GTEST_SKIP() << "runs only under ScriptFromEnvironment";
  set_backend(make_headless_backend());
  // The clock was made virtual before the program ran: time starts at 0.
  EXPECT_LT(GetTickCount(), 100u);
  WNDCLASS wc{};
  wc.lpfnWndProc = program_proc;
  wc.lpszClassName = "ScriptProgram";
  RegisterClass(&wc);
  HWND h = CreateWindow("ScriptProgram", "P", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  Program p;
  run_program(p, h);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(p.keys, 1);
}

TEST_F(Script, ScriptFromTheEnvironment) {
  std::string good = runtime_dir_ + "/good.txt", bad = runtime_dir_ + "/bad.txt";
  // The stream is a temporary, so the file is written and closed at the end of the statement,
  // before a child reads it.
  std::ofstream(good) << "wait 2\nkey SPACE\nwait 1\nshot frame.ppm\n";
  std::ofstream(bad) << "wait 1\nfly away\n";
  const std::string unknown = runtime_dir_ + "/unknown.txt";
  std::ofstream(unknown) << "wait 1\nuntil 10 nothing known\n";  // the test program answers no condition
  EXPECT_EQ(run_with_script(good, runtime_dir_), 0);
  // The header takes 15 bytes and each pixel three.
  EXPECT_EQ(read_file(runtime_dir_ + "/frame.ppm").size(), 15 + 640 * 480 * 3u);
  // A script that cannot be used ends the child with 2, apart from the 1 of a failed test. The
  // same code covers a line that does not parse, a condition that parses but that nobody answers,
  // and a missing file.
  EXPECT_EQ(run_with_script(bad, runtime_dir_), 2);
  EXPECT_EQ(run_with_script(unknown, runtime_dir_), 2);
  EXPECT_EQ(run_with_script(runtime_dir_ + "/missing.txt", runtime_dir_), 2);
}
