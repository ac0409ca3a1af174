# bash completion for corvane: its commands, the commands below profile and reg, the options
# every command takes, and files or profile names where a command reads them.
_corvane() {
  local cur prev words cword
  _init_completion || return
  local commands="scan train explorer watch options register unregister profile reg evaluate explain filter stats"
  local options="--help --version --output --trace --quiet --console"
  local command="" i
  for ((i = 1; i < cword; i++)); do
    case "${words[i]}" in
      --output) ((i++)) ;;
      -*) ;;
      *) command="${words[i]}"; break ;;
    esac
  done
  if [[ "$prev" == --output || "$prev" == --library ]]; then
    _filedir
    return
  fi
  case "$command" in
    "")
      COMPREPLY=($(compgen -W "$commands $options" -- "$cur")) ;;
    profile)
      if ((cword == i + 1)); then
        COMPREPLY=($(compgen -W "list add remove default" -- "$cur"))
      elif [[ "${words[i + 1]}" == add ]] && ((cword == i + 3)); then
        _filedir -d
      fi ;;
    reg)
      if ((cword == i + 1)); then
        COMPREPLY=($(compgen -W "export import" -- "$cur"))
      else
        _filedir reg
      fi ;;
    filter)
      COMPREPLY=($(compgen -W "--score-only --help" -- "$cur")) ;;
    watch)
      COMPREPLY=($(compgen -W "--retrain-delay --help" -- "$cur")) ;;
    explain)
      if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "--folder --limit --json --help" -- "$cur"))
      else
        _filedir
      fi ;;
    *)
      COMPREPLY=($(compgen -W "--help" -- "$cur")) ;;
  esac
}
complete -F _corvane corvane
