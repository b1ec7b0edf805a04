#!/bin/sh
# Registers the demo plug-in with regsvr into hives that hold the list view and root modules,
# checks the keys it writes (class keys, the desktop junction, the Attributes value), then
# unregisters it and checks that the hive files are byte for byte what they were before.
# Usage: registration_test.sh <regsvr> <demo module> <other module>...
set -u
regsvr=$1 module=$2
shift 2
for other in "$@"; do set -- "$@" --after "$other"; shift; done
folder='CLSID\\{5A1D0001-7E57-4D00-8A00-0000000000D1}'
archive='CLSID\\{5A1D0002-7E57-4D00-8A00-0000000000D2}'
exec sh "$(dirname "$0")/../../../../tests/registration_test.sh" "$regsvr" "$module" "$@" \
  --restored hkcr --restored hklm \
  --value hkcr "K \"$folder\"" 'V "" sz "Demo Folder"' \
  --value hkcr "K \"$folder\"" 'V "Attributes" dword 2818572288' \
  --value hkcr "K \"$folder\\\\ShellFolder\"" 'V "Attributes" dword 2818572288' \
  --value hkcr "K \"$folder\\\\InprocServer32\"" 'V "ThreadingModel" sz "Apartment"' \
  --value hkcr "K \"$archive\"" 'V "" sz "Demo Archive Folder"' \
  --value hkcr "K \"$archive\"" 'V "Attributes" dword 671088640' \
  --value hklm 'K "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\{5A1D0001-7E57-4D00-8A00-0000000000D1}"' \
  'V "" sz "Demo Folder"'
