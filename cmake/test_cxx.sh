#!/bin/sh
# Compiles a test source with clang++ instead of the project's C++ compiler: test code is built
# without optimisation, and there clang compiles the project's template-heavy tests in about two
# thirds of the time. The options only the project's compiler knows are left out, and clang is not
# told of C-linkage functions that return C++ types (the routines' stand-ins carry C names so
# that the weak routines can alias them) nor of hooks without `override` beside ones with it (the
# row kit's level hooks override only where the folder's level declares them).
# Usage (a target's compiler launcher): test_cxx.sh <clang++> <project compiler> <command...>
clang=$1
project=$2
shift 2
header=""
output=""
next_is_output=""
for arg do
  shift
  if [ -n "$next_is_output" ]; then output=$arg; next_is_output=""; fi
  case $arg in
    "$project") arg=$clang ;;
    -Wno-format-truncation | -Wno-stringop-* | -Wno-subobject-linkage | -Wno-maybe-uninitialized | --param=ggc-*)
      continue ;;
    c++-header) header=1 ;;
    -o) next_is_output=1 ;;
  esac
  set -- "$@" "$arg"
done
# A precompiled header also holds the templates its own headers use, instantiated once there
# instead of again in every source that includes it (about a tenth of a test source's time).
# The header made before is removed first: clang would take it up for the header's own -include
# and refuse it as out of date once the options changed (another number of cores changes them).
if [ -n "$header" ]; then
  [ -n "$output" ] && rm -f "$output"
  set -- "$@" -Xclang -fpch-instantiate-templates
fi
exec "$@" -Wno-return-type-c-linkage -Wno-inconsistent-missing-override
