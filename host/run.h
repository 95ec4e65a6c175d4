// host/run.h — one run of frameget: set up the machine from the options, start the program,
// and turn how it ended into the process's exit status.
#pragma once
#include "host/options.h"

int run_frameget(const Options& options, const char* argv0);
