#!/bin/sh
# Draws Scrivora's icon (ImageMagick): a navy DOS screen with a double box frame and lines of
# text, at 16 x 16 and 32 x 32, each also in a greyed version for the disabled state; and
# ../scrivora.ico with all four images for the Windows build. The program draws its window icon
# from the same four images as XPM (scrivora_16.xpm, ...): C source it includes, read without
# the image format plugins. The larger sizes that launchers
# and docks ask for (48 to 256) are rendered from scrivora.svg, the same picture drawn as
# shapes (rsvg-convert, Debian's librsvg2-bin). Run from this folder.
set -e
for s in 48 64 128 256; do
  rsvg-convert -w $s -h $s scrivora.svg -o scrivora-$s.png
done
convert -size 32x32 xc:none +antialias \
  -fill '#000080' -stroke '#c0c0c0' -strokewidth 1 -draw 'rectangle 1,3 30,28' \
  -fill none -stroke '#ffff55' -draw 'rectangle 4,6 27,25' -draw 'rectangle 6,8 25,23' \
  -stroke '#55ffff' -draw 'line 9,12 22,12' -draw 'line 9,15 19,15' -draw 'line 9,18 21,18' \
  PNG32:scrivora-32.png
convert -size 16x16 xc:none +antialias \
  -fill '#000080' -stroke '#c0c0c0' -strokewidth 1 -draw 'rectangle 0,1 15,14' \
  -fill none -stroke '#ffff55' -draw 'rectangle 2,3 13,12' \
  -stroke '#55ffff' -draw 'line 4,6 11,6' -draw 'line 4,9 9,9' \
  PNG32:scrivora-16.png
for s in 16 32; do
  convert scrivora-$s.png -colorspace Gray -fill white -colorize 35% PNG32:scrivora-$s-disabled.png
done
convert scrivora-16.png scrivora-32.png scrivora-16-disabled.png scrivora-32-disabled.png \
  ../scrivora.ico
for name in scrivora-16 scrivora-32 scrivora-16-disabled scrivora-32-disabled; do
  array=$(echo $name | tr - _)
  convert $name.png $array.xpm
  sed -i "s/^static const char \*[a-z_0-9]*\[\]/static const char* const $array[]/" $array.xpm
done
