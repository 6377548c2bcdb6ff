#pragma once
// A window list that answers what the test set: frames (topmost first) or an error text.
#include <mutex>
#include <vector>

#include "platform/window_list.h"

namespace kelvo {

class FakeWindowList : public WindowList {
 public:
  Result<std::vector<Rect>> answer = std::vector<Rect>{};
  int reads = 0;

  Result<std::vector<Rect>> frames() override {
    std::lock_guard lock(mutex_);
    ++reads;
    return answer;
  }

 private:
  std::mutex mutex_;
};

}  // namespace kelvo
