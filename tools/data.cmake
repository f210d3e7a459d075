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
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/velka.wad ${CMAKE_BINARY_DIR}/QUIL00.wad ${CMAKE_BINARY_DIR}/sample.wad
         ${CMAKE_BINARY_DIR}/velka.png
  COMMAND mkdata ${CMAKE_BINARY_DIR} --maps ${VELKA_SAMPLE_MAPS}
  DEPENDS mkdata ${velka_maps_depends}
  COMMENT "Generating velka.wad, QUIL00.wad and sample.wad"
  VERBATIM)
add_custom_target(velka_wads DEPENDS ${CMAKE_BINARY_DIR}/velka.wad ${CMAKE_BINARY_DIR}/QUIL00.wad
                  ${CMAKE_BINARY_DIR}/sample.wad)
if(TARGET samplemaps)
  # Built in order, so that the map rule never runs twice in parallel.
  add_dependencies(velka_wads samplemaps)
endif()
add_dependencies(velka_data velka_wads)
