#pragma once
// The crash log's signal side, shared by the files that write it (not for other callers).
#include <cstddef>
#include <string>

namespace kelvo {

// Appends one record to the file at path with calls that are safe in a signal handler.
void write_crash_record(const char* path, const char* data, std::size_t size);

// True for the first caller only: the one record that says why the process ends.
bool take_last_record();

// Puts the fatal-signal handler in place, writing to log_path, with an alternate stack for
// the calling thread.
void install_fatal_signal_hooks(const std::string& log_path);

}  // namespace kelvo
