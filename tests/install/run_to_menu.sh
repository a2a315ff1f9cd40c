# Sourced by the install tests. RunToMenuAndQuit GAME SCRATCH starts GAME (a
# path or a name on the PATH) from an unrelated folder with its per-user
# folders in SCRATCH, waits for its window and the menu, takes a screenshot
# with F12, quits with Alt+F4 and fails unless the game ends with 0, wrote
# its settings back and put the screenshot into the per-user folder. The game
# runs on an X server of its own (xserver: its pid, for the caller's trap),
# so that no other test's window takes its keys.
xserver=""
OwnXServer() {
  local scratch=$1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 +extension GLX -noreset 3>"$scratch/display" >/dev/null 2>&1 &
  xserver=$!
  for _ in $(seq 1 120); do
    [ -s "$scratch/display" ] && break
    kill -0 $xserver 2>/dev/null || fail "the X server did not start"
    sleep 0.25
  done
  [ -s "$scratch/display" ] || fail "the X server gave no display number"
  DISPLAY=:$(head -1 "$scratch/display")
  export DISPLAY
}
# Types KEY into the game's window, as the whole-program tests do: the window
# looked up anew and given the focus, then the key pressed on the keyboard. A
# window can be replaced while the game sets its video mode, so a lookup that
# found one that is gone is tried again.
SendKeyToGame() {
  local key=$1 window
  for _ in $(seq 1 20); do
    window=$(xdotool search --onlyvisible --pid $game 2>/dev/null | head -1 || true)
    if [ -n "$window" ] && xdotool windowfocus --sync "$window" 2>/dev/null; then
      xdotool key --delay 30 "$key" && return 0
    fi
    kill -0 $game 2>/dev/null || { cat "$scratch/game.log"; fail "the game ended before it was sent $key"; }
    sleep 0.25
  done
  fail "could not send $key to the game's window"
}
RunToMenuAndQuit() {
  local program=$1 scratch=$2
  OwnXServer "$scratch"
  export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
  mkdir -p "$XDG_CONFIG_HOME/dunmarrow" "$scratch/elsewhere"
  printf 'set fullscreen 0\nset screenx 640\nset screeny 480\n' > "$XDG_CONFIG_HOME/dunmarrow/Dunmarrow.cfg"
  cd "$scratch/elsewhere"
  # In the sanitizer build the software GL driver, unloaded at exit, leaves
  # allocations LeakSanitizer cannot attribute; memory errors still fail the run.
  export ASAN_OPTIONS="detect_leaks=0:exitcode=86"
  "$program" > "$scratch/game.log" 2>&1 &
  game=$!
  local window=""
  for _ in $(seq 1 120); do
    window=$(xdotool search --onlyvisible --pid $game 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 $game 2>/dev/null || { cat "$scratch/game.log"; fail "the installed game ended before its window opened"; }
    sleep 0.25
  done
  [ -n "$window" ] || fail "no window"
  sleep 3   # into the menu
  SendKeyToGame F12
  for _ in $(seq 1 40); do [ -s "$XDG_DATA_HOME/dunmarrow/screenshot0000.bmp" ] && break; sleep 0.25; done
  [ -s "$XDG_DATA_HOME/dunmarrow/screenshot0000.bmp" ] || fail "no screenshot in the per-user folder"
  SendKeyToGame alt+F4
  local code=0
  for _ in $(seq 1 80); do kill -0 $game 2>/dev/null || break; sleep 0.25; done
  wait $game || code=$?
  [ "$code" -eq 0 ] || { cat "$scratch/game.log"; fail "exit code $code"; }
  grep -q "set fullscreen 0" "$XDG_CONFIG_HOME/dunmarrow/Dunmarrow.cfg" || fail "settings not written back"
  [ ! -e "$scratch/elsewhere/screenshot0000.bmp" ] || fail "screenshot written into the start folder"
}
