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
depfile=""
next=""
for arg do
  shift
  case $next in
    output) output=$arg ;;
    depfile) depfile=$arg ;;
  esac
  next=""
  case $arg in
    "$project") arg=$clang ;;
    -Wno-format-truncation | -Wno-stringop-* | -Wno-subobject-linkage | -Wno-maybe-uninitialized | --param=ggc-*)
      continue ;;
    c++-header) header=1 ;;
    -o) next=output ;;
    -MF) next=depfile ;;
  esac
  set -- "$@" "$arg"
done
# A precompiled header also holds the templates its own headers use, instantiated once there
# instead of again in every source that includes it (about a tenth of a test source's time).
# The header made before is removed first: clang would take it up for the header's own -include
# and refuse it as out of date once the options changed (another number of cores changes them).
# It holds no times of its inputs (a header taken from the compiler cache was made from files of
# other times); clang then checks their sizes only, and the build makes it again whenever an
# input's time or size changed (pch_inputs.py: the inputs noted here, checked before each build).
# It is never taken from a compiler cache shared by work trees: it names its headers by their
# absolute paths, and another tree's header would not be this tree's, so every source including
# it would define their contents twice.
if [ -n "$header" ]; then
  [ -n "$output" ] && rm -f "$output"
  CCACHE_DISABLE=1 "$@" -Xclang -fpch-instantiate-templates -Xclang -fno-pch-timestamp -Wno-return-type-c-linkage \
    -Wno-inconsistent-missing-override || exit
  [ -z "$output" ] || [ -z "$depfile" ] || exec python3 "$(dirname "$0")/pch_inputs.py" record "$depfile" "$output.inputs"
  exit 0
fi
exec "$@" -Wno-return-type-c-linkage -Wno-inconsistent-missing-override
