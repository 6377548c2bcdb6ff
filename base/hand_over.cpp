/*
 * Turns requests and answers into single lines of JSON and back, checking strictly on the way in.
 * Both decoders go through one size, syntax and object check before looking at fields. One table
 * of fields per command drives both encoding and decoding, so a field added there also needs a
 * branch in each. Failures come back as error text in the Result.
 */
#include "base/hand_over.h"

#include <set>

#include "base/json_shape.h"
#include "base/picture_name.h"
#include "base/strict_json.h"

namespace kelvo {
namespace {

using json = nlohmann::json;

// The fields each command may carry besides "version" and "command".
const std::set<std::string>& fields_of(const std::string& command) {
  // Built once and returned by reference. A command not listed below, "show" included, gets the
  // empty set.
  static const std::set<std::string> none, delay{"delayMs"}, full{"delayMs", "monitor", "output"}, last{"save"};
  if (command == "shot" || command == "window") return delay;
  if (command == "full") return full;
  if (command == "last") return last;
  return none;
}

bool known_command(const std::string& command) {
  return command == "show" || command == "shot" || command == "full" || command == "window" || command == "last";
}

// The length is tested before parsing, so oversized text costs no parse; `what` only names the
// message in the error text.
Result<json> read_object(std::string_view text, std::string_view what) {
  if (text.size() > kMaxHandOverBytes) return fail("The " + std::string(what) + " is too long.");
  auto value = parse_strict_json(text);
  if (!value) return fail("The " + std::string(what) + " is not JSON: " + value.error());
  if (!value->is_object()) return fail("The " + std::string(what) + " is not a JSON object.");
  return value;
}

Result<MonitorPick> read_monitor(const json& value) {
  if (value == "pointer") return MonitorPick{MonitorPick::Pointer, 0};
  if (value == "all") return MonitorPick{MonitorPick::All, 0};
  // A negative number or a fraction is not stored as unsigned and is refused. The bound keeps the
  // narrowing below exact: 4294967295 passes, 4294967296 does not.
  if (value.is_number_unsigned() && value.get<uint64_t>() <= UINT32_MAX)
    return MonitorPick{MonitorPick::Index, value.get<uint32_t>()};
  return fail("\"monitor\" must be \"pointer\", \"all\" or a monitor number.");
}

}  // namespace

// Members that do not go with the command are dropped silently: a delay set on "last" is never
// written. A "full" request with delay 1500, monitor index 2 and no output gives
// {"version":1,"command":"full","delayMs":1500,"monitor":2}.
std::string encode_request(const CliRequest& request) {
  nlohmann::ordered_json out{{"version", kHandOverVersion}, {"command", request.command}};
  const auto& fields = fields_of(request.command);
  if (fields.contains("delayMs")) out["delayMs"] = request.delay_ms;
  if (fields.contains("monitor")) {
    if (request.monitor.kind == MonitorPick::Index)
      out["monitor"] = request.monitor.index;
    else
      out["monitor"] = request.monitor.kind == MonitorPick::All ? "all" : "pointer";
  }
  if (fields.contains("output") && request.output) out["output"] = *request.output;
  if (fields.contains("save")) out["save"] = request.save;
  // Indent -1 keeps the text on one line, and line breaks inside strings are escaped. With
  // `replace`, bytes that are not UTF-8 become U+FFFD instead of making dump throw.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<CliRequest> decode_request(std::string_view text) {
  auto object = read_object(text, "request");
  if (!object) return fail(object.error());
  const json& o = *object;

  auto version = o.find("version");
  if (version == o.end() || !version->is_number_integer()) return fail("The request has no version number.");
  // Checked before the command and the fields, so a request of another version gets this advice
  // rather than a complaint about a field.
  if (*version != kHandOverVersion)
    return fail("The request is version " + version->dump() + "; this Kelvo reads version " +
                std::to_string(kHandOverVersion) + ". Quit Kelvo and start it again.");
  auto command = o.find("command");
  if (command == o.end() || !command->is_string()) return fail("The request names no command.");
  CliRequest request;
  request.command = command->get<std::string>();
  if (!known_command(request.command)) return fail("Unknown command \"" + request.command + "\".");

  const auto& allowed = fields_of(request.command);
  // Fields left out keep the defaults of CliRequest.
  for (auto& [key, value] : o.items()) {
    if (key == "version" || key == "command") continue;
    if (!allowed.contains(key)) return fail("\"" + key + "\" does not go with \"" + request.command + "\".");
    if (key == "delayMs") {
      // The type test must come first, as get throws on a value that is not a number. 600000 is
      // accepted, 600001 refused.
      if (!value.is_number_unsigned() || value.get<uint64_t>() > kMaxDelaySeconds * 1000)
        return fail("\"delayMs\" must be a whole number from 0 to " + std::to_string(kMaxDelaySeconds * 1000) + ".");
      request.delay_ms = value.get<uint64_t>();
    } else if (key == "monitor") {
      auto monitor = read_monitor(value);
      if (!monitor) return fail(monitor.error());
      request.monitor = *monitor;
    } else if (key == "output") {
      if (value == "-") {
        request.output = "-";
        continue;
      }
      if (!value.is_string() || !value.get<std::string>().starts_with('/') ||
          value.get<std::string>().find('\0') != std::string::npos)
        return fail("\"output\" must be an absolute path.");
      if (!is_picture_file_name(value.get<std::string>()))
        return fail("\"output\" must be a .png, .jpg or .jpeg file name.");
      request.output = value.get<std::string>();
    } else if (key == "save") {
      if (!value.is_boolean()) return fail("\"save\": " + wrong_shape("a boolean", value) + ".");
      request.save = value.get<bool>();
    }
  }
  return request;
}

std::string encode_answer(const HandOverAnswer& answer) {
  nlohmann::ordered_json out{{"ok", answer.ok}, {"text", answer.text}};
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<HandOverAnswer> decode_answer(std::string_view text) {
  auto object = read_object(text, "answer");
  if (!object) return fail(object.error());
  const json& o = *object;
  auto ok = o.find("ok");
  auto said = o.find("text");
  // Exactly two members with both names found leaves no room for an extra one.
  if (o.size() != 2 || ok == o.end() || !ok->is_boolean() || said == o.end() || !said->is_string())
    return fail("The answer is not {\"ok\": boolean, \"text\": string}.");
  return HandOverAnswer{ok->get<bool>(), said->get<std::string>()};
}

}  // namespace kelvo
