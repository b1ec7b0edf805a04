# The scripts' check of a data folder before they write there (sourced by desktop-setup.sh and
# simulator.sh): the programs' own (the build's private_dir), so that a folder is taken or refused
# as the programs take it: along the way the path really leads, links and their targets included.
#
# private_data_dir <build dir> <folder> <who>: 0 when the folder is ready; else a line
# "<who>: ..." on standard error, status 2 and nothing made or changed.
private_data_dir() {
  local build="$1" dir="$2" who="$3" said
  if [ ! -x "$build/bin/private_dir" ]; then
    echo "$who: $build/bin/private_dir is missing: build the tree first" >&2
    return 2
  fi
  said="$("$build/bin/private_dir" "$dir" 2>&1)" && return 0
  echo "$who: ${said:-cannot prepare the folder $dir}; nothing was written" >&2
  return 2
}
