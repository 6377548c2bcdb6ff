#include "base/crash_origin.h"

#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string_view>

namespace kelvo {
namespace {

// The C++ runtime's libraries: std::terminate, the exception machinery and the unwinder.
bool in_runtime(void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || !info.dli_fname) return false;
  std::string_view name = info.dli_fname;
  name = name.substr(name.rfind('/') + 1);
  return name.starts_with("libstdc++.") || name.starts_with("libgcc_s.");
}

// The frame that called into the runtime: frames before the first runtime frame are the hook's
// own, and the runtime may call itself (a library function that throws, then __cxa_throw).
std::optional<void*> caller_of_runtime(const std::array<void*, 64>& frames, int count) {
  int i = 0;
  while (i < count && !in_runtime(frames[i])) ++i;
  while (i < count && in_runtime(frames[i])) ++i;
  if (i >= count) return std::nullopt;
  return frames[i];
}

std::optional<CodePlace> describe(void* return_address) {
  // A return address is the instruction after the call; one byte back is inside the call.
  auto address = Dwarf_Addr(reinterpret_cast<uintptr_t>(return_address) - 1);
  static const Dwfl_Callbacks callbacks{
      .find_elf = dwfl_linux_proc_find_elf,
      .find_debuginfo = dwfl_standard_find_debuginfo,
      .section_address = nullptr,
      .debuginfo_path = nullptr,
  };
  Dwfl* dwfl = dwfl_begin(&callbacks);
  if (!dwfl) return std::nullopt;
  std::optional<CodePlace> place;
  if (dwfl_linux_proc_report(dwfl, ::getpid()) == 0 && dwfl_report_end(dwfl, nullptr, nullptr) == 0) {
    if (Dwfl_Module* module = dwfl_addrmodule(dwfl, address)) {
      int line = 0, column = 0;
      const char* file = nullptr;
      if (Dwfl_Line* found = dwfl_module_getsrc(module, address))
        file = dwfl_lineinfo(found, nullptr, &line, &column, nullptr, nullptr);
      if (file) {
        place = CodePlace{file, uint32_t(line), uint32_t(column)};
      } else {
        // No line table (a stripped build): the module and offset still find it with addr2line.
        Dwarf_Addr start = 0;
        const char* name = dwfl_module_info(module, nullptr, &start, nullptr, nullptr, nullptr, nullptr, nullptr);
        std::string_view base = name ? name : "unknown";
        base = base.substr(base.rfind('/') + 1);
        char offset[32];
        std::snprintf(offset, sizeof offset, "+0x%llx", static_cast<unsigned long long>(address - start));
        place = CodePlace{std::string(base) + offset, 0, 0};
      }
    }
  }
  dwfl_end(dwfl);
  return place;
}

}  // namespace

std::optional<CodePlace> place_below_runtime() {
  std::array<void*, 64> frames{};
  int count = ::backtrace(frames.data(), int(frames.size()));
  auto caller = caller_of_runtime(frames, count);
  if (!caller) return std::nullopt;
  return describe(*caller);
}

}  // namespace kelvo
