// Fatal signals: one record in the crash log, then the process ends by the signal.
//
// WebKit's script engine installs its own SIGSEGV and SIGBUS handler when it starts in this
// process (the first script result the program reads). That handler takes the faults its
// generated code causes on purpose (memory bounds checks, traps) and hands every other one to
// the handler it found, which is ours. Its handler has no alternate stack, so a stack overflow
// could not be reported at all; reassert_crash_handlers() therefore puts ours back in front
// and calls the other one first. Whether it handled a fault shows in how it returns: it calls
// us back (nested), or resets the signal to its default and returns, when it did not.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "base/crash_log.h"
#include "base/crash_signals.h"

namespace kelvo {
namespace {

using InfoHandler = void (*)(int, siginfo_t*, void*);
using PlainHandler = void (*)(int);

// SIGTRAP too: libraries' release assertions (JavaScriptCore's among them) end in a trap.
constexpr std::array<std::pair<int, const char*>, 6> kFatalSignals{{{SIGSEGV, "SIGSEGV"},
                                                                    {SIGBUS, "SIGBUS"},
                                                                    {SIGFPE, "SIGFPE"},
                                                                    {SIGILL, "SIGILL"},
                                                                    {SIGABRT, "SIGABRT"},
                                                                    {SIGTRAP, "SIGTRAP"}}};

// Everything the handler reads is prepared beforehand, so that it formats nothing.
struct SignalRecord {
  char text[128];
  std::size_t size = 0;
};
char g_log_path[4096];
std::array<SignalRecord, kFatalSignals.size()> g_records{};

// The handler each signal had before ours was put in front of it; null for none.
struct Chained {
  std::atomic<void*> handler{nullptr};
  std::atomic<bool> takes_info{false};
};
std::array<Chained, kFatalSignals.size()> g_chained{};

// Set while this thread is inside the chained handler: a call back from it is a fault it left.
thread_local bool t_in_chained __attribute__((tls_model("initial-exec"))) = false;

int index_of(int number) {
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
    if (kFatalSignals[i].first == number) return int(i);
  return -1;
}

// Records the signal (once per process), and ends the process by it: the default action,
// unblocked, then raised. A real fault's instruction would fault again; a sent signal would not.
[[noreturn]] void end_by(int number, int index) {
  if (index >= 0 && g_records[index].size > 0 && take_last_record())
    write_crash_record(g_log_path, g_records[index].text, g_records[index].size);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(number, &fallback, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, number);
  ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(number);
  ::_exit(128 + number);
}

void on_fatal_signal(int number, siginfo_t* info, void* context) {
  int index = index_of(number);
  if (t_in_chained || index < 0) end_by(number, index);
  void* next = g_chained[index].handler.load();
  if (next) {
    t_in_chained = true;
    if (g_chained[index].takes_info.load()) reinterpret_cast<InfoHandler>(next)(number, info, context);
    else reinterpret_cast<PlainHandler>(next)(number);
    t_in_chained = false;
    struct sigaction now {};
    ::sigaction(number, nullptr, &now);
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL) end_by(number, index);
    return;  // it handled the fault: the thread goes on where its context now says
  }
  end_by(number, index);
}

bool is_ours(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == on_fatal_signal;
}

// Keeps what is installed now as the handler to call first, and installs ours.
void put_in_front(std::size_t index) {
  int number = kFatalSignals[index].first;
  struct sigaction found {};
  if (::sigaction(number, nullptr, &found) != 0 || is_ours(found)) return;
  bool takes_info = found.sa_flags & SA_SIGINFO;
  void* handler = takes_info ? reinterpret_cast<void*>(found.sa_sigaction) : reinterpret_cast<void*>(found.sa_handler);
  if (!takes_info && (found.sa_handler == SIG_DFL || found.sa_handler == SIG_IGN)) handler = nullptr;
  g_chained[index].handler.store(nullptr);
  g_chained[index].takes_info.store(takes_info);
  g_chained[index].handler.store(handler);

  struct sigaction ours {};
  ours.sa_sigaction = on_fatal_signal;
  ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&ours.sa_mask);
  ::sigaction(number, &ours, nullptr);
}

std::mutex g_installing;

}  // namespace

void install_fatal_signal_hooks(const std::string& log_path) {
  std::lock_guard lock(g_installing);
  if (log_path.size() < sizeof g_log_path) std::memcpy(g_log_path, log_path.c_str(), log_path.size() + 1);
  // Stack overflows arrive on an exhausted stack; the main thread's handler gets its own,
  // kept for the rest of the process.
  static CrashStack* main_stack = new CrashStack();
  (void)main_stack;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    std::string record = crash_record("unknown", 0, 0, std::string("fatal signal ") + kFatalSignals[i].second);
    SignalRecord& r = g_records[i];
    r.size = std::min(record.size(), sizeof r.text);
    std::memcpy(r.text, record.data(), r.size);
    put_in_front(i);
  }
}

void reassert_crash_handlers() {
  std::lock_guard lock(g_installing);
  if (g_log_path[0] == '\0') return;  // the hooks were never installed
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) put_in_front(i);
}

CrashStack::CrashStack() {
  long page = ::sysconf(_SC_PAGESIZE);
  std::size_t usable = std::max<std::size_t>(64 * 1024, std::size_t(::sysconf(_SC_SIGSTKSZ)) * 4);
  size_ = usable + std::size_t(page);
  void* memory = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (memory == MAP_FAILED) return;
  // A guard page below: a handler that overruns its stack faults instead of writing past it.
  ::mprotect(memory, std::size_t(page), PROT_NONE);
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(memory) + page;
  stack.ss_size = usable;
  if (::sigaltstack(&stack, nullptr) != 0) {
    ::munmap(memory, size_);
    return;
  }
  memory_ = memory;
}

CrashStack::~CrashStack() {
  if (!memory_) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  ::sigaltstack(&off, nullptr);
  ::munmap(memory_, size_);
}

}  // namespace kelvo
