#include "platform/gtk/body_fd.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace kelvo::gtk {
namespace {

// A memfd of `size` bytes whose first bytes are `head`; the rest is a hole that costs nothing.
int memfd_of(uint64_t size, std::string_view head = "") {
  int fd = memfd_create("body-test", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(ftruncate(fd, off_t(size)), 0);
  EXPECT_EQ(pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
  return fd;
}

// The process's address space now, in bytes.
uint64_t address_space() {
  FILE* statm = fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  EXPECT_EQ(fscanf(statm, "%lu", &pages), 1);
  fclose(statm);
  return uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
}

TEST(BodyFd, ASizeThePageDeclaresIsCheckedBeforeAnythingIsAllocated) {
  // However large the declared size, nothing near it may be allocated: an address-space limit
  // of 1 GiB more than the test holds turns any such allocation into a failure the test sees.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  struct Case {
    const char* what;
    uint64_t size;
    uint64_t limit;
    const char* error;  // nullptr: read
  } cases[] = {
      {"a sparse terabyte", uint64_t(1) << 40, 256 << 20, "The picture is too large."},
      {"a sparse 4 GiB", uint64_t(4) << 30, 256 << 20, "The picture is too large."},
      {"one byte past the limit", 4097, 4096, "The picture is too large."},
      {"exactly the limit", 4096, 4096, nullptr},
      {"empty", 0, 4096, nullptr},
  };
  for (auto& c : cases) {
    int fd = memfd_of(c.size, c.size >= 4 ? "RGBA" : "");
    rlimit low = old;
    low.rlim_cur = address_space() + (uint64_t(1) << 30);
    if (old.rlim_max != RLIM_INFINITY && low.rlim_cur > old.rlim_max) low.rlim_cur = old.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &low), 0);
    auto body = read_body_fd(fd, c.limit);
    setrlimit(RLIMIT_AS, &old);
    if (c.error) {
      EXPECT_EQ(body.error(), c.error) << c.what;
    } else {
      ASSERT_TRUE(body) << c.what << ": " << body.error();
      EXPECT_EQ(body->size(), c.size) << c.what;
    }
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << c.what << ": the descriptor is closed";
  }
}

TEST(BodyFd, OnlyARegularFileIsABody) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  EXPECT_EQ(read_body_fd(pipe_ends[0], 1 << 20).error(), "No picture received.");
  close(pipe_ends[1]);
  int fd = memfd_of(6, "pixels");
  EXPECT_EQ(*read_body_fd(fd, 6), (std::vector<uint8_t>{'p', 'i', 'x', 'e', 'l', 's'}));
}

}  // namespace
}  // namespace kelvo::gtk
