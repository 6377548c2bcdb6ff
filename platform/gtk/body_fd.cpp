/*
 * Takes the size from fstat, allocates once and fills the buffer with pread, closing the
 * descriptor on every return.
 */
#include "platform/gtk/body_fd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/body_limit.h"
#include "base/translate.h"

namespace kelvo::gtk {

Result<std::vector<uint8_t>> read_body_fd(int fd, uint64_t limit) {
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return fail(_("No picture received."));
  if (auto ok = check_body_size(uint64_t(st.st_size), limit); !ok) return fail(ok.error());
  std::vector<uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Reads at an explicit offset, because the sender's writes may have left the shared file
    // position at the end.
    ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    // 0 means the file ended early; the length check below turns this or a read error into a
    // failure.
    if (n <= 0) break;
    done += std::size_t(n);
  }
  if (done != bytes.size()) return fail(_("The picture is incomplete."));
  return bytes;
}

}  // namespace kelvo::gtk
