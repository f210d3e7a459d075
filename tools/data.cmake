# Rules that generate velka.wad, QUIL00.wad and sample.wad into ${CMAKE_BINARY_DIR}.
# Each generated file is added as a dependency of the velka_data target.

# The sample maps: MAP01..MAP03 compiled from tools/maps into gen/samplemaps.wad (MAP02's source
# is written by genmap02).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/gen/map02.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gen
  COMMAND genmap02 ${CMAKE_BINARY_DIR}/gen/map02.txt
  DEPENDS genmap02
  COMMENT "Generating the source of MAP02")
set(SAMPLEMAP_SOURCES ${CMAKE_SOURCE_DIR}/tools/maps/map01.txt ${CMAKE_BINARY_DIR}/gen/map02.txt
  ${CMAKE_SOURCE_DIR}/tools/maps/map03.txt)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/gen/samplemaps.wad
  COMMAND mapc -samplenames -o ${CMAKE_BINARY_DIR}/gen/samplemaps.wad ${SAMPLEMAP_SOURCES}
  DEPENDS mapc ${SAMPLEMAP_SOURCES}
  COMMENT "Compiling the sample maps")
add_custom_target(samplemaps DEPENDS ${CMAKE_BINARY_DIR}/gen/samplemaps.wad)
add_dependencies(velka_data samplemaps)

# The art, sound and music of all three files come from mkdata. sample.wad takes the map lumps of
# gen/samplemaps.wad when a rule above builds that file; without one it is built without maps.
set(VELKA_SAMPLE_MAPS ${CMAKE_BINARY_DIR}/gen/samplemaps.wad)
get_source_file_property(velka_maps_generated ${VELKA_SAMPLE_MAPS} GENERATED)
set(velka_maps_depends "")
if(velka_maps_generated)
  set(velka_maps_depends ${VELKA_SAMPLE_MAPS})
endif()
# mkdata writes its files into gen/; velka.wad, QUIL00.wad and the icon are copied beside the
# program, and sample.wad follows once its demos are recorded against gen/sample.wad.
set(GEN ${CMAKE_BINARY_DIR}/gen)
add_custom_command(
  OUTPUT ${GEN}/velka.wad ${GEN}/QUIL00.wad ${GEN}/sample.wad ${GEN}/velka.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GEN}
  COMMAND mkdata ${GEN} --maps ${VELKA_SAMPLE_MAPS}
  DEPENDS mkdata ${velka_maps_depends}
  COMMENT "Generating velka.wad, QUIL00.wad and sample.wad"
  VERBATIM)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/velka.wad ${CMAKE_BINARY_DIR}/QUIL00.wad ${CMAKE_BINARY_DIR}/velka.png
  COMMAND ${CMAKE_COMMAND} -E copy ${GEN}/velka.wad ${GEN}/QUIL00.wad ${GEN}/velka.png ${CMAKE_BINARY_DIR}
  DEPENDS ${GEN}/velka.wad ${GEN}/QUIL00.wad ${GEN}/velka.png
  VERBATIM)

# The demos of the sample game (tools/demos/README.md): DEMO1 and DEMO3 are driven along their routes
# by demoroute (the engine with a route at the controls), DEMO2 is the real program running the
# console script demo2.cfg. Each is recorded headless from gen/ against the sample game without demos,
# with a fixed seed and a configuration of its own, on the fast clock; they are recorded again
# whenever the engine, the data or the route changes, and the sample game's map lumps are the same
# with or without them, so they play back alike from sample.wad.
set(DEMO_SRC ${CMAKE_SOURCE_DIR}/tools/demos)
set(DEMO_DIR ${GEN}/demos)
set(VELKA_DEMO_LUMPS "")
set(VELKA_DEMO_FILES "")
set(VELKA_DEMO_MAPS MAP01 MAP02 MAP03)
foreach(demo 1 2 3)
  math(EXPR index "${demo} - 1")
  list(GET VELKA_DEMO_MAPS ${index} demo_map)
  set(rundir ${DEMO_DIR}/run${demo})
  file(MAKE_DIRECTORY ${rundir})
  file(WRITE ${rundir}/template.cfg "set autoexec \"${rundir}/autoexec.cfg\"\n")
  file(WRITE ${rundir}/autoexec.cfg "")
  set(common -headless -iwad sample.wad -config ${rundir}/velka.cfg -seed 2026 -record ${DEMO_DIR}/demo${demo}.lmp
      -fastdemo +map ${demo_map})
  if(EXISTS ${DEMO_SRC}/demo${demo}.route)
    set(script ${DEMO_SRC}/demo${demo}.route)
    set(recorder $<TARGET_FILE:demoroute> ${script} ${common})
    set(recorder_target demoroute)
  else()
    set(script ${DEMO_SRC}/demo${demo}.cfg)
    set(recorder $<TARGET_FILE:velka> ${common} +exec ${script})
    set(recorder_target velka)
  endif()
  add_custom_command(OUTPUT ${DEMO_DIR}/demo${demo}.lmp
    COMMAND ${CMAKE_COMMAND} -E copy ${rundir}/template.cfg ${rundir}/velka.cfg
    COMMAND ${recorder} > ${rundir}/record.log
    WORKING_DIRECTORY ${GEN}
    DEPENDS ${recorder_target} ${script} ${GEN}/velka.wad ${GEN}/QUIL00.wad
            ${GEN}/sample.wad
    COMMENT "Recording DEMO${demo} of the sample game")
  list(APPEND VELKA_DEMO_LUMPS DEMO${demo}=${DEMO_DIR}/demo${demo}.lmp)
  list(APPEND VELKA_DEMO_FILES ${DEMO_DIR}/demo${demo}.lmp)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sample.wad
  COMMAND packwad ${CMAKE_BINARY_DIR}/sample.wad ${GEN}/sample.wad ${VELKA_DEMO_LUMPS}
  DEPENDS packwad ${GEN}/sample.wad ${VELKA_DEMO_FILES}
  COMMENT "Adding DEMO1..DEMO3 to sample.wad"
  VERBATIM)

add_custom_target(velka_wads DEPENDS ${CMAKE_BINARY_DIR}/velka.wad ${CMAKE_BINARY_DIR}/QUIL00.wad
                  ${CMAKE_BINARY_DIR}/sample.wad)
if(TARGET samplemaps)
  # Built in order, so that the map rule never runs twice in parallel.
  add_dependencies(velka_wads samplemaps)
endif()
add_dependencies(velka_data velka_wads)
