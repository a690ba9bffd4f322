# walkwin's row in the table of programs (cmake/programs.cmake says what each field means).
set(PROGRAM_NAME walkwin)
set(PROGRAM_ORDER 60)
set(PROGRAM_WINDOW "resizable window")
set(PROGRAM_SHOWS "two textured rectangles on the line of sight")
set(PROGRAM_KEYS_BRIEF "arrows walk and turn, Escape ends")
set(PROGRAM_KEYS
  "Up" "walks forward along the heading, 300 units a second"
  "Down" "walks back, 300 units a second"
  "Left" "turns left about the viewer's own vertical axis, one radian a second"
  "Right" "turns right, one radian a second"
  "Escape" "ends the program")
set(PROGRAM_FILES blue.bmp)
set(PROGRAM_GALLERY_PICTURE 125)
# It steps off the line of sight and looks back, so the far rectangle shows beside the near.
set(PROGRAM_GALLERY_SCRIPT "at 1 hold LEFT" "at 40 release LEFT" "at 40 hold UP" "at 90 release UP"
  "at 90 hold RIGHT" "at 122 release RIGHT")
