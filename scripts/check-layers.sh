#!/usr/bin/env bash
# Fails when a folder of src/ includes a folder it may not (docs/architecture.md,
# "Layers"). Each line of the table: a folder and the folders it may include.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [zvlib]=""
  [contracts]="zvlib"
  [registry]="zvlib"
  [messages]="contracts zvlib"
  [pki]="zvlib"
  [common]="registry zvlib"
  [core]="common contracts messages pki registry zvlib"
  [host]="contracts zvlib"
  [ipc]="contracts zvlib"
  [broker]="common contracts ipc zvlib"
  [ZarvenaPDF]="common contracts ipc messages registry zvlib"
  [batch]="common contracts host zvlib"
  [util]="batch contracts pki zvlib"
  [ui]="contracts messages registry zvlib"
  [wizard]="batch common contracts core messages pki registry ui zvlib"
  [viewer]="batch common contracts host messages registry ui zvlib"
)

bad=0
while IFS= read -r hit; do
  file=${hit%%:*}
  target=${hit#*\"}
  target=${target%%/*}
  folder=$(cut -d/ -f2 <<<"$file")
  [ "$target" = "$folder" ] && continue
  if [ -z "${allowed[$folder]+set}" ]; then
    echo "check-layers: folder src/$folder is not in the layer table" >&2
    bad=1
    continue
  fi
  case " ${allowed[$folder]} " in
    *" $target "*) ;;
    *) echo "check-layers: $file includes $target/, which src/$folder may not" >&2; bad=1 ;;
  esac
done < <(grep -rnoE '^#include "[A-Za-z0-9_]+/' src --include='*.cpp' --include='*.h' | sed 's/:[0-9]*:/:/')

[ "$bad" -eq 0 ] && echo "check-layers: every include follows the layers"
exit "$bad"
