#pragma once
// Where in the program a call came from, read from the running process's own stack and debug
// information: for records whose failure carries no position of its own.
#include <cstdint>
#include <optional>
#include <string>

namespace kelvo {

struct CodePlace {
  std::string file;  // the source file, or "module+0xOFFSET" when the module has no line table
  uint32_t line = 0;
  uint32_t column = 0;
};

// The first frame on the calling thread's stack outside the C++ runtime, below the runtime's
// own frames: called from the terminate hook, the code that threw or called std::terminate.
std::optional<CodePlace> place_below_runtime();

}  // namespace kelvo
