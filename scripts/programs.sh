# Sourced by the scripts. readprograms fills, from the table of programs (programs/*/program.cmake,
# read by cmake/programs.cmake): programs, the names in the table's order, and by name
# program_window ("full screen" or "resizable window"), program_shows (what it shows),
# program_keys ("KEY: DOES; KEY: DOES"), program_picture and program_script (its gallery
# picture's number and the script lines before it, joined by ';').
readprograms() {
    local tree table name window shows keys picture script
    tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    if ! command -v cmake >/dev/null; then
        source "$tree/scripts/packages.sh"
        installmissing cmake
    fi
    table=$(mktemp)
    if ! cmake -DSOURCE="$tree" -DTABLE="$table" -P "$tree/cmake/programs.cmake"; then
        rm -f "$table"
        exit 1
    fi
    programs=()
    declare -gA program_window=() program_shows=() program_keys=() program_picture=() \
        program_script=()
    while IFS=$'\t' read -r name window shows keys picture script; do
        programs+=("$name")
        program_window[$name]=$window
        program_shows[$name]=$shows
        program_keys[$name]=$keys
        program_picture[$name]=$picture
        program_script[$name]=$script
    done <"$table"
    rm -f "$table"
}
