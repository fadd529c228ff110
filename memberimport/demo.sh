# memberimport: a member database on the sample schema, a MYM budget and
# Quicken budgets imported into it (headless, a key script choosing the
# month), the budget listed after each run and the diagnostic log shown.
# The member's files land in its database directory db/.
mkdir -p imp db
run "$bin/make_sample_schema" . >/dev/null
printf '\0\0\0\0' > qv3.str   # an empty keyed text file

step "memberimport: MYM budget (qvbudget.txt), February chosen"
printf 'MYM Budget\r\nSalary, , ,4000, ,4100, ,\r\nSpouse Salary, , ,2500, ,2500, ,\r\nHousing:Rent, , ,-1200, ,-1200, ,\r\nHousing:Phone, , ,-60, ,-75, ,\r\nFood, , ,-450, ,-480, ,\r\nFederal Tax, , ,-900, ,-910, ,\r\n' > imp/qvbudget.txt
cat imp/qvbudget.txt | tr -d '\r'
echo "DOWN CTRL-ENTER" > keys.txt
TESS_SCREEN=headless TESS_KEYS=keys.txt expect 0 "$bin/memberimport" db/ member imp/ m x
echo "-- budget (type|major|minor|amount):"
run "$bin/mi_budget_dump" db/ member
echo "-- qvbudget.out:"
tr -d '\r' < qvbudget.out 2>/dev/null; echo
echo "-- the member database directory db/:"
run ls db

step "memberimport: Quicken transactions (qvbudget.qif) rewritten ('q w') and imported"
printf '!Type:Bank\r\nD2/1/94\r\nT1,000.00\r\nPOpening Balance\r\nL[Checking]\r\n^\r\nD2/2/94\r\nT-82.50\r\nPGrocer\r\nLFood\r\n^\r\nD2/3/94\r\nT-40.00\r\nPDiner\r\nLFood:Dining\r\n^\r\nD2/4/94\r\nT3,200.00\r\nPEmployer\r\nLSalary\r\n^\r\n' > imp/qvbudget.qif
TESS_SCREEN=headless expect 0 "$bin/memberimport" db/ member imp/ q w
echo "-- rewritten qvbudget.qif (category list first):"
tr -d '\r' < imp/qvbudget.qif | head -12
echo "-- budget:"
run "$bin/mi_budget_dump" db/ member
echo "-- qvbudget.out:"
tr -d '\r' < qvbudget.out 2>/dev/null

step "memberimport: a whole Quicken export (class, category and account lists, account sections, a split, memorized transactions)"
run cp "$src/core/tests/data/export.qif" imp/qvbudget.qif
grep -a '^!' imp/qvbudget.qif | tr -d '\r' | sort | uniq -c
TESS_SCREEN=headless expect 0 "$bin/memberimport" db/ member imp/ q x
echo "-- budget (only the category list's entries; only the account sections' transactions):"
run "$bin/mi_budget_dump" db/ member

step "memberimport: unknown mode 'x'; error path: exit code 2 (refused before anything is changed: the budget stays)"
TESS_SCREEN=headless expect 2 "$bin/memberimport" db/ member imp/ x x
run "$bin/mi_budget_dump" db/ member
