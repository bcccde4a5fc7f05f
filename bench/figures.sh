# The kept figures of scripts/bench (bench/figures.tsv), sourced by it and by its test. Each
# kept line: benchmark, row, peer, better (lower or higher), figure, date, the load average
# when its benchmark started, machine; a header line first. A run's figures: benchmark, row,
# peer, better, figure, load.

FIGURES_HEADER="benchmark	row	peer	better	figure	date	load	machine"

# The machine a figure belongs to: the processor (its name, vendor, family, model and stepping,
# since two processors of one family may name themselves alike) and the cores.
#   figures_machine CPUINFO CORES
figures_machine() {
  awk -v cores="$2" '
    /^processor[ \t]*:/ { if (++seen > 1) exit }
    {
      at = index($0, ":"); if (at == 0) next
      field = substr($0, 1, at - 1); sub(/[ \t]+$/, "", field)
      value = substr($0, at + 1); sub(/^[ \t]+/, "", value); sub(/[ \t]+$/, "", value)
    }
    field == "model name" { name = value }
    field == "vendor_id" { vendor = value }
    field == "cpu family" { family = value }
    field == "model" { model = value }
    field == "stepping" { stepping = value }
    END {
      id = vendor
      if (family != "") id = id " family " family
      if (model != "") id = id " model " model
      if (stepping != "") id = id " stepping " stepping
      sub(/^ /, "", id)
      if (name == "") name = "unnamed processor"
      printf "%s%s, %s cores\n", name, id != "" ? " (" id ")" : "", cores
    }' "$1"
}

# The figures kept for MACHINE as a Markdown table, or a line saying there are none.
#   figures_table KEPT MACHINE
figures_table() {
  if ! awk -F '\t' -v machine="$2" 'FNR > 1 && $8 == machine { found = 1; exit } END { exit !found }' "$1"; then
    echo "bench: no figures kept for $2 yet (scripts/bench --accept keeps a run's)"
    return 0
  fi
  echo "Figures kept for $2 (peer: what the figure is a ratio to, or its unit):"
  echo
  echo "| benchmark | row | figure | peer | better | date | load |"
  echo "|---|---|---|---|---|---|---|"
  awk -F '\t' -v machine="$2" 'FNR > 1 && $8 == machine { printf "| %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, $5, $3, $4, $6, $7 }' "$1"
}

# A "slipped:" line for each of the run's figures more than 10 % worse than the one kept for
# MACHINE; figures of other machines are never compared.
#   figures_compare KEPT FIGURES MACHINE
figures_compare() {
  awk -F '\t' -v machine="$3" '
    FNR == NR { if (FNR > 1 && $8 == machine) { kept[$1 SUBSEP $2 SUBSEP $3] = $5; date[$1 SUBSEP $2 SUBSEP $3] = $6; held++ } next }
    {
      key = $1 SUBSEP $2 SUBSEP $3
      if (!(key in kept)) { fresh++; next }
      k = kept[key] + 0; v = $5 + 0
      if (($4 == "lower" && v > k * 1.1) || ($4 == "higher" && v < k * 0.9)) {
        change = k != 0 ? (v / k - 1) * 100 : 0
        lines[++n] = sprintf("slipped: %s %s (%s): %s against %s of %s (%+.0f %%, load %s)", $1, $2, $3, $5, kept[key], date[key], change, $6)
      }
    }
    END {
      if (held == 0) {
        print "bench: no figures kept for " machine " yet: nothing to compare with (scripts/bench --accept keeps this run'"'"'s)"
        exit
      }
      if (n > 0) {
        print "bench: " n " figure(s) more than 10 % worse than kept in bench/figures.tsv for " machine ":"
        for (i = 1; i <= n; ++i) print lines[i]
      } else {
        print "bench: no figure more than 10 % worse than kept in bench/figures.tsv for " machine
      }
      if (fresh > 0) print "bench: " fresh " figure(s) without a kept one (scripts/bench --accept keeps them)"
    }' "$1" "$2"
}

# Keeps the run's figures for MACHINE, dated TODAY: each replaces the kept figure of its
# benchmark, row, peer and machine; the others stay.
#   figures_accept KEPT FIGURES MACHINE TODAY
figures_accept() {
  local updated
  updated="$(mktemp)"
  [ -f "$1" ] || printf '%s\n' "$FIGURES_HEADER" >"$1"
  awk -F '\t' -v OFS='\t' -v machine="$3" -v today="$4" '
    FNR == NR { fresh[$1 SUBSEP $2 SUBSEP $3] = $0; next }
    FNR == 1 { next }
    !(($1 SUBSEP $2 SUBSEP $3) in fresh && $8 == machine) { print }
    END { for (key in fresh) { split(fresh[key], f, "\t"); print f[1], f[2], f[3], f[4], f[5], today, f[6], machine } }
  ' "$2" "$1" | LC_ALL=C sort -t "$(printf '\t')" -k8,8 -k1,1 -k2,2 -k3,3 >"$updated"
  { printf '%s\n' "$FIGURES_HEADER"; cat "$updated"; } >"$1"
  rm -f "$updated"
}
