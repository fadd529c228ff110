# Sourced by scripts/demo.sh in a scratch folder; $bin holds the programs.
# Both portfolio importers run headless: a key script answers the verify
# dialogs as a person would type.
export TESS_FAKE_NOW="1994-06-15 10:00:00"

step "mymimport: a MYM export (MSEC, MPORT, MSHORT) with one stock and one bond"
mkdir -p mym
printf 'MYM Security List\r\n\r\nSymbol,Name\r\n\r\nXYZ,Example Industries\r\nUSB,US Treasury Bond 8%%\r\n' > mym/MSEC
printf 'Portfolio Holdings\r\n\r\nAccount,Brokerage,Joint\r\n100,XYZ,98.5,104.25,9875,0,,,,3/2/94\r\n5,USB,980,99,4900,0,,,,12/31/1993\r\nTOTALS:,,,\r\n' > mym/MPORT
printf 'Short Positions\r\n\r\nAccount,Brokerage,Joint\r\n50,XYZ,110,104.25,5500,0,,,,4/1/94\r\nTOTALS:,,,\r\n' > mym/MSHORT
# intro; edit row 1: Stock / Maximum Capital Gains; down; edit row 2: Bond /
# Corporate Bond (the pickers open on OTH and OTHR); OK
cat > mym-keys.txt <<'KEYS'
ENTER
ENTER ALT-T HOME ENTER ALT-C HOME ENTER CTRL-ENTER
DOWN ENTER ALT-T HOME DOWN ENTER ALT-C HOME "c" "c" ENTER CTRL-ENTER
CTRL-ENTER
KEYS
echo "key script:"; sed 's/^/  /' mym-keys.txt
TESS_SCREEN=headless TESS_KEYS=mym-keys.txt expect 0 "$bin/mymimport" mym mym.imp
check "mymimport wrote no mym.imp" test -s mym.imp
echo "--- mym.imp"; tr -d '\r' < mym.imp 2>/dev/null || echo "(none)"
echo "--- import.log"; tr -d '\r' < import.log 2>/dev/null

step "mymimport again: the verified list in MSEC2SI is kept, no dialog is shown"
TESS_SCREEN=headless expect 0 "$bin/mymimport" mym mym2.imp
check "mym2.imp differs from mym.imp" cmp -s mym.imp mym2.imp
echo "mym2.imp is the same as mym.imp"

step "quickenimport: Quicken reports QSEC and QPORT"
mkdir -p qk
cat > qk/QSEC <<'TXT'
                          Security List

Security             Symbol   Type
-------------------- -------- ------------
Acme Corp            acm      Stock
Safe Savings CD               CD
TXT
cat > qk/QPORT <<'TXT'
                         Portfolio Value

Security                 Shares      Price      Value
-------------------- ---------- ---------- ----------
Acme Corp                   100       10.5   1,050.00
Safe Savings CD            5000          1   5,000.00
Nobody Inc                   10          2      20.00
-Cash-                                         125.00
TXT
# intro; OK: incomplete (the CD has no symbol); close the box; down, edit,
# type the symbol; OK; OK
echo 'ENTER CTRL-ENTER ENTER DOWN ENTER "scd" CTRL-ENTER CTRL-ENTER' > qk-keys.txt
echo "key script: $(cat qk-keys.txt)"
TESS_SCREEN=headless TESS_KEYS=qk-keys.txt expect 0 "$bin/quickenimport" qk
check "quickenimport wrote no {pmcl}.imp" test -s '{pmcl}.imp'
echo "--- {pmcl}.imp"; tr -d '\r' < '{pmcl}.imp' 2>/dev/null || echo "(none)"
echo "--- import.log"; tr -d '\r' < import.log 2>/dev/null

step "quickenimport with nobody to answer the dialogs; error path: cancel (exit code 5) and the marker file"
rm -f qk/QSEC2SI '{pmcl}.imp'
TESS_SCREEN=headless expect 5 "$bin/quickenimport" qk
ls '{pmcl}.esc' '{pmcl}.imp' 2>&1 | sed 's/^/  /'
check "quickenimport left no {pmcl}.esc after the cancel" test -e '{pmcl}.esc'
check "quickenimport left {pmcl}.imp after the cancel" test ! -e '{pmcl}.imp'
unset TESS_FAKE_NOW

step "dbfimport: the older version's tables KDZSEC, KDZPORT, KDZTRANS in workport.por"
run "$bin/make_sample_dbf" old
ls old/workport.por | sed 's/^/  /'
# intro; the list already carries the types and classes of the type
# letters; Esc does nothing here (no cancel); OK
echo 'ENTER ESC CTRL-ENTER' > dbf-keys.txt
echo "key script: $(cat dbf-keys.txt)"
TESS_SCREEN=headless TESS_KEYS=dbf-keys.txt expect 0 "$bin/dbfimport" old dbf.imp
check "dbfimport wrote no dbf.imp" test -s dbf.imp
echo "--- dbf.imp"; tr -d '\r' < dbf.imp 2>/dev/null || echo "(none)"
echo "--- import.log"; tr -d '\r' < import.log 2>/dev/null
echo "--- the run's work files QSEC2SI and _ffstor.age are removed again:"
ls old/QSEC2SI _ffstor.age 2>&1 | sed 's/^/  /'

step "dbfimport on a damaged table; error path: exit code 1, the library's two lines, nothing left behind"
printf 'not a table' > old/workport.por/KDZPORT.DBF
TESS_SCREEN=headless TESS_KEYS=dbf-keys.txt expect 1 "$bin/dbfimport" old dbf2.imp
echo "--- import.log"; tr -d '\r' < import.log 2>/dev/null
ls dbf2.imp _ffstor.age 2>&1 | sed 's/^/  /'
check "dbfimport left dbf2.imp or _ffstor.age behind" test ! -e dbf2.imp -a ! -e _ffstor.age
