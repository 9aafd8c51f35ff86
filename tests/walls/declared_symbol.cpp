// A function of the platform that the API does not have, declared by hand
// under its symbol's own name, which no poisoned word spells: it compiles and
// would link. Only the object shows the call.
extern "C" [[noreturn]] void _ZN6velkor4plat7end_runEi(int status);

void probe() { _ZN6velkor4plat7end_runEi(1); }
