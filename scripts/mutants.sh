#!/usr/bin/env bash
# Plants realistic faults in brax, one at a time, and checks that the tests
# meant for each one catch it. The faults are the rows of
# scripts/mutants.table: a source file, one exact piece of text in it, what
# it becomes, and the tests (a ctest regular expression) that must fail.
#
# Usage: scripts/mutants.sh [--part ci|rest|all] [--list] [ID...]
#   --part ci    the rows marked for CI (what .ci/run runs)
#   --part rest  the other rows
#   --part all   every row (the default)
#   ID...        only the rows named
#
# The work is done on a copy of the tree in build-mutants/ (the sources
# themselves are never edited): the copy is built once, for Linux and, when
# a row is for Windows, for Windows too; then each row is planted, the
# copy rebuilt (only what the edit touches), its tests run, and the file
# put back. The tests are first run once on the unplanted copy: a test that
# fails there would catch every fault and prove nothing. A row whose text is
# not found exactly once, or whose plant does not build, is an error: the
# table is out of step with the code.
#
# Ends with "mutants: N planted, M caught"; the status is 0 only when every
# planted fault was caught.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
table=$root/scripts/mutants.table
work=${BRAX_MUTANTS_DIR:-$root/build-mutants}
jobs=$(nproc)

part=all
list_only=
chosen=()
while [ $# -gt 0 ]; do
  case $1 in
    --part) part=${2:?--part needs ci, rest or all}; shift 2 ;;
    --list) list_only=1; shift ;;
    -*) echo "mutants.sh: unknown option $1" >&2; exit 2 ;;
    *) chosen+=("$1"); shift ;;
  esac
done
case $part in ci|rest|all) ;; *) echo "mutants.sh: --part is ci, rest or all" >&2; exit 2 ;; esac

# The table: records separated by blank lines, each a set of "key: value"
# lines (id, side, ci, file, find, into, tests, why). Read into arrays.
ids=() sides=() cis=() files=() finds=() intos=() tests=() whys=()
flush_record() {
  [ -n "${rec_id:-}" ] || return 0
  for key in side file find tests; do
    eval "[ -n \"\${rec_$key:-}\" ]" || { echo "mutants.sh: row $rec_id has no $key" >&2; exit 2; }
  done
  ids+=("$rec_id") sides+=("$rec_side") cis+=("${rec_ci:-no}") files+=("$rec_file")
  finds+=("$rec_find") intos+=("${rec_into-}") tests+=("$rec_tests") whys+=("${rec_why:-}")
  unset rec_id rec_side rec_ci rec_file rec_find rec_into rec_tests rec_why
}
while IFS= read -r line || [ -n "$line" ]; do
  case $line in
    '#'*) continue ;;
    '') flush_record; continue ;;
  esac
  key=${line%%:*}
  value=${line#*: }
  [ "$value" != "$line" ] || value=
  case $key in
    id|side|ci|file|find|into|tests|why) printf -v "rec_$key" '%s' "$value" ;;
    *) echo "mutants.sh: unknown key '$key' in $table" >&2; exit 2 ;;
  esac
done <"$table"
flush_record

# Which rows run.
selected=()
for i in "${!ids[@]}"; do
  if [ ${#chosen[@]} -gt 0 ]; then
    [[ " ${chosen[*]} " == *" ${ids[$i]} "* ]] || continue
  else
    case $part in
      ci) [ "${cis[$i]}" = yes ] || continue ;;
      rest) [ "${cis[$i]}" != yes ] || continue ;;
    esac
  fi
  selected+=("$i")
done
for id in "${chosen[@]}"; do
  found=
  for i in "${!ids[@]}"; do [ "${ids[$i]}" = "$id" ] && found=1; done
  [ -n "$found" ] || { echo "mutants.sh: no row '$id'" >&2; exit 2; }
done
if [ -n "$list_only" ]; then
  for i in "${selected[@]}"; do printf '%-28s %-7s %s\n' "${ids[$i]}" "${sides[$i]}" "${whys[$i]}"; done
  exit 0
fi
[ ${#selected[@]} -gt 0 ] || { echo "mutants.sh: no rows chosen" >&2; exit 2; }

# The Windows trees the rows need: windows (brax.exe as shipped), windows32
# (the 32-bit one) and windows-xp (the test build that finds none of the
# calls Vista brought).
declare -A windows_trees=()
for i in "${selected[@]}"; do
  case ${sides[$i]} in
    linux) ;;
    windows|windows32|windows-xp) windows_trees[${sides[$i]}]=1 ;;
    *) echo "mutants.sh: row ${ids[$i]}: no side '${sides[$i]}'" >&2; exit 2 ;;
  esac
  # The crash check models brax.exe too.
  [ "${tests[$i]}" != crash-check ] || windows_trees[windows]=1
done

# One run at a time: a second one would plant into the same copy.
mkdir -p "$work"
exec 9>"$work/lock"
flock -n 9 || { echo "mutants.sh: another run uses $work" >&2; exit 1; }

bash scripts/install-deps.sh test
[ ${#windows_trees[@]} -eq 0 ] || bash scripts/install-deps.sh windows

# A copy of the tree as it stands (committed or not), so a plant never
# touches the real sources, whatever stops this script. Files that did not
# change keep their times, so a second run rebuilds only what changed.
tree=$work/tree
mkdir -p "$tree"
fresh=$work/fresh
rm -rf "$fresh"
mkdir -p "$fresh"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$fresh"
(cd "$fresh" && find . -type f) | while IFS= read -r name; do
  if ! cmp -s "$fresh/$name" "$tree/$name"; then
    mkdir -p "$(dirname "$tree/$name")"
    cp "$fresh/$name" "$tree/$name"
  fi
done
(cd "$tree" && find . -type f) | while IFS= read -r name; do
  [ -e "$fresh/$name" ] || rm -f "$tree/$name"
done
rm -rf "$fresh"

linux_dir=$work/linux
tree_of() { echo "$work/$1"; }
for side in "${!windows_trees[@]}"; do
  extra=() processor=x86_64
  [ "$side" = windows-xp ] && extra=(-DBRAX_PRETEND_OLD_WINDOWS=ON)
  [ "$side" = windows32 ] && processor=i686
  cmake -S "$tree" -B "$(tree_of "$side")" -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/mingw-w64-$processor.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBRAX_WERROR=OFF -DBRAX_TESTS=ON -DBRAX_BENCH=OFF "${extra[@]}" >/dev/null
done
# The Linux tree drives brax.exe under Wine; which Windows tree it drives is
# chosen when the tests run (BRAX_WINDOWS_BUILD_DIR).
windows_args=(-DBRAX_WINDOWS_BUILD_DIR=)
[ ${#windows_trees[@]} -eq 0 ] || windows_args=(-DBRAX_WINDOWS_BUILD_DIR="$(tree_of windows)")
cmake -S "$tree" -B "$linux_dir" -DCMAKE_BUILD_TYPE=Release -DBRAX_WERROR=OFF -DBRAX_TESTS=ON \
  -DBRAX_BENCH=OFF "${windows_args[@]}" >/dev/null

# Builds the Linux tree and, for a Windows side, that Windows tree.
build_side() {
  local side=$1
  : >"$work/build.log"
  if [ "$side" != linux ]; then
    cmake --build "$(tree_of "$side")" -j "$jobs" >>"$work/build.log" 2>&1 || return 1
  fi
  cmake --build "$linux_dir" -j "$jobs" >>"$work/build.log" 2>&1
}
for side in linux "${!windows_trees[@]}"; do
  build_side "$side" || { cat "$work/build.log" >&2; exit 1; }
done

# One wineserver at a time, for the Windows tree whose tests run.
wine_tree=
trap 'if declare -F brax_wine_stop >/dev/null; then brax_wine_stop; fi' EXIT
use_wine() {
  [ "$wine_tree" != "$1" ] || return 0
  if declare -F brax_wine_stop >/dev/null; then brax_wine_stop; fi
  source "$tree/scripts/wine-env.sh" "$(tree_of "$1")"
  wine_tree=$1
}

# Runs the tests matching REGEX for SIDE into LOG: the Linux tree's, or for
# a Windows side that tree's unit tests and the Linux tree's Wine tests
# against it. Fails when a test fails, or when no test matches at all.
run_tests() {
  local regex=$1 log=$2 side=$3
  # "crash-check": every crash state of both sides, as scripts/crash-check.sh
  # checks them (it fails when a state loses a list or a logged event).
  if [ "$regex" = crash-check ]; then
    [ ${#windows_trees[@]} -gt 0 ] || { echo "crash-check needs a Windows row" >"$log"; return 1; }
    bash "$tree/scripts/crash-check.sh" "$linux_dir" "$(tree_of windows)" >"$log" 2>&1
    local status=$?
    wine_tree=  # the check stopped the wineserver it used
    return "$status"
  fi
  if [ "$side" = linux ]; then
    ctest --test-dir "$linux_dir" -R "$regex" -j "$jobs" --timeout 180 --no-tests=error >"$log" 2>&1
    return
  fi
  use_wine "$side"
  local failed=0
  ctest --test-dir "$(tree_of "$side")" -R "$regex" -j "$jobs" --timeout 180 --no-tests=ignore >"$log" 2>&1 ||
    failed=1
  BRAX_WINDOWS_BUILD_DIR=$(tree_of "$side") ctest --test-dir "$linux_dir" -L wine -R "$regex" --timeout 300 \
    --no-tests=ignore >>"$log" 2>&1 || failed=1
  if ! grep -q 'tests passed, .* tests failed out of [1-9]' "$log"; then
    echo "no test matches $regex" >>"$log"
    return 1
  fi
  return "$failed"
}

# The unplanted copy must pass every test a row names, on each side: on
# Linux every such test once (by number: one expression of them all would
# be too much for ctest), on Windows each row's expression once.
echo "mutants: checking the unplanted trees with every test their rows name"
declare -A checked=()
linux_numbers=()
for i in "${selected[@]}"; do
  key="${sides[$i]} ${tests[$i]}"
  [ -z "${checked[$key]:-}" ] || continue
  checked[$key]=1
  if [ "${tests[$i]}" = crash-check ] || [ "${sides[$i]}" != linux ]; then
    if ! run_tests "${tests[$i]}" "$work/unplanted.log" "${sides[$i]}"; then
      tail -40 "$work/unplanted.log" >&2
      echo "mutants.sh: the unplanted ${sides[$i]} tree fails ${tests[$i]}; nothing would be proven" >&2
      exit 1
    fi
    continue
  fi
  mapfile -t found < <(ctest --test-dir "$linux_dir" -N -R "${tests[$i]}" | sed -nE 's/^ *Test +#([0-9]+):.*/\1/p')
  [ ${#found[@]} -gt 0 ] || { echo "mutants.sh: no test matches ${tests[$i]}" >&2; exit 1; }
  linux_numbers+=("${found[@]}")
done
if [ ${#linux_numbers[@]} -gt 0 ]; then
  list=$(printf '%s\n' "${linux_numbers[@]}" | sort -nu | paste -sd, -)
  if ! ctest --test-dir "$linux_dir" -I "0,0,0,$list" -j "$jobs" --timeout 180 >"$work/unplanted.log" 2>&1; then
    tail -40 "$work/unplanted.log" >&2
    echo "mutants.sh: the unplanted linux tree fails its tests; nothing would be proven" >&2
    exit 1
  fi
fi

# Replaces the one place of FIND in FILE with INTO; fails unless FIND is
# there exactly once. Backslash escapes \n and \t in both are line ends and
# tabs, so a row can span lines.
plant() {
  FIND=$2 INTO=$3 perl -0777 -i -e '
    my $text = do { local $/; <> };
    my ($find, $into) = ($ENV{FIND}, $ENV{INTO});
    for ($find, $into) { s/\\n/\n/g; s/\\t/\t/g; }
    my $count = () = $text =~ /\Q$find\E/g;
    if ($count != 1) { print $text; print STDERR "found $count times\n"; exit 3; }
    $text =~ s/\Q$find\E/$into/;
    print $text;' "$1"
}

planted=0 caught=0 errors=0
survivors=()
for i in "${selected[@]}"; do
  id=${ids[$i]} side=${sides[$i]} file=$tree/${files[$i]}
  started=$SECONDS
  if [ ! -f "$file" ]; then
    echo "mutants: ERROR $id: no file ${files[$i]}"
    errors=$((errors + 1)); continue
  fi
  cp -p "$file" "$work/original"
  if ! plant "$file" "${finds[$i]}" "${intos[$i]}" 2>"$work/plant.log"; then
    cat "$work/original" >"$file"
    echo "mutants: ERROR $id: the text to change is not in ${files[$i]} exactly once ($(cat "$work/plant.log"))"
    errors=$((errors + 1)); continue
  fi
  if ! build_side "$side"; then
    cat "$work/original" >"$file"
    echo "mutants: ERROR $id: the planted fault does not build"
    tail -20 "$work/build.log" | sed 's/^/    /'
    errors=$((errors + 1)); continue
  fi
  planted=$((planted + 1))
  if run_tests "${tests[$i]}" "$work/$id.log" "$side"; then
    survivors+=("$id")
    echo "mutants: SURVIVED $id (${files[$i]}: ${whys[$i]}; tests ${tests[$i]}) $((SECONDS - started)) s"
  else
    caught=$((caught + 1))
    failed=$(grep -E '^\s+[0-9]+ - ' "$work/$id.log" | sed -E 's/^\s+[0-9]+ - //; s/ \(.*//' | head -3 | paste -sd, - || true)

    echo "mutants: caught $id by ${failed:-${tests[$i]}} $((SECONDS - started)) s"
  fi
  cat "$work/original" >"$file"
done
# Leave the copy built as it stands, so a later run starts from it.
for side in linux "${!windows_trees[@]}"; do build_side "$side" || true; done

echo "mutants: $planted planted, $caught caught"
[ ${#survivors[@]} -eq 0 ] || echo "mutants.sh: survived: ${survivors[*]}" >&2
[ "$errors" -eq 0 ] || echo "mutants.sh: $errors rows could not be planted" >&2
[ ${#survivors[@]} -eq 0 ] && [ "$errors" -eq 0 ]
