// host/stop_signals.h — SIGINT, SIGTERM and SIGHUP end a run cleanly: the handler only asks
// for a stop, which the machine takes at its next platform call.
#pragma once

// status_base: the exit status is status_base + the signal's number (128 headless), or
// status_base alone when it is 0 (a window, where these signals quit as closing it does).
// A second signal ends the process at once; a signal already ignored stays ignored.
void install_stop_signals(int status_base);
