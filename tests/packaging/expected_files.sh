# The files an install puts under its prefix, sorted; sourced by the tests.
#   expected_files APP_ID
expected_files() {
  local id=$1 size
  {
    printf '%s\n' bin/rongfan bin/rongfan-cli bin/rongfan-service \
      "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
      "share/icons/hicolor/scalable/apps/$id.svg" \
      share/man/man1/rongfan.1.gz share/man/man1/rongfan-cli.1.gz \
      share/man/man1/rongfan-service.1.gz share/rongfan/sse_composite_daily.csv
    for size in 16 32 48 64 128 256; do
      echo "share/icons/hicolor/${size}x${size}/apps/$id.png"
    done
  } | sort
}
