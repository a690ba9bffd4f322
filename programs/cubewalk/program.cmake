# cubewalk's row in the table of programs (cmake/programs.cmake says what each field means).
set(PROGRAM_NAME cubewalk)
set(PROGRAM_ORDER 30)
set(PROGRAM_WINDOW "full screen")
set(PROGRAM_SHOWS "a textured box and a spinning two-sided triangle; walk around")
set(PROGRAM_KEYS_BRIEF "arrows walk and turn, Escape ends")
set(PROGRAM_KEYS
  "Up / Down" "0.003 units per millisecond forward / back along the line of sight"
  "Left / Right" "turn 0.001 radian per millisecond left / right"
  "Escape" "ends the program (the frame is not drawn)")
set(PROGRAM_FILES blue.bmp)
set(PROGRAM_GALLERY_PICTURE 40)
set(PROGRAM_GALLERY_SCRIPT "at 1 hold LEFT" "at 15 release LEFT")
