// What the terminal named by TERM can do, asked of terminfo before ncurses
// takes the terminal over.
#pragma once

namespace velkor::plat {

// False when the terminal cannot put the cursor at a given cell (TERM=dumb):
// there, only the line at the bottom would ever show. True when terminfo
// does not know TERM at all: newterm then says what is wrong.
bool can_address_cursor();

}  // namespace velkor::plat
