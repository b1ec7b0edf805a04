#!/bin/sh
# The test sources' compiler wrapper (cmake/test_cxx.sh) makes a precompiled header again after
# one of its inputs changed (another number of cores changes the build's options, and the header
# is made again): the one made before is replaced, not taken up and refused as out of date.
# Usage: test_header_rebuild_test.sh <source folder>
set -u
wrapper="$1/cmake/test_cxx.sh"
command -v clang++ > /dev/null || { echo "no clang++ here"; exit 77; }
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
printf '#pragma GCC system_header\n#include <vector>\n' > "$dir/pch.hxx"
printf '/* made by the build */\n' > "$dir/pch.hxx.cxx"
make_header() {
  sh "$wrapper" clang++ c++ c++ -O0 -include "$dir/pch.hxx" -x c++-header -o "$dir/pch.hxx.gch" -c "$dir/pch.hxx.cxx"
}
make_header || { echo "FAIL the first precompiled header was not made"; exit 1; }
# Newer than the header made from it, as after a new configuration.
touch -d '+1 minute' "$dir/pch.hxx"
make_header || { echo "FAIL the precompiled header was not made again after its input changed"; exit 1; }
printf 'int main() { std::vector<int> v{1}; return v[0] - 1; }\n' > "$dir/use.cpp"
sh "$wrapper" clang++ c++ c++ -O0 -include "$dir/pch.hxx" -o "$dir/use" "$dir/use.cpp" && "$dir/use" ||
  { echo "FAIL a source did not compile with the header made again"; exit 1; }
echo "ok   the precompiled header is made again and used"
