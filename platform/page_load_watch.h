#pragma once
// Which pages have not reported in time since their load started. A page reports with its
// first call: every page makes one as it starts (the app pages ask for the state, editors for
// the shot), so a page whose load ends without its script reaching the program still waits.
// Once its time runs out it is due to be loaded again, each time with twice the patience (up
// to a limit), so that a slow machine is not kept busy reloading. Times are milliseconds on
// any monotonic clock.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {

struct OverduePage {
  std::string label;
  uint64_t waited_ms;  // how long this load was given
  unsigned attempt;    // 1 for the first time this page ran out since it last reported
};

class PageLoadWatch {
 public:
  PageLoadWatch(uint64_t first_patience_ms, uint64_t longest_patience_ms);

  // A load of the page started (or was started again): it has its patience from now.
  void load_started(const std::string& label, uint64_t now_ms);
  // The page made a call: it has reported.
  void reported(const std::string& label);

  // Whether the page's load started and it has not reported since.
  bool waiting(const std::string& label) const {
    auto it = pages_.find(label);
    return it != pages_.end() && it->second.waiting;
  }
  // The page is gone (its window was let go): it waits no more.
  void forget(const std::string& label) { pages_.erase(label); }

  // The pages whose time ran out by now, to be loaded again; each already waits anew, with
  // its next, longer patience.
  std::vector<OverduePage> take_overdue(uint64_t now_ms);
  // The earliest time a waiting page runs out; none when no page waits.
  std::optional<uint64_t> next_deadline() const;

 private:
  struct Page {
    bool waiting = false;
    uint64_t deadline_ms = 0;
    uint64_t patience_ms = 0;
    unsigned attempts = 0;
  };
  Page& page(const std::string& label);

  uint64_t first_patience_ms_;
  uint64_t longest_patience_ms_;
  std::map<std::string, Page> pages_;
};

}  // namespace kelvo
