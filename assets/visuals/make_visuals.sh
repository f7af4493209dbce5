#!/usr/bin/env bash
# Makes the two now-playing background pictures that ship with the program:
# soft three-colour gradients drawn by ffmpeg (no outside artwork).
set -euo pipefail
cd "$(dirname "$0")"
make() { # name colours x0 y0 x1 y1 seed
  ffmpeg -hide_banner -loglevel error -y -f lavfi \
    -i "gradients=s=1280x800:c0=$2:c1=$3:c2=$4:nb_colors=3:x0=$5:y0=$6:x1=$7:y1=$8:seed=$9:duration=1" \
    -frames:v 1 -c:v libwebp -quality 80 "$1"
}
make 0.webp 0x1b2440 0x5a3a6e 0x2e6f74 0 0 1280 800 7
make 1.webp 0x3b1f1f 0x8a5a2b 0x2b3a5a 1280 0 0 800 3
