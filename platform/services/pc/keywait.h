// Where the program asks for a key: the person's keys come through the
// presenter, the key script's (--keys) one at a time when none is waiting.
#pragma once

namespace velkor::plat {

struct Pc;
struct Run;

// The key script types its next key if none is waiting (for_word: no whole
// key word, as bioskey wants). A wait-for that meets its bound goes in the
// run's report as a loss and ends the run.
void offer_script_key(Pc& p, Run& r, bool for_word);

// Returns once a key (for_word: a whole key word) is waiting.
void await_key(Pc& p, Run& r, bool for_word);

}  // namespace velkor::plat
