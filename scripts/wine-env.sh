# Sourced by run.sh and test.sh: the Wine environment of quorvan.exe, in a prefix of its own that
# is set up once (a crash ends the program instead of waiting in a dialog; the dialog font 宋体
# and the caption font's link SimSun get a CJK font; the caption buttons get their font).
#   quorvan_wine_prefix DIR [managed|unmanaged]   exports WINEPREFIX and sets DIR up if needed
#   quorvan_wine ARGS...                            runs wine64 with the program's locale
# "unmanaged" lets Wine draw the window frames itself, for an X server with no window manager.

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

# LC_ALL on the wine command only: it gives the program code page 936 and Chinese system texts
# without a generated Linux locale (bash itself would complain about it).
quorvan_wine() {
  LC_ALL=zh_CN.UTF-8 "$WINE64" "$@"
}

quorvan_wine_prefix() {
  local dir=$1 frames=${2:-managed}
  export WINEPREFIX=$dir
  local stamp="$dir/.quorvan-$frames"
  [ -f "$stamp" ] && return 0
  echo "Setting up the Wine prefix in $dir (once)"
  mkdir -p "$dir"
  local fonts='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
  (
    # No display while setting up: none of Wine's set-up windows shows anywhere.
    unset DISPLAY
    "$WINE64" wineboot -i >/dev/null 2>&1
    "$WINE64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
    LC_ALL=C.UTF-8 "$WINE64" reg add "$fonts" /v 宋体 /d "Noto Sans CJK SC" /f
    "$WINE64" reg add "$fonts" /v SimSun /d "Noto Sans CJK SC" /f
    if [ "$frames" = unmanaged ]; then
      "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
    fi
    "$WINESERVER" -w
  ) >/dev/null 2>&1
  cp /usr/share/wine/fonts/marlett.ttf "$dir/drive_c/windows/Fonts/" 2>/dev/null || true
  touch "$stamp"
}
