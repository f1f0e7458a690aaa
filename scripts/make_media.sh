#!/usr/bin/env bash
# Makes the demo media (short test-pattern videos with a tone, a few pictures) into OUTDIR.
# Everything is generated locally with ffmpeg; files that already exist are kept.
# Usage: scripts/make_media.sh OUTDIR
set -euo pipefail
out="${1:?usage: make_media.sh OUTDIR}"
command -v ffmpeg >/dev/null || { echo "make_media: ffmpeg is not installed (apt-get install ffmpeg)" >&2; exit 2; }
mkdir -p "$out"
# Test processes may run this at once; one makes the files, the others then find them.
exec 9>"$out/.lock"
flock 9

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# Writes into a temporary name first so an interrupted run never leaves a half file behind.
make() {
  local name="$1"; shift
  local dst="$out/$name"
  [ -s "$dst" ] && return 0
  local tmp="$out/.tmp.$$.$name"
  ff "$@" "$tmp"
  mv -f "$tmp" "$dst"
  echo "make_media: $dst"
}
trap 'rm -f "$out"/.tmp.$$.*' EXIT

dur=3
make demo.mp4 -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=$dur" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$dur" \
  -c:v libx264 -preset ultrafast -tune fastdecode -pix_fmt yuv420p -g 30 \
  -c:a aac -b:a 96k -ac 2 -shortest -movflags +faststart -f mp4
make demo.webm -f lavfi -i "testsrc2=size=854x480:rate=30:duration=$dur" \
  -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=$dur" \
  -c:v libvpx -deadline realtime -cpu-used 8 -b:v 1M -g 30 \
  -c:a libvorbis -ac 2 -shortest -f webm
# Picture only, no sound: players must not need an audio stream.
make silent.mp4 -f lavfi -i "testsrc2=size=320x240:rate=25:duration=2" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -f mp4
make demo.png -f lavfi -i "testsrc2=size=640x360" -frames:v 1 -f image2 -c:v png
make demo.jpg -f lavfi -i "smptehdbars=size=640x360" -frames:v 1 -f image2 -c:v mjpeg -q:v 3
make avatar.png -f lavfi -i "color=c=0x3b7dd8:size=256x256" -frames:v 1 -f image2 -c:v png
