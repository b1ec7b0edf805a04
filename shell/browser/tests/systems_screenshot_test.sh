#!/bin/sh
# Registers the list-view, root, offline-server and system-manager modules in fresh hives, puts a
# prepared systems.xml into the user's application-data folder and draws zltbrowser on the root
# folder of systems offscreen: the list shows the file's systems and groups, and the group opens
# on its own system.
# Opening an online system asks for the login: the picture shows the dialog, cancelled at once.
#   systems_screenshot_test.sh <zltbrowser> <regsvr> <list module> <root module> <server module>
#                              <systems module> <screenshot dir> <work dir> <signon module>
set -eu
browser=$1 regsvr=$2 list=$3 root=$4 server=$5 systems=$6 out=$7 work=$8 signon=$9
tests=$(dirname "$0")
. "$tests/screenshot_env.sh"
offscreen_world "$work" "$(dirname "$systems")" "$out"
mkdir -p "$work/data-home/Halbrick/Tessavo/ZLT"
for module in "$list" "$root" "$server" "$systems" "$signon"; do
  "$regsvr" "$(basename "$module")"
done
zero=_00000000-0000-0000-0000-000000000000
group=_7E570001-0000-4000-8000-0000000000A1
cat > "$work/data-home/Halbrick/Tessavo/ZLT/systems.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE systemstore [
<!ELEMENT systemstore (systemgroup | system)*>
<!ATTLIST systemstore id ID #REQUIRED>
<!ELEMENT name (#PCDATA)>
<!ELEMENT systemgroup (name, remark?)>
<!ATTLIST systemgroup id ID #REQUIRED parent IDREF #REQUIRED>
<!ELEMENT system (name, (ethernetparam)*)>
<!ATTLIST system id ID #REQUIRED parent IDREF #REQUIRED conntype (ethernet | ints0 | isdn | v24 | offline) #IMPLIED>
<!ELEMENT ethernetparam (ipaddr)>
<!ELEMENT ipaddr (#PCDATA)>
]>
<systemstore id="$zero">
  <system id="_7E570001-0000-4000-8000-000000000001" conntype="ethernet" parent="$zero">
    <name>Head office</name><ethernetparam><ipaddr>192.168.1.2</ipaddr></ethernetparam>
  </system>
  <system id="_7E570001-0000-4000-8000-000000000002" conntype="ethernet" parent="$group">
    <name>Shop Karlsruhe</name><ethernetparam><ipaddr>192.168.2.2</ipaddr></ethernetparam>
  </system>
  <systemgroup id="$group" parent="$zero"><name>Branch offices</name></systemgroup>
</systemstore>
XML
before=$(cat "$work/data-home/Halbrick/Tessavo/ZLT/systems.xml")

png="$out/zltbrowser-systems.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --screenshot "$png"
test -s "$png"
check "$png.json" '"title":"My PABX systems"' '"rows":[["Head office","Ethernet 192.168.1.2",""],["Branch offices"'

group_png="$out/zltbrowser-systems-group.png"
rm -f "$group_png" "$group_png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Branch offices" --screenshot "$group_png"
check "$group_png.json" '"title":"My PABX systems - Branch offices"' '"rows":[["Shop Karlsruhe","Ethernet 192.168.2.2",""]]'

login_png="$out/zltbrowser-systems-login.png"
rm -f "$login_png" "$login_png.json"
timeout 10 "$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office" --screenshot "$login_png" \
  2>"$work/err"
check "$login_png.json" '"title":"My PABX systems - Head office"' \
  '"boxes":[{"kind":"dialog","caption":"Login","text":"","buttons":["OK","Cancel"],"answer":"Cancel"}]'
grep -q 'dialog "Login":  \[OK, Cancel\] answered Cancel' "$work/err"

# A script that captures the program's output through a pipe sees the pipe close within a
# second of the program's end; and a run whose login was cancelled logged on to nothing, so it
# started no connection manager (only a logon starts one).
# A runtime folder of its own, so that a manager this run started would show there.
rm -f "$work/ended"
mkdir -p "$work/runtime-piped"
chmod 700 "$work/runtime-piped"
( XDG_RUNTIME_DIR="$work/runtime-piped" timeout 10 "$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" \
    --open "Head office" --screenshot "$work/piped.png" 2>&1; date +%s%N >"$work/ended" ) | cat >"$work/piped"
closed=$(date +%s%N)
late=$(( (closed - $(cat "$work/ended")) / 1000000 ))
if [ "$late" -ge 1000 ]; then echo "the output pipe closed $late ms after the program ended"; exit 1; fi
if [ -e "$work/runtime-piped/frvsignon" ]; then echo "a run that logged on to nothing started a connection manager"; exit 1; fi

# Browsing reads the store and never writes it.
test "$(cat "$work/data-home/Halbrick/Tessavo/ZLT/systems.xml")" = "$before"
echo "ok: $png $group_png $login_png"
