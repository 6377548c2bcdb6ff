#include "platform/gtk/call_sink.h"

#include <atomic>
#include <memory>

#include "platform/gtk/main_thread.h"

namespace kelvo::gtk {
namespace {

class Answer {
 public:
  Answer(std::string command, std::function<void(CommandReply)> deliver)
      : command_(std::move(command)), deliver_(std::move(deliver)) {}
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;
  ~Answer() {
    if (!answered_.exchange(true))
      post_to_main([d = std::move(deliver_), text = "Command " + command_ + " was not answered."] {
        d(CommandError{text});
      });
  }
  // The delivery moves to the main thread with the answer, so whatever it holds (a WebKit
  // request or reply) is released there too: the responder itself is often dropped last on a
  // worker thread, and WebKit objects must never be finalized off the main thread.
  void send(CommandReply reply) {
    if (answered_.exchange(true)) return;
    post_to_main([d = std::move(deliver_), r = std::move(reply)]() mutable { d(std::move(r)); });
  }

 private:
  std::string command_;
  std::function<void(CommandReply)> deliver_;
  std::atomic<bool> answered_{false};
};

}  // namespace

Responder answer_on_main(std::string command, std::function<void(CommandReply)> deliver) {
  auto answer = std::make_shared<Answer>(std::move(command), std::move(deliver));
  return [answer](CommandReply reply) { answer->send(std::move(reply)); };
}

}  // namespace kelvo::gtk
