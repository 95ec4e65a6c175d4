// tests/fuzz/fuzz_sprite_loader.cpp — any bytes as FRAMEGET.GLB: the loader answers with a
// code, fills only the table entries it was asked for, and writes only compose_buf and the
// blocks it took from the arena (their headers included).
#include <cstdlib>

#include "gfx/resources.h"
#include "platform/memory.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Session& session = fuzz::Session::get("FRAMEGET.GLB");
    session.begin(data, size);
    const std::uint16_t tail = arena.rover;
    const std::uint8_t code = load_sprite_library("FRAMEGET.GLB", 0, 13, app.sprite_table);
    if (code > 2) std::abort();
    for (int k = 13; k < 20; ++k)
        if (app.sprite_table[k] != 0) std::abort();

    // The blocks taken: from the old tail up to the new one, which starts with its header.
    const std::uint16_t rover = arena.rover;
    if (code == 0)
        for (int k = 0; k < 13; ++k)
            if (app.sprite_table[k] <= tail || app.sprite_table[k] > rover) std::abort();
    session.end({{fuzz::linear(app.compose_buf), fuzz::linear(app.compose_buf) + 65536},
                 {fuzz::linear(tail), fuzz::linear(rover) + 16}});
    return 0;
}
