#!/bin/sh
# Registers the root module with regsvr into fresh registry files, checks the junction, the
# service hook and the class keys, then unregisters it and checks that they are gone.
# Usage: root_registration_test.sh <regsvr> <module file>
set -u
regsvr=$1
module=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/modules" "$dir/data" "$dir/config"
cp "$module" "$dir/modules/frvtop"
export OSTIVA_MODULE_DIR="$dir/modules" OSTIVA_DATA_DIR="$dir/data" XDG_CONFIG_HOME="$dir/config"
hkcr="$dir/data/hkcr.reg"
hklm="$dir/data/hklm.reg"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# has <file> <line>: the file holds the exact line.
has() { grep -qxF -- "$2" "$1" || fail "$1 lacks: $2"; }
lacks() { if grep -qF -- "$2" "$1"; then fail "$1 still holds: $2"; fi; }
# value_after <file> <key line> <value line>: the value line follows the key line before the next key.
value_after() {
  K="$2" V="$3" awk '$0 == ENVIRON["K"] {inside = 1; next} /^K / {inside = 0} inside && $0 == ENVIRON["V"] {found = 1} END {exit !found}' "$1" ||
    fail "$1: $3 not under $2"
}

"$regsvr" frvtop || fail "regsvr frvtop"
root='CLSID\\{A307142C-06BD-11D3-AD86-00E02935D8C8}'
value_after "$hkcr" "K \"$root\\\\ShellFolder\"" 'V "Attributes" dword 2818572288'
value_after "$hkcr" "K \"$root\"" 'V "" sz "My PABX systems"'
value_after "$hkcr" "K \"$root\"" 'V "InfoTip" sz "Contains the PABX systems to configure."'
value_after "$hkcr" "K \"$root\\\\InprocServer32\"" 'V "ThreadingModel" sz "Apartment"'
value_after "$hklm" 'K "Software\\Halbrick\\Ostiva Configure\\CurrentVersion\\TELVO\\Hooks"' \
  'V "{a307142c-06bd-11d3-ad86-00e02935d8c8}" sz ""'
has "$hklm" 'K "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\{a307142c-06bd-11d3-ad86-00e02935d8c8}"'
value_after "$hklm" 'K "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved"' \
  'V "{a307142c-06bd-11d3-ad86-00e02935d8c8}" sz "My PABX systems"'
# The disconnect dialog's class registration.
value_after "$hkcr" 'K "FrvDisconnectDialog\\CurVer"' 'V "" sz "FrvDisconnectDialog.1"'
value_after "$hkcr" 'K "CLSID\\{A3071478-06BD-11D3-AD86-00E02935D8C8}"' 'V "" sz "Disconnect (Dialog)"'
# The System-information dialog by its own script; the Time dialog described as the About box.
value_after "$hkcr" 'K "CLSID\\{A30713BF-06BD-11D3-AD86-00E02935D8C8}"' 'V "" sz "ZLT System Info"'
value_after "$hkcr" 'K "FrvSystemInfoDialog.1\\CLSID"' 'V "" sz "{a30713bf-06bd-11d3-ad86-00e02935d8c8}"'
value_after "$hkcr" 'K "CLSID\\{A30713AF-06BD-11D3-AD86-00E02935D8C8}"' 'V "" sz "About ZLT (dialogue)"'
value_after "$hkcr" 'K "CLSID\\{A307133B-06BD-11D3-AD86-00E02935D8C8}"' 'V "" sz "About ZLT (dialogue)"'

"$regsvr" -u frvtop || fail "regsvr -u frvtop"
lacks "$hkcr" '{A307142C-06BD-11D3-AD86-00E02935D8C8}'
lacks "$hkcr" 'FrvDisconnectDialog'
lacks "$hkcr" 'FrvTimeDialog'
lacks "$hklm" '{a307142c-06bd-11d3-ad86-00e02935d8c8}'

[ "$failures" -eq 0 ] && echo "registration checks passed"
exit "$failures"
