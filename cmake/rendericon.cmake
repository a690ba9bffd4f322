# cmake -DPROGRAM=EXE -DNAME=ICON -DSCALER=EXE -DSIZES="48;128" -DICONS=DIR -DWORK=DIR -P ...
# Runs the program headless up to its first picture, then scales that picture into
# ICONS/SxS/apps/ICON.png for every size S (a centred square of the picture).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/pictures)
file(WRITE ${WORK}/first.script "at 1 capture\nat 2 tap ESCAPE\n")
set(ENV{DEMO3D_HEADLESS} 1)
set(ENV{DEMO3D_CLOCK} step:16)
set(ENV{DEMO3D_SCRIPT} ${WORK}/first.script)
set(ENV{DEMO3D_CAPTURE} ${WORK}/pictures)
unset(ENV{DEMO3D_WINDOWED})
unset(ENV{DEMO3D_PROFILE})
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE status ERROR_VARIABLE errors
                TIMEOUT 120)
set(picture ${WORK}/pictures/000001.png)
if(NOT status EQUAL 0 OR NOT EXISTS ${picture})
  message(FATAL_ERROR "${PROGRAM} gave no first picture (status ${status}): ${errors}")
endif()
foreach(size IN LISTS SIZES)
  file(MAKE_DIRECTORY ${ICONS}/${size}x${size}/apps)
  execute_process(COMMAND ${SCALER} ${picture} ${ICONS}/${size}x${size}/apps/${NAME}.png
                          ${size} ${size}
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NAME}: the ${size} pixel icon failed: ${errors}")
  endif()
endforeach()
