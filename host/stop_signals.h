// host/stop_signals.h — SIGINT, SIGTERM and SIGHUP end a run cleanly: the handler only asks
// for a stop, which the machine takes at its next platform call.
#pragma once

// status_base: the exit status is status_base + the signal's number (128 headless), or
// status_base alone when it is 0 (a window, where these signals quit as closing it does).
// A second signal ends the process at once; a signal already ignored stays ignored.
void install_stop_signals(int status_base);

// A file size limit (ulimit -f) makes a write fail with EFBIG instead of killing the process,
// so a picture cut by it is told as a failed save. A handler that does nothing, rather than
// SIG_IGN, so that the programs frameget starts get the default again.
void catch_file_size_signal();
