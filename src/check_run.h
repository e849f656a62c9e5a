// The check run: one pass over the present PCI network adapters, and the
// verdict as one digit and as the exit status.
#pragma once

// With "/v" as the first argument, the trace first. Returns the exit status.
int run_check(int argc, char** argv);
