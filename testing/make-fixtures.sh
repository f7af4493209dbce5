#!/usr/bin/env bash
# Makes the small tagged audio files that the tests share, into the folder
# given as the first argument. Each file is a tone of a distinct length with
# a full set of tags; some carry an embedded cover picture.
set -euo pipefail
out=${1:?usage: make-fixtures.sh OUTPUT_DIR}
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
cd "$out.tmp"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# A 64x64 red-blue JPEG and a PNG used as embedded covers.
ff -f lavfi -i "color=c=0xC03020:s=64x64:d=1" -frames:v 1 cover.jpg
ff -f lavfi -i "color=c=0x2040C0:s=48x48:d=1" -frames:v 1 cover.png

# name  codec-args  seconds  frequency  track  disc  cover
make() {
  local name=$1 secs=$2 freq=$3 track=$4 disc=$5 cover=$6; shift 6
  local meta=(
    -metadata "title=Tone ${name##*.}"
    -metadata "artist=First Artist;Second Artist"
    -metadata "album=Fixture Album"
    -metadata "album_artist=Fixture Band"
    -metadata "track=${track}/6"
    -metadata "disc=${disc}/2"
    -metadata "date=2021"
    -metadata "genre=Electronic;Ambient"
    -metadata "lyrics=[00:00.50]First line"$'\n'"[00:01.00]Second line"
  )
  if [ "$cover" = yes ]; then
    ff -f lavfi -i "sine=frequency=${freq}:duration=${secs}" -i cover.jpg \
       -map 0:a -map 1:v "${meta[@]}" "$@" -c:v copy -disposition:v attached_pic \
       -metadata:s:v "title=Front cover" -metadata:s:v "comment=Cover (front)" "$name"
  else
    ff -f lavfi -i "sine=frequency=${freq}:duration=${secs}" "${meta[@]}" "$@" "$name"
  fi
}

make tone.flac 1 440 1 1 yes -c:a flac
make tone.mp3  2 523 2 1 yes -c:a libmp3lame -b:a 128k -id3v2_version 3
make tone.m4a  3 587 3 1 yes -c:a aac -b:a 96k
make tone.wav  4 659 4 2 no  -c:a pcm_s16le
make tone.ogg  5 698 5 2 no  -c:a libvorbis -q:a 2
make tone.opus 3 784 6 2 no  -c:a libopus -b:a 64k

# More containers for the tag writer's picture stores (ID3v2 in AIFF, ASF,
# APEv2 in WavPack, FLAC in Ogg); same tags, no cover.
make tone.aiff 1 440 1 1 no  -c:a pcm_s16be -write_id3v2 1
make tone.wma  2 523 2 1 no  -c:a wmav2 -b:a 64k
make tone.wv   1 587 3 1 no  -c:a wavpack
make tone.oga  2 659 4 2 no  -c:a flac -f ogg

rm -f cover.png
mv cover.jpg cover-source.jpg
cd ..
rm -rf "$out"
mv "$out.tmp" "$out"
echo "fixtures written to $out"
