// bench/floor/plain_window.cpp — the peer of the window's figures: a plain SDL window of the
// same size that draws one picture and then waits for events, waking every 50 ms, until it
// is closed or sent SIGTERM.
#include <SDL.h>

#include <csignal>

namespace {
volatile std::sig_atomic_t stop = 0;
}

int main(int, char**)
{
    std::signal(SIGTERM, [](int) { stop = 1; });
    // SDL's software renderer on the window's framebuffer, as frameget takes where no GPU is
    // to be seen (under Xvfb): the peer does the same work, no more.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 69;
    SDL_Window* window = SDL_CreateWindow("plain", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          960, 720, SDL_WINDOW_SHOWN);
    if (!window) return 69;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return 69;
    SDL_SetRenderDrawColor(renderer, 0x37, 0x37, 0x37, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    while (!stop) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 50) && e.type == SDL_QUIT) break;
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
