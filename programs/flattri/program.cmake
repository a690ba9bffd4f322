# flattri's row in the table of programs (cmake/programs.cmake says what each field means).
set(PROGRAM_NAME flattri)
set(PROGRAM_ORDER 10)
set(PROGRAM_WINDOW "full screen")
set(PROGRAM_SHOWS "one Gouraud-shaded triangle and a line in screen coordinates")
set(PROGRAM_KEYS_BRIEF "Escape ends")
set(PROGRAM_KEYS
  "Escape" "ends the program")
set(PROGRAM_FILES)
set(PROGRAM_GALLERY_PICTURE 1)
