/*
 * Takes a page call from lookup to answer: the name is found in the command table, the arguments
 * are checked against the row's rules, and the command runs either on the calling thread or as a
 * task, as the row says. Failures along the way, thrown exceptions included, become error replies.
 * The responder is wrapped in a shared object because both the task and the code that starts it
 * may try to answer.
 */
#include "app/dispatcher.h"

#include <atomic>
#include <memory>

#include "base/crash_log.h"
#include "app/editor_label.h"
#include "base/json_shape.h"
#include "base/utf8_text.h"
#include "base/step_timing.h"
#include "capture/selection_record.h"
#include "settings/settings_file.h"

namespace kelvo {
namespace {

// The shape problem of one argument value, or nothing when it fits.
std::optional<std::string> shape_problem(ArgKind kind, const nlohmann::json& value) {
  switch (kind) {
    case ArgKind::boolean:
      if (!value.is_boolean()) return wrong_shape("a boolean", value);
      return std::nullopt;
    case ArgKind::text:
      if (!value.is_string()) return wrong_shape("a string", value);
      return std::nullopt;
    case ArgKind::any:
      return std::nullopt;
    case ArgKind::settings:
      if (auto read = settings_from_json(value); !read) return read.error();
      return std::nullopt;
    case ArgKind::selection:
      return selection_problem(value);
  }
  return std::nullopt;
}

// The shell's argument errors, checked in the row's order before the command runs.
std::optional<std::string> argument_error(const CommandRow& row, const CommandCall& call) {
  for (const ArgRule& rule : row.args) {
    // Stays null when the arguments are not a JSON object, so such a call fails on the row's first
    // key, while a row without rules accepts it. A key present with a JSON null counts as found
    // and goes on to the shape check.
    const nlohmann::json* value = nullptr;
    if (call.args.is_object()) {
      auto it = call.args.find(rule.key);
      if (it != call.args.end()) value = &*it;
    }
    if (!value) return "command " + row.name + " missing required key " + rule.key;
    if (auto problem = shape_problem(rule.kind, *value))
      return "invalid args `" + rule.key + "` for command `" + row.name + "`: " + *problem;
  }
  return std::nullopt;
}

// Calls the responder at most once, whatever happens afterwards.
class Answer {
 public:
  explicit Answer(Responder respond) : respond_(std::move(respond)) {}
  void operator()(CommandReply reply) {
    // The exchange sets the flag and reads its old value in one step, so of two threads answering
    // together just one gets through. The flag is set before the call, so a responder that throws
    // is not called again.
    if (!answered_.exchange(true)) respond_(std::move(reply));
  }

 private:
  Responder respond_;
  std::atomic<bool> answered_{false};
};

// Runs the command; a thrown exception becomes an error answer and a crash-log record.
CommandReply run_guarded(const CommandRow& row, Request& request) {
  try {
    if (row.editor_only) {
      // The calling window's label decides which editor the command acts on. A label that gives no
      // index ends the call here, before the command has run.
      auto index = editor_index(request.call.window);
      if (!index) return CommandError{index.error()};
      request.editor = *index;
    }
    return row.run(request);
  } catch (...) {
    std::exception_ptr error = std::current_exception();
    record_exception(error);
    return CommandError{"Command " + row.name + " failed: " + exception_text(error)};
  }
}

}  // namespace

void dispatch_with(const CommandTable& table, App& app, CommandCall call, Responder respond) {
  if (step_timing_on()) step_timing(("call " + call.name + " from " + call.window).c_str());
  auto answer = std::make_shared<Answer>(std::move(respond));
  const CommandRow* row = table.find(call.name);
  if (!row) {
    // The name is whatever the page sent; the answer must stay valid text whatever it was.
    (*answer)(CommandError{"Command " + valid_utf8(call.name) + " not found"});
    return;
  }
  // Must come before the call is moved into the request below; from then on the error texts take
  // the name from the row.
  if (auto problem = argument_error(*row, call)) {
    (*answer)(CommandError{*problem});
    return;
  }
  auto request = std::make_shared<Request>(Request{app, std::move(call), std::nullopt});
  if (row->runs_on == RunsOn::main_thread) {
    (*answer)(run_guarded(*row, *request));
    return;
  }
  // Covers a failure to copy the row or start the task, which would otherwise leave the page
  // without an answer. Exceptions from the command itself are already turned into replies inside
  // run_guarded.
  try {
    // The task owns a copy of the row, so it does not depend on the table still existing when it
    // runs.
    auto task_row = std::make_shared<CommandRow>(*row);
    app.services.threads->run_task([task_row, request, answer] { (*answer)(run_guarded(*task_row, *request)); });
  } catch (...) {
    std::exception_ptr error = std::current_exception();
    record_exception(error);
    (*answer)(CommandError{"Command " + row->name + " failed: " + exception_text(error)});
  }
}

void dispatch(App& app, CommandCall call, Responder respond) {
  dispatch_with(command_table(), app, std::move(call), std::move(respond));
}

}  // namespace kelvo
