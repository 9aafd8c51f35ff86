// The name a file's new content is written under before it replaces the
// file (services/pc/filereplace.cpp): one fixed hidden name beside it, held
// with a lock while a run writes it, so that what a killed run left there is
// known as such and removed by the next run that looks at the file.
#pragma once

#include <string>

namespace velkor::plat {

// "dir/.NAME.velkor-part" for "dir/NAME".
std::string replace_temp_name(const char* name);

// Creates it, locked, for writing (what a killed run left there is removed
// first); -1 with errno (EEXIST: another run is writing it now).
int create_replace_temp(const std::string& temp);

// Removes the temporary file of name's last replace if no run holds it.
void drop_abandoned_temp(const char* name);

}  // namespace velkor::plat
