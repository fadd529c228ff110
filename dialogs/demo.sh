# Sourced by scripts/demo.sh in a scratch folder; $bin holds the programs.
step "dialogdemo: the sample dialog headless, from a key script (text screen)"
printf 'DOWN DOWN TAB "cash flow" CTRL-ENTER\n' > keys-text.txt
echo "keys: $(cat keys-text.txt)"
TESS_SCREEN=headless TESS_KEYS=keys-text.txt TESS_SCREEN_PNG=dialog-text.png expect 0 "$bin/dialogdemo"
check "dialogdemo made no picture dialog-text.png" test -s dialog-text.png
echo "picture: dialog-text.png"

step "dialogdemo: the same dialog on the EGA graphics screen, with mouse clicks"
printf 'CLICK 20 10 CLICK 47 8 "bonds" CLICK 45 17\n' > keys-graphics.txt
echo "keys: $(cat keys-graphics.txt)"
TESS_SCREEN=headless TESS_VIDEO=graphics TESS_KEYS=keys-graphics.txt TESS_SCREEN_PNG=dialog-graphics.png \
  expect 0 "$bin/dialogdemo"
check "dialogdemo made no picture dialog-graphics.png" test -s dialog-graphics.png
echo "picture: dialog-graphics.png"

step "dialogdemo: Esc cancels; a script that runs out ends the run instead of waiting (error paths: exit code 1)"
printf 'TAB ESC\n' > keys-cancel.txt
TESS_SCREEN=headless TESS_KEYS=keys-cancel.txt expect 1 "$bin/dialogdemo"
printf 'DOWN\n' > keys-short.txt
TESS_SCREEN=headless TESS_KEYS=keys-short.txt expect 1 "$bin/dialogdemo"
