// tests/fuzz/fuzz_menu_loader.cpp — any bytes as FRAMEGET.MNU: the loader answers, and
// writes only the menu buffer's 64,000 bytes and its scratch in compose_buf.
#include <cstdlib>

#include "gfx/resources.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Session& session = fuzz::Session::get("FRAMEGET.MNU");
    session.begin(data, size);
    if (!load_menu_picture("FRAMEGET.MNU", app.menu_buf, 1)) std::abort();  // a file opens
    session.end({{fuzz::linear(app.menu_buf), fuzz::linear(app.menu_buf) + 64000},
                 {fuzz::linear(app.compose_buf), fuzz::linear(app.compose_buf) + 65536}});
    return 0;
}
