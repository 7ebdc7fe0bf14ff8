// Pure-call faults of the server raise exception 0xE07B0003.
#pragma once

constexpr unsigned long kPureCallException = 0xE07B0003;

[[noreturn]] void PureCallHandler();
void InstallPureCallHandler();
