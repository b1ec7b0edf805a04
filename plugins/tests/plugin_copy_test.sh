#!/bin/sh
# The model plug-in as whoever starts a plug-in from it meets it: its copy under a new name (made
# by the build's configure, plugins/tests/copy_plugin.py) is built alone in the existing build
# tree, its own tests pass, its classes register, and zltbrowser draws its folder on the test
# catalogue's offline system (the case "<name>_screenshot" of screenshots.tsv).
# Usage: plugin_copy_test.sh <cmake> <build dir> <name> <module> <tests> <python> <source root>
#        <zltbrowser> <regsvr> <screenshot dir> <work dir> <listpane> <top> <server> <catalogue>
set -eu
cmake=$1 build=$2 name=$3 module=$4 tests=$5 python=$6 root=$7 browser=$8 regsvr=$9
shift 9
out=$1 work=$2 listpane=$3 top=$4 server=$5 catalogue=$6
here=$(dirname "$0")
copy=$build/plugin_copy/democopy
"$cmake" --build "$build" -j 4 --target "$name" "${name}_tests"
"$tests" --gtest_brief=1
sh "$here/class_table_test.sh" "$regsvr" "$module" "$python" "$root/shell/framework/gen_classes.py" \
  "$copy/classes.tsv" "$copy/res/$name.res.tsv"
sh "$here/screenshot_test.sh" "${name}_screenshot" "$browser" "$regsvr" "$out" "$work" "$listpane" "$top" \
  "$server" "$catalogue" "$module"
