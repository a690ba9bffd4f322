# spintri's row in the table of programs (cmake/programs.cmake says what each field means).
set(PROGRAM_NAME spintri)
set(PROGRAM_ORDER 50)
set(PROGRAM_WINDOW "resizable window")
set(PROGRAM_SHOWS "a triangle turning over the lake")
set(PROGRAM_KEYS_BRIEF "any key ends")
set(PROGRAM_KEYS
  "any key" "ends the program")
set(PROGRAM_FILES lake.bmp)
set(PROGRAM_GALLERY_PICTURE 50)
