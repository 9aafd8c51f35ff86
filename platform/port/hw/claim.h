// One port opened and claimed for the run, released and closed when it goes.
#pragma once

#include <ieee1284.h>

#include <string>

namespace velkor::plat::hw {

class Claim {
public:
    // Opens the port exclusively, checks for pin-level access and claims it;
    // when any step fails, ok() is false and reason() says why in one line.
    explicit Claim(parport& port);
    ~Claim();
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

    bool ok() const { return ok_; }
    const std::string& reason() const { return reason_; }
    parport& port() const { return port_; }

private:
    void fail(const std::string& what, int result);

    parport& port_;
    bool opened_ = false;
    bool claimed_ = false;
    bool ok_ = false;
    std::string reason_;
};

}  // namespace velkor::plat::hw
