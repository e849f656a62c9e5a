// The program's entry: the check run, whose verdict is its exit status.
#include "check_run.h"

int main(int argc, char** argv) { return run_check(argc, argv); }
