// A function of the platform that the API does not have, declared by hand.
namespace velkor::plat {
[[noreturn]] void end_run(int status);
}

void probe() { velkor::plat::end_run(1); }
