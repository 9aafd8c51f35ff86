// Forced into every file of the program by the build: the program reaches the
// world only through platform.h and graphics.h, never through a library the
// platform uses, the platform's own headers, or the port itself. Any of these
// headers, included anyway, fails to compile; so does a port instruction of
// <sys/io.h>, which would reach the real port past the clock, the referee and
// the trace. What a declaration written by hand calls is caught in the
// objects (tests/walls/calls.py).
#pragma once

#pragma GCC poison initscr newterm endwin wgetch                        // curses
#pragma GCC poison SDL_Init SDL_CreateWindow SDL_PollEvent              // SDL
#pragma GCC poison ieee1284_find_ports ieee1284_claim ieee1284_open     // libieee1284
#pragma GCC poison png_create_write_struct png_create_read_struct       // libpng
#pragma GCC poison inflateInit2_ deflateInit2_                         // zlib
#pragma GCC poison sf_open sf_readf_float                               // libsndfile
#pragma GCC poison inb outb inw outw inl outl ioperm iopl               // the port, past the PC
// Every header of the platform but its API declares its names in velkor::plat.
#pragma GCC poison plat
