// Placeholder until the terminal presenter lands.
#include "term/terminal.h"
namespace velkor::plat {
std::unique_ptr<Presenter> make_terminal_presenter(std::string& error) {
    error = "terminal presenter not available yet";
    return nullptr;
}
}  // namespace velkor::plat
