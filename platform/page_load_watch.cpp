/*
 * Keeps a deadline for each loading page and hands out those that miss it. A load starts the wait,
 * a report ends it, and take_overdue renews it with longer patience.
 */
#include "platform/page_load_watch.h"

#include <algorithm>

namespace kelvo {

// A limit below the first patience is raised to it.
PageLoadWatch::PageLoadWatch(uint64_t first_patience_ms, uint64_t longest_patience_ms)
    : first_patience_ms_(first_patience_ms), longest_patience_ms_(std::max(first_patience_ms, longest_patience_ms)) {}

PageLoadWatch::Page& PageLoadWatch::page(const std::string& label) {
  auto [it, added] = pages_.try_emplace(label);
  if (added) it->second.patience_ms = first_patience_ms_;
  return it->second;
}

void PageLoadWatch::load_started(const std::string& label, uint64_t now_ms) {
  Page& p = page(label);
  p.waiting = true;
  // Patience is not reset here, so a reload after take_overdue keeps its longer wait; only a
  // report resets it.
  p.deadline_ms = now_ms + p.patience_ms;
}

void PageLoadWatch::reported(const std::string& label) {
  Page& p = page(label);
  if (!p.waiting) return;
  p.waiting = false;
  p.patience_ms = first_patience_ms_;
  p.attempts = 0;
}

std::vector<OverduePage> PageLoadWatch::take_overdue(uint64_t now_ms) {
  std::vector<OverduePage> due;
  for (auto& [label, p] : pages_) {
    if (!p.waiting || p.deadline_ms > now_ms) continue;
    due.push_back({label, p.patience_ms, ++p.attempts});
    // With a first patience of 1000 and a limit of 3000, the waits are 1000, 2000, 3000 and then
    // 3000 again.
    p.patience_ms = std::min(p.patience_ms * 2, longest_patience_ms_);
    p.deadline_ms = now_ms + p.patience_ms;
  }
  return due;
}

std::optional<uint64_t> PageLoadWatch::next_deadline() const {
  std::optional<uint64_t> next;
  for (auto& [label, p] : pages_)
    if (p.waiting && (!next || p.deadline_ms < *next)) next = p.deadline_ms;
  return next;
}

}  // namespace kelvo
