# litscene's row in the table of programs (cmake/programs.cmake says what each field means).
set(PROGRAM_NAME litscene)
set(PROGRAM_ORDER 20)
set(PROGRAM_WINDOW "full screen")
set(PROGRAM_SHOWS "a yellow, lit triangle turning over a lake picture")
set(PROGRAM_KEYS_BRIEF "Escape ends")
set(PROGRAM_KEYS
  "Escape" "ends the program (the frame is not drawn)")
set(PROGRAM_FILES lake.bmp)
set(PROGRAM_GALLERY_PICTURE 60)
