// Pure-call faults of the server raise exception 0xE07B0003.
#pragma once

constexpr unsigned long kPureCallException = 0xE07B0003;

// Does not return. Not noreturn to the compiler: a call as a function's last
// instruction leaves a return address past the function's unwind range, and
// Wine's unwinder then never finds a handler.
void PureCallHandler();
void InstallPureCallHandler();
