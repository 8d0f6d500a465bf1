// The library as the game gets it: tables from the folder of the program's file, not the current
// folder, and liborvtext.so itself, loaded by name with only its exports visible.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

#include "plat/files.h"
#include "textlib_fixture.h"

namespace textlib_test {
namespace {

using LibraryTest = TextlibTest;

// Puts the current folder back and removes the grammar files written beside the test program.
class ProgramFolderFiles {
 public:
  explicit ProgramFolderFiles(std::filesystem::path program) : program_(std::move(program)) { remove(); }
  ~ProgramFolderFiles() {
    std::filesystem::current_path(previous_);
    remove();
  }

 private:
  void remove() {
    std::error_code ignored;
    std::filesystem::remove(program_ / "teqtext.non", ignored);
    std::filesystem::remove(program_ / "teqtext.cas", ignored);
  }
  std::filesystem::path program_;
  std::filesystem::path previous_ = std::filesystem::current_path();
};

TEST_F(LibraryTest, TablesComeFromTheProgramFolder) {
  const std::filesystem::path program = plat::program_folder();
  ProgramFolderFiles cleanup(program);
  // The current folder holds broken grammar files: reading them would end the process.
  TempFolder current;
  write_bytes(current.path() / "teqtext.non", cp("Ратибор\tРатибор\r\n"));
  write_bytes(current.path() / "teqtext.cas", "X\r\n");
  std::filesystem::current_path(current.path());

#ifdef ORVTEXT_LIBRARY_PATH
  // No files beside the program: loading the library ends the process with the load error.
  EXPECT_EXIT(dlopen(ORVTEXT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL), ::testing::ExitedWithCode(1),
              "\\[Fatal Error\\] Error Initializing Datastreams: \\(-1\\)Unable to open file \"" +
                  program.string() + "/teqtext.non\"");
#endif

  ASSERT_TRUE(datagen::write_grammar_files(program.string()));

  // The core's load-time entry: what the library's constructor runs.
  ASSERT_FALSE(fatal_of([] { orvtext::LibraryMain(); }));
  EXPECT_EQ(apply("^PR[Ратибор] ^PT[Лев]"), "Ратибора Львом");

#ifdef ORVTEXT_LIBRARY_PATH
  void* library = dlopen(ORVTEXT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using Unbounded = int (*)(char*, const char*, ...);
  using Bounded = int (*)(char*, size_t, const char*, ...);
  auto sprintfex = reinterpret_cast<Unbounded>(dlsym(library, "_sprintfex"));
  auto snprintfex = reinterpret_cast<Bounded>(dlsym(library, "_snprintfex"));
  ASSERT_NE(sprintfex, nullptr);
  ASSERT_NE(snprintfex, nullptr);
  EXPECT_NE(dlsym(library, "_vsprintfex"), nullptr);
  EXPECT_NE(dlsym(library, "_vsnprintfex"), nullptr);
  // The platform layer and the core linked into it stay inside.
  EXPECT_EQ(dlsym(library, "_ZN4plat12exit_processEi"), nullptr);
  EXPECT_EQ(dlsym(library, "_ZN7orvtext11LibraryMainEv"), nullptr);

  char buffer[128];
  const std::string format = cp("^PI[%s] ушл^R[ёл;а;о] к ^PD[%s], ^I[%d] д^L[ень;ня;ней]");
  EXPECT_EQ(sprintfex(buffer, format.c_str(), cp("Милава").c_str(), cp("Лев").c_str(), 3), 26);
  EXPECT_EQ(utf(buffer), "Милава ушла ко Льву, 3 дня");
  char small[8];
  EXPECT_EQ(snprintfex(small, sizeof small, format.c_str(), cp("Милава").c_str(), cp("Лев").c_str(), 3), 26);
  EXPECT_EQ(utf(small), "Милава ");
  EXPECT_EQ(sprintfex(buffer, "%05.1f|%-4s|%x", 2.25, "ab", 255u), 13);
  EXPECT_STREQ(buffer, "002.2|ab  |ff");
  dlclose(library);
#else
  GTEST_SKIP() << "liborvtext.so is not built in this configuration";
#endif
}

}  // namespace
}  // namespace textlib_test
