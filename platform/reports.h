// Where an output of the run says what it lost or what the operator should
// know about it: the one interface every output that can fail reports
// through (the run's report implements it; a test may hand in its own).
#pragma once

#include <string>

namespace velkor::plat {

class Reports {
public:
    // Output that could not be written (a trace, a log, a saved frame): one
    // line naming what and why. The run ends with status 1.
    virtual void lost(const std::string& line) = 0;
    // As lost, for output lost as a screen closes: where no status line shows
    // beside the text screen, the closing screen tells it there.
    virtual void lost_on_closing(const std::string& line) = 0;
    // Something about the output that is no loss (a trace or a recording that
    // stopped at its limit): the status line for a few seconds, and the end.
    virtual void noted(const std::string& line) = 0;
    // What just went as asked (a frame saved, recorded): the status line for
    // a few seconds only.
    virtual void shown(const std::string& line) = 0;

protected:
    ~Reports() = default;
};

}  // namespace velkor::plat
