// Process exit and debugger output. Every way out of the process goes through exit_process, whose
// hook tests replace (the test hook throws, so fatal paths can be tested in-process).
#pragma once
#include <functional>
#include <string>

namespace plat {

// The hook must not return; it normally ends the process. If it does return, the process ends.
using ExitHook = std::function<void(int code)>;

[[noreturn]] void exit_process(int code);

// Installs a hook; an empty function restores the default (std::exit). Returns the previous hook.
ExitHook set_exit_hook(ExitHook hook);

// Thrown by the test exit hook installed with throw_on_exit().
struct ExitRequested {
  int code;
};
// Installs a hook that throws ExitRequested{code}; for tests.
void throw_on_exit();

// The debugger output: text goes to standard error, prefixed "[debug] ", unless a hook takes it.
using DebugOutputHook = std::function<void(const std::string& text)>;
void OutputDebugString(const char* text);
DebugOutputHook set_debug_output_hook(DebugOutputHook hook);

}  // namespace plat
