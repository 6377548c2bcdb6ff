// kelvo-docs: prints the files the build makes from the option table (the manual page, the shell
// completion) without the program itself, which needs a display and would not run on the build
// machine of a cross-build. Takes the same flag as the program: kelvo-docs --print-man-page.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/command_line.h"

int main(int argc, char** argv) {
  struct Doc {
    const char* flag;
    std::string (*text)();
  };
  static const Doc docs[] = {{"--print-man-page", kelvo::man_page}, {"--print-bash-completion", kelvo::bash_completion}};
  if (argc == 2) {
    for (const Doc& doc : docs) {
      if (std::strcmp(argv[1], doc.flag) != 0) continue;
      std::string text = doc.text();
      std::fputs(text.c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  std::fprintf(stderr, "usage: kelvo-docs --print-man-page | --print-bash-completion\n");
  return 2;
}
