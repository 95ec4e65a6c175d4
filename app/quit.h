// app/quit.h — the end of a normal run.
#pragma once

[[noreturn]] void quit_program();  // the closing screen, then exit code 0
