#pragma once
// The program on its desktop back-ends: single instance, services, the setup steps, then the
// event loop on this thread. The one place that knows which back-ends exist.

namespace kelvo {

// Returns the exit status once the loop has ended.
int run(int argc, char** argv);

}  // namespace kelvo
