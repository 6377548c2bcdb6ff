#include "output/picture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kelvo {
namespace {

std::string os_text(int error) { return std::system_category().message(error); }

// Enough for any real race over a free name; a bound so a misbehaving folder cannot spin.
constexpr int kMaxNameAttempts = 64;

}  // namespace

Result<std::string> write_new_file(std::string path, std::span<const uint8_t> bytes,
                                   const std::function<std::string()>& next_path) {
  int fd = -1;
  for (int attempt = 0;; ++attempt) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) break;
    if (errno != EEXIST || !next_path || attempt + 1 >= kMaxNameAttempts) return fail(os_text(errno));
    path = next_path();
  }

  const uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
  int error = 0;
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    at += n;
    left -= std::size_t(n);
  }
  // close() is where some file systems (NFS, quotas) report a failed write.
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) {
    ::unlink(path.c_str());
    return fail(os_text(error));
  }
  return path;
}

}  // namespace kelvo
