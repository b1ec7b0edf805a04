# The set-up of the desktop's run (sourced by scripts/run desktop and by the tests that start the
# desktop as a user does): every plug-in module built so far registered into the hives of the
# user's data directory, and on first use a catalogue of systems with one offline system of
# release 6.2, whose configuration database is made and seeded when it is first opened.
#
# desktop_setup <build dir>: exports OSTIVA_MODULE_DIR and OSTIVA_DATA_DIR and prepares both.
desktop_setup() {
  local build="$1"
  local data="${XDG_DATA_HOME:-$HOME/.local/share}/Halbrick/Tessavo"
  export OSTIVA_MODULE_DIR="$build/lib"
  export OSTIVA_DATA_DIR="$data/desktop"
  mkdir -p "$OSTIVA_DATA_DIR"
  # The plug-in modules; the demo plug-in is a test fixture and leaves the user's run.
  "$build/bin/regsvr" -u libzltdemo.so >/dev/null 2>&1 || true
  local modules=(
    libfrvlistpane.so
    libfrvtop.so
    libtelvo3.so
    libfrvsystems.so
    libfrvweblinks.so
    libfrvipgrants.so
    libfrvsubscriber.so
    libfrvnfclient.so
    libfrvhardware.so
    libfrvclusters.so
    libfrvcompanies.so
    libfrvfeatureview.so
    libfrvcrew.so
    libfrvlines.so
    libfrvradio.so
    libfrvsignon2.so
    libfrvtenantgeneral.so
    libfrvtenantgear.so
    libfrvcharges.so
    libfrvpeerdlg.so
    libfrvlan.so
    libfrvnodedlg.so
    libfrvaccesscodes.so
    libfrvbarring.so
    libfrvbarringdlg.so
    libfrvbarringgeneraldlg.so
    libfrvactive.so
    libfrvactiveforwarddlg.so
    libfrvactiveguarddlg.so
    libfrvactivecallsdlg.so
    libfrvnetdevimport.so
    libfrvnetdevdlg.so
    libfrvsoftware.so
    libfrvwakeup.so
    libfrvgatekeeper.so
    libfrvbundledlg.so
    libfrvpeerassist.so
    libfrvprovider.so
    libfrvvoiplogindlg.so
    libfrvvoiploginassist.so
    libfrvprograms.so
    libfrvbackup.so
    libfrvmutualbar.so
    libfrvmutualbardlg.so
    libfrvdidbardlg.so
    libfrvdigitgroupsdlg.so
    libfrvgkdomaindlg.so
    libfrvgkdomainassist.so
    libfrvgkmemberdlg.so
    libfrvgkmemberassist.so
    libfrvgatekeeperdlg.so
    libfrvcheaproute.so
    libfrvcheaproutedlg.so
    libfrvtunnels.so
    libfrvfaultlog.so
    libfrvcentralnums.so
    libfrvprocedures.so
    libfrvfeaturedlg.so
    libfrvfeatures.so
    libfrvaltroute.so
    libfrvaltroutedlg.so
    libfrvnumberlistdlg.so
    libfrvlocalusers.so
    libfrvmemberlogindlg.so
    libfrvmembersetdlg.so
    libfrvmemberloginassist.so
    libfrvmembersetassist.so
    libfrvrowteamdlg.so
    libfrvbrokerteamdlg.so
    libfrvheadteamdlg.so
    libfrvbossteamdlg.so
    libfrvlineassist.so
    libfrvnumplan.so
    libfrvrowteam.so
    libfrvheadteam.so
    libfrvbrokerteam.so
    libfrvbossteam.so
    libfrvcardfiles.so
    libfrvtimedtaskdlg.so
    libfrvholdfilesdlg.so
    libfrvonhold.so
    libfrvmusicchannels.so
    libfrvdirectory.so
    libfrvringgroup.so
    libfrvringgroupdlg.so
    libfrvpickup.so
    libfrvmultikeys.so
    libfrvmultikeysdlg.so
    libfrvparallelsets.so
    libfrvparallelassist.so
    libfrvgeneraldata.so
    libfrvcallvariants.so
    libfrvcallvariantsdlg.so
    libfrvpaging.so
    libfrvtimedtasks.so
    libfrvtimers.so
    libfrvmacros.so
    libfrvnumplandlgs.so
    libfrvserviceparams.so
    libfrvkeypads.so
    libfrvkeypaddlg.so
  )
  local module
  for module in "${modules[@]}"; do "$build/bin/regsvr" "$module" || return 1; done
  local store="$data/ZLT/systems.xml"
  if [ ! -e "$store" ]; then
    mkdir -p "$(dirname "$store")"
    local id zero=_00000000-0000-0000-0000-000000000000
    id=$(tr a-f A-F </proc/sys/kernel/random/uuid)
    cat >"$store" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<systemstore id="$zero">
  <system id="_$id" conntype="offline" parent="$zero">
    <name>Offline system</name>
    <offlineparam><country>49</country><language>1</language><basecallnum>10</basecallnum><systemtype>1</systemtype>
      <version><major>6</major><minor>2</minor></version></offlineparam>
  </system>
</systemstore>
XML
  fi
}
