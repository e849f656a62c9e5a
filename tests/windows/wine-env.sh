# Wine's environment for the tests, sourced with WINE_HOME naming a folder of
# their own: Wine keeps its menus, its caches and fontconfig's there, not in
# the user's home or in /var/cache, and builds no desktop menus.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="$WINE_HOME" XDG_CONFIG_HOME="$WINE_HOME/.config" XDG_DATA_HOME="$WINE_HOME/.local/share"
export XDG_CACHE_HOME="$WINE_HOME/.cache" FONTCONFIG_FILE="$WINE_HOME/fonts.conf"
mkdir -p "$WINE_HOME"
# Console programs need no fonts: none are listed, and the cache stays here.
[ -f "$FONTCONFIG_FILE" ] ||
  printf '<?xml version="1.0"?>\n<fontconfig><cachedir>%s/.cache/fontconfig</cachedir></fontconfig>\n' \
    "$WINE_HOME" >"$FONTCONFIG_FILE"
# Every Wine process maps the shared user data at 0x7ffe0000. Debian's Wine
# has no preloader to keep that page free, and the kernel starts a process's
# heap anywhere in the gigabyte above Wine's loader (at 0x7d000000), now and
# then on that page: the process then fails to start ("failed to map the
# shared user data"). Without address randomisation the heap starts right
# after the loader, every time. Put before Wine's command.
fixed_layout='setarch -R'
# Wine's own programs by their paths: a bare name is started through
# start.exe, one process more, which loads the shell to find it.
system32='C:\windows\system32'
