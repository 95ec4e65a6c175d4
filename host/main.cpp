// host/main.cpp — frameget: parse the command line and run.
#include <cstdio>
#include <string>

#include "host/options.h"
#include "host/run.h"
#include "util/printable.h"

// A refused command line ends here with one escaped line on stderr and exit_bad_usage; otherwise
// the result of run_frameget becomes the exit status.
int main(int argc, char** argv)
{
    std::string error;
    const auto options = parse_options(argc, argv, &error);
    if (!options) {
        std::fprintf(stderr, "frameget: %s (try 'frameget --help')\n", printable(error).c_str());
        return exit_bad_usage;
    }
    return run_frameget(*options, argv[0]);
}
