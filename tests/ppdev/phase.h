// The kernel's IEEE 1284 phases (enum ieee1284_phase of linux/parport.h,
// which user space does not get), as PPGETPHASE reports them.
#pragma once

namespace velkor::ppdev::phase {

enum : int {
    fwd_data,
    fwd_idle,
    terminate,
    negotiation,
    hbusy_dna,
    rev_idle,
    hbusy_davail,
    rev_data,
    ecp_setup,
    ecp_fwd_to_rev,
    ecp_rev_to_fwd,
    ecp_dir_unknown,
};

}  // namespace velkor::ppdev::phase
