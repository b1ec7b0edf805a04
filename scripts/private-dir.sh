# The scripts' own check of a data folder before they write there (sourced by desktop-setup.sh and
# simulator.sh), the same as the programs make: every folder that exists on the way belongs to
# the user or to root (another account's folder above could swap the user's folder for one of its
# own); the missing ones are made 0700; the folder itself must be the user's, and when it lets
# others in it is closed with the user's files directly in it, unless it is shared (sticky,
# like /tmp, or holding other accounts' files): such a folder is not the program's own.
#
# private_data_dir <folder> <who>: 0 when the folder is ready; else a line "<who>: ..." on
# standard error, status 2 and nothing made or changed.
private_data_dir() {
  local dir="$1" who="$2" me path="" part uid mode
  me="$(id -u)"
  while [ "${#dir}" -gt 1 ] && [ "${dir%/}" != "$dir" ]; do dir="${dir%/}"; done
  [[ "$dir" = /* ]] || dir="$PWD/$dir"
  local -a parts
  IFS=/ read -ra parts <<<"${dir#/}"
  for part in "${parts[@]}"; do
    [ -n "$part" ] || continue
    path+="/$part"
    [ "$path" = "$dir" ] && break
    [ -e "$path" ] || break
    uid="$(stat -L -c %u "$path")"
    if [ -d "$path" ] && [ "$uid" != 0 ] && [ "$uid" != "$me" ]; then
      echo "$who: $path belongs to another user (uid $uid): private data is kept only in a folder of the user's own; nothing was written" >&2
      return 2
    fi
  done
  if ! (umask 077 && mkdir -p -- "$dir" 2>/dev/null) || [ ! -d "$dir" ]; then
    echo "$who: cannot create the folder $dir" >&2
    return 2
  fi
  uid="$(stat -L -c %u "$dir")"
  if [ "$uid" != "$me" ]; then
    echo "$who: $dir belongs to another user (uid $uid): private data is kept only in a folder of the user's own; nothing was written" >&2
    return 2
  fi
  mode="$(stat -L -c %a "$dir")"
  (( (8#$mode & 8#077) == 0 )) && return 0
  if [ -k "$dir" ]; then
    echo "$who: $dir is a shared folder (sticky, like /tmp): private data is kept only in a folder of its own; name a new folder below it" >&2
    return 2
  fi
  if [ -n "$(find "$dir" -mindepth 1 -maxdepth 1 ! -uid "$me" -print -quit 2>/dev/null)" ]; then
    echo "$who: $dir holds files of other users: private data is kept only in a folder of its own; name a new folder below it" >&2
    return 2
  fi
  chmod go-rwx -- "$dir" &&
    find "$dir" -mindepth 1 -maxdepth 1 -type f -uid "$me" -perm /077 -exec chmod go-rwx -- {} + 2>/dev/null
}
