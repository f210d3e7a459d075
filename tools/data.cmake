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
