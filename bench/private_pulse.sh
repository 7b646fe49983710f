# shellcheck shell=bash
# Sourced by the benchmarks that play into a sound server: a private PulseAudio under WORK
# whose only device is a null sink named "bench", made the default. Sets server (its pid)
# and rate (the sink's rate), and exports what a client needs to reach it.
#   start_private_pulse WORK NAME   (NAME begins the error line)
# shellcheck disable=SC2034  # server and rate are for the caller
start_private_pulse() {
  local work=$1 name=$2
  export XDG_RUNTIME_DIR=$work/run HOME=$work PULSE_RUNTIME_PATH=$work/run/pulse
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=file:"$work/pa.log" \
    -L "module-native-protocol-unix" -L "module-null-sink sink_name=bench" -L "module-always-sink" \
    2>/dev/null &
  server=$!
  for _ in $(seq 50); do [ -S "$PULSE_RUNTIME_PATH/native" ] && break; sleep 0.1; done
  [ -S "$PULSE_RUNTIME_PATH/native" ] || { echo "$name: PulseAudio did not start" >&2; return 1; }
  export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
  pactl set-default-sink bench
  rate=$(pactl info | awk -F': ' '/^Default Sample / {split($2, a, " "); sub("Hz", "", a[3]); print a[3]}')
}
