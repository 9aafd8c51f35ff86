// The run's snapshot as a scrape reads it: Prometheus' text format 0.0.4, or
// OpenMetrics 1.0 when the scraper's Accept header prefers it. A pure
// function of the snapshot, so what a scrape says is tested without a socket.
#pragma once

#include <string>
#include <string_view>

namespace velkor::plat {

struct RunSnapshot;

enum class Exposition { Text004, OpenMetrics };

// The format an Accept header asks for: OpenMetrics where it is named with
// at least the weight of the text format; the text format otherwise.
Exposition exposition_for(std::string_view accept);
// Its Content-Type.
const char* content_type(Exposition format);

// Every metric of the snapshot, each with # HELP and # TYPE (and # UNIT in
// OpenMetrics). What the run has not seen, or no longer sees fresh (the
// voltmeter's reading once its screen closed), is left out.
std::string exposition(const RunSnapshot& s, Exposition format);

}  // namespace velkor::plat
