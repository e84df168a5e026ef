# hand_started: the ids of the processes of the service program ($program)
# that no service manager started, on the old programs too (an executable
# that was replaced reads "... (deleted)"), separated by blanks.
hand_started() {
    for exe in /proc/[0-9]*/exe; do
        case "$(readlink "$exe" 2>/dev/null)" in
            "$program" | "$program (deleted)") pid=${exe#/proc/}; printf '%s ' "${pid%/exe}" ;;
        esac
    done
}

# folder_users: the ids of the processes that work in the program folder
# ($folder), separated by blanks: the service program's, and the Tavrel
# programs' whose current folder lies in it (the service and the client work
# in their program folder, from whichever installation they were started).
folder_users() {
    for proc in /proc/[0-9]*; do
        pid=${proc#/proc/}
        exe=$(readlink "$proc/exe" 2>/dev/null) || exe=
        case "$exe" in
            "$program" | "$program (deleted)") printf '%s ' "$pid"; continue ;;
            */TavrelService | */TavrelService" (deleted)" | */Tavrel | */Tavrel" (deleted)" | */Pondrel | */Pondrel" (deleted)") ;;
            *) continue ;;
        esac
        case "$(readlink "$proc/cwd" 2>/dev/null)" in
            "$folder" | "$folder"/* | "$folder (deleted)") printf '%s ' "$pid" ;;
        esac
    done
}
