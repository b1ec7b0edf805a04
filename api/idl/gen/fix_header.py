#!/usr/bin/env python3
"""Finishes the header that rpcgen writes for the type library.

In C++ every enumeration gets int as its fixed underlying type, so that a
decoded value that names no enumerator (a newer peer) is still a valid value
of the enumeration. In C the enumerations stay as rpcgen declares them; both
are four bytes.

usage: fix_header.py <rpcgen header> <output header>
"""
import re
import sys


def main():
    src, dst = sys.argv[1], sys.argv[2]
    text = open(src, encoding='utf-8').read()
    if '#include <rpc/rpc.h>' not in text:
        sys.exit('fix_header: unexpected rpcgen output')
    text = text.replace('#include <rpc/rpc.h>', '''#include <rpc/rpc.h>

#ifdef __cplusplus
#define TELVO_ENUM_BASE : int
#else
#define TELVO_ENUM_BASE
#endif''', 1)
    text, n = re.subn(r'^enum (\w+) \{', r'enum \1 TELVO_ENUM_BASE {', text, flags=re.M)
    if n == 0:
        sys.exit('fix_header: no enumerations found')
    with open(dst, 'w', encoding='utf-8') as f:
        f.write(text)


if __name__ == '__main__':
    main()
