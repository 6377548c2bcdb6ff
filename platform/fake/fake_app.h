#pragma once
// An App wired to fakes only, for unit tests: every service is a public member to set up and inspect.
#include <memory>

#include "app/shared.h"
#include "platform/fake/fake_services.h"
#include "platform/fake/fake_window_list.h"
#include "platform/fake/fake_window_shell.h"

namespace kelvo {

struct FakePlatform {
  FakeWindowShell windows;
  FakeNotifier notifier;
  FakeOpener opener;
  FakeDialogs dialogs;
  FakeClipboard clipboard;
  FakeAutostart autostart;
  FakeHotkeyService hotkeys;
  FakeScreenCapture screens;
  FakeDisplay display{&screens};
  FakeKnownFolders folders;
  FakeClock clock;
  FakeThreads threads;
  FakeWindowList window_list;
  FakeCountdownDisplay countdown;
  FakeTray tray;
  FakePinBoard pins;
  FakeScreenshotPermission screenshot_permission;  // not wired: set services.screenshot_permission to use it

  Services services() {
    Services s{&windows, &notifier, &opener,  &dialogs, &clipboard, &autostart, &hotkeys,
               &screens, &folders,  &clock,   &threads, &countdown, &tray};
    s.window_list = &window_list;
    s.display = &display;
    s.pins = &pins;
    return s;
  }
};

// Owns the fakes and an App built on them.
struct FakeApp {
  explicit FakeApp(Settings start = {}) : app(std::move(start), platform.services()) {}
  FakePlatform platform;
  App app;
};

}  // namespace kelvo
