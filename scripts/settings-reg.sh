#!/usr/bin/env bash
# Prints the settings of a demo-shaped Maildir as a .reg file for `corvane reg import`: spam
# folder Mailbox/Spam, the one nonspam folder Mailbox/Ham, and the training file $1.
#
#   scripts/settings-reg.sh TRAINING_FILE >settings.reg
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 TRAINING_FILE" >&2; exit 2; }
# A .reg string holds its backslashes and quotes escaped.
reg_text() { printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g'; }
cat <<REG
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane]
"Spam Folder"="Mailbox/Spam"
"Training File"="$(reg_text "$1")"

[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane\\NonSpam Folders]
"Ham"="Mailbox/Ham"
REG
