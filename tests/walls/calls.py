#!/usr/bin/env python3
"""The program's wall against calls: every name an object of the program
leaves undefined must be its own, the platform's API, or one of the few C
library calls it may make. A declaration written by hand compiles and links
(the program links the whole platform), so only the objects can tell.

usage: calls.py NM PROGRAM PLATFORM HEADER...
  PROGRAM   the program's archive (or one object compiled with its flags)
  PLATFORM  the platform's archive, which defines the API
  HEADER    the API's headers: the names they declare in namespace velkor

The API is what the headers declare and the platform defines, signatures and
all. Prints one line per name outside it and exits 1; 0 when there is none.
"""

import re
import subprocess
import sys

# The C library, by the few calls the program makes itself: reading the
# configuration file from the FILE the platform's fopen gave (fgets, sscanf,
# ferror, fclose; glibc names sscanf __isoc99_sscanf) and formatting numbers
# into its texts (snprintf). The linker's own table for position-independent
# code is no call.
RUNTIME = {'fgets', 'sscanf', '__isoc99_sscanf', 'ferror', 'fclose', 'snprintf', '_GLOBAL_OFFSET_TABLE_'}
# What a sanitizing or fuzzing build puts into every object; not the code's.
INSTRUMENTATION = ('__asan_', '__ubsan_', '__sanitizer_cov_')

# A function declaration in an API header: its name before the parenthesis.
DECLARATION = re.compile(r'^\s*(?:\[\[\w+\]\]\s*)?(?:const\s+)?[\w:]+[\s*&]+(\w+)\s*\(')


def symbols(nm, path, *flags):
    """(member, demangled name) of each symbol nm lists with these flags."""
    out = subprocess.run([nm, '-C', '-A', *flags, path], check=True, capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        # "archive:member: [address] T name" or "object: [address] U name"
        m = re.match(r'^(.*?):\s*(?:[0-9a-f]+\s+)?[A-Za-z]\s+(.+)$', line)
        if m:
            found.append((m.group(1), m.group(2)))
    return found


def declared(headers):
    names = set()
    for h in headers:
        with open(h, encoding='utf-8') as f:
            for line in f:
                m = DECLARATION.match(line)
                if m:
                    names.add(m.group(1))
    return names


def main(argv):
    if len(argv) < 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    nm, program, platform, headers = argv[1], argv[2], argv[3], argv[4:]
    names = declared(headers)
    platform_defs = {name for _, name in symbols(nm, platform, '--defined-only', '--extern-only')}
    own = {name for _, name in symbols(nm, program, '--defined-only')}

    def api_name(symbol):
        m = re.match(r'^velkor::(\w+)\(', symbol)
        return m.group(1) if m and m.group(1) in names else None

    api = {s for s in platform_defs if api_name(s)}
    # Each declared name must be the platform's, or the headers were misread
    # and the wall would pass for nothing; but main, the program's entry,
    # which the platform calls.
    defined_names = {api_name(s) for s in platform_defs} - {None}
    missing = sorted(names - defined_names - {'main'})
    if missing:
        print('calls.py: declared in the API but defined nowhere: ' + ', '.join(missing))
        return 1

    outside = []
    for member, name in symbols(nm, program, '--undefined-only'):
        if name in own or name in api or name in RUNTIME or name.startswith(INSTRUMENTATION):
            continue
        outside.append((member, name))
    for member, name in sorted(set(outside)):
        print("%s: calls outside the platform's API: %s" % (member, name))
    if outside:
        return 1
    print('program calls: only its own names, %d of the API, and the C library' % len(api))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
