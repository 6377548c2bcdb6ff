#pragma once
// Reading raw-body calls ("copy_shot", "save_shot"): request headers, then the body.
// Each reader answers with the exact text the page shows.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/command.h"
#include "base/result.h"

namespace kelvo {

// A header's value, its name matched without regard to case. A value with anything but
// visible ASCII (space included) and tab counts as absent: "Missing {name}.".
Result<std::string> header_text(const CommandCall& call, std::string_view name);

// A header holding an unsigned 32-bit decimal number.
Result<uint32_t> header_u32(const CommandCall& call, std::string_view name);

// The picture bytes, moved out of the call; "No picture received." for a JSON body.
Result<std::vector<uint8_t>> take_body(CommandCall& call);

// width × 4 × height must equal the length, computed without overflow:
// "The picture is incomplete." otherwise.
Result<void> check_rgba_length(uint32_t width, uint32_t height, std::size_t length);

struct CopyRequest {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};
// "x-width", "x-height", the body, its length; the first failure is the answer.
Result<CopyRequest> read_copy_request(CommandCall& call);

struct SaveRequest {
  std::string ext;   // as sent; only exactly "jpg" means JPEG
  std::string name;  // as sent, not yet cleaned
  std::vector<uint8_t> file;
};
// "x-ext", "x-name", the body; the first failure is the answer.
Result<SaveRequest> read_save_request(CommandCall& call);

}  // namespace kelvo
