// What the build learned, written into a source of the executable alone (so
// that a new commit relinks only it): the source revision, and the version of
// libieee1284, which tells none itself (neither in its header nor at run
// time), taken from the package it was built against.
#pragma once

namespace velkor::plat {

// "7b4ecac7e0d1", "7b4ecac7e0d1-dirty" with changes not committed; "" when
// not built from a git work tree.
const char* build_revision();

// "0.2.11", or "(version unknown)".
const char* built_ieee1284_version();

}  // namespace velkor::plat
