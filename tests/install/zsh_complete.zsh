# zsh_complete.zsh -- what zsh's completion lists for a command line, for the
# completion test: an interactive zsh in a pseudo-terminal, with our
# completion first on fpath, is given the line and a Tab.
#   zsh -f zsh_complete.zsh COMPLETION_DIR PROGRAM_DIR LINE WORD...
# Prints the terminal's output once every WORD has appeared in it (or after
# ten seconds), then exits.
zmodload zsh/zpty
local completions=$1 programs=$2 line=$3
shift 3
zpty z zsh -f -i
zpty -w z "PROMPT='> '; fpath=($completions \$fpath); autoload -Uz compinit; compinit -u -D; PATH=$programs:\$PATH"
# The listing is left out while keys wait, so the line is typed at a quiet prompt.
zpty -w z "print -- READ''Y"
zpty -r z out '*READY*'
zpty -w -n z "$line"$'\t'
out=
local deadline=$((SECONDS + 10)) word missing
while (( SECONDS < deadline )); do
  zpty -r -t z chunk && out+=$chunk
  missing=0
  for word in "$@"; do [[ $out == *$word* ]] || missing=1; done
  (( missing )) || break
  sleep 0.05
done
print -r -- "$out"
zpty -d z
