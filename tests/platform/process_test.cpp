/*
 * Checks that exit_process can throw a catchable ExitRequested with the exit code, and that
 * MessageBox answers without a user, from a queued answer or else a default.
 */
#include <gtest/gtest.h>

#include "plat/msgbox.h"
#include "plat/process.h"

TEST(Process, ExitHookThrowsInTests) {
  plat::throw_on_exit();
  try {
    plat::exit_process(3);
    FAIL() << "exit_process returned";
  } catch (const plat::ExitRequested& e) {
    EXPECT_EQ(e.code, 3);
  }
  // An empty hook replaces the throwing one, so later tests do not inherit it.
  plat::set_exit_hook({});
}

TEST(Process, MessageBoxDefaultAnswersFromQueue) {
  EXPECT_EQ(plat::MessageBox(nullptr, "text", "caption", plat::MB_OK), plat::IDOK);
  EXPECT_EQ(plat::MessageBox(nullptr, "text", "caption", plat::MB_YESNO), plat::IDNO);
  plat::queue_message_box_answer(plat::IDYES);
  EXPECT_EQ(plat::MessageBox(nullptr, "text", "caption", plat::MB_YESNO), plat::IDYES);
}
