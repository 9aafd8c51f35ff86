// What the tests' own file systems (velkor-ppdev, velkor-stallfs) share: the
// loop that serves their one file, and when a call that waits gives up.
#pragma once

#ifndef FUSE_USE_VERSION
#define FUSE_USE_VERSION 312
#endif
#include <fuse.h>
#include <fuse_lowlevel.h>

namespace velkor::test {

// A call that waits ends on a signal to its caller, as the kernel's do, or
// when the server is stopping (its loop waits for every call to end).
inline bool fuse_call_given_up() {
    fuse_context* c = fuse_get_context();
    return fuse_interrupted() != 0 || (c && c->fuse && fuse_session_exited(fuse_get_session(c->fuse)));
}

// Mounts ops (data their private_data) on file with the mount options given
// and serves it until SIGTERM, SIGINT or an unmount. Several threads: the
// interrupt of a call that waits comes as a request of its own. 0 when told
// to stop; 1 when it could not mount or the loop ended otherwise.
inline int fuse_serve(const char* argv0, const char* options, const fuse_operations& ops, void* data,
                      const char* file) {
    const char* fuse_argv[] = {argv0, "-o", options};
    fuse_args args = FUSE_ARGS_INIT(3, const_cast<char**>(fuse_argv));
    fuse* f = fuse_new(&args, &ops, sizeof ops, data);
    if (!f) return 1;
    int status = 1;
    if (fuse_mount(f, file) == 0) {
        if (fuse_set_signal_handlers(fuse_get_session(f)) == 0) {
            fuse_loop_config* loop = fuse_loop_cfg_create();
            status = fuse_loop_mt(f, loop) == 0 || fuse_session_exited(fuse_get_session(f)) ? 0 : 1;
            fuse_loop_cfg_destroy(loop);
            fuse_remove_signal_handlers(fuse_get_session(f));
        }
        fuse_unmount(f);
    }
    fuse_destroy(f);
    return status;
}

}  // namespace velkor::test
