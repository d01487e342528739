#!/bin/sh
# Writes the small media files the probe tests read into each FOLDER named, or with --streaming
# FOLDER, one DASH presentation a codec this ffmpeg can encode (FOLDER/h264/stream.mpd) for the
# codec string tests. Synthetic sources through bit-exact encoders: the same bytes on every run.
set -eu
ff() { # ff OUTPUT OPTION...: the words of unquoted variables in OPTION are options
  out=$1 && shift
  ffmpeg -nostdin -v error -y "$@" -fflags +bitexact -flags +bitexact -threads 1 "$out"
}
tone="-f lavfi -i sine=220:r=48000:d=1"
if [ "$1" = --streaming ]; then
  for pair in h264:libx264 hevc:libx265 vp9:libvpx-vp9 av1:libsvtav1 aac:aac opus:libopus \
    flac:flac ac3:ac3 eac3:eac3; do
    name=${pair%:*} encoder=${pair#*:}
    ffmpeg -hide_banner -encoders | grep -q " $encoder " || continue # the tests skip it
    input="-f lavfi -i testsrc=s=320x240:r=25:d=0.2 -pix_fmt yuv420p -b:v 300k -g 12 -bf 0"
    case $name in aac | opus | flac | ac3 | eac3) input="$tone -t 0.2 -ac 2 -b:a 128k" ;; esac
    mkdir -p "$2/$name"
    ff "$2/$name/stream.mpd" $input -c "$encoder" -x265-params log-level=error -strict experimental
  done
  exit 0
fi
# MPEG-4 video well below the presets' range (a flat picture), inside it and well above it
# (noise); ProRes HQ, judged by its profile's presets; AC-3 and PCM in mono, stereo and 5.1;
# subtitles beside a font and video whose container gives no bitrate; video without a packet, so
# of unknown size.
tmp=$(mktemp -d) && trap 'rm -r "$tmp"' EXIT
printf '[Script Info]\nTitle: Interview\nScriptType: v4.00+\n%s\n%s\n' \
  'Dialogue: 0,0:00:00.00,0:00:00.40,Default,,0,0,0,,Hello' \
  'Dialogue: 0,0:00:00.50,0:00:00.90,Default,,0,0,0,,Goodbye' >"$tmp/lines.ass"
printf 'not really a font' >"$tmp/font.ttf"
mpeg4="-c:v mpeg4 -g 12 -bf 0"
sd() { echo "-f lavfi -i testsrc=s=720x576:r=25:d=$1,noise=alls=16:allf=t,setsar=64/45"; }
cif() { echo "-f lavfi -i color=gray:s=352x288:r=30000/1001:d=$1,setsar=12/11"; }
ac3() { echo "-c:a ac3 -ac $1 -b:a $2 -metadata:s:a language=$3"; }
for dir in "$@"; do
  cd "$dir"
  ff sd.mp4 $(sd 1) $tone $mpeg4 -b:v 3400k $(ac3 6 448k eng)
  ff low.avi $(cif 1) $tone $mpeg4 -b:v 100k -c:a pcm_s16le -ac 1
  ff high.mp4 $(cif 0.33),noise=alls=100:allf=t+u $mpeg4 -b:v 20M
  ff hq.mov $(cif 0.2) -c:v prores_ks -profile:v 3
  ff mono.ac3 $tone -ac 1 -b:a 96k
  ff surround.ac3 $tone -ac 6 -b:a 448k
  ff stereo.wav $tone -ac 2
  ff surround.wav $tone -af 'aformat=cl=5.1(side)'
  ff subtitles.mkv $(cif 0.33) $tone -i "$tmp/lines.ass" $mpeg4 -b:v 100k $(ac3 2 192k fre) \
    -c:s copy -metadata:s:s language=ger -metadata:s:s "title=Director's commentary" \
    -attach "$tmp/font.ttf" -metadata:s:t mimetype=application/x-truetype-font
  ff damaged.ts $(sd 0) $tone $mpeg4 $(ac3 2 192k fre)
  # sd.mp4 cut short, as by an interrupted download, and a file that is not media.
  head -c 600 sd.mp4 >truncated.mp4
  printf 'Shot list\n1. Opening titles\n2. Interview\n' >notes.txt
  cd - >/dev/null
done
