#include "output/picture_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

namespace kelvo {
namespace {

std::string os_text(int error) { return std::system_category().message(error); }

// Enough for any real race over a free name; a bound so a misbehaving folder cannot spin.
constexpr int kMaxNameAttempts = 64;

std::string folder_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes everything from `offset` on; 0 or the errno of the failure.
int write_all_at(int fd, std::span<const uint8_t> bytes, off_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += std::size_t(n);
  }
  return 0;
}

// A new file beside `path` named ".kelvo-" and six random letters: short, so that a
// picture name of up to the 255 bytes a folder allows still has room for it. Created with
// 0666 so that the umask applies as it does for any new file. -1 with errno on failure.
int create_temporary(const std::string& folder, std::string& temp) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) return -1;
    temp = folder + "/.kelvo-";
    for (unsigned char r : random) temp += letters[r % (sizeof letters - 1)];
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The whole picture in a temporary file, flushed, then renamed over `path`: a failure at
// any point leaves the old file as it was. `mode` is the replaced file's, when there was one.
Result<void> replace_atomically(const std::string& path, std::span<const uint8_t> bytes, std::optional<mode_t> mode) {
  std::string temp;
  int fd = create_temporary(folder_of(path), temp);
  if (fd < 0) return fail(os_text(errno));
  int error = write_all_at(fd, bytes, 0);
  if (error == 0 && mode && ::fchmod(fd, *mode) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return fail(os_text(error));
  }
  return {};
}

// Over the old bytes, then cut to the new length. The room a longer picture needs is taken
// first, so a full disk or a size limit is found before anything of the old picture is lost;
// a failure after that (an input/output error) can leave the file damaged, and is reported.
Result<void> write_in_place(int fd, off_t old_size, std::span<const uint8_t> bytes) {
  const off_t new_size = off_t(bytes.size());
  int error = 0;
  if (new_size > old_size && ::fallocate(fd, 0, old_size, new_size - old_size) != 0) {
    // Other errors only mean the file system cannot reserve room: write all the same.
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
      error = errno;
      (void)!::ftruncate(fd, old_size);  // a reservation that failed part-way may have grown it
    }
  }
  if (error == 0) error = write_all_at(fd, bytes, 0);
  if (error == 0 && ::ftruncate(fd, new_size) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) return fail(os_text(error));
  return {};
}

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

// A replace is atomic (temporary file and rename) except for a file with other hard links:
// a rename would leave those naming the old picture, so that file is written in place and
// every link sees the new one, at the cost of atomicity (see write_in_place). Either way the
// inode that ends up at `path` has the old file's permission bits; set-id bits are dropped,
// as the system drops them on any write.
Result<void> write_replacing_file(const std::string& path, std::span<const uint8_t> bytes) {
  struct stat old {};
  if (::lstat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return replace_atomically(path, bytes, std::nullopt);
  if (old.st_nlink > 1) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    struct stat now {};
    if (fd >= 0 && ::fstat(fd, &now) == 0 && now.st_dev == old.st_dev && now.st_ino == old.st_ino)
      return write_in_place(fd, now.st_size, bytes);
    // Not writable, or replaced since it was looked at: a new file takes its place.
    if (fd >= 0) ::close(fd);
  }
  return replace_atomically(path, bytes, old.st_mode & 0777);
}

Result<void> write_to_stream(int fd, std::span<const uint8_t> bytes) {
  // SIGPIPE is kept from this thread alone while it writes: a write to a pipe with no reader
  // raises it at the writing thread, and a pending one is taken back before the mask goes.
  sigset_t pipe_signal, before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  int error = 0;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // The descriptor is shared with whoever made it, who may have made it non-blocking.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += std::size_t(n);
  }
  if (error == EPIPE && !sigismember(&before, SIGPIPE)) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (error) return fail(os_text(error));
  return {};
}

}  // namespace kelvo
