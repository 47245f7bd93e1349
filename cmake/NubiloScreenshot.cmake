# The picture the AppStream metainfo shows: the built-in demo's last frame, from a headless run
# of the built program. Run by the build as
#   cmake -DPROGRAM=... -DSCREEN=WxH -DOUTPUT=....png -DWORK_DIR=... -P NubiloScreenshot.cmake
# The run gets a private runtime folder, so a window of the same user that is open meanwhile is
# not taken for this run's instance, and none of the caller's device settings.
foreach(name PROGRAM SCREEN OUTPUT WORK_DIR)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "NubiloScreenshot.cmake needs -D${name}=...")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/runtime")
file(CHMOD "${WORK_DIR}/runtime" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
foreach(name DEVICE SCREEN PIXEL_FORMAT ZOOM FULLSCREEN RECORD CLOCK INPUT SCREENSHOT)
  unset(ENV{NUBILO_${name}})
endforeach()
set(ENV{NUBILO_DEVICE} headless)
set(ENV{NUBILO_SCREEN} "${SCREEN}")
set(ENV{NUBILO_SCREENSHOT} "${OUTPUT}")
set(ENV{XDG_RUNTIME_DIR} "${WORK_DIR}/runtime")
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${PROGRAM}" WORKING_DIRECTORY "${WORK_DIR}" TIMEOUT 120
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS "${OUTPUT}")
  message(FATAL_ERROR "The screenshot run failed (${result}):\n${output}")
endif()
