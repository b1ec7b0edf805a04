#!/bin/sh
# Registers one folder plug-in with regsvr, checks its class key (name, Attributes,
# InprocServer32) and its value in its RootFolders list, then unregisters it and checks that
# neither hive names the class any more.
# Usage: registration_test.sh <regsvr> <module> <CLSID braced, upper case> <display name>
#                             <Attributes, decimal; '' for none> <list below RootFolders, '' for RootFolders>
set -u
regsvr=$1 module=$2 clsid=$3 name=$4 attributes=$5 list=$6
key="K \"CLSID\\\\$clsid\""
if [ -n "$attributes" ]; then
  set -- --value hkcr "$key" "V \"Attributes\" dword $attributes"
else
  set -- --no-value hkcr "$key" 'V "Attributes"'
fi
lower=$(echo "$clsid" | tr 'A-F' 'a-f')
root='Software\\Halbrick\\Ostiva Configure\\CurrentVersion\\RootFolders'
# A list key of several levels is spelled with the hive files' doubled backslashes.
[ -n "$list" ] && root="$root\\\\$(printf '%s' "$list" | sed 's/\\/\\\\/g')"
exec sh "$(dirname "$0")/../../tests/registration_test.sh" "$regsvr" "$module" "$@" \
  --value hkcr "$key" "V \"\" sz \"$name\"" \
  --value hkcr "K \"CLSID\\\\$clsid\\\\InprocServer32\"" 'V "ThreadingModel" sz "Apartment"' \
  --value hklm "K \"$root\"" "V \"$lower\" sz \"$name\"" \
  --gone hkcr "$clsid" --gone hklm "$lower"
