// The floor of a client's start: a program that opens an SDL2 window, presents one frame and ends. It takes
// the window surface in memory, as the client's display does (not SDL's OpenGL framebuffer). It writes a line to
// its output once the frame is at the X server (the present syncs with it), so that its start is timed to the
// frame, as the client's is, and not to its end: closing the display and unloading the libraries are no part of a
// start.
#include <SDL.h>
#include <unistd.h>

int main(int, char**)
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("frame", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1024, 768,
                                          SDL_WINDOW_SHOWN);
    if (!window) return 1;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return 1;
    SDL_SetRenderDrawColor(renderer, 30, 90, 46, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    if (write(STDOUT_FILENO, "shown\n", 6) != 6) return 1;
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
