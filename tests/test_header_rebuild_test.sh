#!/bin/sh
# The test sources' precompiled header (cmake/test_cxx.sh, cmake/pch_inputs.cmake) in a small
# project built as the project builds it (CMake, ninja, the compiler wrapper, a header shared by a
# second target): after a system header changed as a package upgrade changes it (other content,
# a time older than the header made from it) and a header of the project changed, the next build
# makes the precompiled header again and compiles with it; after a system header changed within
# its size (which clang, checking sizes only, would take), the program shows the new header's
# value; a build with nothing changed makes nothing.
# Usage: test_header_rebuild_test.sh <source folder>
set -u
src=$1
for tool in clang++ cmake ninja; do
  command -v $tool > /dev/null || { echo "no $tool here"; exit 77; }
done
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/p/sys" "$dir/p/own"
printf '#pragma once\ninline int system_value() { return 1; }\n' > "$dir/p/sys/system_header.h"
printf '#pragma once\ninline int own_value() { return 10; }\n' > "$dir/p/own/own_header.h"
printf '#include <system_header.h>\n#include "own_header.h"\n#include <cstdio>\nint main() { std::printf("%%d\\n", system_value() + own_value()); }\n' > "$dir/p/use.cpp"
cat > "$dir/p/CMakeLists.txt" <<TEXT
cmake_minimum_required(VERSION 3.20)
project(header_rebuild CXX)
include_directories(SYSTEM \${CMAKE_SOURCE_DIR}/sys)
include_directories(\${CMAKE_SOURCE_DIR}/own)
set(CMAKE_CXX_COMPILER_LAUNCHER "$src/cmake/test_cxx.sh;$(command -v clang++);\${CMAKE_CXX_COMPILER}")
file(WRITE \${CMAKE_BINARY_DIR}/empty.cpp "")
add_library(donor STATIC \${CMAKE_BINARY_DIR}/empty.cpp)
target_precompile_headers(donor PRIVATE <system_header.h> [["own_header.h"]] <cstdio>)
add_executable(use use.cpp)
target_precompile_headers(use REUSE_FROM donor)
include($src/cmake/pch_inputs.cmake)
project_pch_inputs(donor)
TEXT
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
build() { cmake --build "$dir/b" > "$dir/log" 2>&1 || { fail "$1: the build failed: $(tail -c 1500 "$dir/log")"; return 1; }; }
gch="$dir/b/CMakeFiles/donor.dir/cmake_pch.hxx.gch"
cmake -S "$dir/p" -B "$dir/b" -G Ninja > "$dir/log" 2>&1 || { echo "FAIL cmake: $(tail -c 1500 "$dir/log")"; exit 1; }
build "the first build" || exit 1
[ "$("$dir/b/use")" = 11 ] || fail "the first build's program printed $("$dir/b/use"), not 11"
build "a build with nothing changed"
grep -q 'cmake_pch.hxx.gch$' "$dir/log" && fail "a build with nothing changed made the precompiled header again"
grep -q 'use.cpp.o$' "$dir/log" && fail "a build with nothing changed compiled the source again"

# A package upgrade: new content of another size, the package's own time (older than the header).
made=$(stat -c %Y "$gch")
printf '#pragma once\ninline int system_value() { return 100 + 0; }\n' > "$dir/p/sys/system_header.h"
touch -d "@$((made - 86400))" "$dir/p/sys/system_header.h"
if build "after a system header's upgrade"; then
  grep -q 'cmake_pch.hxx.gch$' "$dir/log" || fail "after a system header's upgrade the precompiled header was not made again"
  [ "$("$dir/b/use")" = 110 ] || fail "after a system header's upgrade the program printed $("$dir/b/use"), not 110"
fi
# A header of the project edited.
printf '#pragma once\ninline int own_value() { return 20; }\n' > "$dir/p/own/own_header.h"
touch -d "@$((made + 60))" "$dir/p/own/own_header.h"
if build "after a header of the project changed"; then
  [ "$("$dir/b/use")" = 120 ] || fail "after a header of the project changed the program printed $("$dir/b/use"), not 120"
fi
# The same size, another time: clang alone would take the header made before.
printf '#pragma once\ninline int system_value() { return 200 + 0; }\n' > "$dir/p/sys/system_header.h"
touch -d "@$((made - 3600))" "$dir/p/sys/system_header.h"
if build "after a system header changed within its size"; then
  [ "$("$dir/b/use")" = 220 ] || fail "after a system header changed within its size the program printed $("$dir/b/use"), not 220 (the header made before was taken)"
fi
[ "$failures" -eq 0 ] || exit 1
echo "ok   the precompiled header is made again after its inputs changed (a system header older than it too), and used"
