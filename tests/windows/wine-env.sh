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
