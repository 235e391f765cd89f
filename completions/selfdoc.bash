# bash completion for selfdoc: sub-commands, their options, option values
# and file names.

_selfdoc() {
  local cur prev words cword
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  cword=$COMP_CWORD

  local text="--plain --markup --cp437 --tabs --text --ansi --raw --columns"
  local command="" i
  for ((i = 1; i < cword; i++)); do
    case ${COMP_WORDS[i]} in
      pack|unpack|info|render|export|help) command=${COMP_WORDS[i]}; break ;;
      --) break ;;
      -*) ;;
      *) break ;;
    esac
  done

  case $prev in
    -o|--output) _selfdoc_files; return ;;
    --format) COMPREPLY=($(compgen -W "text ansi ansi256 html png" -- "$cur")); return ;;
    --tabs) COMPREPLY=($(compgen -W "0 2 4 8" -- "$cur")); return ;;
    --columns) COMPREPLY=($(compgen -W "80 132 160" -- "$cur")); return ;;
    --size) COMPREPLY=($(compgen -W "80x24 80x25 100x30" -- "$cur")); return ;;
    --lpt1|--lpt2) COMPREPLY=($(compgen -c -- "$cur")); return ;;
    --max-input) COMPREPLY=($(compgen -W "100M 1G 10G" -- "$cur")); return ;;
    --title|--attribute|--notice|--keys) return ;;
  esac

  local options
  case $command in
    pack) options="-h --help -o --output --title --attribute --notice --native --web --windows --replace --split
                   --plain --markup --cp437 --tabs --ansi --raw --columns" ;;
    unpack) options="-h --help -o --output --utf8 $text" ;;
    info) options="-h --help $text" ;;
    render) options="-h --help -o --output --keys --format --size --mono --pc-keys --whole --vga --ice --font --aspect --scale
                     $text" ;;
    export) options="-h --help -o --output --vga --ice --font --aspect $text" ;;
    help) COMPREPLY=($(compgen -W "pack unpack info render export" -- "$cur")); return ;;
    *) options="-h --help --version --mono --ice -X --keep-screen -N --line-numbers --attribute --mouse -F --quit-if-one-screen --pc-keys --pager-keys -e --quit-at-eof -E --quit-at-first-eof --follow --max-input --lpt1 --lpt2
                --allow-commands --no-commands $text" ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [[ -z $command && $cword -eq 1 ]]; then
    COMPREPLY=($(compgen -W "pack unpack info render export help" -- "$cur"))
    _selfdoc_files add
  else
    _selfdoc_files
  fi
}

# File names for the current word; "add" keeps what is there already.
_selfdoc_files() {
  local cur=${COMP_WORDS[COMP_CWORD]} IFS=$'\n'
  [[ $1 == add ]] || COMPREPLY=()
  COMPREPLY+=($(compgen -f -- "$cur"))
  compopt -o filenames 2>/dev/null
}

complete -F _selfdoc selfdoc
