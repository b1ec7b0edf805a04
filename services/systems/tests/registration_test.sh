#!/bin/sh
# Registers frvsystems with regsvr into hives that hold the root and list-view modules, checks
# the keys it writes (class key, server, ProgIDs, type library), then unregisters it and checks
# that the hive file is byte for byte what it was before.
# Usage: registration_test.sh <regsvr> <frvsystems module> <other module>...
set -u
regsvr=$1 module=$2
shift 2
for other in "$@"; do set -- "$@" --after "$other"; shift; done
class='CLSID\\{A3071431-06BD-11D3-AD86-00E02935D8C8}'
exec sh "$(dirname "$0")/../../../tests/registration_test.sh" "$regsvr" "$module" "$@" \
  --restored hkcr \
  --value hkcr "K \"$class\"" 'V "" sz "SystemStore Class"' \
  --value hkcr "K \"$class\\\\InprocServer32\"" 'V "ThreadingModel" sz "Apartment"' \
  --value hkcr "K \"$class\\\\ProgID\"" 'V "" sz "Frvsystems.SystemStore.1"' \
  --value hkcr "K \"$class\\\\VersionIndependentProgID\"" 'V "" sz "Frvsystems.SystemStore"' \
  --value hkcr "K \"$class\\\\TypeLib\"" 'V "" sz "{A307142D-06BD-11D3-AD86-00E02935D8C8}"' \
  --value hkcr 'K "Frvsystems.SystemStore\\CurVer"' 'V "" sz "Frvsystems.SystemStore.1"'
