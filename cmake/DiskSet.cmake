# The distribution disk for our own installer, made at build time in
# ${CMAKE_BINARY_DIR}/disks/disk1 (see MakeDisks.cmake).
set(LUMORA_DISK1 ${CMAKE_BINARY_DIR}/disks/disk1)
set(LUMORA_DISK_FILES
  lumora=$<TARGET_FILE:lumora>
  lumconf=$<TARGET_FILE:lumconf>
  lumwake=$<TARGET_FILE:lumwake>
  latlong.dat=${CMAKE_SOURCE_DIR}/resources/latlong.dat
  X10.ega=${CMAKE_SOURCE_DIR}/resources/templates/X10.ega
  X10.vga=${CMAKE_SOURCE_DIR}/resources/templates/X10.vga
  X10.svg=${CMAKE_SOURCE_DIR}/resources/templates/X10.svg
  lumora.png=${CMAKE_SOURCE_DIR}/resources/icons/lumora.png)
set(LUMORA_DISK_TOOLS
  lumoractl=$<TARGET_FILE:lumoractl>
  cp290sim=$<TARGET_FILE:cp290sim>)
add_custom_command(OUTPUT ${LUMORA_DISK1}/INSTALL.INF
  COMMAND ${CMAKE_COMMAND} -DDISK=${LUMORA_DISK1} -DPACK=$<TARGET_FILE:lzhuf-pack> -DSTRIP=${CMAKE_STRIP}
          "-DFILES=${LUMORA_DISK_FILES}" "-DTOOLS=${LUMORA_DISK_TOOLS}" -P ${CMAKE_SOURCE_DIR}/cmake/MakeDisks.cmake
  DEPENDS lumora lumconf lumwake lumoractl cp290sim lzhuf-pack ${CMAKE_SOURCE_DIR}/cmake/MakeDisks.cmake
          ${CMAKE_SOURCE_DIR}/resources/latlong.dat ${CMAKE_SOURCE_DIR}/resources/templates/X10.ega
          ${CMAKE_SOURCE_DIR}/resources/templates/X10.vga ${CMAKE_SOURCE_DIR}/resources/templates/X10.svg
  COMMENT "Making the distribution disk in ${LUMORA_DISK1}"
  VERBATIM)
add_custom_target(lumora_disks ALL DEPENDS ${LUMORA_DISK1}/INSTALL.INF)
