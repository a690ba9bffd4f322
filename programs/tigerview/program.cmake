# tigerview's row in the table of programs (cmake/programs.cmake says what each field means).
set(PROGRAM_NAME tigerview)
set(PROGRAM_ORDER 70)
set(PROGRAM_WINDOW "resizable window")
set(PROGRAM_SHOWS "the tiger turning")
set(PROGRAM_KEYS_BRIEF "Escape ends")
set(PROGRAM_KEYS
  "Escape" "ends the program")
set(PROGRAM_FILES tiger.x tiger.bmp libMatrix.so)
set(PROGRAM_GALLERY_PICTURE 260)
