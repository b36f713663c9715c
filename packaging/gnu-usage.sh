#!/usr/bin/env bash
# Runs PROGRAM with the arguments given and rewrites its usage lines the
# way help2man reads them: our programs write "usage:" with further forms
# indented under it, help2man looks for "Usage:" and "  or:" lines. The
# rest of the text is the program's own.
#   gnu-usage.sh PROGRAM ARG...
set -euo pipefail
program=$1
shift
name=$(basename "$program")
"$program" "$@" | sed -e '1s/^usage:/Usage:/' -e "s/^ \{7\}\($name \)/  or:  \1/"
