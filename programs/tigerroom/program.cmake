# tigerroom's row in the table of programs (cmake/programs.cmake says what each field means).
set(PROGRAM_NAME tigerroom)
set(PROGRAM_ORDER 40)
set(PROGRAM_WINDOW "full screen")
set(PROGRAM_SHOWS "a textured room with a tiger and an alpha-blended spinning triangle")
set(PROGRAM_KEYS_BRIEF "arrows, D/U tilt, R/L step sideways, W/Q up/down, Escape")
set(PROGRAM_KEYS
  "Up / Down" "0.1 forward / back along the line of sight"
  "Left / Right" "turn 1 degree left / right"
  "D / U" "tilt the view 1 degree up / down (no limit)"
  "R / L" "0.1 (times the cosine of the tilt) to the left / right"
  "W / Q" "0.1 straight up / down"
  "Escape" "ends the program (the frame is not drawn)")
set(PROGRAM_FILES blue.bmp lake.bmp mauer2.bmp mauer3.bmp mauer5.bmp mauer6.bmp Whitrock.bmp
  tiger.bmp tiger.x libMatrix.so)
set(PROGRAM_GALLERY_PICTURE 24)
set(PROGRAM_GALLERY_SCRIPT "at 1 hold LEFT" "at 12 release LEFT" "at 12 hold UP"
  "at 24 release UP")
