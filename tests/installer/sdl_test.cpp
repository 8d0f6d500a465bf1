// The installer's form on the SDL2 backend under SDL's dummy video driver: the window's client
// area has the form's size, and a click on "Установить" delivered as window-system input runs
// the steps.
#include <stdlib.h>

#include "installer_fixture.h"

namespace installer_test {
namespace {

TEST_F(InstallerTest, SdlWindowHasTheClientSizeAndTakesTheClick) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  auto sdl = plat::make_sdl_form_backend();
  if (!sdl) GTEST_SKIP() << "the SDL2 backend is not built";
  plat::set_form_backend(std::move(sdl));
  EXPECT_STREQ(plat::form_backend().name(), "sdl");
  set_app_path(game_.string() + "/");
  {
    TForm1 form;
    start(form);
    int w = 0, h = 0;
    ASSERT_TRUE(plat::form_backend().client_size(&w, &h));
    EXPECT_EQ(w, 281);
    EXPECT_EQ(h, 122);
    ASSERT_TRUE(form.Button1.enabled());
    ASSERT_TRUE(plat::sdl_form_push_click(46 + 37, 97 + 10));
    plat::application().process_messages();
    EXPECT_EQ(log(form).back(), kDone);
    for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(is_new(i)) << kTargets[i].path;
    EXPECT_FALSE(form.Button1.enabled());
    // "Отмена" closes the window.
    ASSERT_TRUE(plat::sdl_form_push_click(158 + 37, 97 + 10));
    plat::application().process_messages();
    EXPECT_TRUE(form.closed());
    EXPECT_FALSE(plat::form_backend().client_size(&w, &h));
  }
  plat::set_form_backend(nullptr);
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace installer_test
